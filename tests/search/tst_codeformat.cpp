/*
 * Checks the goods-code helpers: turning typed codes into the stored slash-delimited form,
 * reformatting an edit box's text and caret against a blank mask, finding word breaks in text
 * holding codes, and building the SQL that finds list entries by code. The SQL tests either
 * inspect the generated text or run it against a small database that codeFixture builds in a
 * temporary directory. run swaps the query's revision id -153 for 1, the revision the fixture rows
 * use. It then executes the text through st::db::Query or as a raw statement, so results answered
 * through the code index can be compared with a plain scan of the same text.
 */
#include <QTemporaryDir>
#include <QTest>

#include "db/codeindex.h"
#include "db/database.h"
#include "db/query.h"
#include "search/codeformat.h"

using namespace st::search;

class TestCodeFormat : public QObject {
    Q_OBJECT
  private slots:
    // Stored form: a leading "/", then each code grouped 4+2+2+2 and closed by "/", with unfilled
    // places written as "n", so "84011" becomes "/8401 1n nn nn/". Dots, blanks and no-break
    // spaces are dropped, a comma starts a new code, digits past the tenth are cut off, and text
    // without digits leaves just "/".
    void normalize_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ten digits") << "8401100000"
                                    << "/8401 10 00 00/";
        QTest::newRow("dotted") << "8401.10.00.00"
                                << "/8401 10 00 00/";
        QTest::newRow("spaced") << "8401 10 00 00"
                                << "/8401 10 00 00/";
        QTest::newRow("short") << "84011"
                               << "/8401 1n nn nn/";
        QTest::newRow("two codes") << "8401, 8402"
                                   << "/8401 nn nn nn/8402 nn nn nn/";
        QTest::newRow("no-break space") << u"8401\u00A010 00 00"_qs << "/8401 10 00 00/";
        QTest::newRow("no digits") << "abc"
                                   << "/";
        QTest::newRow("too long") << "84011000001234"
                                  << "/8401 10 00 00/";
    }
    void normalize() {
        QFETCH(QString, input);
        QFETCH(QString, stored);
        QCOMPARE(NormalizeUKTCodes(input), stored);
    }
    // caret is an index into typed and caretAfter is where it must land in shown. "8401100000"
    // with the caret at 10 gets three blanks in front of it, giving 13. "8 4 0 1" with the caret
    // at 7 loses three blanks, giving 4. A dot stays only where the mask puts a blank.
    void formatBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("ten digits") << "8401100000" << 10 << "8401 10 00 00" << 13;
        QTest::newRow("caret before a digit that gets a blank") << "84011" << 4 << "8401 1" << 5;
        QTest::newRow("caret in the middle") << "840110" << 6 << "8401 10" << 7;
        QTest::newRow("pasted with blanks") << "8 4 0 1" << 7 << "8401" << 4;
        QTest::newRow("a dot at a blank's place stays") << "8401.10" << 7 << "8401.10" << 7;
        QTest::newRow("a dot elsewhere goes") << "84.01" << 5 << "8401" << 4;
    }
    void formatBox() {
        QFETCH(QString, typed);
        QFETCH(int, caret);
        QFETCH(QString, shown);
        QFETCH(int, caretAfter);
        // The caret is passed as an empty selection, and both ends must move to the same place.
        const CodeEdit e = FormatCodeText({typed, caret, caret}, kTNMask);
        QCOMPARE(e.text, shown);
        QCOMPARE(e.s0, caretAfter);
        QCOMPARE(e.s1, caretAfter);
    }

    void wordBreak() {
        // In t the code 8401 10 00 00 spans indexes 3 to 15, the comma is at 16, 8402 starts at
        // 18, "-" is at 22 and the text is 27 characters long. The third argument picks the kind
        // of break, and each expected value is an index in this layout.
        const QString t = "x; 8401 10 00 00, 8402-11 y";
        QCOMPARE(CodeWordBreak(t, 2, 2), 16);   // a blank after ";"
        QCOMPARE(CodeWordBreak(t, 7, 2), 0);    // a blank inside the code
        QCOMPARE(CodeWordBreak(t, 10, 0), 3);   // the code's start
        QCOMPARE(CodeWordBreak(t, 5, 7), 17);   // its end: the blank after ","
        QCOMPARE(CodeWordBreak(t, 99, 1), 0);   // outside the text
        QCOMPARE(CodeWordBreak(t, 10, 3), 0);   // classify: no white space inside a code
        QCOMPARE(CodeWordBreak(t, 5, 1), 18);   // right: past the blank after ","
        QCOMPARE(CodeWordBreak(t, 10, 6), 2);   // left break: the delimiter itself
        QCOMPARE(CodeWordBreak(t, 24, 4), 23);  // move left stops after "-"
        QCOMPARE(CodeWordBreak(t, 18, 5), 24);  // move right stops past the character after "-"
        QCOMPARE(CodeWordBreak(t, 1, 0), -1);   // left past the start
    }

    // An exact search gives one pattern, the normalized code. A broad one gives, for each group
    // the typed text completes, the code with the later groups "n"-filled, and last the typed text
    // as a bare prefix with no closing "/". "84" has no complete four-digit group, so only its
    // prefix pattern is left. In broad mode the dot is kept as typed.
    void queries_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("exact without digits") << "abc" << true << QStringList{"'%/%'"};
        QTest::newRow("broad two digits") << "84" << false << QStringList{"'%/84%'"};
        QTest::newRow("broad 8401 1")
            << "8401 1" << false << QStringList{"'%/8401 nn nn nn/%'", "'%/8401 1%'"};
        QTest::newRow("broad full code")
            << "8401 10 00 00" << false
            << QStringList{"'%/8401 nn nn nn/%'", "'%/8401 1n nn nn/%'", "'%/8401 10 nn nn/%'",
                           "'%/8401 10 00 nn/%'", "'%/8401 10 00 00%'"};
        QTest::newRow("exact removes the dot")
            << "8401.10" << true << QStringList{"'%/8401 10 nn nn/%'"};
        QTest::newRow("broad keeps the dot")
            << "8401.10" << false
            << QStringList{"'%/8401 nn nn nn/%'", "'%/8401.1n nn nn/%'", "'%/8401.10%'"};
    }
    void queries() {
        QFETCH(QString, code);
        QFETCH(bool, exact);
        QFETCH(QStringList, patterns);
        const QString sql = MakeUKT_SQL(code, exact);
        QStringList found;
        // Collects, in order, the quoted literal after each "like ". It takes the first two quotes
        // from that point, so the quotes themselves are part of each compared string.
        for (qsizetype at = sql.indexOf("like "); at >= 0; at = sql.indexOf("like ", at + 1)) {
            const qsizetype open = sql.indexOf(u'\'', at);
            const qsizetype close = sql.indexOf(u'\'', open + 1);
            found << sql.mid(open, close - open + 1);
        }
        QCOMPARE(found, patterns);
        // Every generated query keeps the same select list, table, revision filter and ordering,
        // whatever code was given.
        QVERIFY(
            sql.startsWith("select Entry_id, List_Title, Parent_id, Entry_type, Revision_id, "
                           "Picture_key\nfrom List_entries\nwhere (Revision_id in (-153))"));
        QVERIFY(sql.endsWith(" order by Sort_list,Sort_Num"));
    }

    // Entries 1-4 carry codes, 5 and 6 carry none: a query widened by what
    // was typed (an injection that escaped the code pattern) shows 5 or 6.
    static std::unique_ptr<st::db::Database> codeFixture(const QString& path) {
        auto db = st::db::Database::create(path);
        // Entry 4 has two code rows, 9013 only appears in entry 4, and the SYNONYM table ends up
        // with nine rows. Entry 5 holds a code-shaped text under synonym number 0, and entry 6 a
        // digit text under number 5. Both look like codes, so any query that returns them has gone
        // past the code rows.
        db->exec(
            "insert into List_Entries (Entry_ID, Revision_ID, Sort_list, Sort_Num) values "
            "(1, 1, 1, 1), (2, 1, 1, 2), (3, 1, 1, 3), (4, 1, 1, 4), (5, 1, 1, 5), (6, 1, 1, 6);"
            "insert into SYNONYM (ENTRY_ID, SYN_NUMBER, Plain_Text) values "
            "(1, 2, '/8401 10 00 00/'), (1, 3, ' 8401100000 '),"
            "(2, 2, '/8401 nn nn nn/8413 70 30 00/'), (2, 3, ' 8413703000 '),"
            "(3, 2, '/8402 1n nn nn/'), (4, 2, '/8401 20 nn nn/9013 20 00 00/'),"
            "(4, 2, '/8543 70 90 nn/'), (5, 0, '/8401 10 00 00/'), (6, 5, ' 8401 ')");
        return db;
    }
    static QList<int> run(st::db::Database* db, const QString& sql, bool viaQuery) {
        // The fixture rows use revision 1, so the revision id the builders emit is replaced before
        // running.
        const QString text = QString(sql).replace("-153", "1");
        QList<int> ids;
        if (viaQuery) {
            // The query as the application runs it, which may answer code patterns from the index.
            st::db::Query q(db, text);
            for (q.open(); !q.eof(); q.next()) ids << q.field(0).toInt();
        } else {  // the text as it stands, without the code index
            st::db::Statement st(db->handle(), text);
            while (st.step()) ids << st.intValue(0);
        }
        return ids;
    }

    // What is typed never breaks the query nor widens it beyond the
    // entries whose codes match the text as a pattern.
    void hostileCodes_data() {
        // broad holds the exact ids the broad search must return. The exact and TN searches must
        // only leave out entries 5 and 6.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("broad");  // UKT ZED, broad
        // Quotes, quote runs and SQL fragments without a four-digit group match no entry at all.
        for (const char* c : {"'", "84'01", "'))) union select 1,2,3,4,5,6 --", "''''"})
            QTest::newRow(c) << QString::fromLatin1(c) << QList<int>{};
        // A longer text also finds its four-digit group (entry 2 has 8401 nn nn nn).
        for (const char* c : {"8401' or 1=1 --", "8401%' or '1'='1",
                              "8401 10 00 00'); drop table SYNONYM; --", "8401') or ('1'='1"})
            QTest::newRow(c) << QString::fromLatin1(c) << QList<int>{2};
        // Wildcards are typed text, as they always were: they widen the code
        // pattern only, never beyond the entries with codes.
        QTest::newRow("%") << "%" << QList<int>{1, 2, 3, 4};
        // "%" and "_" stay inside the code pattern and so match exactly the four entries that
        // carry codes.
        QTest::newRow("84%") << "84%" << QList<int>{1, 2, 3, 4};
        QTest::newRow("_") << "_" << QList<int>{1, 2, 3, 4};
    }
    void hostileCodes() {
        QFETCH(QString, code);
        QFETCH(QList<int>, broad);
        // Each row gets its own temporary directory, so a row that damaged its database cannot
        // affect the next.
        QTemporaryDir dir;
        auto db = codeFixture(dir.filePath("h.db"));
        QCOMPARE(run(db.get(), MakeUKT_SQL(code, false), true), broad);
        for (const QString& sql : {MakeUKT_SQL(code, true), MakeTN_SQL(code)}) {
            const QList<int> ids = run(db.get(), sql, true);
            QVERIFY2(!ids.contains(5) && !ids.contains(6), qPrintable(sql));
        }
        // The table still exists and still holds all nine rows, so no statement carried inside the
        // typed text was executed.
        QVERIFY(db->hasTable("SYNONYM"));
        QCOMPARE(run(db.get(), "select count(*) from SYNONYM", false), QList<int>{9});
    }

    // The code index gives the rows the query gives by scanning, for every
    // form of code search.
    void codeIndexAgreesWithTheScan_data() {
        // Includes the empty text, a lone "/", a quote, wildcards, a dotted code and an "nn"
        // group, besides plain prefixes at each group length.
        QTest::addColumn<QString>("code");
        for (const char* c : {"84", "8401", "8401 1", "8401 10", "8401 10 0", "8401 10 00 00",
                              "8401 20 00 00", "8413 70 30 00", "8402 15", "9013", "8543 70 90 12",
                              "0000", "8401.10", "84'01", "8401%", "84_1", "", "/", "8401 nn"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void codeIndexAgreesWithTheScan() {
        QFETCH(QString, code);
        QTemporaryDir dir;
        auto db = codeFixture(dir.filePath("i.db"));
        // Each of the three query builders is run both ways, and ids must match in content and
        // order.
        for (const QString& sql :
             {MakeUKT_SQL(code, false), MakeUKT_SQL(code, true), MakeTN_SQL(code)})
            QCOMPARE(run(db.get(), sql, true), run(db.get(), sql, false));
    }

    void codeIndexFollowsChanges() {
        QTemporaryDir dir;
        auto db = codeFixture(dir.filePath("c.db"));
        // Only entry 4 carries 9013, so it is the starting answer.
        const QString sql = MakeUKT_SQL("9013", false);
        // Answered from the index: no scan is left in the query.
        for (const QString& q : {sql, MakeUKT_SQL("8401 10 00 00", false),
                                 MakeUKT_SQL("8401 10 00 00", true)})
            QVERIFY2(!st::db::ExpandCodeSubqueries(db->handle(), q).contains("like"), qPrintable(q));
        QCOMPARE(run(db.get(), sql, true), QList<int>{4});
        // A write by another connection is seen at the next query.
        {
            // The second connection lives in its own scope, so it is closed before the next query
            // runs.
            auto other = st::db::Database::open(dir.filePath("c.db"));
            other->exec("update SYNONYM set Plain_Text='/9013 nn nn nn/' where ENTRY_ID=3");
        }
        // Entry 3 now carries 9013 as well, so it joins entry 4 in id order.
        QCOMPARE(run(db.get(), sql, true), (QList<int>{3, 4}));
        db->exec("delete from SYNONYM where ENTRY_ID=4");
        QCOMPARE(run(db.get(), sql, true), QList<int>{3});
    }

    // ApplySpaceMask drops blanks the mask does not call for and adds no trailing blank, so "84
    // 01" gives "8401".
    void spaceMask() {
        QCOMPARE(ApplySpaceMask("8401100000", kUKTMask), QString("8401 10 00 00"));
        QCOMPARE(ApplySpaceMask("84 01", kUKTMask), QString("8401"));
    }
};

// Runs without creating an application object, since these tests use no widgets.
QTEST_APPLESS_MAIN(TestCodeFormat)
#include "tst_codeformat.moc"
