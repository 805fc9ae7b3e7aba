/*
 * Builds the SQL for the advanced search from its three patterns and ticked zones. Each pattern is
 * folded and wrapped as a '%…%' like literal, and a literal equal to kEmptyQuoted is skipped. In
 * any-of mode a single OR block tests every remaining pattern in every zone. Otherwise each
 * pattern gets its own OR group across the zones, and the groups are joined with and. The query
 * always selects from List_entries under the same Revision_id filter and closes with the same
 * ordering line. The caption and highlight helpers read the raw patterns.
 */
#include "search/advanced.h"

#include "search/quicksearch.h"
#include "text/fold.h"

namespace st::search {

namespace {

// Patterns whose quoted form equals this are treated as empty and skipped.
const QString kEmptyQuoted = QStringLiteral("'%%'");

// The patterns as literals. The plane-string fold turns every apostrophe into
// a double quote, so no pattern can close its literal early.
std::array<QString, 3> QuotedPatterns(const std::array<QString, 3>& patterns) {
    std::array<QString, 3> q;
    for (size_t i = 0; i < q.size(); ++i)
        q[i] = QStringLiteral("'%") + st::text::MakePlaneString(patterns[i]) + QStringLiteral("%'");
    return q;
}

QString FieldLikeList(const QString& field, const std::array<QString, 3>& quoted) {
    QStringList parts;
    for (const QString& q : quoted)
        if (q != kEmptyQuoted) parts << field + QStringLiteral(" like ") + q;
    // One like test per non-empty pattern, e.g. (a.Plain_Title like '%x%' or a.Plain_Title like
    // '%y%'); MakeSQL returns early when all are empty, so the parentheses are never empty.
    return u'(' + parts.join(QStringLiteral(" or ")) + u')';
}

// Opens the synonym subquery with its kind restriction; returns the lead of
// the line holding the pattern test.
QString SynonymLines(const AdvancedZones& z, QStringList& sql, const QString& first,
                     const QString& bothWhere, const QString& oneKindAnd) {
    sql << first + QStringLiteral("(Entry_ID in (select Entry_ID from SYNONYM b");
    // With both synonym kinds ticked no kind filter is written and the pattern line opens the
    // where; otherwise the kind filter takes the where and the pattern line continues with and.
    if (z.code && z.reason) return bothWhere;
    sql << (z.code ? QStringLiteral("   where SYN_NUMBER<>0")
                   : QStringLiteral("   where SYN_NUMBER=0"));
    return oneKindAnd;
}

// The first zone line opens the block with ' AND (' and every later one starts with '  OR '; the
// block's closing parenthesis comes from MakeSQL's last line.
void AnyOfLines(const AdvancedZones& z, const std::array<QString, 3>& q, QStringList& sql) {
    QString prefix = QStringLiteral(" AND (");
    const QString next = QStringLiteral("  OR ");
    if (z.title) {
        sql << prefix + FieldLikeList(QStringLiteral("a.Plain_Title"), q);
        prefix = next;
        sql << prefix + FieldLikeList(QStringLiteral("a.List_Title"), q);
    }
    if (z.text) {
        sql << prefix + FieldLikeList(QStringLiteral("a.Plain_Text"), q);
        prefix = next;
        sql << prefix + FieldLikeList(QStringLiteral("a.Plain_After"), q);
    }
    if (z.code || z.reason) {
        const QString w =
            SynonymLines(z, sql, prefix, QStringLiteral("  where "), QStringLiteral("   and "));
        sql << w + FieldLikeList(QStringLiteral("b.Plain_Text"), q) + QStringLiteral("))");
        prefix = next;
    }
    // Notes come last, so the prefix needs no update afterwards.
    if (z.notes) {
        sql << prefix + QStringLiteral("(Entry_ID in (select Entry_ID from Comments c");
        sql << QStringLiteral("    where ") + FieldLikeList(QStringLiteral("c.plain_text"), q) +
                   QStringLiteral("))");
    }
}

// Writes one pattern's OR group across the ticked zones. The group's parenthesis is closed by the
// next group's ') and ' lead or by MakeSQL's final line.
void PatternGroup(const AdvancedZones& z, const QString& lead, const QString& q, QStringList& sql) {
    QString line = lead + u'(';
    if (z.title)
        line +=
            QStringLiteral("Plain_Title like ") + q + QStringLiteral(" or List_Title like ") + q;
    if (z.text) {
        if (z.title) line += QStringLiteral(" or ");
        line +=
            QStringLiteral("a.Plain_Text like ") + q + QStringLiteral(" or Plain_After like ") + q;
    }
    sql << line;
    if (z.code || z.reason) {
        // The synonym test starts with or only when a title or text test was written on the line
        // before.
        const QString first = (z.title || z.text) ? QStringLiteral("   or ") : QStringLiteral("  ");
        const QString w =
            SynonymLines(z, sql, first, QStringLiteral("   where "), QStringLiteral("    and "));
        sql << w + QStringLiteral("b.plain_text like ") + q + QStringLiteral("))");
    }
    if (z.notes) {
        const bool before = z.title || z.text || z.code || z.reason;
        sql << (before ? QStringLiteral("   or ") : QStringLiteral("  ")) +
                   QStringLiteral("(Entry_ID in (select Entry_ID from Comments c");
        sql << QStringLiteral("    where c.plain_text like ") + q + QStringLiteral("))");
    }
}

}  // namespace

bool AdvancedSearch::canApply() const {
    // This checks the raw text, so a box holding only blanks still counts, unlike in MakeSQL.
    if (!zones.any()) return false;
    for (const QString& p : patterns)
        if (!p.isEmpty()) return true;
    return false;
}

bool AdvancedSearch::MakeSQL(QStringList& sql) const {
    if (!zones.any()) return false;
    const std::array<QString, 3> q = QuotedPatterns(patterns);
    if (q[0] == kEmptyQuoted && q[1] == kEmptyQuoted && q[2] == kEmptyQuoted) return false;
    sql = QStringList{QStringLiteral("select Entry_id, List_Title, Parent_id, Entry_type, "
                                     "Revision_id, Picture_key"),
                      QStringLiteral("from List_entries a"),
                      QStringLiteral("where (Revision_id in (-153))")};
    if (anyOf) {
        AnyOfLines(zones, q, sql);
    } else {
        QString lead = QStringLiteral(" AND ");
        for (const QString& qi : q) {
            if (qi == kEmptyQuoted) continue;
            PatternGroup(zones, lead, qi, sql);
            // From the second group on, each lead closes the previous group before joining the
            // next.
            lead = QStringLiteral(") and ");
        }
    }
    // Closes either the any-of block or the last pattern group.
    sql << QStringLiteral(") order by Sort_list,Sort_Num");
    return true;
}

QString AdvancedSearch::MakeCaption(const QString& head, const QString& andText,
                                    const QString& orText) const {
    QStringList c;
    for (const QString& p : patterns)
        if (!p.isEmpty()) c << u'\'' + p + u'\'';
    const QString& j = anyOf ? orText : andText;
    // Three patterns read 'a', 'b' + j + 'c', e.g. 'a', 'b' and 'c'; one or two are simply joined
    // with j.
    const QString body = c.size() == 3 ? c[0] + QStringLiteral(", ") + c[1] + j + c[2] : c.join(j);
    return head + body;
}

QStringList AdvancedSearch::highlightPatterns() const {
    QStringList shabs;
    for (const QString& p : patterns)
        if (!p.isEmpty()) FillHiStarWords(shabs, p, false);
    return shabs;
}

}  // namespace st::search
