/*
 * Tests the detail window against a small database that is built from the JSON fixture into a
 * temporary directory, next to an ini file with two parameter sets. initTestCase makes that
 * directory current and installs a message hook that fails the running test on any shown message.
 * It then creates the data module, the tree and a public-edition window, and wires them through a
 * base opener so that opening the bases gives the tree its connection and lets the window open its
 * own queries. Every test moves the shared tree with select() or switches pages with showPage();
 * both wait until the text viewer stops composing before anything is checked. A SQLite trace
 * callback counts statements to prove that a hidden window queries nothing.
 */
#include <sqlite3.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "detail/comments.h"
#include "detail/commentspage.h"
#include "detail/detail.h"
#include "detail/detailtext.h"
#include "detail/nameshower.h"
#include "detail/synonshow.h"
#include "detail/terms.h"
#include "pictures/picturesframe.h"
#include "search/searchrun.h"
#include "text/arshower.h"
#include "text/richview.h"
#include "tools/builder.h"
#include "tree/treev.h"

using st::detail::TfrmDetail;
using st::tree::proArShower;

namespace {

// List 10 has every code kind the window shows (1, 2, 4); list 20 only the
// TN ZED codes (3); list 30 none. Entry 11 uses two terms, 13 has no code of
// its own.
const char* kFixture = R"({
  "experts": [{"id": 1, "login": "olena", "password": "a", "name": "O"},
              {"id": 2, "login": "petro", "password": "b", "name": "P"}],
  "entries": [
  {"kind": "list", "id": 10, "title": "Перелік", "law": "LAW TEXT of the list",
   "synonymKinds": [{"number": 1, "name": "Euro", "inherit": 0},
                    {"number": 2, "name": "UKT", "inherit": 0},
                    {"number": 4, "name": "Kas", "inherit": 0}],
   "children": [
    {"id": 11, "short": "1A001", "title": "Насоси", "text": "pump with laser and diode",
     "synonyms": [{"kind": 1, "text": "EU1"}, {"kind": 2, "text": "8413 70 30 00"},
                  {"kind": 4, "text": "KAS1"}],
     "terms": [{"term": "term-b", "word": "diode"}, {"term": "term-a", "word": "laser"}],
     "comments": [{"expert": 2, "text": "Petro first", "date": "2024-01-01 10:00:00"},
                  {"expert": 1, "text": "Olena later", "date": "2025-01-01 10:00:00"}]},
    {"id": 12, "short": "1A002", "title": "1A002 Лазери", "text": "OWNTEXT",
     "comments": [{"expert": 0, "text": "Note for the lasers", "date": "2024-01-01 10:00:00",
                   "showInKids": true}],
     "children": [
      {"id": 13, "title": "a) лазерні діоди", "text": "KIDTEXT"}]},
    {"id": 17, "key": "term-b", "title": "Бета", "type": 2},
    {"id": 18, "key": "term-a", "title": "Альфа", "type": 2}]},
  {"kind": "list", "id": 20, "title": "Other", "law": "OTHER LAW",
   "synonymKinds": [{"number": 3, "name": "TN", "inherit": 0}],
   "children": [{"id": 21, "short": "2B001", "title": "Компресори",
                 "synonyms": [{"kind": 3, "text": "8414"}]}]},
  {"kind": "list", "id": 30, "title": "Bare", "children": [
    {"id": 31, "short": "3C001", "title": "Без кодів"}]}
]})";

// Counts statements reported by countStatement; the test sets it to zero just before installing
// the trace.
int g_statements = 0;
// Has the sqlite3_trace_v2 callback signature (event mask, context, P, X); with only
// SQLITE_TRACE_STMT requested, each call is one statement starting, and SQLite ignores the return
// value.
int countStatement(unsigned, void*, void*, void*) {
    ++g_statements;
    return 0;
}

}  // namespace

// One window, tree and data module are shared by every slot, so each test leaves the text page
// current, or says which page it expects, before the next one runs.
class TestDetail : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Restored in cleanupTestCase so the process leaves the temporary directory before it is
    // removed.
    QString oldCwd;
    // Held by unique_ptr so cleanupTestCase can destroy them in a fixed order: window, then tree,
    // then data module.
    std::unique_ptr<st::app::TdmMain> dm;
    std::unique_ptr<st::tree::TfamTreeV> tree;
    std::unique_ptr<TfrmDetail> w;
    // Passed by pointer to setMainTree, so it must live as long as every window that is given it;
    // as a member it does.
    QStringList patterns;

    // A negative id passes -1 to deselect the tree; otherwise the node index is looked up by entry
    // id. The wait covers the asynchronous redraw that follows.
    void select(int id) {
        tree->selectNode(id < 0 ? -1 : tree->GetNodeByID(id));
        QTRY_VERIFY(!w->tsText->ashText->isComposing());
    }
    // Page switches re-register viewers and may start a redraw, so the same wait is needed before
    // checking.
    void showPage(QWidget* page) {
        w->pgMain->setCurrentWidget(page);
        QTRY_VERIFY(!w->tsText->ashText->isComposing());
    }
    QString defaultCaption() const { return dm->prgAbbr + " - " + " Details"; }
    // The registrations active with the tree, each named by the viewer it is.
    QStringList activeViewers() const {
        // Pairs each registration the window can make with a printable name; proArShower values
        // are compared with ==, so the same method on the same object matches.
        const std::pair<proArShower, const char*> known[] = {
            {proArShower::of(w.get(), &TfrmDetail::FillCaption), "caption"},
            {w->tsText->ashText->shower(), "ashText"},
            {w->tsText->sshUKTZED->shower(), "sshUKTZED"},
            {w->tsText->sshEuro->shower(), "sshEuro"},
            {w->tsText->sshKas->shower(), "sshKas"},
            {w->tnsFullLaw->shower(), "tnsFullLaw"},
            {w->tsTerms->shower(), "terms"},
            {w->sshPicture->shower(), "sshPicture"},
            {w->famPictures->shower(), "pictures"}};
        QStringList out;
        // Walks the tree's registration list, which can hold inactive entries next to active ones.
        for (const st::tree::arrArShower& r : tree->liShower) {
            if (!r.isActive) continue;
            QString name = "unknown";
            for (const auto& [s, n] : known)
                if (s == r.proc) name = n;
            out << name;
        }
        // Sorted so the result does not depend on registration order; the expected lists in the
        // data rows are written sorted too.
        out.sort();
        return out;
    }

  private slots:
    void initTestCase() {
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("d.db"));
        QFile ini(dir.filePath("SearchTool.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Filtered: the entry alone; Full: with its sub-entries' texts.
        ini.write(
            "[Names]\nDB_Name=d.db\n[ParamSet01]\ntop_max=0\ndown_step_0=0\ntext_step_0=0\n"
            "[ParamSet02]\ntop_max=0\ndown_step_0=1\ntext_step_0=1\n");
        ini.close();
        oldCwd = QDir::currentPath();
        // Made current before the data module is created; the ini names the database only by its
        // relative name d.db.
        QDir::setCurrent(dir.path());
        // Any message box the program would raise becomes a test failure instead of blocking the
        // run.
        st::app::SetMessageHook([](const QString& m) { QFAIL(qPrintable(m)); });
        dm = std::make_unique<st::app::TdmMain>();
        tree = std::make_unique<st::tree::TfamTreeV>();
        // The public edition; the expert edition is built only inside the tests that need it.
        w = std::make_unique<TfrmDetail>(st::app::kPublicEdition);
        // The window needs its tree before the bases open, since OpenBases is what sets it up.
        w->setMainTree(tree.get(), &patterns);
        // Runs when the data module opens its bases: the tree gets its connection and heads first,
        // so the window's queries find a filled tree.
        dm->addBaseOpener([this] {
            tree->SetDatabase(dm->connection());
            tree->FillHeads();
            w->OpenBases();
        });
        dm->OpenBases();
        // Loads every entry of every list into the tree with the whole-list search SQL; the query
        // is closed once the tree is filled.
        tree->qrySelectAll.setSQL(st::search::kWholeListSearchSQL);
        tree->ChangeSQL(tree->qrySelectAll);
        tree->qrySelectAll.open();
        tree->FillTree1(tree->qrySelectAll, st::tree::laxAlways);
        tree->qrySelectAll.close();
        tree->show();
        w->resize(700, 500);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Starting on the text page registers the text viewers that the first tests rely on.
        showPage(w->tsText);
    }
    void cleanupTestCase() {
        // Window first, since it is registered with the tree, then the tree, then the data module
        // that owns the connection.
        w.reset();
        tree.reset();
        dm.reset();
        QDir::setCurrent(oldCwd);
    }

    // The caption names the entry by its short code, else by its place in
    // the tree when it is the selected node; the heading is its title.
    void captionRules_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("heading");
        // Entry 11 has short code 1A001, so the code is taken from it.
        QTest::newRow("short code") << 11 << 11 << "1A001"
                                    << "Насоси";
        // Entry 13 has no short code; as the selected node it is named by its place, its parent's
        // code 1A002 followed by its item letter, giving 1A002.a.
        QTest::newRow("node number") << 13 << 13 << "1A002.a."
                                     << "a) лазерні діоди";
        // Entry 13 is shown while 11 is selected, so no tree place applies and the code stays
        // empty, while the heading is still 13's title.
        QTest::newRow("not the selected node") << 11 << 13 << ""
                                               << "a) лазерні діоди";
        QTest::newRow("nothing selected") << -1 << -1 << ""
                                          << "";
        // Entry 777 is not in the fixture: both the code and the heading are empty.
        QTest::newRow("unknown entry") << 11 << 777 << ""
                                       << "";
    }
    void captionRules() {
        QFETCH(int, selected);
        QFETCH(int, shown);
        QFETCH(QString, code);
        QFETCH(QString, heading);
        select(selected);
        // Called directly, so the caption can be filled for an entry other than the selected one.
        w->FillCaption(shown, false);
        // With an empty code the title is prgAbbr + " - " + " Details", which has two spaces
        // before Details.
        QCOMPARE(w->windowTitle(), dm->prgAbbr + " - " + code + " Details");
        QCOMPARE(w->lbCaption->text(), heading);
        // Without this check an empty prefix would let the title comparisons pass with no
        // abbreviation at all.
        QVERIFY(!dm->prgAbbr.isEmpty());
    }

    // The window follows the tree while it is shown.
    void followsTheTree() {
        showPage(w->tsText);
        // Entry 21 belongs to list 20, so the window must follow a change of list as well as of
        // entry.
        select(21);
        QCOMPARE(w->windowTitle(), dm->prgAbbr + " - 2B001 Details");
        QCOMPARE(w->lbCaption->text(), QString("Компресори"));
        select(11);
        QCOMPARE(w->lbCaption->text(), QString("Насоси"));
        QVERIFY(w->tsText->ashText->redText->plainText().contains("pump with laser"));
    }

    // Only the viewers of the page on display are active, and only while the
    // window is visible.
    void pagesRegisterTheirViewers_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("active");
        // The text page registers the composed text, the three code panels and the caption.
        QTest::newRow("text") << "tsText"
                              << QStringList{"ashText", "caption", "sshEuro", "sshKas",
                                             "sshUKTZED"};
        QTest::newRow("law") << "tsLaws" << QStringList{"caption", "tnsFullLaw"};
        QTest::newRow("terms") << "tsTerms" << QStringList{"caption", "terms"};
        QTest::newRow("pictures") << "tsPictu" << QStringList{"caption", "pictures", "sshPicture"};
    }
    void pagesRegisterTheirViewers() {
        QFETCH(QString, page);
        QFETCH(QStringList, active);
        select(11);
        // Arriving from each of three different pages proves that switching pages drops the old
        // page's viewers whatever the old page was.
        for (QWidget* from :
             {static_cast<QWidget*>(w->tsText), w->tsLaws, static_cast<QWidget*>(w->tsTerms)}) {
            showPage(from);
            showPage(w->pgMain->findChild<QWidget*>(page));
            QCOMPARE(activeViewers(), active);
        }
        // Hiding deactivates every registration, the caption included; showing again restores
        // exactly those of the current page.
        w->hide();
        QCOMPARE(activeViewers(), QStringList());
        w->show();
        QCOMPARE(activeViewers(), active);
        // Leaves the text page current for the tests that follow.
        showPage(w->tsText);
    }

    // Browsing while the window is hidden runs no query for it and changes
    // nothing in it; showing it brings the page on display up to date.
    void hiddenWindowIsNotRefilled() {
        showPage(w->tsText);
        select(11);
        w->hide();
        // Counting starts only after the window is hidden, so earlier redraws are not counted.
        g_statements = 0;
        sqlite3_trace_v2(dm->connection()->handle(), SQLITE_TRACE_STMT, countStatement, nullptr);
        // Ends on entry 13, which is what the window must show once it becomes visible again.
        for (int id : {12, 21, 31, 13}) select(id);
        // Gives deferred work a chance to run, so that any query it issued would be counted as
        // well.
        QTest::qWait(20);
        const int hidden = g_statements;
        // Still entry 11's caption and ids: nothing in the hidden window changed.
        QCOMPARE(w->lbCaption->text(), QString("Насоси"));
        QCOMPARE(w->tsText->ashText->id_shown, 11);
        QCOMPARE(w->tsText->sshUKTZED->idShown, 11);
        w->show();
        QTRY_VERIFY(!w->tsText->ashText->isComposing());
        // Statements counted after show, so this is the refill work alone.
        const int shown = g_statements - hidden;
        // The trace is removed before any check, because a failing QCOMPARE returns at once and
        // would otherwise leave the callback installed on the shared connection.
        sqlite3_trace_v2(dm->connection()->handle(), 0, nullptr, nullptr);
        QCOMPARE(hidden, 0);
        QVERIFY(shown > 0);
        QCOMPARE(w->lbCaption->text(), QString("a) лазерні діоди"));
        QCOMPARE(w->tsText->ashText->id_shown, 13);
    }

    // "Full" reads its own section and redraws the shown entry at once.
    void fullViewReadsParamSet02() {
        showPage(w->tsText);
        select(12);
        st::text::TfamArShower* a = w->tsText->ashText;
        // Tab 0 of tbtView reads ParamSet01, where down_step_0=0 keeps sub-entry 13's KIDTEXT out
        // of entry 12's text.
        QCOMPARE(a->rulesGot, QString("ParamSet01"));
        QVERIFY(a->redText->plainText().contains("OWNTEXT"));
        QVERIFY(!a->redText->plainText().contains("KIDTEXT"));
        // Switching to tab 1 loads ParamSet02 at once, which is checked before waiting; the redraw
        // of the shown entry follows.
        w->tsText->tbtView->setCurrentIndex(1);
        QCOMPARE(a->rulesGot, QString("ParamSet02"));
        QTRY_VERIFY(!a->isComposing());
        QCOMPARE(a->id_shown, 12);
        QVERIFY(a->redText->plainText().contains("KIDTEXT"));
        // Switching back must drop the sub-entry's text again.
        w->tsText->tbtView->setCurrentIndex(0);
        QTRY_VERIFY(!a->isComposing());
        QVERIFY(!a->redText->plainText().contains("KIDTEXT"));
    }

    // A panel without its kinds in the entry's list leaves its room to the text.
    void codePanelsFollowTheList_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("codes");
        QTest::addColumn<bool>("kas");
        QTest::addColumn<bool>("euro");
        QTest::addColumn<QString>("codesCaption");
        // Entry 11's list 10 has kinds 1, 2 and 4; the codes panel takes its caption from kind 2's
        // name.
        QTest::newRow("every kind") << 11 << true << true << true << "UKT";
        // List 20 has only kind 3, so the codes panel shows under that kind's name, without Kas or
        // Euro.
        QTest::newRow("TN ZED only") << 21 << true << false << false << "TN";
        // List 30 defines no kinds, so every panel hides.
        QTest::newRow("no kinds") << 31 << false << false << false << "";
    }
    void codePanelsFollowTheList() {
        QFETCH(int, entry);
        QFETCH(bool, codes);
        QFETCH(bool, kas);
        QFETCH(bool, euro);
        QFETCH(QString, codesCaption);
        st::detail::TfamDetailText* t = w->tsText;
        showPage(t);
        // From the other lists and back: each panel hides and comes back.
        for (int from : {11, 21, 31}) {
            select(from);
            select(entry);
            QCOMPARE(t->pnlUKTZED->isVisible(), codes);
            // Checked relative to the codes panel because sshKas sits inside it, and plain
            // isVisible would also depend on the panel.
            QCOMPARE(t->sshKas->isVisibleTo(t->pnlUKTZED), kas);
            QCOMPARE(t->sshEuro->isVisible(), euro);
            if (codes) {
                QCOMPARE(t->lshUKTZED->text(), codesCaption);
                QVERIFY(t->sshUKTZED->redData->plainText().contains(entry == 11 ? "8413" : "8414"));
                QVERIFY(t->pnlUKTZED->width() > 0);
                // The text area may be at most the splitter width minus the codes panel; the +1
                // allows equality.
                QVERIFY(t->pnlTextArea->width() <
                        t->sptUKTZED->width() - t->pnlUKTZED->width() + 1);
            } else {
                // With no codes panel the text area takes the splitter's whole width.
                QCOMPARE(t->pnlTextArea->width(), t->sptUKTZED->width());
            }
            if (codes && kas) {
                QVERIFY(t->sshKas->height() > 0);
                QCOMPARE(t->lshKas->text(), QString("Kas"));
            } else if (codes) {
                // Without a Kas panel the codes viewer fills the whole height of sptKas.
                QCOMPARE(t->sshUKTZED->height(), t->sptKas->height());
            }
            if (euro) QCOMPARE(t->lshEuro->text(), QString("Euro"));
        }
    }

    // The terms of the entry in title order, with the chosen term's definition.
    void termsInTitleOrder() {
        showPage(w->tsTerms);
        // The fixture lists term-b (Бета) before term-a (Альфа); the grid must order the terms by
        // title instead.
        select(11);
        QTableWidget* grid = w->tsTerms->dbgTerms;
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(0, 0)->text(), QString("Альфа"));
        QCOMPARE(grid->item(1, 0)->text(), QString("Бета"));
        // The first row is current, so the viewer below the grid shows Альфа.
        QCOMPARE(w->tsTerms->dbredTerms->plainText().trimmed(), QString("Альфа"));
        grid->setCurrentCell(1, 0);
        QCOMPARE(w->tsTerms->dbredTerms->plainText().trimmed(), QString("Бета"));
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Термін"));
        // Entry 21 uses no terms: the grid and the viewer empty, and the full-terms query is left
        // closed.
        select(21);
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(w->tsTerms->dbredTerms->plainText().trimmed().isEmpty());
        QVERIFY(!w->tsTerms->queFullTerms.isOpen());
    }

    // The law of the entry's list; "Copy" only with a selection.
    void lawCopyMenu() {
        showPage(w->tsLaws);
        // Entry 13 is a sub-entry, yet it shows the law of list 10.
        select(13);
        st::text::TRichView* law = w->tnsFullLaw->redData;
        QCOMPARE(law->plainText().trimmed(), QString("LAW TEXT of the list"));
        // Raises the context menu through its signal, reads whether Copy is enabled, then closes
        // the menu so the next call starts fresh.
        auto popup = [&] {
            emit law->customContextMenuRequested(QPoint(5, 5));
            const bool enabled = w->icrLawCopy->isEnabled();
            w->pmeLawCopy->close();
            return enabled;
        };
        // An empty selection must disable Copy.
        law->setSelection(0, 0);
        QVERIFY(!popup());
        w->icrLawSelectall->trigger();
        QCOMPARE(law->selLength(), law->textLength());
        QVERIFY(popup());
        // Entry 21 is in list 20, so the law follows the list.
        select(21);
        QCOMPARE(law->plainText().trimmed(), QString("OTHER LAW"));
    }

    // The pages of the later work have their places; the edition says which
    // show, and the window starts on the pictures when they show.
    // The expert edition's notes and comments pages, for a logged-in expert.
    void notesAndCommentsPages() {
        // A second window on the same tree, in the expert edition; it is opened but not wired to
        // the data module's base opener.
        TfrmDetail e(st::app::kExpertEdition);
        e.setMainTree(tree.get(), &patterns);
        e.OpenBases();
        // Logs in as expert 1 (olena); the window takes in the login only at ChangeLoginID.
        dm->login_id = 1;
        dm->login_name = "olena";
        dm->is_Anonymous = false;
        e.setPictureEditing(false);
        e.ChangeLoginID();
        e.resize(700, 500);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // The comments page shows only for a logged-in expert.
        QVERIFY(e.pgMain->isTabVisible(e.pgMain->indexOf(e.tshCommen)));
        QSignalSpy changed(&e, &TfrmDetail::annotationsChanged);

        // Notes: the parent's note for sub-entries, no edit row without the right.
        select(13);
        // Entry 13 has no note of its own; its parent 12's note is marked showInKids, so it is
        // shown here.
        e.pgMain->setCurrentWidget(e.tshDodat);
        QCOMPARE(e.cshGeneral->redData->toPlainText().trimmed(), QString("Note for the lasers"));
        QVERIFY(!e.cshGeneral->pnlEdit->isVisible());
        // The edit row follows the editing right, applied only when ChangeLoginID is called.
        e.setPictureEditing(true);
        e.ChangeLoginID();
        QVERIFY(e.cshGeneral->pnlEdit->isVisible());
        e.setPictureEditing(false);
        e.ChangeLoginID();

        // Comments: by date, with logins, the newest current; only own ones editable.
        select(11);
        e.pgMain->setCurrentWidget(e.tshCommen);
        auto* grid = e.tshCommen->dbgComms;
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Expert"));
        QCOMPARE(grid->horizontalHeaderItem(2)->text(), QString("Head"));
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(0, 0)->text(), QString("petro"));
        QCOMPARE(grid->item(1, 0)->text(), QString("olena"));
        // Ordered by date, the newest, olena's, is row 1 and is current.
        QCOMPARE(grid->currentRow(), 1);
        auto* mine = e.tshCommen->cshMine;
        QCOMPARE(mine->redData->toPlainText().trimmed(), QString("Olena later"));
        // Only the logged-in expert's own comment can be edited.
        QVERIFY(mine->btnEdit->isEnabled());
        grid->setCurrentCell(0, 0);
        QCOMPARE(mine->redData->toPlainText().trimmed(), QString("Petro first"));
        QVERIFY(!mine->btnEdit->isEnabled() && !mine->btnDelete->isEnabled());

        // A new comment is saved for the logged-in expert and becomes current.
        e.tshCommen->btnNewComm->click();
        QVERIFY(e.tshCommen->btnNewComm->isHidden());
        mine->redData->textCursor().insertText("A third word");
        mine->btnSave->click();
        QVERIFY(!e.tshCommen->btnNewComm->isHidden());
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->item(grid->currentRow(), 0)->text(), QString("olena"));
        QCOMPARE(mine->redData->toPlainText().trimmed(), QString("A third word"));
        // Saving emits annotationsChanged once, with the entry id 11.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 11);

        // Another expert's comment, reached round the buttons: refused at the write.
        QStringList messages;
        // Collects messages instead of failing, because a refusal message is expected here; the
        // previous hook is kept to restore.
        const auto old = st::app::SetMessageHook([&](const QString& m) { messages << m; });
        grid->setCurrentCell(0, 0);
        // Enables delete by force so the click reaches the write, which must refuse another
        // expert's comment with one message.
        mine->btnDelete->setEnabled(true);
        mine->btnDelete->click();
        st::app::SetMessageHook(old);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(grid->rowCount(), 3);
        // Delete of the own one.
        grid->setCurrentCell(2, 0);
        mine->btnDelete->click();
        QCOMPARE(grid->rowCount(), 2);
        // Restores the anonymous login so later tests see the public state.
        dm->login_id = -2;
        dm->login_name.clear();
        dm->is_Anonymous = true;
        e.pgMain->setCurrentWidget(e.tsLaws);
    }

    void editionPages_data() {
        QTest::addColumn<bool>("expert");
        QTest::newRow("public") << false;
        QTest::newRow("expert") << true;
    }
    // Runs once per edition; the window is never shown.
    void editionPages() {
        QFETCH(bool, expert);
        const st::app::EditionSwitches ed =
            expert ? st::app::kExpertEdition : st::app::kPublicEdition;
        TfrmDetail d(ed);
        d.setMainTree(tree.get(), &patterns);
        d.OpenBases();
        auto visible = [&](QWidget* p) { return d.pgMain->isTabVisible(d.pgMain->indexOf(p)); };
        QVERIFY(visible(d.tsText));
        QVERIFY(visible(d.tsLaws));
        // Each optional page's visibility must match its edition switch.
        QCOMPARE(visible(d.tsTerms), ed.showTerms);
        QCOMPARE(visible(d.tsPictu), ed.showDetailPictures);
        QCOMPARE(visible(d.tshDodat), ed.showComments);
        // notesAndCommentsPages set the login back to anonymous, so the comments page stays hidden
        // in both editions.
        QVERIFY(!visible(d.tshCommen));  // anonymous
        QCOMPARE(d.pgMain->currentWidget(), d.tsPictu);
        // Hidden, it registered nothing.
        QVERIFY(!tree->isRegisteredShower(proArShower::of(&d, &TfrmDetail::FillCaption)));
    }
};

// Runs the slots in declaration order; later slots rely on state left by earlier ones, such as the
// anonymous login.
QTEST_MAIN(TestDetail)
#include "tst_detail.moc"
