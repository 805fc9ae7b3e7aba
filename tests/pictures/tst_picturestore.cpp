// Storing pictures: the file read, the field cut, and the Picture_key markers
// written with each change, also under concurrent writers.
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "db/database.h"
#include "pictures/emfwriter.h"
#include "pictures/picturestore.h"
#include "tools/builder.h"

using namespace st::pictures;
using st::db::Database;
using st::db::Statement;

namespace {

// 1 list
//   2 group             (2)
//     3 item, own       (1)
//       4 sub             (0)
//         5 leaf            (0)
//       6 sub, own        (1)
//     7 item            (0)
//       8 leaf            (0)
//   9 group             (0)
//     10 leaf           (0)
//     11 leaf           (0)
const char* kFixture = R"({
 "pictureOrigins": [{"id": 0, "name": "All"}, {"id": 4, "name": "Makers"}],
 "entries": [
  {"kind": "list", "id": 1, "title": "List", "children": [
    {"id": 2, "title": "Group", "children": [
      {"id": 3, "title": "Item", "pictures": [{"file": "a.bmp", "title": "A", "origin": 4}],
       "children": [
        {"id": 4, "title": "Sub", "children": [{"id": 5, "title": "Leaf"}]},
        {"id": 6, "title": "Sub2", "pictures": [{"file": "a.bmp", "title": "B"}]}]},
      {"id": 7, "title": "Item2", "children": [{"id": 8, "title": "Leaf2"}]}]},
    {"id": 9, "title": "Group2", "children": [
      {"id": 10, "title": "Leaf3"}, {"id": 11, "title": "Leaf4"}]}]}]})";

// Every entry id of the fixture; the random test picks the target of each add or move from this
// list.
const QList<int> kEntries{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Returns the first column of the query's first row as an int, or -1 when the query yields no row;
// used for counts and single-value checks.
int Scalar(Database& db, const QString& sql) {
    Statement st(db.handle(), sql);
    return st.step() ? st.intValue(0) : -1;
}

// Every entry's stored mark, as "id:key" in id order.
QString Marks(Database& db) {
    QStringList out;
    // Ordering by the first column, Entry_ID, makes the joined string comparable with fixed
    // expectations such as "1:2 2:2 3:1 ...".
    Statement st(db.handle(),
                 QStringLiteral("select Entry_ID, Picture_key from List_Entries order by 1"));
    while (st.step()) out << QStringLiteral("%1:%2").arg(st.intValue(0)).arg(st.intValue(1));
    return out.join(u' ');
}

// The marks the pictures ask for: 1 with own pictures, 2 when only a
// descendant has some, 0 otherwise; "" when the stored ones agree.
QString MarkErrors(Database& db) {
    // parent maps each entry to its parent, with 0 for a root because of ifnull; own counts
    // pictures per entry and holds only entries that have any.
    QMap<int, int> parent, own;
    Statement e(db.handle(), QStringLiteral("select Entry_ID, ifnull(Parent_ID,0) from "
                                            "List_Entries"));
    while (e.step()) parent[e.intValue(0)] = e.intValue(1);
    Statement p(db.handle(),
                QStringLiteral("select Entry_ID, count(*) from List_pictures group by 1"));
    while (p.step()) own[p.intValue(0)] = p.intValue(1);
    QMap<int, int> want;
    // Every entry starts at 1 if it has pictures of its own, else at 0.
    for (int id : parent.keys()) want[id] = own.value(id) ? 1 : 0;
    // Each entry with pictures then walks up its ancestors until parent 0 and raises any 0 to 2,
    // leaving 1s alone. Example with pictures on 3 and 6: from 3, entries 2 and 1 become 2; from
    // 6, entry 3 stays 1.
    for (int id : own.keys())
        for (int a = parent.value(id); a > 0; a = parent.value(a))
            if (want[a] == 0) want[a] = 2;
    QStringList wrong;
    Statement s(db.handle(), QStringLiteral("select Entry_ID, Picture_key from List_Entries"));
    // Each stored mark that differs from the wanted one becomes a message like "4 is 2, wants 0",
    // so an empty result means they all agree.
    while (s.step())
        if (want[s.intValue(0)] != s.intValue(1))
            wrong << QStringLiteral("%1 is %2, wants %3")
                         .arg(s.intValue(0))
                         .arg(s.intValue(1))
                         .arg(want[s.intValue(0)]);
    return wrong.join(u"; ");
}

// Picture ids of one entry in ascending order, so front() is its lowest id and back() its highest.
QList<int> PicturesOf(Database& db, int entry) {
    QList<int> ids;
    Statement st(
        db.handle(),
        QStringLiteral("select Picture_ID from List_pictures where Entry_ID=? order by 1"));
    st.bind(1, entry);
    while (st.step()) ids << st.intValue(0);
    return ids;
}

// SHA-256 of a file's bytes, or an empty array if the file cannot be opened; used to show that a
// refused write left the file byte for byte the same.
QByteArray FileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

// Each slot works on its own copy of a database built once from kFixture, so the edits of one slot
// or data row never reach another.
class TestPictureStore : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Bytes of a.bmp, read back after saving; every record() stores them.
    QByteArray bmp;
    // Counter that gives each copy a new file name. QFile::copy does not overwrite an existing
    // file, so a reused name would leave an older, edited database in place.
    int copies = 0;

    // A fresh copy of the fixture database.
    QString freshCopy() {
        const QString path = dir.filePath(QStringLiteral("w%1.db").arg(++copies));
        QFile::copy(dir.filePath("p.db"), path);
        return path;
    }
    // A minimal record for the given entry with a fixed caption and a ".bmp" extension; callers
    // override fields to test cuts, origins or refusals.
    PictureRecord record(int entry, const QString& title = "t") const {
        PictureRecord r;
        r.entryId = entry;
        r.title = title;
        r.caption = "c";
        r.ext = ".bmp";
        r.bytes = bmp;
        return r;
    }

  private slots:
    void initTestCase() {
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(Qt::red);
        // The bitmap is written before the build because the fixture's pictures name a.bmp and the
        // builder is given this directory.
        QVERIFY(img.save(dir.filePath("a.bmp"), "BMP"));
        QFile f(dir.filePath("a.bmp"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        bmp = f.readAll();
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("p.db"), QDir(dir.path()));
        auto db = Database::open(dir.filePath("p.db"));
        // The built database must start with the marks the fixture comment shows: 3 and 6 at 1 for
        // their own pictures, and their ancestors 2 and 1 at 2.
        QCOMPARE(Marks(*db), QString("1:2 2:2 3:1 4:0 5:0 6:1 7:0 8:0 9:0 10:0 11:0"));
        QCOMPARE(MarkErrors(*db), QString());
    }

    // Steps: "+5" adds a picture to entry 5, "-3" deletes entry 3's first.
    void markerRules_data() {
        // Each row applies its steps to a fresh copy and gives the full mark string expected
        // afterwards. Worked example: "+5" sets 5 to 1, raises 4 from 0 to 2, and stops at 3,
        // which is already 1.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("marks");
        QTest::newRow("first picture of a leaf: up to the first marked ancestor")
            << QStringList{"+5"} << "1:2 2:2 3:1 4:2 5:1 6:1 7:0 8:0 9:0 10:0 11:0";
        QTest::newRow("stops at a 2")
            << QStringList{"+8"} << "1:2 2:2 3:1 4:0 5:0 6:1 7:2 8:1 9:0 10:0 11:0";
        QTest::newRow("unmarked branch up to the marked list")
            << QStringList{"+10"} << "1:2 2:2 3:1 4:0 5:0 6:1 7:0 8:0 9:2 10:1 11:0";
        QTest::newRow("a second picture changes nothing")
            << QStringList{"+6"} << "1:2 2:2 3:1 4:0 5:0 6:1 7:0 8:0 9:0 10:0 11:0";
        QTest::newRow("last picture gone, a child still marked: 2, ancestors kept")
            << QStringList{"-3"} << "1:2 2:2 3:2 4:0 5:0 6:1 7:0 8:0 9:0 10:0 11:0";
        QTest::newRow("last picture of a leaf under an entry with its own")
            << QStringList{"-6"} << "1:2 2:2 3:1 4:0 5:0 6:0 7:0 8:0 9:0 10:0 11:0";
        QTest::newRow("clears the 2s no other child holds up")
            << QStringList{"-3", "-6"} << "1:0 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:0 10:0 11:0";
        // Entry 10 keeps 9 at 2, so clearing upward from 3 and 6 drops 2 to 0 but leaves 1 at 2,
        // since its other child is still marked.
        QTest::newRow("stops where another child is marked")
            << QStringList{"+10", "-3", "-6"} << "1:2 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:2 10:1 11:0";
        QTest::newRow("a deep picture keeps its ancestors at 2")
            << QStringList{"+5", "-3", "-6"} << "1:2 2:2 3:2 4:2 5:1 6:0 7:0 8:0 9:0 10:0 11:0";
    }
    void markerRules() {
        QFETCH(QStringList, steps);
        QFETCH(QString, marks);
        auto db = Database::open(freshCopy());
        for (const QString& s : steps) {
            const int entry = s.mid(1).toInt();
            if (s.startsWith(u'+')) {
                // Records whether the entry had no pictures before the add, because gained must
                // list the entry only then; ancestors raised to 2 are never listed in gained.
                const bool first = PicturesOf(*db, entry).isEmpty();
                const StoreResult r = AddPicture(*db, record(entry));
                QCOMPARE(r.marks.gained, first ? QList<int>{entry} : QList<int>{});
                QVERIFY(r.marks.lost.isEmpty());
            } else {
                const QList<int> own = PicturesOf(*db, entry);
                QVERIFY(!own.isEmpty());
                // Deletes the entry's lowest picture; lost must list the entry only when that was
                // its last picture.
                const std::optional<MarkChanges> m = DeletePicture(*db, own.front());
                QVERIFY(m);
                QCOMPARE(m->lost, own.size() == 1 ? QList<int>{entry} : QList<int>{});
            }
        }
        // After all steps the marks must equal the row and also match what MarkErrors derives from
        // the pictures.
        QCOMPARE(Marks(*db), marks);
        QCOMPARE(MarkErrors(*db), QString());
    }

    // Any mix of adds, moves and deletes keeps every mark what the pictures
    // ask for.
    void randomEditsKeepTheMarks() {
        auto db = Database::open(freshCopy());
        // The seed comes from the global generator, so each run tries a new sequence; it is
        // printed on failure so that sequence can be replayed.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rnd(seed);
        for (int step = 0; step < 200; ++step) {
            QList<int> all;
            Statement st(db->handle(), QStringLiteral("select Picture_ID from List_pictures"));
            while (st.step()) all << st.intValue(0);
            const int entry = kEntries[rnd.bounded(int(kEntries.size()))];
            // With no pictures left only an add is possible, because delete and move pick an
            // existing picture.
            const int op = all.isEmpty() ? 0 : rnd.bounded(3);
            QString what;
            if (op == 0) {
                AddPicture(*db, record(entry));
                what = QStringLiteral("add to %1").arg(entry);
            } else {
                const int picture = all[rnd.bounded(int(all.size()))];
                if (op == 1) {
                    QVERIFY(DeletePicture(*db, picture));
                    what = QStringLiteral("delete %1").arg(picture);
                } else {
                    // ChangePicture with a record for another entry moves the picture there, which
                    // can change marks along both the old and the new ancestry.
                    QVERIFY(ChangePicture(*db, picture, record(entry)));
                    what = QStringLiteral("move %1 to %2").arg(picture).arg(entry);
                }
            }
            // Marks are checked after every step, so a failure names the exact step and operation
            // that broke them.
            const QString errors = MarkErrors(*db);
            if (!errors.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1, step %2 (%3): %4")
                                     .arg(seed)
                                     .arg(step)
                                     .arg(what, errors)));
        }
    }

    // Two writers adding and deleting pictures of sibling entries at once:
    // every insert lands and the marks agree with the pictures.
    void concurrentWritersLoseNothing() {
        const QString path = freshCopy();
        // Each writer opens its own connection on the same file and alternates between entries a
        // and b. *added counts its net pictures and is raised only after AddPicture returns.
        auto writer = [&](int a, int b, int* added, QString* error) {
            try {
                auto db = Database::open(path);
                for (int i = 0; i < 40; ++i) {
                    const int entry = i % 2 ? a : b;
                    AddPicture(*db, record(entry, QStringLiteral("w%1-%2").arg(a).arg(i)));
                    ++*added;
                    // After every fifth add the writer deletes the entry's highest picture id, and
                    // the count drops only if DeletePicture reports a deletion.
                    if (i % 5 == 4) {
                        const QList<int> own = PicturesOf(*db, entry);
                        if (DeletePicture(*db, own.back())) --*added;
                    }
                }
            } catch (const std::exception& e) {
                *error = QString::fromUtf8(e.what());
            }
        };
        int addedA = 0, addedB = 0;
        QString errorA, errorB;
        // The two writers use different entries, so neither deletes the other's pictures and their
        // net counts can simply be summed.
        std::thread ta(writer, 10, 5, &addedA, &errorA);
        std::thread tb(writer, 11, 8, &addedB, &errorB);
        ta.join();
        tb.join();
        QCOMPARE(errorA, QString());
        QCOMPARE(errorB, QString());
        auto db = Database::open(path);
        // The fixture starts with two pictures, on entries 3 and 6, so the total must be those two
        // plus both writers' net adds.
        QCOMPARE(Scalar(*db, "select count(*) from List_pictures"), 2 + addedA + addedB);
        QCOMPARE(MarkErrors(*db), QString());
    }

    void moveFromAnAncestor() {
        auto db = Database::open(freshCopy());
        // Moves entry 3's picture to leaf 5 with origin 4. Entry 3 still has marked descendants
        // (6, and now 5), so it drops from 1 to 2 rather than 0, and 4 rises to 2 on the way up
        // from 5.
        const int picture = PicturesOf(*db, 3).front();
        PictureRecord r = record(5, "moved");
        r.originId = 4;
        const std::optional<StoreResult> s = ChangePicture(*db, picture, r);
        QVERIFY(s);
        QCOMPARE(s->marks.gained, QList<int>{5});
        QCOMPARE(s->marks.lost, QList<int>{3});
        QCOMPARE(Marks(*db), QString("1:2 2:2 3:2 4:2 5:1 6:1 7:0 8:0 9:0 10:0 11:0"));
        QCOMPARE(Scalar(*db, QStringLiteral("select PictureOrigin_ID from List_pictures where "
                                            "Picture_ID=%1")
                                 .arg(picture)),
                 4);
        // A picture id that does not exist yields an empty optional from both calls rather than an
        // exception.
        QVERIFY(!ChangePicture(*db, 999, r));  // gone meanwhile: nothing
        QVERIFY(!DeletePicture(*db, 999));
    }

    void fieldCut_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("stored");
        // Rows give the size, the text length and the expected stored length. In these rows sizes
        // of 5 and 60 keep at most size minus one characters, while size 4 and size 0 leave the
        // text whole.
        QTest::newRow("60 in 60 becomes 59") << 60 << 60 << 59;
        QTest::newRow("61 in 60") << 60 << 61 << 59;
        QTest::newRow("59 in 60 stays") << 59 + 1 << 59 << 59;
        QTest::newRow("size 5") << 5 << 5 << 4;
        QTest::newRow("size 4 cuts nothing") << 4 << 9 << 9;
        QTest::newRow("no size") << 0 << 300 << 300;
    }
    void fieldCut() {
        QFETCH(int, size);
        QFETCH(int, length);
        QFETCH(int, stored);
        // The text is made of я, a non-ASCII letter, and the length compared is QString::size, so
        // the cut is counted in characters, not in UTF-8 bytes.
        QCOMPARE(SetFieldCut(size, QString(length, u'я')).size(), stored);
    }

    // A table whose columns declare their sizes, as older files have them.
    void declaredSizesCutTheStoredTexts() {
        auto db = Database::open(freshCopy());
        // Replaces the table with one whose declared types carry sizes and which has no origin
        // column.
        db->exec(
            "drop table List_pictures; create table List_pictures (Picture_ID integer primary "
            "key, Entry_ID integer, PictureTitle varchar(60), PictureCaption text, PictureExt "
            "TEXT ( 10 ), Picture blob)");
        // DeclaredSize matches the column name regardless of case and reads a size written with
        // spaces, "TEXT ( 10 )"; a type without a size gives 0.
        QCOMPARE(DeclaredSize(*db, "List_pictures", "picturetitle"), 60);
        QCOMPARE(DeclaredSize(*db, "List_pictures", "PictureCaption"), 0);
        QCOMPARE(DeclaredSize(*db, "List_pictures", "PictureExt"), 10);
        PictureRecord r = record(4, QString(60, u'T') + "  ");
        r.title = QString(60, u'T');
        r.ext = ".jpegjpegjpeg";
        r.caption = QString(5000, u'c');
        // The 60-character title is stored as 59 and the 13-character extension, in size 10, as 9;
        // the caption, declared without a size, keeps all 5000 characters.
        const StoreResult s = AddPicture(*db, r);  // no origin column: stored without
        QCOMPARE(s.title, QString(59, u'T'));
        QCOMPARE(Scalar(*db, "select length(PictureExt) from List_pictures"), 9);
        QCOMPARE(Scalar(*db, "select length(PictureCaption) from List_pictures"), 5000);
    }

    void refusedFilesStoreNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        QTest::newRow("not a picture") << "x.bmp" << QByteArray("hello, not a bitmap") << "x.bmp";
        QTest::newRow("unknown kind") << "x.png" << QByteArray("\x89PNG") << "not a picture";
        QTest::newRow("empty") << "x.jpg" << QByteArray() << "empty";
        QTest::newRow("missing") << "" << QByteArray() << "missing.bmp";
        QTest::newRow("truncated JPEG")
            << "x.jpg" << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) << "x.jpg";
        QTest::newRow("too large") << "big.bmp" << QByteArray("sparse") << "larger than 16 MB";
    }
    void refusedFilesStoreNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        // An empty name makes the path missing.bmp. Any earlier file at the path is removed so
        // that rows never see each other's files.
        QString path = dir.filePath(name.isEmpty() ? "missing.bmp" : name);
        QFile::remove(path);
        if (!name.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The "sparse" row writes a valid bitmap and then extends the file to one byte over
            // kMaxPictureFileBytes, so the size alone can be the reason for refusal.
            if (content == "sparse") {
                f.write(bmp);
                QVERIFY(f.resize(kMaxPictureFileBytes + 1));
            } else {
                f.write(content);
            }
        }
        QString error;
        QVERIFY(!ReadPictureFile(path, &error));
        // The error must contain the row's reason; for content that cannot be read as a picture,
        // it must contain the file name.
        QVERIFY2(error.contains(why), qPrintable(error));
        auto db = Database::open(freshCopy());
        const QString before = Marks(*db);
        // The store must also refuse a record with no bytes by throwing DbError, leaving the two
        // pictures and all marks as they were.
        PictureRecord r = record(5);
        r.bytes.clear();
        QVERIFY_THROWS_EXCEPTION(st::db::DbError, AddPicture(*db, r));
        QCOMPARE(Scalar(*db, "select count(*) from List_pictures"), 2);
        QCOMPARE(Marks(*db), before);
    }

    void readsPictureFilesAsTheyAre() {
        // Builds an EMF with an upper-case extension to check that the bytes and the extension are
        // kept exactly as read and that the content is recognised as a metafile.
        EmfWriter w(QSize(100, 50));
        w.brush(Qt::blue);
        w.rectangle(QRect(10, 10, 80, 30));
        const QByteArray emf = w.finish();
        QFile f(dir.filePath("s.EMF"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(emf);
        f.close();
        QString error;
        const std::optional<PictureFile> p = ReadPictureFile(f.fileName(), &error);
        QVERIFY2(p, qPrintable(error));
        QCOMPARE(p->bytes, emf);  // stored as the file has it, never re-encoded
        QCOMPARE(p->ext, QString(".EMF"));
        QCOMPARE(p->picture.kind(), PictureKind::Metafile);
    }

    void refusedWritesChangeNothing() {
        const QString path = freshCopy();
        // The hash taken before the read-only attempts must match afterwards, which shows they
        // wrote nothing to the file.
        const QByteArray hash = FileHash(path);
        {
            // The read-only connection lives in its own block, so it is closed before the file is
            // hashed again.
            auto ro = Database::openReadOnly(path);
            QVERIFY_THROWS_EXCEPTION(st::db::DbError, AddPicture(*ro, record(5)));
            QVERIFY_THROWS_EXCEPTION(st::db::DbError,
                                     DeletePicture(*ro, PicturesOf(*ro, 3).front()));
        }
        QCOMPARE(FileHash(path), hash);
        // Another instance holds the write lock longer than we wait.
        auto other = Database::open(path);
        auto db = Database::open(path);
        const QString before = Marks(*db);
        // BEGIN IMMEDIATE makes other take the write lock at once. With a 50 ms busy timeout, the
        // add must give up and throw DbError whose text mentions another instance.
        other->exec("BEGIN IMMEDIATE");
        sqlite3_busy_timeout(db->handle(), 50);
        try {
            AddPicture(*db, record(5));
            QFAIL("stored while another instance held the lock");
        } catch (const st::db::DbError& e) {
            QVERIFY2(e.text().contains("another instance"), qPrintable(e.text()));
        }
        // Once the lock is released, the refused add must have left the count at two and the marks
        // unchanged.
        other->exec("ROLLBACK");
        QCOMPARE(Scalar(*db, "select count(*) from List_pictures"), 2);
        QCOMPARE(Marks(*db), before);
    }
};

QTEST_GUILESS_MAIN(TestPictureStore)
#include "tst_picturestore.moc"
