// Which pictures an entry shows (nearest ancestor, placeholders, origin
// filter) and the pictures frame both windows use.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "db/database.h"
#include "pictures/emfwriter.h"
#include "pictures/picturelist.h"
#include "pictures/picturesframe.h"
#include "tools/builder.h"

using namespace st::pictures;

namespace {

// 1 list
//   2 group, no pictures of its own      (Picture_key 2)
//     3 entry with three pictures        (own)
//       4 sub-entry without pictures     (shows 3's)
//         5 deeper, without pictures     (shows 3's)
//   6 entry without pictures anywhere    (Picture_key 0)
//   7 entry with a picture of an unknown kind
const char* kFixture = R"({
 "pictureOrigins": [{"id": 0, "name": "All", "icon": "icon.bmp"},
                    {"id": 1, "name": "Editors", "icon": "icon.bmp"},
                    {"id": 2, "name": "Makers"},
                    {"id": 3, "name": "Nobody"}],
 "entries": [
  {"kind": "list", "id": 1, "title": "List", "children": [
    {"id": 2, "title": "Group", "children": [
      {"id": 3, "title": "Pumps", "pictures": [
         {"file": "a.bmp", "title": "  Pump  ", "caption": "a pump", "origin": 1},
         {"file": "s.emf", "title": "", "caption": "untitled metafile", "origin": 2},
         {"file": "a.bmp", "title": " ", "caption": "untitled bitmap", "origin": 1}],
       "children": [
        {"id": 4, "title": "Sub", "children": [{"id": 5, "title": "Deeper"}]}]}]},
    {"id": 6, "title": "Bare"},
    {"id": 7, "title": "Odd", "pictures": [
       {"file": "x.xyz", "title": "Odd one", "caption": "kept"}]}]}]})";

// Collects the tab titles of a listing in order, so a row's expected names can be checked with one
// QCOMPARE.
QStringList titles(const PictureListing& l) {
    QStringList t;
    for (const PictureTab& tab : l.tabs) t << tab.title;
    return t;
}

}  // namespace

// Every test reads one database built once in initTestCase from kFixture. The tests that change
// rows (origins, parent links) put them back at their end, so later tests see the fixture as
// written.
class TestPictureList : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<st::db::Database> db;
    QByteArray bmp, emf;

  private slots:
    // Writes the files the fixture names into the temporary folder before the builder reads them
    // from there: a red 8 x 6 bitmap, a grey icon with one blue pixel, an EMF holding a blue
    // rectangle, and a file that is no picture. The bytes of s.emf and a.bmp are kept for the save
    // tests.
    void initTestCase() {
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(dir.filePath("a.bmp"), "BMP"));
        QImage icon(12, 10, QImage::Format_RGB32);
        icon.fill(QColor(192, 192, 192));
        icon.setPixel(3, 3, qRgb(0, 0, 255));
        QVERIFY(icon.save(dir.filePath("icon.bmp"), "BMP"));
        EmfWriter w(QSize(100, 50));
        w.brush(Qt::blue);
        w.rectangle(QRect(10, 10, 80, 30));
        emf = w.finish();
        QFile f(dir.filePath("s.emf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(emf);
        f.close();
        QFile x(dir.filePath("x.xyz"));
        QVERIFY(x.open(QIODevice::WriteOnly));
        x.write("not a picture");
        x.close();
        // a.bmp is read back from disk, so bmp holds the exact file bytes rather than a fresh
        // encoding of the image.
        QFile b(dir.filePath("a.bmp"));
        QVERIFY(b.open(QIODevice::ReadOnly));
        bmp = b.readAll();
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("p.db"), QDir(dir.path()));
        db = st::db::Database::open(dir.filePath("p.db"));
    }

    // An owner of -1 means no entry's pictures are shown. Titles are trimmed, so "  Pump  " lists
    // as "Pump". Empty or blank titles are numbered "Picture n" in list order, which is why entry
    // 3 lists three titles.
    void nearestAncestor_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("placeholder");
        QTest::addColumn<QStringList>("titles");
        const QStringList three{"Pump", "Picture 1", "Picture 2"};
        QTest::newRow("own pictures") << 3 << 3 << int(Placeholder::None) << three;
        QTest::newRow("parent's") << 4 << 3 << int(Placeholder::None) << three;
        QTest::newRow("grandparent's") << 5 << 3 << int(Placeholder::None) << three;
        QTest::newRow("key 2: see subentries")
            << 2 << -1 << int(Placeholder::SeeSubb) << QStringList();
        QTest::newRow("list, key 2") << 1 << -1 << int(Placeholder::SeeSubb) << QStringList();
        QTest::newRow("key 0: none") << 6 << -1 << int(Placeholder::NoPictures) << QStringList();
        QTest::newRow("unknown kind still listed")
            << 7 << 7 << int(Placeholder::None) << QStringList{"Odd one"};
        QTest::newRow("missing entry") << 999 << -1 << int(Placeholder::None) << QStringList();
    }
    // Uses default options. entryFound is false only for id 999, which the fixture does not hold.
    void nearestAncestor() {
        QFETCH(int, entry);
        QFETCH(int, owner);
        QFETCH(int, placeholder);
        QFETCH(QStringList, titles);
        const PictureListing l = ListPictures(*db, entry, {});
        QCOMPARE(l.entryFound, entry != 999);
        QCOMPARE(l.ownerId, owner);
        QCOMPARE(int(l.placeholder), placeholder);
        QCOMPARE(::titles(l), titles);
    }

    // Untitled rows are numbered before the filter, so a filtered list can
    // start at "Picture 2".
    void originFilter_data() {
        // Every row lists entry 4, which shows entry 3's pictures. Origin 1 owns the first and
        // third rows, and the third keeps its number, "Picture 2". Origin 3 owns none and yields
        // NoOrig. With withOrigins off, filter 3 is ignored and all three pictures are listed.
        QTest::addColumn<int>("origin");
        QTest::addColumn<bool>("withOrigins");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("placeholder");
        QTest::newRow("origin 0 lists all")
            << 0 << true << QStringList{"Pump", "Picture 1", "Picture 2"} << int(Placeholder::None);
        QTest::newRow("origin 1") << 1 << true << QStringList{"Pump", "Picture 2"}
                                  << int(Placeholder::None);
        QTest::newRow("origin 2") << 2 << true << QStringList{"Picture 1"}
                                  << int(Placeholder::None);
        QTest::newRow("no picture of origin 3")
            << 3 << true << QStringList() << int(Placeholder::NoOrig);
        QTest::newRow("without origins")
            << 3 << false << QStringList{"Pump", "Picture 1", "Picture 2"}
            << int(Placeholder::None);
    }
    void originFilter() {
        QFETCH(int, origin);
        QFETCH(bool, withOrigins);
        QFETCH(QStringList, titles);
        QFETCH(int, placeholder);
        ListingOptions o;
        o.originFilter = origin;
        o.withOrigins = withOrigins;
        const PictureListing l = ListPictures(*db, 4, o);
        QCOMPARE(::titles(l), titles);
        QCOMPARE(int(l.placeholder), placeholder);
        // The owner stays entry 3 whatever the filter, even when the filter leaves no picture.
        QCOMPARE(l.ownerId, 3);
    }

    void untitledWordIsLocalised() {
        ListingOptions o;
        // The word is put in front of the number exactly as given, so its trailing space is what
        // separates the two.
        o.untitledWord = QStringLiteral("Зображення ");
        QCOMPARE(::titles(ListPictures(*db, 3, o)),
                 (QStringList{"Pump", "Зображення 1", "Зображення 2"}));
    }

    void originsSkipNegativeIds() {
        // A negative id is written straight into the table to check that ReadPictureOrigins leaves
        // it out. The row is deleted afterwards so the frame tests still see four origins.
        st::db::Statement(db->handle(), "insert into PictureOrigins values (-1, 'Hidden', null)")
            .step();
        QStringList names;
        for (const PictureOrigin& o : ReadPictureOrigins(*db)) names << o.name;
        QCOMPARE(names, (QStringList{"All", "Editors", "Makers", "Nobody"}));
        st::db::Statement(db->handle(), "delete from PictureOrigins where PictureOrigin_ID<0")
            .step();
    }

    // A damaged parent chain that loops must end the walk.
    void parentLoopEnds() {
        // Entries 5 and 6 are made each other's parent. Neither has pictures, so the ancestor walk
        // meets only the loop and must stop, giving NoPictures.
        st::db::Statement(db->handle(), "update List_Entries set Parent_ID=5 where Entry_ID=6")
            .step();
        st::db::Statement(db->handle(), "update List_Entries set Parent_ID=6 where Entry_ID=5")
            .step();
        const PictureListing l = ListPictures(*db, 6, {});
        QCOMPARE(int(l.placeholder), int(Placeholder::NoPictures));
        // Puts both parent links back (6 under 1, 5 under 4) so the tests that follow see the
        // fixture tree.
        st::db::Statement(db->handle(), "update List_Entries set Parent_ID=1 where Entry_ID=6")
            .step();
        st::db::Statement(db->handle(), "update List_Entries set Parent_ID=4 where Entry_ID=5")
            .step();
    }

    void placeholdersAreInTheResourceSet() {
        // Each placeholder must load from the built-in resources as a metafile. Its name is
        // printed if it fails to load.
        for (Placeholder p : {Placeholder::NoPictures, Placeholder::SeeSubb, Placeholder::NoOrig}) {
            const Picture pic = PlaceholderPicture(p);
            QVERIFY2(!pic.isNull(), qPrintable(PlaceholderName(p)));
            QCOMPARE(pic.kind(), PictureKind::Metafile);
        }
    }

    // Worked rows in a 200 x 100 control. A stretched 400 x 100 fits the width, 200 x 50, centred
    // at y 25. A stretched 10 x 10 grows to the height, 100 x 100, centred at x 50. An unstretched
    // 60 x 20 keeps its size, centred at (70, 40). An unstretched 400 x 40 is too wide, so it is
    // halved to 200 x 20, centred at y 40.
    void placement_data() {
        QTest::addColumn<QSizeF>("natural");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<QRectF>("expected");
        // In a 200 x 100 control.
        QTest::newRow("stretched, wide") << QSizeF(400, 100) << true << QRectF(0, 25, 200, 50);
        QTest::newRow("stretched, small") << QSizeF(10, 10) << true << QRectF(50, 0, 100, 100);
        QTest::newRow("placeholder unscaled") << QSizeF(60, 20) << false << QRectF(70, 40, 60, 20);
        QTest::newRow("placeholder too wide shrinks")
            << QSizeF(400, 40) << false << QRectF(0, 40, 200, 20);
    }
    void placement() {
        QFETCH(QSizeF, natural);
        QFETCH(bool, stretch);
        QFETCH(QRectF, expected);
        QCOMPARE(TPictureView::placement(natural, QSizeF(200, 100), stretch), expected);
    }

    void frameShowsPicturesAndPlaceholders() {
        // The frame has a heading and a save button. Its tabs come from the four origins, and only
        // origins with an icon in the fixture get a tab icon: 0 does, 2 does not. The first tab,
        // origin 0, starts selected and lists all pictures.
        TfamPictures f({.heading = true, .saveButton = true});
        f.SetDatabase(db.get());
        f.SetPicorTabs(ReadPictureOrigins(*db));
        QCOMPARE(f.tbcPicors->count(), 4);
        QVERIFY(!f.tbcPicors->tabIcon(0).isNull());
        QVERIFY(f.tbcPicors->tabIcon(2).isNull());
        QCOMPARE(f.tbcPicors->currentIndex(), 0);

        // Entry 5 has no pictures, so the caption is its own title while fig_real_shown names
        // entry 3. Entry 3's three pictures fill the image tabs. The first is the bitmap, shown
        // stretched, with "a pump" as its description.
        f.FillPictures(5, false);
        QCOMPARE(f.lblCaption->text(), QStringLiteral("Deeper"));
        QCOMPARE(f.fig_real_shown, 3);
        QCOMPARE(f.tcoImages->count(), 3);
        QVERIFY(f.imgPictur->stretch());
        QCOMPARE(f.imgPictur->picture().kind(), PictureKind::Bitmap);
        QCOMPARE(f.mmoDecription->toPlainText(), QStringLiteral("a pump"));
        QVERIFY(f.btnSavePict->isEnabled());

        // Selecting the second image tab shows the EMF row and its own description.
        f.tcoImages->setCurrentIndex(1);
        QCOMPARE(f.imgPictur->picture().kind(), PictureKind::Metafile);
        QCOMPARE(f.mmoDecription->toPlainText(), QStringLiteral("untitled metafile"));

        // Another origin refills the page.
        f.tbcPicors->setCurrentIndex(3);
        // Origin 3 has no picture of entry 3, so there are no image tabs and a placeholder is
        // shown unstretched. With no real picture shown, the save button is off, and SavePicture
        // fails without creating the file.
        QCOMPARE(f.tcoImages->count(), 0);
        QVERIFY(!f.imgPictur->stretch());
        QVERIFY(!f.imgPictur->picture().isNull());
        QVERIFY(!f.btnSavePict->isEnabled());
        QString error;
        QVERIFY(!f.SavePicture(dir.filePath("none.bmp"), &error));
        QVERIFY(!QFile::exists(dir.filePath("none.bmp")));

        // Back on the all-origins tab, entry 6 has no pictures anywhere: it gets a placeholder,
        // owner -1 and no image tabs.
        f.tbcPicors->setCurrentIndex(0);
        f.FillPictures(6, false);
        QVERIFY(!f.imgPictur->stretch());
        QCOMPARE(f.fig_real_shown, -1);
        QCOMPARE(f.tcoImages->count(), 0);

        // An unknown kind: no picture, the description all the same.
        f.FillPictures(7, false);
        // x.xyz gives a null picture, but the row's description is still shown and saving stays
        // disabled.
        QVERIFY(f.imgPictur->picture().isNull());
        QCOMPARE(f.mmoDecription->toPlainText(), QStringLiteral("kept"));
        QVERIFY(!f.btnSavePict->isEnabled());
    }

    void framesSavesStoredBytes() {
        // The second row of entry 3 is the EMF. The saved file must equal the bytes written in
        // initTestCase, so saving writes the stored data and not a new encoding of the shown
        // picture.
        TfamPictures f({.heading = false, .saveButton = true});
        f.SetDatabase(db.get());
        f.FillPictures(3, false);
        f.tcoImages->setCurrentIndex(1);
        QString error;
        const QString path = dir.filePath("saved.emf");
        QVERIFY2(f.SavePicture(path, &error), qPrintable(error));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), emf);
        // An unwritable place: a clear message, an old file kept whole.
        QVERIFY(!f.SavePicture(dir.filePath("no/such/folder/x.emf"), &error));
        // The error text names the path that could not be written.
        QVERIFY(error.contains(QStringLiteral("no/such/folder/x.emf")));
        // Saving the bitmap row to the same path then replaces the EMF with the exact bytes of
        // a.bmp.
        f.tcoImages->setCurrentIndex(0);
        QVERIFY(f.SavePicture(path, &error));
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), bmp);
    }

    void noOriginsListsAll() {
        // Default options and an empty origin list turn withOrigins off and hide the tab bar. No
        // filter applies, so all three of entry 3's pictures are listed.
        TfamPictures f({});
        f.SetDatabase(db.get());
        f.SetPicorTabs({});
        QVERIFY(!f.withOrigins);
        QVERIFY(f.tbcPicors->isHidden());
        f.FillPictures(3, false);
        QCOMPARE(f.tcoImages->count(), 3);
    }

    // An extension maps to a picture kind, and the kind to a save filter. Case does not matter
    // (.WMF). WMF is saved with the emf suffix and .jpeg with jpg. An extension outside these,
    // .png here, gives an empty suffix.
    void saveFilters_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("bmp") << ".bmp"
                             << "bmp";
        QTest::newRow("wmf") << ".WMF"
                             << "emf";
        QTest::newRow("emf") << ".emf"
                             << "emf";
        QTest::newRow("ico") << ".ico"
                             << "ico";
        QTest::newRow("jpeg") << ".jpeg"
                              << "jpg";
        QTest::newRow("other") << ".png"
                               << "";
    }
    void saveFilters() {
        QFETCH(QString, ext);
        QFETCH(QString, suffix);
        QCOMPARE(SaveFilterFor(KindForExtension(ext)).suffix, suffix);
    }
};

QTEST_MAIN(TestPictureList)
#include "tst_picturelist.moc"
