/*
 * Exercises the database layer: opening and creating files and the texts of their errors,
 * read-only use of a folder that cannot be written, the SQL dialect (case-blind LIKE and equality
 * over Unicode text, '&' joining with NULL read as empty), queries reused with new text and
 * parameters, keyed cursors that seek, walk, edit and delete, optional-schema detection, key
 * allocation across two connections, and path resolution. initTestCase builds one fixture file
 * from kFixture and opens it into db. Tests that only read share that connection. Tests that
 * change rows first copy the file, or create a new one, in their own temporary folder, so the
 * shared fixture stays as built. Some data rows rely on files that earlier tests leave in dir, so
 * the order of the slots matters.
 */
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "db/connstring.h"
#include "db/database.h"
#include "db/jetsql.h"
#include "db/query.h"
#include "db/schema.h"
#include "db/tablecursor.h"
#include "db/unicode.h"
#include "tools/builder.h"

using namespace st::db;

namespace {

// Two lists under a group; Cyrillic titles; synonyms on two entries.
const char* kFixture = R"({
  "experts": [{"id": 7, "login": "Олена", "password": "Pw", "name": "O"}],
  "entries": [
    {"kind": "group", "id": 1, "title": "Група", "children": [
      {"kind": "list", "id": 10, "title": "Перелік 2024",
       "synonymKinds": [{"number": 2, "name": "УКТ ЗЕД", "inherit": 1}],
       "children": [
        {"id": 11, "short": "1A001", "title": "Насоси для рідин", "text": "Відцентрові pumps",
         "synonyms": [{"kind": 2, "text": "8413 70 30 00"}, {"kind": 0, "text": "NP1"}]},
        {"id": 15, "short": "1A002", "title": "ЛАЗЕРИ", "children": [
          {"id": 16, "short": "1A002.a", "title": "Лазери Q-switched"}]}]},
      {"kind": "list", "id": 20, "title": "Перелік 2026", "children": [
        {"id": 21, "short": "1A001", "title": "Насоси", "synonyms": [{"kind": 2, "text": "8413"}]}]}
    ]}
  ]
})";

// Runs fn where the folder cannot be written: as user nobody when we are
// root (root writes anywhere), else with the folder's write bits taken away.
// Returns fn's result, or -1 when it could not run.
int WithoutWriteAccess(const QString& folder, const std::function<int()>& fn) {
    // Without root, taking the owner's write bit off the folder is enough to stop writes. The full
    // owner bits are put back once fn has returned.
    if (::geteuid() != 0) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        const int rc = fn();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return rc;
    }
    // Root ignores permission bits, so fn runs in a child process that drops to an unprivileged
    // group and user id. The folder gets read and search bits for others but no write bit for
    // them, so the child can read the file yet create nothing beside it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadOther | QFile::ExeOther);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is dropped before the user, since after setuid the process could no longer
        // change its group. If either call fails, 99 reaches the caller as an ordinary result,
        // which fails any check expecting 0.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        ::_exit(fn());
    }
    int status = 0;
    // -1 covers a failed fork, a wait that returns another pid, and a child ended by a signal
    // rather than an exit. Only the low eight bits of fn's result come back through WEXITSTATUS.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

// Qt Test runs each private slot in turn, and a slot with a matching _data slot runs once per data
// row.
class TestDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Shared connection to the fixture, opened once in initTestCase and used only by tests that do
    // not change rows.
    std::unique_ptr<Database> db;
    // The fixture lives inside dir, so it goes away with the test object.
    QString dbPath() const { return dir.filePath("fixture.db"); }

    // Binds each named parameter and then walks the result from open to eof, collecting field 0 of
    // every row. A query with no rows gives an empty list.
    QVariantList column(const QString& sql, const QVariantMap& params = {}) {
        Query q(db.get(), sql);
        for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
        QVariantList out;
        for (q.open(); !q.eof(); q.next()) out << q.field(0);
        return out;
    }

  private slots:
    void initTestCase() {
        // The file must be built before open, because open refuses to create a missing file (see
        // openNeverCreates).
        st::tools::BuildDatabaseFromText(kFixture, dbPath());
        db = Database::open(dbPath());
    }

    void openNeverCreates() {
        const QString missing = dir.filePath("missing.db");
        // Opening must throw and must also leave no empty file behind at the path.
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(missing));
        QVERIFY(!QFile::exists(missing));
    }

    void openRejectsWhatIsNoDatabase() {
        QFile junk(dir.filePath("junk.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // A file that exists but holds 4096 bytes of 'x' and no SQLite header.
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(junk.fileName()));
        // An SQLite file without our tables is refused with a clear text.
        {
            // The inner scope destroys this connection before the reopen below, so the dropped
            // table is written out and the file is released.
            auto other = Database::create(dir.filePath("other.db"));
            other->exec("drop table List_Entries");
        }
        try {
            Database::open(dir.filePath("other.db"));
            QFAIL("opened a file without List_Entries");
        } catch (const DbError& e) {
            QVERIFY(e.text().contains("List_Entries"));
        }
    }

    // Each failure names the file and its own cause.
    void openErrorsNameFileAndCause_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing") << "missing.db"
                                 << "no such file";
        QTest::newRow("not a database") << "junk.db"
                                        << "file is not a database";
        QTest::newRow("not ours") << "other.db"
                                  << "no table List_Entries";
        // A name with ';' must not be read as parts of a connection string, so the cause is still
        // the missing file.
        QTest::newRow("semicolon in the name") << "a;b.db"
                                               << "no such file";
    }
    void openErrorsNameFileAndCause() {
        QFETCH(QString, file);
        QFETCH(QString, cause);
        // Both openers are tried on each file. Each must throw a text that starts with the full
        // path and ": " and contains the row's cause. junk.db and other.db are the files
        // openRejectsWhatIsNoDatabase left in dir, and missing.db exists only if openNeverCreates
        // failed.
        for (auto opener : {&Database::open, &Database::openReadOnly}) {
            try {
                opener(dir.filePath(file));
                QFAIL("opened");
            } catch (const DbError& e) {
                QVERIFY2(e.text().startsWith(dir.filePath(file) + ": "), qPrintable(e.text()));
                QVERIFY2(e.text().contains(cause), qPrintable(e.text()));
            }
        }
    }

    // A database in a folder the user cannot write (a share, a packaged demo)
    // is browsed and searched; every save reports a clear error and changes nothing.
    void readOnlyFolderOpensForReading_data() {
        QTest::addColumn<bool>("wal");
        QTest::newRow("rollback journal") << false;
        QTest::newRow("WAL file") << true;
    }
    void readOnlyFolderOpensForReading() {
        QFETCH(bool, wal);
        QTemporaryDir d;
        const QString path = d.filePath("ro.db");
        QVERIFY(QFile::copy(dbPath(), path));
        // The file itself stays writable by its owner, so the read-only outcome below can only
        // come from the locked folder.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        {
            // Closing w at the end of the scope lets the folder be locked with no connection open.
            // The rollback-journal row switches the mode back first, so the two rows cover both
            // journal modes.
            auto w = Database::open(path);  // leaves the file in WAL mode
            if (!wal) w->exec("PRAGMA journal_mode=DELETE");
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A byte snapshot, compared after the locked run to prove nothing was written.
        const QByteArray before = f.readAll();
        f.close();
        // Each nonzero return marks the first check that failed, and 6 marks an unexpected
        // DbError, so QCOMPARE(rc, 0) shows which step went wrong.
        const int rc = WithoutWriteAccess(d.path(), [&] {
            try {
                auto r = Database::open(path);
                if (!r->isReadOnly()) return 1;
                Query q(r.get(),
                        "select Entry_ID from List_Entries where List_Title like :p "
                        "order by Entry_ID");
                // The search cache must also work when nothing can be written beside the file.
                q.setUseSearchCache(true);
                q.setParam("p", "%насос%");
                q.open();
                if (q.eof() || q.field(0).toInt() != 11) return 2;
                q.close();
                try {
                    // Only constructing the transaction is tried; it must throw with "nothing was
                    // saved", and reaching the return means it began.
                    Transaction t(*r);
                    return 3;
                } catch (const DbError& e) {
                    if (!e.text().contains("nothing was saved")) return 4;
                }
                try {
                    // A direct update must also be refused; any DbError counts here.
                    r->exec("update List_Entries set List_Title='x'");
                    return 5;
                } catch (const DbError&) {
                }
                return 0;
            } catch (const DbError& e) {
                qWarning("%s", qPrintable(e.text()));
                return 6;
            }
        });
        QCOMPARE(rc, 0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // Besides the unchanged bytes, the folder must hold only the database: no journal, WAL or
        // shared-memory file was left behind.
        QCOMPARE(QDir(d.path()).entryList(QDir::Files), QStringList{"ro.db"});
    }

    void pathIsTakenAsItIs() {
        // No connection string stands between the name and the file.
        QTemporaryDir d;
        // The name holds semicolons and a "Data Source=" piece. open must take it as a plain file
        // path, and path() must return it unchanged. The folder is writable, so it opens
        // read-write.
        const QString odd = d.filePath("lists;Data Source=x;.db");
        QVERIFY(QFile::copy(dbPath(), odd));
        auto o = Database::open(odd);
        QCOMPARE(o->path(), odd);
        QVERIFY(!o->isReadOnly());
    }

    // LIKE is case-blind over Cyrillic, Ukrainian and Greek letters. '_' stands for exactly one
    // character, so "л_р" (three characters) cannot match the five-letter "лазер". A pattern
    // without '%' is anchored at both ends, and "%%" matches the empty text.
    void unicodeLike_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("match");
        QTest::newRow("cyrillic case") << "%насос%"
                                       << "НАСОСИ" << true;
        QTest::newRow("ukrainian letters") << "%ЇЖАК"
                                           << "їжак" << true;
        QTest::newRow("underscore one char") << "л_зер"
                                             << "ЛАЗЕР" << true;
        QTest::newRow("underscore not two") << "л_р"
                                            << "лазер" << false;
        QTest::newRow("percent empty") << "%%"
                                       << "" << true;
        QTest::newRow("anchored") << "азер"
                                  << "лазер" << false;
        QTest::newRow("backtracking") << "%a%b%c"
                                      << "aXbYbZc" << true;
        QTest::newRow("greek") << "%ΣΊΓΜΑ%"
                               << "σίγμα" << true;
    }
    void unicodeLike() {
        QFETCH(QString, pattern);
        QFETCH(QString, value);
        QFETCH(bool, match);
        // The same case is checked twice: LikeMatch on its own, and LIKE run in SQL through Query.
        // The field is read as "M" although the alias is m, so field names are matched case-blind.
        QCOMPARE(LikeMatch(pattern, value), match);
        Query q(db.get(), "select :v like :p as m");
        q.setParam("v", value);
        q.setParam("p", pattern);
        q.open();
        QCOMPARE(q.field("M").toBool(), match);
    }

    void likeOverColumns() {
        // '%насос%' matches "Насоси для рідин" (11) and "Насоси" (21), whatever their case. The
        // literal '%лазери%' matches "ЛАЗЕРИ" (15) and "Лазери Q-switched" (16).
        QCOMPARE(column("select Entry_ID from List_Entries where List_Title like :p order by 1",
                        {{"p", "%насос%"}}),
                 (QVariantList{11, 21}));
        QCOMPARE(column("select Entry_ID from List_Entries where List_Title like '%лазери%' "
                        "order by Sort_list,Sort_Num"),
                 (QVariantList{15, 16}));
    }

    // Text equality is case-blind whether the value comes as a parameter, a literal on either
    // side, or a double-quoted literal. In the "not equal" row, list 10's rows other than 15
    // remain: the list head 10, then 11 and 16.
    void caseBlindEquality_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("ids");
        QTest::newRow("param") << "select Entry_ID from List_Entries where List_Title = :t"
                               << QVariantList{15};
        QTest::newRow("literal") << "select Entry_ID from List_Entries where List_Title='лазери'"
                                 << QVariantList{15};
        QTest::newRow("literal left") << "select Entry_ID from List_Entries where 'Лазери' = "
                                         "List_Title"
                                      << QVariantList{15};
        QTest::newRow("not equal")
            << "select Entry_ID from List_Entries where Revision_ID=10 and List_Title<>:t "
               "order by Sort_Num"
            << QVariantList{10, 11, 16};
        QTest::newRow("jet double quotes")
            << "select Entry_ID from List_Entries where List_Title = \"ЛАЗЕРИ\""
            << QVariantList{15};
    }
    void caseBlindEquality() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, ids);
        // Every row binds t, though only the "param" and "not equal" texts use it.
        QCOMPARE(column(sql, {{"t", "лазери"}}), ids);
    }

    // An integer comparison still finds exactly row 16. With a callback that answers false for
    // every name, TranslateJet's output holds no COLLATE clause.
    void integerEqualityStaysExact() {
        QCOMPARE(column("select List_Title from List_Entries where Entry_ID=:id", {{"id", 16}}),
                 (QVariantList{"Лазери Q-switched"}));
        QVERIFY(TranslateJet("Entry_ID=:id", [](const QString&) {
                    return false;
                }).indexOf("COLLATE") < 0);
    }

    void ampersandConcatenates() {
        // For entry 11, 'a' & '1A001' & 'b' gives "a1A001b". In the cross-reference query, each
        // short code of list 10 is searched in ';1A002.a;1A001' as ';' followed by the code:
        // 1A001, 1A002 (a prefix of 1A002.a) and 1A002.a all match, and the list head drops out
        // through its empty short code.
        QCOMPARE(column("select 'a' & Entry_Short & 'b' from List_Entries where Entry_ID=11"),
                 (QVariantList{"a1A001b"}));
        // The cross-reference form: a literal list of codes against each short code.
        QCOMPARE(column("select Entry_ID from List_Entries where Revision_id=10 and "
                        "(';1A002.a;1A001' like '%;'&Entry_Short&'%') and (Entry_Short<>'') "
                        "order by Sort_list,Sort_Num"),
                 (QVariantList{11, 15, 16}));
        // An ampersand inside a literal stays an ampersand.
        QCOMPARE(column("select 'R&D'"), (QVariantList{"R&D"}));
    }

    // A NULL operand of '&' is an empty text, as Jet reads it.
    void ampersandTakesNullAsEmpty_data() {
        // Entry 11 has no Plain_After, so that column is NULL in every row. In "call", upper(NULL)
        // adds nothing, then 'x' and lower('1A001') give "x1a001". In "nested groups", ('1') and
        // ('1A001') give "11A001".
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("value");
        QTest::newRow("column") << "'a' & Plain_After & 'b'"
                                << "ab";
        QTest::newRow("parameter") << "'a' & :nothing"
                                   << "a";
        QTest::newRow("null first") << "NULL & 'x'"
                                    << "x";
        QTest::newRow("call") << "upper(Plain_After) & 'x' & lower(Entry_Short)"
                              << "x1a001";
        QTest::newRow("group") << "('(' & Plain_After) & (Plain_After & ')')"
                               << "()";
        QTest::newRow("nested groups") << "((Plain_After & '1') & (Entry_Short & Plain_After))"
                                       << "11A001";
    }
    void ampersandTakesNullAsEmpty() {
        QFETCH(QString, expr);
        QFETCH(QString, value);
        Query q(db.get(), "select " + expr + " from List_Entries where Entry_ID=11");
        q.setParam("nothing", QVariant());
        q.open();
        QCOMPARE(q.field(0).toString(), value);
        // The result must be an empty text where nothing else is left, never a NULL.
        QVERIFY(!q.field(0).isNull());
    }

    void fieldInsideInList() {
        // "0,Entry_id" lets list heads and rows without a list through the filter.
        QCOMPARE(column("select Entry_id from List_entries where Revision_id in (0,Entry_id) "
                        "order by Sort_list,Sort_Num"),
                 (QVariantList{1, 10, 20}));
        // No row has revision -153, so the result is empty rather than an error.
        QCOMPARE(column("select Entry_id from List_entries where Revision_id in (-153)"),
                 QVariantList{});
    }

    void joinsAndSubqueries() {
        // SYN_NAME holds list 10's synonym kind number 2, and entry 11 belongs to revision 10, so
        // the join yields its short code.
        QCOMPARE(column("select le.Entry_Short from List_Entries le Inner join SYN_NAME sna on "
                        "le.Revision_ID=sna.REVISION_ID where le.ENTRY_ID=11 and sna.SYN_NUMBER=2"),
                 (QVariantList{"1A001"}));
        QCOMPARE(
            column("select Entry_id from List_entries where (Entry_ID in (select Entry_ID "
                   "from SYNONYM where SYN_NUMBER=2 and Plain_Text like '%/8413 nn nn nn/%'))"),
            (QVariantList{21}));
        // No synonym belongs to a row without a parent, and count(*) still returns one row,
        // holding 0.
        QCOMPARE(column("select count(*) from List_Entries a, SYNONYM b where a.Entry_ID = "
                        "b.ENTRY_ID and a.Parent_ID is NULL"),
                 (QVariantList{0}));
    }

    // A second open re-runs the query with the current parameter values. A parameter name is
    // matched without its colon and in any case, so ":PAP" sets pap.
    void queriesAreReusedWithNewTextAndParameters() {
        Query q(db.get(),
                "select Entry_ID from List_Entries where Parent_ID=:pap order by Sort_Num");
        q.setParam("pap", 10);
        q.open();
        QCOMPARE(q.field("Entry_ID").toInt(), 11);
        q.setParam(":PAP", 15);  // a new value closes nothing by itself; the next open uses it
        q.open();
        QCOMPARE(q.field("Entry_ID").toInt(), 16);
        q.next();
        QVERIFY(q.eof());
        q.close();
        q.clearSQL();
        q.addSQL("select count(*)");
        q.addSQL("from List_Entries");
        q.open();
        // After clearSQL, each addSQL appends a line. The fixture has seven rows: 1, 10, 11, 15,
        // 16, 20 and 21.
        QCOMPARE(q.field(0).toInt(), 7);
    }

    void queryErrorsAreClear() {
        // An unbound parameter makes open throw and leaves the query closed. setSQL then replaces
        // the text, and an unknown field name throws only when field() asks for it.
        Query q(db.get(), "select * from List_Entries where Entry_ID=:missing");
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        QVERIFY(!q.isOpen());
        q.setSQL("select nonsense from nowhere");
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        q.setSQL("select Entry_ID from List_Entries");
        q.open();
        QVERIFY_THROWS_EXCEPTION(DbError, q.field("No_Such_Field"));
        QCOMPARE(q.field("ENTRY_id").toInt(), 1);  // any case
    }

    // Ids as Access random autonumbers give them: huge and negative.
    void searchCacheTakesAnyId() {
        // After the updates, 11 holds the smallest int, 21 holds -7 and 16 holds 2000000000. The
        // expected list writes -2147483647 - 1 because the literal 2147483648 does not fit in an
        // int.
        QTemporaryDir d;
        QFile::copy(dbPath(), d.filePath("ids.db"));
        auto w = Database::open(d.filePath("ids.db"));
        w->exec(
            "update List_Entries set Entry_ID=2000000000 where Entry_ID=16;"
            "update List_Entries set Entry_ID=-7 where Entry_ID=21;"
            "update List_Entries set Entry_ID=-2147483648 where Entry_ID=11;");
        Query q(w.get(),
                "select Entry_ID from List_Entries where Plain_Title like :p or "
                "List_Title like :p order by Entry_ID");
        q.setUseSearchCache(true);
        q.setParam("p", "%насос%");
        QVariantList ids;
        for (q.open(); !q.eof(); q.next()) ids << q.field(0);
        QCOMPARE(ids, (QVariantList{int(-2147483647 - 1), -7}));
        // The same query reopened with a new pattern must not return the ids cached for the
        // previous one.
        q.setParam("p", "%q-switched%");
        ids.clear();
        for (q.open(); !q.eof(); q.next()) ids << q.field(0);
        QCOMPARE(ids, (QVariantList{2000000000}));
    }

    // seek stands on the first key not below the given one and fails past the last. findKey is
    // true only on an exact key. With keys 1, 10, 11, 15, 16, 20 and 21, 12 lands on 15, -5 on 1,
    // and 99 on nothing, written as found 0.
    void keyedSeeks_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("exact");
        QTest::newRow("at a key") << 15 << 15 << true;
        QTest::newRow("between keys") << 12 << 15 << false;
        QTest::newRow("before the first") << -5 << 1 << false;
        QTest::newRow("past the last") << 99 << 0 << false;
    }
    void keyedSeeks() {
        QFETCH(int, key);
        QFETCH(int, found);
        QFETCH(bool, exact);
        TableCursor t(db.get(), "list_entries", "PRIMARYKEY");
        t.open();
        QCOMPARE(t.seek(key), found != 0);
        if (found) QCOMPARE(t.field("entry_id").toInt(), found);
        QCOMPARE(t.findKey({key}), exact);
    }

    void twoColumnSeekAndWalk() {
        // Rows are ordered by entry and then by kind. Entry 11 has kinds 0 and 2, and entry 21 has
        // kind 2, so {11, 1} lands on kind 2, and the one-column seek {11} lands on entry 11's
        // first row.
        TableCursor t(db.get(), "SYNONYM", "SYN_SEARCH");
        t.open();
        QVERIFY(t.seek(QVariantList{11, 1}));  // between kinds 0 and 2 of entry 11
        QCOMPARE(t.field("SYN_NUMBER").toInt(), 2);
        QVERIFY(t.seek(QVariantList{11}));
        QCOMPARE(t.field("SYN_NUMBER").toInt(), 0);
        t.next();
        QCOMPARE(t.field("SYN_NUMBER").toInt(), 2);
        t.next();
        QCOMPARE(t.field("ENTRY_ID").toInt(), 21);
        t.next();
        QVERIFY(t.eof());
    }

    // NULL keys come first, as in Jet, and a walk never skips a row.
    void walkOverNullKeys_data() {
        QTest::addColumn<bool>("index");
        QTest::newRow("with the index") << true;
        QTest::newRow("without the index") << false;
    }
    // The walk expected here orders by entry and then by date, NULLs first. Row 6 (both NULL)
    // comes first, then entry 11 with its dateless rows 2 and 4 before 1 (2020) and 3 (2021), and
    // finally 5 on entry 15.
    void walkOverNullKeys() {
        QFETCH(bool, index);
        QTemporaryDir d;
        QFile::copy(dbPath(), d.filePath("n.db"));
        auto w = Database::open(d.filePath("n.db"));
        // Without the index the cursor must still give exactly the same order.
        if (!index) w->exec("drop index if exists Comments_Comment_time");
        w->exec(
            "insert into Comments (comment_id, entry_id, mk_date) values "
            "(1, 11, '2020-05-01'), (2, 11, NULL), (3, 11, '2021-01-01'), (4, 11, NULL),"
            "(5, 15, '2019-01-01'), (6, NULL, NULL)");
        TableCursor t(w.get(), "Comments", "Comment_time");
        QList<int> walk;
        for (t.first(); !t.eof(); t.next()) walk << t.field("comment_id").toInt();
        QCOMPARE(walk, (QList<int>{6, 2, 4, 1, 3, 5}));
        QVERIFY(t.seek(QVariantList{11}));
        walk.clear();
        for (; !t.eof() && t.field("entry_id").toInt() == 11; t.next())
            walk << t.field("comment_id").toInt();
        QCOMPARE(walk, (QList<int>{2, 4, 1, 3}));
        // A seek on a NULL key finds the NULL rows first.
        QVERIFY(t.seek(QVariantList{11, QVariant()}));
        QCOMPARE(t.field("comment_id").toInt(), 2);
        // {NULL} lands on row 6, the only row with a NULL entry.
        QVERIFY(t.seek(QVariantList{QVariant()}));
        QCOMPARE(t.field("comment_id").toInt(), 6);
        // Deleting a row with NULL keys stands on the next one.
        QVERIFY(t.seek(QVariantList{11, QVariant()}));
        // Row 2 is removed, and the cursor moves on to row 4, the next in walk order.
        t.remove();
        QCOMPARE(t.field("comment_id").toInt(), 4);
    }

    void seekIsRightWithoutTheIndex() {
        // A file made elsewhere may lack our indexes: seeks still find the rows.
        QTemporaryDir d;
        QFile::copy(dbPath(), d.filePath("bare.db"));
        auto bare = Database::open(d.filePath("bare.db"));
        // With the index gone, {21, 0} still finds the first row at or after it: entry 21's kind-2
        // synonym "8413".
        bare->exec("drop index SYNONYM_SYN_SEARCH");
        TableCursor t(bare.get(), "SYNONYM", "SYN_SEARCH");
        QVERIFY(t.seek(QVariantList{21, 0}));
        QCOMPARE(t.field("TEXT").toString(), QString("8413"));
    }

    void editInsertDelete() {
        QTemporaryDir d;
        QFile::copy(dbPath(), d.filePath("w.db"));
        auto w = Database::open(d.filePath("w.db"));
        // Table, index and field names are given in varying case across these tests.
        TableCursor t(w.get(), "SYNONYM", "PrimaryKey");
        t.open();
        // Insert: the database assigns the key.
        t.insert();
        t.setField("entry_id", 16);
        t.setField("SYN_NUMBER", 3);
        t.setField("Plain_Text", " 9013200000 ");
        // After post the cursor stands on the new row, so field reads the key the database
        // assigned.
        t.post();
        const int newKey = t.field("SYNONYM_ID").toInt();
        QVERIFY(newKey > 0);
        QCOMPARE(t.field("ENTRY_ID").toInt(), 16);
        // Edit and post.
        QVERIFY(t.findKey({newKey}));
        t.edit();
        t.setField("plain_text", " 9013 ");
        // Before post, field reads the pending value.
        QCOMPARE(t.field("Plain_Text").toString(), QString(" 9013 "));  // the edit buffer
        t.post();
        // A second cursor on the default index sees the posted value.
        TableCursor again(w.get(), "SYNONYM");
        QVERIFY(again.findKey({newKey}));
        QCOMPARE(again.field("Plain_Text").toString(), QString(" 9013 "));
        // Cancel drops the change.
        again.edit();
        again.setField("Plain_Text", "x");
        again.cancel();
        QCOMPARE(again.field("Plain_Text").toString(), QString(" 9013 "));
        // Delete.
        again.remove();
        QVERIFY(!TableCursor(w.get(), "SYNONYM").findKey({newKey}));
        // setField after the row is removed, outside any edit or insert, must throw.
        QVERIFY_THROWS_EXCEPTION(DbError, again.setField("Plain_Text", "x"));
    }

    void unknownIndexAndTableAreErrors() {
        // An unknown index is reported by open, not by the constructor. Cursor b is built against
        // db and moved to a file without the table before it is opened.
        TableCursor a(db.get(), "List_Entries", "NoSuchIndex");
        QVERIFY_THROWS_EXCEPTION(DbError, a.open());
        TableCursor b(db.get(), "PictureOrigins", "PrimaryKey");
        QTemporaryDir d;
        auto bare = Database::create(d.filePath("b.db"));
        bare->exec("drop table PictureOrigins");
        b.setDatabase(bare.get());
        QVERIFY_THROWS_EXCEPTION(DbError, b.open());
    }

    void optionalSchemaIsDetected() {
        // The full fixture has referRevision. In the old file, each dropped table or column turns
        // off its flag, and richAfterTable stays on because its table was kept.
        QCOMPARE(DetectOptionalSchema(*db).referRevision, true);
        QTemporaryDir d;
        auto old = Database::create(d.filePath("old.db"));
        old->exec(
            "drop table PictureOrigins; drop table LIST_RICH_TEXT;"
            "alter table SYN_NAME drop column Refer_Revision_ID;"
            "alter table expert drop column can_Edit_Pictures;"
            "alter table List_pictures drop column PictureOrigin_ID;");
        const OptionalSchema o = DetectOptionalSchema(*old);
        QVERIFY(!o.pictureOrigins && !o.referRevision && !o.canEditPictures && !o.pictureOriginId &&
                !o.richTextTable);
        QVERIFY(o.richAfterTable);
    }

    void immediateTransactionsDoNotLoseKeys() {
        // Two connections take new keys as last + 1 in turn; none is duplicated.
        QTemporaryDir d;
        QFile::copy(dbPath(), d.filePath("c.db"));
        auto a = Database::open(d.filePath("c.db"));
        auto b = Database::open(d.filePath("c.db"));
        QSet<qint64> keys;
        // The two connections take turns. Each reads NextKey inside its own transaction, inserts
        // and commits before the other starts, so all 20 keys differ.
        for (int i = 0; i < 20; ++i) {
            Database& c = (i % 2) ? *a : *b;
            Transaction tr(c);
            const qint64 k = NextKey(c, "Comments", "comment_id");
            c.exec(QStringLiteral("insert into Comments (comment_id, entry_id) values (%1, 11)")
                       .arg(k));
            tr.commit();
            keys.insert(k);
        }
        QCOMPARE(keys.size(), 20);
        // A second writer waits for the first: a held transaction blocks it.
        Transaction held(*a);
        // A 50 ms busy timeout makes b's begin fail quickly while held is open, instead of waiting
        // for it.
        sqlite3_busy_timeout(b->handle(), 50);
        try {
            Transaction second(*b);
            QFAIL("a second writer began while the first held its transaction");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains("another instance") && e.text().contains("nothing was saved"),
                     qPrintable(e.text()));
        }
    }

    // A bare file name is placed under the given folder "/w". A name with any folder part, Unix or
    // Windows style, absolute or relative, is returned unchanged.
    void resolveDbPath_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("bare name") << "lists.db"
                                   << "/w/lists.db";
        QTest::newRow("absolute") << "/db/lists.db"
                                  << "/db/lists.db";
        QTest::newRow("relative with folder") << "db/lists.db"
                                              << "db/lists.db";
        QTest::newRow("windows drive") << "D:\\db\\lists.mdb"
                                       << "D:\\db\\lists.mdb";
        QTest::newRow("windows relative") << "db\\lists.mdb"
                                          << "db\\lists.mdb";
    }
    void resolveDbPath() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(ResolveDbPath(name, "/w"), path);
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
