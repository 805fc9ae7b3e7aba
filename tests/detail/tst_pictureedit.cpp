// Picture editing in the detail window: the edit row, the edit dialog, the
// delete question, and the main window's tree icon and pictures page after
// each change.
#include <sqlite3.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/searchresults.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "db/database.h"
#include "detail/detail.h"
#include "detail/detailtext.h"
#include "detail/terms.h"
#include "pictures/editfigure.h"
#include "pictures/picturesframe.h"
#include "pictures/picturestore.h"
#include "tests/app/programtesthelp.h"
#include "tests/detail/windowpair.h"
#include "text/arshower.h"
#include "tools/builder.h"
#include "tree/treev.h"

using st::detail::TfrmDetail;
using st::pictures::TfrmEditFigure;

namespace {

// 1 list
//   2 item with a picture of origin 4   (1)
//     3 sub-item without pictures       (0, shows 2's)
//   5 item without pictures anywhere    (0)
const char* kFixture = R"({
 "pictureOrigins": [{"id": 0, "name": "All"}, {"id": 4, "name": "Makers"}],
 "entries": [
  {"kind": "list", "id": 1, "title": "List", "children": [
    {"id": 2, "short": "1A001", "title": "Pumps", "text": "pumps",
     "pictures": [{"file": "a.bmp", "title": "Pump", "caption": "a pump", "origin": 4}],
     "children": [{"id": 3, "title": "a) small pumps", "text": "small"}]},
    {"id": 5, "short": "1A002", "title": "Valves", "text": "valves"}]}]})";

// Returns the first column of the first row as an int, or -1 when there is no row, so a missing
// row is told apart from 0.
int Scalar(st::db::Database& db, const QString& sql) {
    st::db::Statement st(db.handle(), sql);
    return st.step() ? st.intValue(0) : -1;
}

}  // namespace

// Runs on a WindowPair of main window and detail window; tests run in order on one database, and
// each starts from the pictures left by the one before.
class TestPictureEdit : public QObject {
    Q_OBJECT
    WindowPair pair;
    // References into pair, so they must be declared after it to bind to built members.
    QTemporaryDir& dir = pair.dir;
    QStringList& messages = pair.messages;
    std::unique_ptr<st::app::TfrmSearchResults>& main = pair.main;
    std::unique_ptr<TfrmDetail>& w = pair.w;
    // The edit dialog the detail window uses; owned here and reset after the window in cleanup.
    std::unique_ptr<TfrmEditFigure> edit;

    st::db::Database& db() { return pair.db(); }
    void select(int id) { pair.select(id); }
    // The state of the entry's node in the main window's tree; these tests expect 0 without an own
    // picture and 2 with one.
    int icon(int id) const {
        return main->trView->model()->node(main->trView->GetNodeByID(id)).state;
    }
    // Titles of the detail window's picture tabs, in tab order.
    QStringList tabs() const {
        QStringList out;
        for (int i = 0; i < w->famPictures->tcoImages->count(); ++i)
            out << w->famPictures->tcoImages->tabText(i);
        return out;
    }
    // Runs the edit dialog with `fill` and answers it with OK.
    void runEdit(QPushButton* button, std::function<void(TfrmEditFigure*)> fill) {
        // Acts only when the modal widget is the edit dialog; any other modal window is passed
        // over.
        ModalAnswerer answer([&](QWidget* m) {
            if (auto* d = qobject_cast<TfrmEditFigure*>(m)) {
                fill(d);
                d->btnOk->click();
            }
        });
        // Opens the dialog; answer lives until this function returns, so it covers the modal run.
        button->click();
    }
    // Answers the delete question: checks its form, then clicks `reply`.
    void runDelete(QMessageBox::StandardButton reply) {
        // Set inside the answerer so the test also fails if no question is asked at all.
        bool asked = false;
        ModalAnswerer answer([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            if (!box) return;
            asked = true;
            QCOMPARE(box->icon(), QMessageBox::Question);
            // No is the default, so Enter alone never deletes.
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            QVERIFY(box->text().startsWith("You know what will happen."));
            QCOMPARE(box->windowTitle(), QString("Confirm deletion"));
            box->button(reply)->click();
        });
        w->btnDelFig->click();
        QVERIFY(asked);
    }

  private slots:
    void initTestCase() {
        // Written as a.bmp because the fixture's picture names that file, and the tests load it
        // again.
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QVERIFY(img.save(dir.filePath("a.bmp"), "BMP"));
        // Bytes that are no JPEG at all, for refusedFileStoresNothing.
        QFile bad(dir.filePath("bad.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a jpeg at all");
        bad.close();
        pair.open(kFixture);
        edit = std::make_unique<TfrmEditFigure>();
        // As the program wires them.
        w->setEditFigureDialog(edit.get());
        // Forwards picture changes to the main window so its tree icons and pictures page can
        // follow each edit.
        connect(w.get(), &TfrmDetail::picturesChanged, main.get(),
                [this](const QList<int>& gained, const QList<int>& lost) {
                    main->picturesChanged(gained, lost);
                });
        // The flag takes effect only at ChangeLoginID.
        w->showPicEdit = true;
        w->ChangeLoginID();
        // Both windows show their pictures pages, so both refresh after a change.
        w->pgMain->setCurrentWidget(w->tsPictu);
        main->pgcTextPict->setCurrentWidget(main->tshPict);
    }
    void cleanupTestCase() {
        // The window goes before the dialog it was given.
        w.reset();
        edit.reset();
    }
    // Each test checks its own messages only.
    void init() { messages.clear(); }

    void editRowFollowsTheRight() {
        select(2);
        QVERIFY(w->pnlPictureEdit->isVisible());
        QVERIFY(w->btnNewFig->isEnabled() && w->btnRenFig->isEnabled() &&
                w->btnDelFig->isEnabled());
        select(5);  // a placeholder: nothing to change or delete
        QVERIFY(w->btnNewFig->isEnabled());
        QVERIFY(!w->btnRenFig->isEnabled() && !w->btnDelFig->isEnabled());
        // The edit row shows only on the pictures page.
        w->pgMain->setCurrentWidget(w->tsText);
        QVERIFY(!w->pnlPictureEdit->isVisible());
        w->pgMain->setCurrentWidget(w->tsPictu);
        QVERIFY(w->pnlPictureEdit->isVisible());
        // The splitter cannot squeeze the edit row.
        auto* splitter = w->tsPictu->findChild<QSplitter*>("Splitter3");
        // Tries to shrink the right side to 1 pixel.
        splitter->setSizes({10000, 1});
        QCoreApplication::processEvents();
        // The splitter keeps at least the edit row's minimum width.
        QVERIFY(splitter->sizes().at(1) >= w->pnlPictureEdit->minimumSizeHint().width());
        QVERIFY(w->btnDelFig->width() >= w->btnDelFig->minimumSizeHint().width());
        // Clearing the right hides the row even on the pictures page.
        w->showPicEdit = false;
        w->ChangeLoginID();
        QVERIFY(!w->pnlPictureEdit->isVisible());
        w->showPicEdit = true;
        w->ChangeLoginID();
        QVERIFY(w->pnlPictureEdit->isVisible());
    }

    // The sub-item shows its parent's picture; a picture added there is its
    // own, marks it, gives it the tree icon and shows on the main window.
    void firstPictureUnderAnAncestor() {
        select(3);
        // fig_real_shown names the entry whose picture is listed; 3 shows its parent 2's.
        QCOMPARE(w->famPictures->fig_real_shown, 2);
        QCOMPARE(icon(3), 0);
        runEdit(w->btnNewFig, [&](TfrmEditFigure* d) {
            QVERIFY(d->ediTitle->text().isEmpty());
            QVERIFY(!d->hasPicture());
            // The two origins of the fixture, All (0) and Makers (4).
            QCOMPARE(d->cbxOrigin->count(), 2);
            QVERIFY(d->LoadFile(dir.filePath("a.bmp")));
            QCOMPARE(d->lbExt->text(), QString(".bmp"));
            // The spaces around the title are dropped: the tab reads Small pump.
            d->ediTitle->setText("  Small pump ");
            d->mmoDescrip->setPlainText("the small one");
            // Index 1 is Makers, id 4, as the check on PictureOrigin_ID shows.
            d->cbxOrigin->setCurrentIndex(1);
        });
        QCOMPARE(messages, QStringList());
        QCOMPARE(w->famPictures->fig_real_shown, 3);
        QCOMPARE(tabs(), QStringList{"Small pump"});
        QCOMPARE(w->famPictures->mmoDecription->toPlainText(), QString("the small one"));
        // Entry 3 is now marked as having its own picture.
        QCOMPARE(Scalar(db(), "select Picture_key from List_Entries where Entry_ID=3"), 1);
        QCOMPARE(Scalar(db(), "select PictureOrigin_ID from List_pictures where Entry_ID=3"), 4);
        // The main tree's icon for entry 3 changes from 0 to 2.
        QCOMPARE(icon(3), 2);
        QCOMPARE(main->famPict->tcoImages->count(), 1);  // refreshed
        QCOMPARE(main->famPict->tcoImages->tabText(0), QString("Small pump"));
        QCOMPARE(main->famPict->fig_real_shown, 3);
    }

    void deleteAsksWithNoAsDefault() {
        select(3);
        QCOMPARE(tabs(), QStringList{"Small pump"});
        // No leaves the row and the tab as they were.
        runDelete(QMessageBox::No);
        QCOMPARE(Scalar(db(), "select count(*) from List_pictures where Entry_ID=3"), 1);
        QCOMPARE(tabs(), QStringList{"Small pump"});
        // Yes removes the row, clears Picture_key and resets the icon.
        runDelete(QMessageBox::Yes);
        QCOMPARE(Scalar(db(), "select count(*) from List_pictures where Entry_ID=3"), 0);
        QCOMPARE(Scalar(db(), "select Picture_key from List_Entries where Entry_ID=3"), 0);
        QCOMPARE(icon(3), 0);
        // The parent's picture is listed again, here and on the main window.
        QCOMPARE(w->famPictures->fig_real_shown, 2);
        QCOMPARE(tabs(), QStringList{"Pump"});
        QCOMPARE(main->famPict->fig_real_shown, 2);
    }

    void changeKeepsTheOrigin() {
        select(2);
        // Chooses the All tab, so the dialog cannot take the origin from the tab.
        w->famPictures->tbcPicors->setCurrentIndex(0);  // "All"
        // The stored bytes before the edit, to check they are kept as they were.
        const QByteArray before =
            st::pictures::LoadStoredPicture(db(), w->famPictures->selectedPictureId()).bytes;
        runEdit(w->btnRenFig, [&](TfrmEditFigure* d) {
            QCOMPARE(d->ediTitle->text(), QString("Pump"));
            QCOMPARE(d->mmoDescrip->toPlainText(), QString("a pump"));
            QVERIFY(d->hasPicture());
            QCOMPARE(d->cbxOrigin->currentData().toInt(), 4);  // the row's, not the tab's
            d->ediTitle->setText("Big pump");
        });
        QCOMPARE(messages, QStringList());
        QCOMPARE(tabs(), QStringList{"Big pump"});
        QCOMPARE(Scalar(db(), "select PictureOrigin_ID from List_pictures where Entry_ID=2"), 4);
        const st::pictures::StoredPicture after =
            st::pictures::LoadStoredPicture(db(), w->famPictures->selectedPictureId());
        QCOMPARE(after.bytes, before);  // stored as it was, not re-encoded
        QCOMPARE(after.title, QString("Big pump"));
    }

    // A file our decoder cannot read is refused; the dialog will not store
    // without a picture.
    void refusedFileStoresNothing() {
        // Entry 5 has no pictures of its own or above it.
        select(5);
        const int before = Scalar(db(), "select count(*) from List_pictures");
        ModalAnswerer answer([&](QWidget* m) {
            auto* d = qobject_cast<TfrmEditFigure*>(m);
            if (!d) return;
            QVERIFY(!d->LoadFile(dir.filePath("bad.jpg")));
            QVERIFY(!d->hasPicture());
            d->btnOk->click();  // refused: nothing loaded
            QVERIFY(d->isVisible());
            d->btnCancel->click();
        });
        w->btnNewFig->click();
        // Two messages: one for the refused file, which names it, and one when OK is clicked
        // without a picture.
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[0].contains("bad.jpg"), qPrintable(messages[0]));
        QCOMPARE(Scalar(db(), "select count(*) from List_pictures"), before);
        // Entry 5 still has no tabs.
        QCOMPARE(tabs(), QStringList());
    }

    // Another instance holds the write lock: a clear message, and the page,
    // the marks and the tree stay as they were.
    void lockedDatabaseChangesNothing() {
        select(5);
        // A second connection to the same file takes the write lock with BEGIN IMMEDIATE.
        auto other = st::db::Database::open(dir.filePath("f.db"));
        other->exec("BEGIN IMMEDIATE");
        // A short busy timeout makes the blocked write fail quickly; it is raised back to 10000
        // right after.
        sqlite3_busy_timeout(db().handle(), 50);
        runEdit(w->btnNewFig,
                [&](TfrmEditFigure* d) { QVERIFY(d->LoadFile(dir.filePath("a.bmp"))); });
        sqlite3_busy_timeout(db().handle(), 10000);
        // Releases the lock so later tests can write.
        other->exec("ROLLBACK");
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("another instance"), qPrintable(messages[0]));
        QCOMPARE(tabs(), QStringList());
        // The mark and the icon of entry 5 are unchanged.
        QCOMPARE(Scalar(db(), "select Picture_key from List_Entries where Entry_ID=5"), 0);
        QCOMPARE(icon(5), 0);
    }

    // Between events no viewer keeps a statement running, so no snapshot is
    // held: a write after another instance's write goes through.
    void noViewerHoldsAReadBetweenEvents() {
        // Every page and every entry, so each viewer is checked.
        for (QWidget* page : {static_cast<QWidget*>(w->tsText), w->tsLaws,
                              static_cast<QWidget*>(w->tsTerms), w->tshDodat, w->tsPictu}) {
            w->pgMain->setCurrentWidget(page);
            for (int id : {2, 3, 5}) {
                select(id);
                QCoreApplication::processEvents();
                // sqlite3_stmt_busy is true for a statement stepped but not yet reset or finished;
                // none may stay so between events, and the failure names its SQL.
                for (sqlite3_stmt* s = sqlite3_next_stmt(db().handle(), nullptr); s;
                     s = sqlite3_next_stmt(db().handle(), s))
                    QVERIFY2(!sqlite3_stmt_busy(s), sqlite3_sql(s));
            }
        }
        // Another connection commits a picture for entry 1, the list itself.
        auto other = st::db::Database::open(dir.filePath("f.db"));
        st::pictures::PictureRecord r;
        r.entryId = 1;
        r.ext = ".bmp";
        QFile f(dir.filePath("a.bmp"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        r.bytes = f.readAll();
        st::pictures::AddPicture(*other, r);
        select(5);
        // The detail window's write must then go through with no message.
        runEdit(w->btnNewFig, [&](TfrmEditFigure* d) { QVERIFY(d->LoadFile(f.fileName())); });
        QCOMPARE(messages, QStringList());
        QCOMPARE(tabs(), QStringList{"Picture 1"});  // untitled: the word and its number
        // Entry 5 now has its own picture, so its icon is 2.
        QCOMPARE(icon(5), 2);
    }
};

// Runs the slots in declaration order on the one shared pair of windows.
QTEST_MAIN(TestPictureEdit)
#include "tst_pictureedit.moc"
