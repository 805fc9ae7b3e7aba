/*
 * Reads typed values from an IniFile: the language code, the excluded list heads and the per-depth
 * composition rules of a section. The two list readers each read through one snapshot of the file.
 */
#include "app/core/settings.h"

namespace st::app {

QString ReadLanguageCode(const IniFile& f) {
    return f.readString(ini::Names, ini::Language).left(3);
}

QList<int> ReadExcludedLists(const IniFile& file) {
    const IniFile::Snapshot f = file.snapshot();
    QList<int> out;
    for (int n = 1;; ++n) {
        // With a default of 0, a missing key ends the loop, and so does a value of 0 or below. If
        // List_2 is absent, List_3 is never read.
        const int id = f.readInteger(ini::Excluded, QStringLiteral("List_%1").arg(n), 0);
        if (id <= 0) break;
        out << id;
    }
    return out;
}

CompositionRules ReadCompositionRules(const IniFile& file, const QString& section) {
    const IniFile::Snapshot f = file.snapshot();
    CompositionRules r;
    // A top_max of 25 becomes 20, which gives 21 rules for depths 0 to 20.
    r.top_max = std::min(f.readInteger(section, QStringLiteral("top_max"), 20), 20);
    DepthRule prev;  // defaults for depth 0: 0, -1, -1
    for (int n = 0; n <= r.top_max; ++n) {
        DepthRule d;
        // Each depth inherits the previous depth's value. For example, if down_step_0 is 2 and
        // down_step_1 is absent, depth 1 also gets 2.
        d.down_step = f.readInteger(section, QStringLiteral("down_step_%1").arg(n), prev.down_step);
        d.text_step = f.readInteger(section, QStringLiteral("text_step_%1").arg(n), prev.text_step);
        d.afte_step = f.readInteger(section, QStringLiteral("afte_step_%1").arg(n), prev.afte_step);
        r.al_rulls << d;
        prev = d;
    }
    return r;
}

}  // namespace st::app
