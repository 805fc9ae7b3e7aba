/*
 * Builds a benchmark database at path holding a tree of generated list entries, with ids from 1 up
 * to entries (at least the head), each carrying RTF and folded plain-text columns, and a code
 * synonym on every fifth entry. A fixed-seed std::mt19937 drives every choice, so the same entries
 * count always yields the same rows. The work goes into a ".partial" file inside one transaction,
 * which is committed, closed and then renamed over path. The add lambda writes one entry, and the
 * recursive grow lambda decides parents, short codes and types, calling add depth first.
 */
#include "tools/generator.h"

#include <QFile>
#include <QStringList>
#include <functional>
#include <random>

#include "db/database.h"
#include "search/codeformat.h"
#include "text/fold.h"

namespace st::tools {
namespace {

// Titles combine one adjective and one noun; each sentence takes one item from the adjective,
// noun, phrase and English lists, in that order.
const QStringList kNouns = {u"насоси"_qs,   u"компресори"_qs, u"лазери"_qs,     u"детектори"_qs,
                            u"верстати"_qs, u"клапани"_qs,    u"реактори"_qs,   u"турбіни"_qs,
                            u"датчики"_qs,  u"фільтри"_qs,    u"генератори"_qs, u"підсилювачі"_qs,
                            u"антени"_qs,   u"двигуни"_qs,    u"камери"_qs,     u"центрифуги"_qs,
                            u"мішені"_qs,   u"магніти"_qs,    u"сплави"_qs,     u"волокна"_qs};
const QStringList kAdjectives = {
    u"високотемпературні"_qs, u"вакуумні"_qs,        u"надпровідні"_qs, u"керамічні"_qs,
    u"титанові"_qs,           u"оптичні"_qs,         u"цифрові"_qs,     u"імпульсні"_qs,
    u"герметичні"_qs,         u"п'єзоелектричні"_qs, u"кріогенні"_qs,   u"радіаційно стійкі"_qs};
const QStringList kEnglish = {
    "software",  "CNC",      "Q-switched", "turbomolecular", "FPGA",    "heat exchanger",
    "gyroscope", "inertial", "ultrasonic", "spectrometer",   "bellows", "isostatic"};
const QStringList kPhrases = {u"спеціально призначені або підготовлені для"_qs,
                              u"що мають будь-яку з таких характеристик"_qs,
                              u"з робочим тиском понад 5 МПа"_qs,
                              u"здатні працювати за температури нижче 77 K"_qs,
                              u"крім зазначених у примітці"_qs,
                              u"та спеціально розроблені для них компоненти"_qs,
                              u"у складі систем «подвійного використання»"_qs,
                              u"з точністю позиціонування краще 5 мкм"_qs};

// A value as RTF: our header, \uN for every character beyond ASCII.
QByteArray rtf(const QString& text) {
    // The header fixes code page 1251 and a font with charset 204; the body that follows escapes
    // only backslash and the two braces.
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"
        "\\uc1\\pard\\f0\\fs20 ";
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            out += '\\', out += char(u);
        else if (u < 0x80)
            out += char(u);
        else
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
    // Closes the paragraph and the group the header opened.
    return out + "\\par}";
}

}  // namespace

void GenerateLargeDatabase(const QString& path, int entries) {
    // Built aside and renamed: an interrupted or concurrent run never leaves
    // a half-made file where the benchmarks look for a whole one.
    const QString partial = path + QStringLiteral(".partial");
    // A leftover file from an interrupted run is removed so create starts from an empty file.
    QFile::remove(partial);
    auto db = st::db::Database::create(partial);
    // The fixed seed makes every run with the same count produce identical rows.
    std::mt19937 rng(12345);
    auto pick = [&](const QStringList& l) { return l[int(rng() % l.size())]; };
    auto sentence = [&] {
        return pick(kAdjectives) + u' ' + pick(kNouns) + u' ' + pick(kPhrases) +
               QStringLiteral(", ") + pick(kEnglish) + u'.';
    };
    // All inserts share this transaction, which is committed only after the tree is complete.
    st::db::Transaction tr(*db);
    // Revision_ID and Sort_list are fixed at 1; the twelve placeholders are bound by add in column
    // order, from Entry_ID to Plain_After.
    st::db::Statement entry(
        db->handle(),
        "insert into List_Entries (Entry_ID, Parent_ID, Revision_ID, Entry_type, "
        "List_Title, Entry_Short, Sort_list, Sort_Num, Rich_Title, Rich_Text, "
        "Rich_After, Plain_Title, Plain_Text, Plain_After) "
        "values (?,?,1,?,?,?,1,?,?,?,?,?,?,?)");
    // SYN_NUMBER is always 2 and PARENT_ID always 0; add binds the entry id, the code and its
    // normalized form.
    st::db::Statement code(
        db->handle(),
        "insert into SYNONYM (ENTRY_ID, SYN_NUMBER, TEXT, Plain_Text, PARENT_ID) "
        "values (?,2,?,?,0)");
    // next is both the id of the following entry and the counter grow compares with entries.
    int next = 1;
    auto add = [&](int parent, const QString& shortCode, int type) {
        const int id = next++;
        // An entry with a short code gets it as a title prefix, e.g. "3.2" followed by an
        // adjective and a noun.
        const QString title = (shortCode.isEmpty() ? QString() : shortCode + u' ') +
                              pick(kAdjectives) + u' ' + pick(kNouns);
        QString text;
        // Each text has 2 to 7 sentences, since rng() % 6 ranges over 0 to 5.
        for (int i = 0, n = 2 + int(rng() % 6); i < n; ++i) text += sentence() + u' ';
        // Only ids that are multiples of 4999 get this sentence; with 10000 entries, that means
        // ids 4999 and 9998.
        if (id % 4999 == 0) text += u"Берилієві мішені."_qs;  // a rare word
        // About one entry in four gets an after-text; the rest store NULL in both after columns.
        const QString after = rng() % 4 == 0 ? sentence() : QString();
        entry.bind(1, id);
        // The head, whose parent argument is 0, stores a NULL Parent_ID.
        entry.bind(2, parent ? QVariant(parent) : QVariant());
        entry.bind(3, type);
        entry.bind(4, title);
        entry.bind(5, shortCode);
        // Sort_Num equals the id, so sort order follows the depth-first order of creation.
        entry.bind(6, id);
        entry.bind(7, rtf(title));
        entry.bind(8, rtf(text));
        entry.bind(9, after.isEmpty() ? QVariant() : QVariant(rtf(after)));
        // The plain columns are folded with a space added at each end, so the first and last words
        // are also space-delimited.
        entry.bind(10, st::text::MakePlaneString(u' ' + title + u' '));
        entry.bind(11, st::text::MakePlaneString(u' ' + text + u' '));
        entry.bind(12, after.isEmpty() ? QVariant()
                                       : QVariant(st::text::MakePlaneString(u' ' + after + u' ')));
        entry.step();
        // The reset lets the same prepared statement be bound again for the next row.
        entry.reset();
        // The code has four groups: 8401 to 8900, then three groups of 10 to 99, e.g. "8437 15 92
        // 40".
        if (id % 5 == 0) {
            const QString c = QStringLiteral("%1 %2 %3 %4")
                                  .arg(8401 + int(rng() % 500))
                                  .arg(int(rng() % 90) + 10)
                                  .arg(int(rng() % 90) + 10)
                                  .arg(int(rng() % 90) + 10);
            code.bind(1, id);
            code.bind(2, c);
            code.bind(3, st::search::NormalizeUKTCodes(c));
            code.step();
            code.reset();
        }
        return id;
    };
    // The head gets id 1, and grow hangs every top-level entry under it.
    add(0, QString(), 0);  // the list head, entry 1
    std::function<void(int, const QString&, int)> grow = [&](int parent, const QString& prefix,
                                                             int depth) {
        // The fan-out is 10 at the top, 6 at depths 1 and 2, 4 at depths 3 to 5, and 0 below that,
        // so one pass creates 10+60+360+1440+5760+23040 = 30670 entries; a larger count makes the
        // outer loop start another pass, reusing the codes "0" to "9".
        const int fan = depth == 0 ? 10 : depth < 3 ? 6 : depth < 6 ? 4 : 0;
        for (int i = 0; i < fan && next <= entries; ++i) {
            // Top-level codes count from 0; deeper ones append a dot and a number counted from 1,
            // as in "3.1.2".
            const QString s =
                prefix.isEmpty() ? QString::number(i) : prefix + u'.' + QString::number(i + 1);
            // Only the first child of each depth-1 entry gets Entry_type 2; all other entries get
            // 0.
            const int id = add(parent, s, depth == 1 && i == 0 ? 2 : 0);
            grow(id, s, depth + 1);
        }
    };
    while (next <= entries) grow(1, QString(), 0);
    // The database is committed and closed before the rename, so the file that appears at path is
    // complete.
    tr.commit();
    db.reset();
    // QFile::rename does not overwrite an existing file, so the old one is removed first.
    QFile::remove(path);
    QFile::rename(partial, path);
}

}  // namespace st::tools
