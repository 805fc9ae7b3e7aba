/*
 * Checks AdvancedSearch, which turns up to three patterns, an all-or-any choice and five zone
 * flags into lines of SQL. Some tests compare MakeSQL's lines exactly against hand-built lists
 * that begin with kHead and end with the order-by line. Others run that SQL through LoadSearchTree
 * over a database built from kFixture and compare the hit ids. initTestCase must run first,
 * because it builds that database, reads the list heads and hides list 2. canApply, MakeCaption
 * and highlightPatterns are checked on their own.
 */
#include <QTemporaryDir>
#include <QTest>

#include "db/database.h"
#include "db/query.h"
#include "search/advanced.h"
#include "search/searchrun.h"
#include "tools/builder.h"
#include "tree/treeload.h"

using namespace st::search;

namespace {

// One entry per zone, each with "MARKER" only in that zone; list 2 holds a
// title hit that must stay out while list 2 is not visible.
const char kFixture[] = R"({
  "experts": [ {"id": 1, "login": "e", "password": "p", "name": "E"} ],
  "entries": [
    {"kind": "list", "id": 1, "title": "List one",
     "synonymKinds": [ {"number": 0, "name": "Reasons"}, {"number": 2, "name": "Codes"} ],
     "children": [
       {"id": 10, "short": "1A", "title": "marker in the title"},
       {"id": 11, "short": "1B", "title": "Body", "text": "a marker in the text"},
       {"id": 12, "short": "1C", "title": "After", "after": "after marker here"},
       {"id": 13, "short": "1D", "title": "Reason", "synonyms": [ {"kind": 0, "text": "marker reason"} ]},
       {"id": 14, "short": "1E", "title": "Code", "synonyms": [ {"kind": 2, "text": "8401 10 00 00"} ]},
       {"id": 15, "short": "1F", "title": "Comment",
        "comments": [ {"expert": 1, "text": "a marker comment", "date": "2026-01-02 10:00:00"} ]},
       {"id": 16, "short": "1G", "title": "It's o'clock", "text": "pump and valve"},
       {"id": 17, "short": "1H", "title": "Only pump"}
     ]},
    {"kind": "list", "id": 2, "title": "List two",
     "children": [ {"id": 20, "short": "2A", "title": "marker elsewhere"} ]}
  ]})";

// Fills the three pattern slots and leaves zones at their defaults, which search every zone, as
// the unfiltered synonym clause in workedExampleAll shows.
AdvancedSearch Search(const QString& p1, const QString& p2, const QString& p3, bool anyOf) {
    AdvancedSearch s;
    s.patterns = {p1, p2, p3};
    s.anyOf = anyOf;
    return s;
}

// MakeSQL gets a list that already holds "untouched". A successful call replaces it with the
// generated lines, and a refusal leaves it as it is; nothingToSearch relies on this.
QStringList Lines(const AdvancedSearch& s) {
    QStringList sql{"untouched"};
    s.MakeSQL(sql);
    return sql;
}

// The three lines that every generated query in these tests begins with.
const QStringList kHead = {
    "select Entry_id, List_Title, Parent_id, Entry_type, Revision_id, Picture_key",
    "from List_entries a", "where (Revision_id in (-153))"};

}  // namespace

Q_DECLARE_METATYPE(AdvancedZones)
Q_DECLARE_METATYPE(AdvancedSearch)

class TestAdvanced : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<st::db::Database> db;
    // The two list heads read in initTestCase; hits() derives the visible lists from them.
    QList<st::tree::TLRevsInfo> heads;

    // The hit ids of a search over list 1 only.
    QList<int> hits(const AdvancedSearch& s) {
        QStringList sql;
        // A refusal returns {-1}, so it cannot be mistaken for a search that found nothing.
        if (!s.MakeSQL(sql)) return {-1};
        st::db::Query q(db.get());
        q.setSQL(sql.join(u'\n'));
        SearchTree t = LoadSearchTree(db.get(), q, ListMode::Filtered, heads,
                                      st::tree::MakeVisibleLists(heads, true));
        QList<int> ids;
        // Only nodes whose data is positive are kept as hit ids.
        for (const auto& n : t.nodes)
            if (n.data > 0) ids << n.data;
        return ids;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("a.db"), QDir(dir.path()));
        db = st::db::Database::open(dir.filePath("a.db"));
        st::db::Query qh(db.get());
        qh.setSQL(st::tree::kHeadsSQL);
        heads = st::tree::ReadListHeads(qh, {});
        QCOMPARE(heads.size(), 2);
        // Hiding list 2 keeps entry 20's "marker elsewhere" title out of every hit list.
        heads[1].fshow = false;
    }

    void workedExampleAll() {
        const QString P = "'%PUMP%'", V = "'%VALVE%'";
        // In all mode each non-empty pattern, upper-cased inside %…%, gets its own group over the
        // title, text, after, synonym and comment columns. The groups are joined with AND, and the
        // empty middle pattern is skipped.
        QStringList want = kHead;
        for (const QString& q : {P, V}) {
            want << (q == P ? " AND (" : ") and (") +
                        QString(
                            "Plain_Title like %1 or List_Title like %1 or "
                            "a.Plain_Text like %1 or Plain_After like %1")
                            .arg(q)
                 << "   or (Entry_ID in (select Entry_ID from SYNONYM b"
                 << "   where b.plain_text like " + q + "))"
                 << "   or (Entry_ID in (select Entry_ID from Comments c"
                 << "    where c.plain_text like " + q + "))";
        }
        want << ") order by Sort_list,Sort_Num";
        QCOMPARE(Lines(Search("pump", "", "valve", false)), want);
    }

    void workedExampleAny() {
        // In any mode the nesting is turned around: one line per column, each testing every
        // pattern with OR, and the lines themselves joined with OR.
        const QString L = "(%1 like '%PUMP%' or %1 like '%VALVE%')";
        QStringList want = kHead;
        want << " AND (" + L.arg("a.Plain_Title") << "  OR " + L.arg("a.List_Title")
             << "  OR " + L.arg("a.Plain_Text") << "  OR " + L.arg("a.Plain_After")
             << "  OR (Entry_ID in (select Entry_ID from SYNONYM b"
             << "  where " + L.arg("b.Plain_Text") + "))"
             << "  OR (Entry_ID in (select Entry_ID from Comments c"
             << "    where " + L.arg("c.plain_text") + "))"
             << ") order by Sort_list,Sort_Num";
        QCOMPARE(Lines(Search("pump", "", "valve", true)), want);
    }

    void zoneLines_data() {
        QTest::addColumn<AdvancedZones>("zones");
        QTest::addColumn<bool>("anyOf");
        QTest::addColumn<QStringList>("body");
        // Zone flags go in the order title, text, reasons, codes, comments, as eachZoneAlone's
        // results show. Reasons are synonyms with SYN_NUMBER 0 and codes those with any other
        // number, which matches the fixture's synonym kinds 0 and 2.
        AdvancedZones reasonOnly{false, false, true, false, true};
        QTest::newRow("all: reasons only")
            << reasonOnly << false
            << QStringList{" AND (",
                           "  (Entry_ID in (select Entry_ID from SYNONYM b",
                           "   where SYN_NUMBER=0",
                           "    and b.plain_text like '%X%'))",
                           "   or (Entry_ID in (select Entry_ID from Comments c",
                           "    where c.plain_text like '%X%'))"};
        AdvancedZones codeOnly{false, false, false, true, false};
        QTest::newRow("all: codes only, no comments")
            << codeOnly << false
            << QStringList{" AND (", "  (Entry_ID in (select Entry_ID from SYNONYM b",
                           "   where SYN_NUMBER<>0", "    and b.plain_text like '%X%'))"};
        AdvancedZones textOnly{false, true, false, false, true};
        QTest::newRow("any: text only")
            << textOnly << true
            << QStringList{" AND ((a.Plain_Text like '%X%')", "  OR (a.Plain_After like '%X%')",
                           "  OR (Entry_ID in (select Entry_ID from Comments c",
                           "    where (c.plain_text like '%X%')))"};
        QTest::newRow("any: codes only")
            << codeOnly << true
            << QStringList{" AND ((Entry_ID in (select Entry_ID from SYNONYM b",
                           "   where SYN_NUMBER<>0", "   and (b.Plain_Text like '%X%')))"};
        AdvancedZones notesOnly{false, false, false, false, true};
        QTest::newRow("all: comments only")
            << notesOnly << false
            << QStringList{" AND (", "  (Entry_ID in (select Entry_ID from Comments c",
                           "    where c.plain_text like '%X%'))"};
    }
    void zoneLines() {
        QFETCH(AdvancedZones, zones);
        QFETCH(bool, anyOf);
        QFETCH(QStringList, body);
        // The pattern "x" sits in the second slot and appears in the lines as '%X%'.
        AdvancedSearch s = Search("", "x", "", anyOf);
        s.zones = zones;
        QCOMPARE(Lines(s), kHead + body + QStringList{") order by Sort_list,Sort_Num"});
    }

    void nothingToSearch_data() {
        QTest::addColumn<AdvancedSearch>("search");
        QTest::addColumn<bool>("canApply");
        QTest::newRow("no pattern") << Search("", "", "", false) << false;
        AdvancedSearch noZone = Search("pump", "", "", false);
        noZone.zones = {false, false, false, false, false};
        QTest::newRow("no zone") << noZone << false;
        // With over 30000 characters canApply still returns true, but MakeSQL refuses and leaves
        // the list untouched.
        QTest::newRow("over 30000 characters")
            << Search(QString(30001, u'a'), "", "", true) << true;
    }
    void nothingToSearch() {
        QFETCH(AdvancedSearch, search);
        QFETCH(bool, canApply);
        QCOMPARE(search.canApply(), canApply);
        QCOMPARE(Lines(search), QStringList{"untouched"});
    }

    void enabling_data() {
        QTest::addColumn<AdvancedZones>("zones");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("enabled");
        const AdvancedZones all;
        const AdvancedZones visibleCleared{false, false, false, false, true};
        QTest::newRow("blanks count") << all << "  " << true;
        // A pattern made only of blanks still counts, and the comments flag alone is enough to
        // enable the search.
        QTest::newRow("visible boxes cleared, comments stay") << visibleCleared << "x" << true;
        QTest::newRow("empty pattern") << all << "" << false;
    }
    void enabling() {
        QFETCH(AdvancedZones, zones);
        QFETCH(QString, pattern);
        QFETCH(bool, enabled);
        AdvancedSearch s = Search("", "", pattern, false);
        s.zones = zones;
        QCOMPARE(s.canApply(), enabled);
    }

    void blanksPattern() {
        const QStringList sql = Lines(Search("   ", "", "", false));
        // Three blanks end up as a single blank between the wildcards; sql[3] is the first line
        // after kHead.
        QVERIFY(sql[3].contains("Plain_Title like '% %'"));
    }

    void caption_data() {
        QTest::addColumn<AdvancedSearch>("search");
        QTest::addColumn<QString>("caption");
        // Captions use the raw patterns, without upper-casing or trimming, and skip empty slots;
        // three patterns are joined by a comma and then the final joiner.
        QTest::newRow("one, pattern 2") << Search("", "pump", "", false) << "Entries with 'pump'";
        QTest::newRow("two, all") << Search("pump", "", "valve", false)
                                  << "Entries with 'pump' and 'valve'";
        QTest::newRow("two, any") << Search("", "pump", "valve", true)
                                  << "Entries with 'pump' or 'valve'";
        QTest::newRow("three, all")
            << Search("a", "b", "c", false) << "Entries with 'a', 'b' and 'c'";
        QTest::newRow("three, any")
            << Search("a", "b", "c", true) << "Entries with 'a', 'b' or 'c'";
        QTest::newRow("raw, not folded")
            << Search(" Zürich ", "", "", false) << u"Entries with ' Zürich '"_qs;
    }
    void caption() {
        QFETCH(AdvancedSearch, search);
        QFETCH(QString, caption);
        QCOMPARE(search.MakeCaption("Entries with ", " and ", " or "), caption);
    }

    void highlightPatterns() {
        // A % inside a pattern splits it into separate upper-cased highlight parts, and empty
        // slots add nothing.
        QCOMPARE(Search("pu%mp", "", "valve", false).highlightPatterns(),
                 (QStringList{"PU", "MP", "VALVE"}));
    }

    void eachZoneAlone_data() {
        QTest::addColumn<AdvancedZones>("zones");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("title") << AdvancedZones{true, false, false, false, false} << QList<int>{10};
        QTest::newRow("text and after")
            << AdvancedZones{false, true, false, false, false} << QList<int>{11, 12};
        QTest::newRow("reasons") << AdvancedZones{false, false, true, false, false}
                                 << QList<int>{13};
        QTest::newRow("comments") << AdvancedZones{false, false, false, false, true}
                                  << QList<int>{15};
        // With all zones, 14 is missing because its only synonym is a code without "marker", and
        // 20 is missing because list 2 is hidden.
        QTest::newRow("everything") << AdvancedZones{} << QList<int>{10, 11, 12, 13, 15};
    }
    void eachZoneAlone() {
        QFETCH(AdvancedZones, zones);
        QFETCH(QList<int>, ids);
        for (bool anyOf : {false, true}) {
            AdvancedSearch s = Search("marker", "", "", anyOf);
            s.zones = zones;
            QCOMPARE(hits(s), ids);
        }
    }

    void codeZone() {
        // "8401" appears only in entry 14's code synonym, so the codes zone finds it and the
        // reasons zone finds nothing.
        AdvancedSearch s = Search("8401", "", "", false);
        s.zones = {false, false, false, true, false};
        QCOMPARE(hits(s), QList<int>{14});
        s.zones = {false, false, true, false, false};
        QCOMPARE(hits(s), QList<int>{});
    }

    void modes() {
        // All mode needs both words, and only 16 has both pump and valve; any mode also returns
        // 17, which has pump alone.
        QCOMPARE(hits(Search("pump", "", "valve", false)), QList<int>{16});
        QCOMPARE(hits(Search("pump", "", "valve", true)), (QList<int>{16, 17}));
    }

    void hostilePatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QList<int>>("ids");
        // Quotes and SQL text in a pattern must still match only as plain text. Only the
        // apostrophe row and the underscore row expect hits, and in the underscore row _ still
        // matches any single character.
        QTest::newRow("apostrophe") << "o'clock" << QList<int>{16};
        QTest::newRow("or 1=1") << "' or 1=1 --" << QList<int>{};
        QTest::newRow("union select")
            << "x' union select Entry_ID, 1,1,1,1,1 from List_Entries --" << QList<int>{};
        QTest::newRow("drop") << "'); drop table List_Entries; --" << QList<int>{};
        QTest::newRow("brackets") << "[a-z]" << QList<int>{};
        QTest::newRow("underscore stays a wildcard") << "m_rker in the ti" << QList<int>{10};
        QTest::newRow("thousand characters") << QString(1000, u'\'') << QList<int>{};
    }
    void hostilePatterns() {
        QFETCH(QString, pattern);
        QFETCH(QList<int>, ids);
        for (bool anyOf : {false, true}) {
            const AdvancedSearch s = Search(pattern, "", "", anyOf);
            QStringList sql;
            QVERIFY(s.MakeSQL(sql));
            QCOMPARE(hits(s), ids);
        }
        // After these searches, each table the search reads must still have rows.
        for (const char* table : {"List_Entries", "SYNONYM", "Comments"}) {
            st::db::Query q(db.get());
            q.setSQL(QString("select count(*) from ") + table);
            q.open();
            QVERIFY2(q.field(0).toInt() > 0, table);
        }
    }

    void apostropheBecomesQuote() {
        // The apostrophe reaches the SQL as a double quote inside the upper-cased pattern, so it
        // does not end the quoted literal.
        QVERIFY(Lines(Search("o'clock", "", "", false))[3].contains("'%O\"CLOCK%'"));
    }
};

QTEST_MAIN(TestAdvanced)
#include "tst_advanced.moc"
