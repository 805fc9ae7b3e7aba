/*
 * Builds databases from JSON sources with BuildDatabaseFromText or BuildDatabaseFromFile, then
 * reads single values back through `one` and compares them with the stored forms the builder is
 * expected to produce. The shared temporary folder holds the picture and RTF files that the
 * sources name by relative path, and each test writes its own database file there. initTestCase
 * must run first, because kSource names pic.jpg in that folder. The bad-source cases check that a
 * refused build throws BuildError, leaves an earlier file at the target path unchanged and leaves
 * no ".building" file beside it.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "db/database.h"
#include "db/query.h"
#include "tools/builder.h"

using namespace st::tools;
using st::db::Database;
using st::db::Query;

namespace {
// Of the six entries, only list heads 50 and 90 carry explicit ids, so the four entries without
// one are numbered 1 to 4 in document order: 1 is t-laser, 2 is 6A005, 3 is 6A005.a and 4 is
// 6A005.a.1. Synonym kind 5 of list 50 refers to list 90.
const char* kSource = R"({
  "entries": [
    {"kind": "list", "id": 50, "title": "Лист", "law": "Закон про «контроль»",
     "synonymKinds": [{"number": 5, "name": "Посилання", "inherit": 0, "referList": 90}],
     "children": [
      {"key": "t-laser", "type": 2, "title": "«Лазер»", "text": "Прилад, що випромінює"},
      {"short": "6A005", "title": "Лазери та laser systems", "text": "Перший абзац\nДругий: лазер",
       "after": "Примітка про лазер",
       "terms": [{"term": "t-laser", "word": "лазер"}],
       "synonyms": [{"kind": 2, "text": "9013 20 00 00; 9013.10"}, {"kind": 3, "text": "9013200000"}],
       "children": [
        {"short": "6A005.a", "children": [
          {"short": "6A005.a.1", "pictures": [{"file": "pic.jpg", "title": "Схема", "caption": "Опис"}]}]}]}]},
    {"kind": "list", "id": 90, "title": "Інший"}
  ]
})";

// Returns column 0 of the row the opened query stands on, so each caller passes SQL that yields a
// single value, such as a count or a group_concat.
QVariant one(Database& db, const QString& sql) {
    Query q(&db, sql);
    q.open();
    return q.field(0);
}
}  // namespace

// Every test builds from the same inputs into its own file name, so no test depends on another's
// database.
class TestBuilder : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

  private slots:
    // The bytes only have to be readable; a picture file that cannot be read makes the build fail
    // with "cannot read", as a bad-source row shows.
    void initTestCase() {
        QFile pic(dir.filePath("pic.jpg"));
        QVERIFY(pic.open(QIODevice::WriteOnly));
        pic.write("\xFF\xD8\xFF\xE0 not really a jpeg");
    }

    void buildsTheSchemaAndRows() {
        const QString path = dir.filePath("b.db");
        BuildDatabaseFromText(kSource, path, QDir(dir.path()));
        auto db = Database::open(path);
        // Six rows: heads 50 and 90 and entries 1 to 4. In sort order they are 50, 1, 2, 3, 4, 90,
        // which the two group_concat checks read. Parents are 50 for entries 1 and 2, 2 for entry
        // 3 and 3 for entry 4. The picture keys are 2,0,2,2,1,0, because only entry 4 has a
        // picture and 3, 2 and 50 are its ancestors.
        QCOMPARE(one(*db, "select count(*) from List_Entries").toInt(), 6);
        // Ids in document order skip the explicit ones; every entry knows its list.
        QCOMPARE(one(*db,
                     "select group_concat(Entry_ID || ':' || Revision_ID || ':' || "
                     "coalesce(Parent_ID, 0), ' ') from (select * from List_Entries order by "
                     "Sort_list, Sort_Num)")
                     .toString(),
                 QString("50:50:0 1:50:50 2:50:50 3:50:2 4:50:3 90:90:0"));
        // The stored plain title is upper-cased and has one blank at each end, as the kind 3
        // synonym's plain text does.
        QCOMPARE(one(*db, "select Plain_Title from List_Entries where Entry_ID=2").toString(),
                 QString(" ЛAЗEPИ TA LASER SYSTEMS "));
        // The list head has no text in the source, yet its Rich_Text still holds an RTF document.
        QVERIFY(one(*db, "select Rich_Text from List_Entries where Entry_ID=50")
                    .toByteArray()
                    .startsWith("{\\rtf1"));
        // The picture marker: 1 on the entry, 2 on each ancestor.
        QCOMPARE(one(*db,
                     "select group_concat(Picture_key, '') from (select Picture_key from "
                     "List_Entries order by Sort_list, Sort_Num)")
                     .toString(),
                 QString("202210"));
        // The source has one picture, so the single-row query reads it; its extension is stored
        // upper-cased with the dot.
        QCOMPARE(one(*db, "select PictureExt from List_pictures").toString(), QString(".JPG"));
    }

    void codesAndTermsInTheirStoredForm() {
        const QString path = dir.filePath("c.db");
        BuildDatabaseFromText(kSource, path, QDir(dir.path()));
        auto db = Database::open(path);
        // A kind 2 text is split at ";", its dot becomes a blank, and the short code 9013 10 is
        // filled out with "nn" groups to the shape of a full code, each code closed by slashes.
        QCOMPARE(one(*db, "select Plain_Text from SYNONYM where SYN_NUMBER=2").toString(),
                 QString("/9013 20 00 00/9013 10 nn nn/"));
        // The TEXT column keeps the source text exactly as written.
        QCOMPARE(one(*db, "select TEXT from SYNONYM where SYN_NUMBER=2").toString(),
                 QString("9013 20 00 00; 9013.10"));
        // Kind 3 gets another plain form: the code is kept whole between two blanks.
        QCOMPARE(one(*db, "select Plain_Text from SYNONYM where SYN_NUMBER=3").toString(),
                 QString(" 9013200000 "));
        // "лазер" at 1-based positions in the title, the text (paragraph end counts one) and after.
        QCOMPARE(one(*db, "select Position from Term_In_List where Entry_ID=2").toString(),
                 QString("i,1,5;T,22,5;A,14,5"));
        // t-laser is the first entry without an explicit id, so its Term_ID is 1. Traced positions
        // of "лазер": 1 in the title; in the text, 12 letters, 1 for the line break and 8 for
        // "Другий: " put it at 22; in "after", 13 characters precede it, giving 14. Each match is
        // 5 long.
        QCOMPARE(one(*db, "select Term_ID from Term_In_List").toInt(), 1);
        // referList 90 of kind 5 is stored as the referred revision.
        QCOMPARE(one(*db, "select Refer_Revision_ID from SYN_NAME").toInt(), 90);
    }

    // A text given as an RTF file is stored as it is; its plain column and
    // term positions come from the text the view shows (table cells parted
    // by tabs, list labels included).
    void textFromAnRtfFile() {
        QFile rtf(dir.filePath("t.rtf"));
        QVERIFY(rtf.open(QIODevice::WriteOnly));
        const QByteArray bytes =
            "{\\rtf1{\\pntext a.\\tab}{\\*\\pn\\pnlvlbody\\pnlcltr{\\pntxta .}}item\\par\\pard"
            "\\trowd\\cellx1000\\cellx2000\\pard\\intbl laser\\cell 5\\cell\\row\\pard end}";
        rtf.write(bytes);
        rtf.close();
        const QString path = dir.filePath("r.db");
        // The RTF path is resolved against the folder passed as the third argument. The first
        // entry gets id 1 and the second id 2, which the queries below read.
        BuildDatabaseFromText(R"({"entries":[{"key":"k","title":"t"},{"title":"x","rtf":"t.rtf",)"
                              R"("terms":[{"term":"k","word":"laser"}]}]})",
                              path, QDir(dir.path()));
        auto db = Database::open(path);
        QCOMPARE(one(*db, "select Rich_Text from List_Entries where Entry_ID=2").toByteArray(),
                 bytes);
        // Table cells and the list label become words of the plain text, upper-cased and framed by
        // blanks.
        QCOMPARE(one(*db, "select Plain_Text from List_Entries where Entry_ID=2").toString(),
                 u" A. ITEM LASER 5 END "_qs);
        // "a.\titem\n" comes before the first cell: "laser" starts at 9
        QCOMPARE(one(*db, "select Position from Term_In_List where Entry_ID=2").toString(),
                 QString("T,9,5"));
    }

    // Each row pairs a bad source with a fragment that the BuildError text must contain.
    void badSourcesAreRefusedWithoutAFile_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("message");
        QTest::newRow("not json") << QByteArray("{") << "JSON";
        QTest::newRow("unknown key") << QByteArray(R"({"entries":[{"titel":"x"}]})") << "titel";
        QTest::newRow("duplicate id")
            << QByteArray(R"({"entries":[{"id":3},{"id":3}]})") << "used twice";
        QTest::newRow("unknown term")
            << QByteArray(R"({"entries":[{"title":"a","terms":[{"term":"no","word":"a"}]}]})")
            << "no entry has the key";
        QTest::newRow("word not in text")
            << QByteArray(
                   R"({"entries":[{"key":"k"},{"title":"a","terms":[{"term":"k","word":"z"}]}]})")
            << "occurs in no text";
        // No file none.bmp exists in the folder, so reading the picture fails.
        QTest::newRow("missing picture")
            << QByteArray(R"({"entries":[{"pictures":[{"file":"none.bmp"}]}]})") << "cannot read";
    }
    void badSourcesAreRefusedWithoutAFile() {
        QFETCH(QByteArray, source);
        QFETCH(QString, message);
        const QString path = dir.filePath("bad.db");
        // An older file is put at the target first, so the test can tell whether a refused build
        // overwrote it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous");
        old.close();
        try {
            BuildDatabaseFromText(source, path, QDir(dir.path()));
            // Reached only if the build returned instead of throwing.
            QFAIL("a bad source was accepted");
        } catch (const BuildError& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("previous"));  // the old file is untouched
        // The build writes to path + ".building"; a refused build must not leave that file behind.
        QVERIFY(!QFile::exists(path + ".building"));
    }

    void demoSourceBuilds() {
        const QString path = dir.filePath("demo.db");
        // ST_SOURCE_DIR comes from the build and points at the project tree that holds
        // demo/demo.json.
        BuildDatabaseFromFile(ST_SOURCE_DIR "/demo/demo.json", path);
        auto db = Database::open(path);
        QVERIFY(one(*db, "select count(*) from List_Entries").toInt() >= 300);
        QVERIFY(one(*db, "select count(*) from SYN_NAME").toInt() > 0);
        // Every list head has synonym kinds.
        QCOMPARE(one(*db,
                     "select count(*) from List_Entries where Revision_ID=Entry_ID and "
                     "Revision_ID not in (select REVISION_ID from SYN_NAME)")
                     .toInt(),
                 0);
    }
};

// No widgets are built here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestBuilder)
#include "tst_builder.moc"
