/*
 * Answers customs-code LIKE subqueries from memory. For each connection and synonym kind, it loads
 * the folded plain texts once and sorts every position after a '/' by the text that follows, so
 * all texts containing "/X" form one range found by binary search. ExpandCodeSubqueries matches
 * the subquery with a regular expression, checks that each pattern is a plain '%/X%', and splits
 * in the matching entry ids. The cache is keyed by connection pointer and rebuilt when the file's
 * stamp changes; ForgetCodeIndex drops one connection's entry.
 */
#include "db/codeindex.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/filestamp.h"
#include "db/unicode.h"

namespace st::db {
namespace {

// The folded plain texts of one synonym kind, and every position after a '/'
// in them sorted by the text that follows: the rows whose text contains
// "/X" are one range of that order.
struct KindIndex {
    std::vector<std::string> texts;
    // entry[i] is the Entry_ID of texts[i].
    std::vector<sqlite3_int64> entry;  // per text
    struct Suffix {
        // text indexes texts; at is the byte offset of the '/', so each tail starts with '/'.
        unsigned text;
        unsigned at;
    };
    std::vector<Suffix> suffixes;

    std::string_view tail(const Suffix& s) const {
        return std::string_view(texts[s.text]).substr(s.at);
    }
};

struct CodeIndex {
    FileStamp stamp;
    std::map<int, KindIndex> kinds;
};

std::unordered_map<sqlite3*, std::unique_ptr<CodeIndex>>& indexes() {
    static std::unordered_map<sqlite3*, std::unique_ptr<CodeIndex>> all;
    return all;
}

// Null when the kind cannot be read (no table): the caller keeps the query.
const KindIndex* kindIndex(sqlite3* db, int kind) {
    // A connection's first lookup creates its empty cache.
    auto& slot = indexes()[db];
    if (!slot) slot = std::make_unique<CodeIndex>();
    CodeIndex& c = *slot;
    // A changed file stamp drops every kind loaded so far.
    if (const FileStamp stamp = FileStamp::of(db); !(stamp == c.stamp)) {
        c = CodeIndex{};
        c.stamp = stamp;
    }
    if (const auto it = c.kinds.find(kind); it != c.kinds.end()) return &it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select Entry_ID, Plain_Text from SYNONYM where SYN_NUMBER=?1 and "
                           "Entry_ID is not null and Plain_Text is not null",
                           -1, &st, nullptr) != SQLITE_OK) {
        // sqlite3_finalize accepts a null statement, so this holds whether or not prepare made
        // one.
        sqlite3_finalize(st);
        return nullptr;
    }
    sqlite3_bind_int(st, 1, kind);
    KindIndex k;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        std::string folded =
            FoldForLike(std::string_view(text, size_t(sqlite3_column_bytes(st, 1))));
        // n is the index the text is about to take.
        const auto n = unsigned(k.texts.size());
        // For "x/84/13" this records offsets 1 and 4, with tails "/84/13" and "/13".
        for (size_t at = folded.find('/'); at != std::string::npos; at = folded.find('/', at + 1))
            k.suffixes.push_back({n, unsigned(at)});
        k.texts.push_back(std::move(folded));
        k.entry.push_back(sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
    // A read error caches nothing, and the caller keeps the query as it is.
    if (rc != SQLITE_DONE) return nullptr;
    // Tails compare byte by byte, the same order lookup's binary search expects.
    std::sort(k.suffixes.begin(), k.suffixes.end(),
              [&](const KindIndex::Suffix& a, const KindIndex::Suffix& b) {
                  return k.tail(a) < k.tail(b);
              });
    return &c.kinds.emplace(kind, std::move(k)).first->second;
}

// The entries whose text contains `needle` (folded, starting with '/').
void lookup(const KindIndex& k, const std::string& needle, std::set<sqlite3_int64>& out) {
    // Finds the first tail not below the needle; tails that start with it follow in one block. For
    // "/84", the tail "/84/13" matches and "/85" ends the block.
    auto from = std::lower_bound(
        k.suffixes.begin(), k.suffixes.end(), needle,
        [&](const KindIndex::Suffix& s, const std::string& n) { return k.tail(s) < n; });
    for (; from != k.suffixes.end() && k.tail(*from).substr(0, needle.size()) == needle; ++from)
        out.insert(k.entry[from->text]);
}

const QRegularExpression& subqueryShape() {
    // Group 1 is the kind, group 2 an optional '(' around the or-list, and group 3 the like
    // clauses; a closing ')' is needed only when group 2 matched.
    static const QRegularExpression re(
        QStringLiteral(R"(Entry_ID\s+in\s*\(\s*select\s+Entry_ID\s+from\s+SYNONYM\s+where\s+)"
                       R"(SYN_NUMBER\s*=\s*(\d+)\s+and\s+(\(\s*)?)"
                       R"(((?:Plain_Text\s+like\s+'(?:[^']|'')*')"
                       R"((?:\s+or\s+Plain_Text\s+like\s+'(?:[^']|'')*')*))\s*(?(2)\)\s*)\))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& literalShape() {
    // Matches one quoted literal, where '' stands for a quote inside it.
    static const QRegularExpression re(QStringLiteral(R"('((?:[^']|'')*)')"));
    return re;
}

}  // namespace

QString ExpandCodeSubqueries(sqlite3* db, const QString& sql) {
    // Most queries have no synonym subquery and return untouched after this test.
    if (!sql.contains(QStringLiteral("SYNONYM"), Qt::CaseInsensitive)) return sql;
    QString out;
    qsizetype done = 0;
    auto it = subqueryShape().globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        bool exact = true;
        QList<std::string> needles;
        auto lit = literalShape().globalMatch(m.captured(3));
        // The first pattern that is not plain stops the scan and leaves the whole subquery as it
        // is.
        while (lit.hasNext() && exact) {
            QString p = lit.next().captured(1);
            p.replace(QStringLiteral("''"), QStringLiteral("'"));
            // '%/X%' with a plain X is "contains /X"; anything else stays a scan.
            const QString x = p.mid(1, p.size() - 2);
            // '_' is LIKE's one-character wildcard, so an X containing it cannot be a plain
            // substring.
            exact = p.size() >= 3 && p.startsWith(u'%') && p.endsWith(u'%') && x.startsWith(u'/') &&
                    !x.contains(u'%') && !x.contains(u'_');
            // The needle is folded the same way as the indexed texts.
            if (exact) needles << FoldForLike(x.toStdString());
        }
        const KindIndex* k = exact ? kindIndex(db, m.captured(1).toInt()) : nullptr;
        // done is not advanced, so the skipped subquery is copied unchanged with the next piece of
        // text.
        if (!k) continue;
        std::set<sqlite3_int64> ids;
        for (const std::string& n : needles) lookup(*k, n, ids);
        QStringList list;
        for (sqlite3_int64 id : ids) list << QString::number(id);
        out += sql.mid(done, m.capturedStart() - done) +
               QStringLiteral("Entry_ID in (%1)").arg(list.join(u','));
        done = m.capturedEnd();
    }
    // done stays 0 only when nothing was replaced, since every match ends past the start.
    return done == 0 ? sql : out + sql.mid(done);
}

void ForgetCodeIndex(sqlite3* db) {
    indexes().erase(db);
}

}  // namespace st::db
