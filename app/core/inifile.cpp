/*
 * Reads and writes INI files by going back to the whole file on each call. load decodes the bytes
 * into lines and remembers the line ending. snapshot turns those lines into lower-cased nested
 * hashes for reading. writeString edits the raw lines through locate, so comments, order and other
 * keys survive. sectionName and keyValue are the shared line classifiers. Both sides keep only the
 * first section of a name and the first key in it, so a reader sees the line a writer changes.
 */
#include "app/core/inifile.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>

#include "text/codepage.h"

namespace st::app {
namespace {

// Lines without their endings; "\n" is used when the file has none yet.
struct Parsed {
    QStringList lines;
    QString eol = QStringLiteral("\n");
};

Parsed load(const QString& path) {
    Parsed p;
    QFile f(path);
    // A missing or unreadable file gives no lines, so reads return defaults and writeString builds
    // the file from scratch.
    if (!f.open(QIODevice::ReadOnly)) return p;
    const QByteArray bytes = f.readAll();
    // A single CR LF anywhere makes CR LF the ending for the whole rewrite.
    if (bytes.contains("\r\n")) p.eol = QStringLiteral("\r\n");
    QString text = st::text::decodeText(bytes, true);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lone CR is also a line break.
    text.replace(u'\r', u'\n');
    p.lines = text.split(u'\n');
    // "a\nb\n" splits into "a", "b", ""; dropping the last piece keeps rewrites from adding a
    // blank line each time.
    if (!p.lines.isEmpty() && p.lines.back().isEmpty()) p.lines.removeLast();
    return p;
}

bool sectionName(const QString& line, QString* name) {
    const QString t = line.trimmed();
    // Text after ']' is ignored, so "[Names] ;x" is section "Names".
    if (!t.startsWith(u'[')) return false;
    const qsizetype close = t.indexOf(u']');
    // Without ']' the line is no header, and keyValue may still take it as a key line if it has
    // '='.
    if (close < 0) return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyValue(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    // Blank lines, ';' comments and lines without '=' are not keys.
    if (t.isEmpty() || t.startsWith(u';')) return false;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0) return false;
    *key = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    // Only one matching pair is stripped: 'x' gives x, while "x' is kept as it is.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

// Line index of the key (or -1), and of the section header (or -1).
void locate(const QStringList& lines, const QString& section, const QString& key,
            qsizetype* sectionLine, qsizetype* keyLine, qsizetype* lastLine) {
    *sectionLine = *keyLine = *lastLine = -1;
    // lastLine starts at the header, so a key added to an empty section goes right after it.
    bool inside = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name, k, v;
        if (sectionName(lines[i], &name)) {
            // Stopping at the next header leaves lastLine on the section's last non-blank line.
            if (inside) return;  // first matching section only
            inside = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inside) *sectionLine = *lastLine = i;
            continue;
        }
        if (!inside) continue;
        // Trailing blank lines are not counted, so a new key goes before the blank separator.
        if (!lines[i].trimmed().isEmpty()) *lastLine = i;
        if (keyValue(lines[i], &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0 && *keyLine < 0)
            *keyLine = i;
    }
}

}  // namespace

bool ParseProfileInteger(const QString& text, int* out) {
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) || t.startsWith(u'$')) {
        // Hexadecimal spells all 32 bits, so 0xFFFFFFFF is -1.
        const uint v = t.mid(t.startsWith(u'$') ? 1 : 2).toUInt(&ok, 16);
        if (ok) *out = int(v);
        return ok;
    }
    // Out of int range, e.g. "3000000000", fails, and the caller's default is used.
    const int v = t.toInt(&ok, 10);
    if (ok) *out = v;
    return ok;
}

IniFile::IniFile(const QString& path) : path_(path) {}

QString IniFile::currentPath() {
    // This depends on the working directory at the moment of the call.
    return QDir::currentPath() + QStringLiteral("/SearchTool.ini");
}

IniFile IniFile::current() {
    return IniFile(currentPath());
}

IniFile::Snapshot IniFile::snapshot() const {
    Snapshot snap;
    const Parsed p = load(path_);
    // Only the first section of a name counts, and in it the first of a key.
    QHash<QString, QString>* current = nullptr;
    for (const QString& line : p.lines) {
        QString name, key, value;
        if (sectionName(line, &name)) {
            const QString lower = name.toLower();
            // A repeated section name makes current null, so all its keys are dropped, even ones
            // the first section lacks.
            current = snap.sections_.contains(lower) ? nullptr : &snap.sections_[lower];
            continue;
        }
        // Keys before any header are ignored because current is still null.
        if (current && keyValue(line, &key, &value) && !current->contains(key.toLower()))
            current->insert(key.toLower(), value);
    }
    return snap;
}

QString IniFile::Snapshot::readString(const QString& section, const QString& key,
                                      const QString& def) const {
    const auto s = sections_.constFind(section.toLower());
    if (s == sections_.cend()) return def;
    const auto k = s->constFind(key.toLower());
    return k == s->cend() ? def : *k;
}

int IniFile::Snapshot::readInteger(const QString& section, const QString& key, int def) const {
    int v = 0;
    // A key that is present but not numeric also gives def.
    return ParseProfileInteger(readString(section, key), &v) ? v : def;
}

bool IniFile::Snapshot::hasKey(const QString& section, const QString& key) const {
    const auto s = sections_.constFind(section.toLower());
    return s != sections_.cend() && s->contains(key.toLower());
}

// Each call parses the file again; several reads should share one snapshot.
QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    return snapshot().readString(section, key, def);
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    return snapshot().hasKey(section, key);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    return snapshot().readInteger(section, key, def);
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // A lock older than 10 seconds counts as stale. The call waits up to 10 seconds and then
    // returns false without touching the file.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(10000)) return false;
    // Loading under the lock picks up keys another writer committed in the meantime.
    Parsed p = load(path_);
    qsizetype s, k, last;
    locate(p.lines, section, key, &s, &k, &last);
    const QString line = key + u'=' + value;
    if (k >= 0) {
        QString name, old;
        keyValue(p.lines[k], &name, &old);
        // Only the first matching line changes; its own indentation and quotes go.
        p.lines[k] = name + u'=' + value;  // keep the key as spelled in the file
    } else if (s >= 0) {
        // With "[A]", "x=1", "", "[B]" and a new key y, last is 1, so y=… lands at index 2, before
        // the blank.
        p.lines.insert(last + 1, line);
    } else {
        // A blank line separates the new section from the previous content.
        if (!p.lines.isEmpty() && !p.lines.back().trimmed().isEmpty()) p.lines << QString();
        p.lines << u'[' + section + u']' << line;
    }
    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // Always UTF-8, whatever encoding the file was read in, with a final line ending.
    out.write((p.lines.join(p.eol) + p.eol).toUtf8());
    // Until commit renames the temporary file, the old file stays intact; the lock is released
    // when it leaves scope.
    return out.commit();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
    return writeString(section, key, QString::number(value));
}

}  // namespace st::app
