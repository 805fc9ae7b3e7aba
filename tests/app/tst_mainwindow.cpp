/*
 * Drives the search window over a small fixture database with two lists, 10 and 30, whose entries
 * carry customs codes, a comment and a cross-reference kind. initTestCase builds the database and
 * an ini that names it and two parameter sets. It then creates one data module, one window and one
 * customs-code dialog, which the later slots share. The slots run in order, and searches, history
 * items, list visibility and the selected node carry over from one slot to the next. The helpers
 * read the tree model's node data as a space-separated shape and wait for the text preview to
 * finish composing. Any message the window raises fails the test unless a slot swaps the hook.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/application.h"
#include "app/searchresults.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "db/query.h"
#include "detail/comments.h"
#include "detail/nameshower.h"
#include "detail/synonshow.h"
#include "pictures/picturesframe.h"
#include "search/dialogs.h"
#include "search/selector.h"
#include "text/arshower.h"
#include "text/richview.h"
#include "tools/builder.h"
#include "tree/treev.h"

using namespace st::app;

namespace {
// List 10 has two synonym kinds: kind 2, which is inherited, and kind 5, which is not inherited
// and refers to list 30. Entry 12 holds a comment shown in its children and has child 13, which
// has no short code. Entry 11's "X1; X2" names entries 31 and 32 of list 30.
const char* kFixture = R"({"entries": [
  {"kind": "list", "id": 10, "title": "Перелік", "after": "LISTSTRIP",
   "synonymKinds": [{"number": 2, "name": "UKT", "inherit": 1},
                    {"number": 5, "name": "Refs", "inherit": 0, "referList": 30}],
   "children": [
    {"id": 11, "short": "1A001", "title": "Насоси відцентрові", "text": "Насоси для рідин",
     "synonyms": [{"kind": 2, "text": "8413 70 30 00"}, {"kind": 5, "text": "X1; X2"}]},
    {"id": 12, "short": "1A002", "title": "Лазери",
     "comments": [{"expert": 0, "text": "Note on lasers", "date": "2024-01-01 10:00:00",
                   "showInKids": true}],
     "synonyms": [{"kind": 2, "text": "9013"}], "children": [
      {"id": 13, "title": "a) лазерні діоди", "text": "pump laser"}]},
    {"id": 14, "short": "1A003", "title": "Zurich pumps",
     "synonyms": [{"kind": 2, "text": "8413"}]}]},
  {"kind": "list", "id": 30, "title": "Other", "children": [
    {"id": 31, "short": "X1", "title": "First"}, {"id": 32, "short": "X2", "title": "Second"},
    {"id": 33, "short": "X3", "title": "Third"}]}
]})";
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString oldCwd;
    // Shared by every slot after initTestCase and released in cleanupTestCase.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmSearchResults> w;
    std::unique_ptr<st::search::TfrmZEDCode> zed;

    // Returns -1 when nothing is selected; abs strips the sign a node's data may carry, so callers
    // compare plain entry ids.
    int selectedId() const {
        const int n = w->trView->selectedNode();
        return n < 0 ? -1 : std::abs(w->trView->model()->node(n).data);
    }
    // Lists each model node's data in row order. A minus sign marks a node shown but not matched,
    // e.g. "pump" matches 13 and 14, giving "-10 -12 13 14".
    QString shape() const {
        QStringList out;
        for (int i = 0; i < w->trView->model()->count(); ++i)
            out << QString::number(w->trView->model()->node(i).data);
        return out.join(u' ');
    }
    // Searches, tab switches and selections compose the preview, so the checks wait until it has
    // finished.
    void settle() { QTRY_VERIFY(!w->ashPrevi->isComposing()); }
    // The full tree ("Повний текст") shows every visible list, so its shape
    // tells which lists are visible; the list mode is put back afterwards.
    QString fullShape() {
        w->TabControl2->setCurrentIndex(0);
        const QString out = shape();
        // Each tab switch reruns the last search in that mode (see
        // listModeTabRerunsWithoutHistory), so this leaves the window in list mode with a fresh
        // result.
        w->TabControl2->setCurrentIndex(1);
        return out;
    }
    void showLists(bool list10, bool list30) {
        // List 10 takes list10; every other list head takes list30.
        for (st::tree::TLRevsInfo& head : w->trView->liHeads)
            head.fshow = head.rev_id == 10 ? list10 : list30;
        w->trView->Make_liVisibles();
        w->trView->FullShown = false;
    }
    // Runs a search the way the button does and waits for the preview.
    void search(const QString& text) {
        w->Edit1->setText(text);
        w->btSearchClick();
        settle();
    }

  private slots:
    void initTestCase() {
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("m.db"));
        QFile ini(dir.filePath("SearchTool.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // ParamSet01 drives the first text page and ParamSet02 the second, as rightPanelAndPages
        // checks.
        ini.write(
            "[Names]\nDB_Name=m.db\n[ParamSet01]\ntop_max=1\ndown_step_0=1\ntext_step_0=1\n"
            "[ParamSet02]\ntop_max=0\ntext_step_0=0\n");
        ini.close();
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Any message to the user fails the test; brokenTableEndsOnlyTheSearch swaps this hook for
        // a while.
        SetMessageHook([](const QString& m) { QFAIL(qPrintable(m)); });
        dm = std::make_unique<TdmMain>();
        w = std::make_unique<TfrmSearchResults>();
        zed = std::make_unique<st::search::TfrmZEDCode>();
        // The dialog is handed over before the bases open.
        w->setZEDDialog(zed.get());
        // The window's opener is registered before the data module opens its bases, so the window
        // loads together with them.
        dm->addBaseOpener([this] { w->OpenBases(); });
        dm->OpenBases();
        w->resize(1000, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void cleanupTestCase() {
        // The window goes first, before the dialog it was given and the data module it reads from.
        w.reset();
        zed.reset();
        dm.reset();
        QDir::setCurrent(oldCwd);
    }

    // The pictures page follows the tree only while it is shown.
    void picturesPageFollowsTheTreeWhileShown() {
        // A separate window, opened directly without the data module's opener, so the shared
        // window's state is left alone.
        TfrmSearchResults e;
        e.OpenBases();
        e.show();
        // A blank query loads every entry (see emptySearchLoadsEverything).
        e.Edit1->setText("   ");
        e.btSearchClick();
        e.trView->selectNode(e.trView->GetNodeByID(13));
        e.pgcTextPict->setCurrentWidget(e.tshPict);
        // Showing the page registers its shower with the tree, which then tracks entry 13.
        QVERIFY(e.trView->isRegisteredShower(e.famPict->shower()));
        QCOMPARE(e.famPict->fig_eccn_shown, 13);
        QVERIFY(!e.famPict->lblCaption->text().isEmpty());
        QVERIFY(!e.famPict->imgPictur->picture().isNull());  // a placeholder
        e.pgcTextPict->setCurrentWidget(e.tshText);
        e.trView->selectNode(e.trView->GetNodeByID(11));
        QCOMPARE(e.famPict->fig_eccn_shown, 13);  // silent while another page shows
        e.pgcTextPict->setCurrentWidget(e.tshPict);
        QCOMPARE(e.famPict->fig_eccn_shown, 11);
    }

    // The expert edition's notes page follows the tree only while it is shown.
    void notesPageFollowsTheTreeWhileShown() {
        // Only this edition shows the notes page.
        TfrmSearchResults e(kExpertEdition);
        e.OpenBases();
        e.show();
        QVERIFY(e.pgcTextPict->isTabVisible(e.pgcTextPict->indexOf(e.tshDodat)));
        e.Edit1->setText("   ");
        e.btSearchClick();
        e.trView->selectNode(e.trView->GetNodeByID(13));
        e.pgcTextPict->setCurrentWidget(e.tshDodat);
        QCOMPARE(e.cshAddit->idShown, 13);
        // Entry 13 has no comment of its own; it shows its parent 12's, which the fixture marks
        // showInKids.
        QCOMPARE(e.cshAddit->redData->toPlainText().trimmed(), QString("Note on lasers"));
        QVERIFY(!e.cshAddit->pnlEdit->isVisible());  // never edited here
        e.pgcTextPict->setCurrentWidget(e.tshText);
        e.trView->selectNode(e.trView->GetNodeByID(11));
        QCOMPARE(e.cshAddit->idShown, 13);  // silent while another page shows
        e.pgcTextPict->setCurrentWidget(e.tshDodat);
        QCOMPARE(e.cshAddit->idShown, 11);
        // Neither entry 11 nor list 10 has a comment.
        QVERIFY(e.cshAddit->redData->toPlainText().trimmed().isEmpty());
        // The public edition has no such page.
        QVERIFY(!w->pgcTextPict->isTabVisible(w->pgcTextPict->indexOf(w->tshDodat)));
    }

    void emptySearchLoadsEverything() {
        const int items = w->LeftHistory->count();
        search("   ");
        QVERIFY(w->windowTitle().endsWith(w->text_tit_Entire));
        QVERIFY(w->HiliShabs.isEmpty());
        // Each search adds one history item, with the newest at index 0.
        QCOMPARE(w->LeftHistory->count(), items + 1);
        QCOMPARE(w->LeftHistory->itemText(0), w->text_hist_Entire);
        // Every entry of both lists in tree order, with no sign since nothing was searched for.
        QCOMPARE(shape(), QString("10 11 12 13 14 30 31 32 33"));
        QCOMPARE(selectedId(), 10);  // the first hit is selected and shown
        QCOMPARE(w->ashPrevi->id_shown, 10);
    }

    void quickSearchFindsAndMarks() {
        search(u"насос%"_qs);
        // Only entry 11 matches, so it appears under its list head, which is not a hit itself.
        QCOMPARE(shape(), QString("-10 11"));
        // The mark pattern is kept upper-cased and in folded form, without the trailing wildcard.
        QCOMPARE(w->HiliShabs, QStringList{"HACOC"});
        QCOMPARE(w->windowTitle(), dm->prgAbbr + w->text_tit_Search + u"насос%"_qs);
        QCOMPARE(w->LeftHistory->itemText(0), w->text_hist_Search + u"насос%"_qs);
        QCOMPARE(selectedId(), 11);
        // The composed text marks the hits, and the step buttons walk them.
        QVERIFY(w->ashPrevi->thlFound.founkvo >= 2);
        w->BtnLast->click();
        // The last button selects the last mark and the first button the first, so the first mark
        // starts earlier.
        const int last = w->ashPrevi->redText->selStart();
        w->BtnFirst->click();
        QVERIFY(w->ashPrevi->redText->selStart() < last);
        // The accent-free form: a typed "Zürich" finds a stored "Zurich".
        search(u"Zürich"_qs);
        QCOMPARE(shape(), QString("-10 14"));
    }

    void listModeTabRerunsWithoutHistory() {
        search("pump");
        // Entry 13 matches on its text "pump laser" and 14 on its title "Zurich pumps"; 10 and 12
        // appear only as their ancestors.
        QCOMPARE(shape(), QString("-10 -12 13 14"));
        const int items = w->LeftHistory->count();
        w->TabControl2->setCurrentIndex(0);  // "Повний текст"
        // The full tab runs in mode 1 and shows both lists, with every non-hit negative.
        QCOMPARE(w->limode, 1);
        QCOMPARE(shape(), QString("-10 -11 -12 13 14 -30 -31 -32 -33"));
        // Rerunning the search for the tab adds no history item.
        QCOMPARE(w->LeftHistory->count(), items);
        w->TabControl2->setCurrentIndex(1);
        QCOMPARE(shape(), QString("-10 -12 13 14"));
        QCOMPARE(w->LeftHistory->count(), items);
    }

    void viewedEntries() {
        search("   ");
        w->RightHistory->clear();
        w->trView->selectNode(w->trView->GetNodeByID(11));
        // The item is the short code placed between text_hist_Right1 and text_hist_Right2.
        QCOMPARE(w->RightHistory->itemText(0), w->text_hist_Right1 + "1A001" + w->text_hist_Right2);
        w->trView->selectNode(w->trView->GetNodeByID(13));  // no short code: its node number
        QCOMPARE(w->RightHistory->itemText(0),
                 w->text_hist_Right1 + u"Лазери.a."_qs + w->text_hist_Right2);
        w->trView->selectNode(w->trView->GetNodeByID(11));  // seen again: selected, not added
        QCOMPARE(w->RightHistory->count(), 2);
        // The items are [13, 11] with the newest first, so seeing 11 again selects index 1.
        QCOMPARE(w->RightHistory->currentIndex(), 1);
        w->RightHistoryChange(0);  // choosing an item selects its node
        QCOMPARE(selectedId(), 13);
        QCOMPARE(w->RightHistory->count(), 2);
    }

    void historyRecall() {
        search("pump");
        search(u"насос"_qs);
        // Item 1 is the search for "pump".
        w->LeftHistoryChange(1);
        settle();
        QCOMPARE(w->Edit1->text(), QString("pump"));
        QCOMPARE(w->HiliShabs, QStringList{"PUMP"});
        // A recalled search is titled with " - " and text_hist_Search, unlike the text_tit_Search
        // of a fresh search.
        QCOMPARE(w->windowTitle(), dm->prgAbbr + " - " + w->text_hist_Search + "pump");
        QCOMPARE(shape(), QString("-10 -12 13 14"));
        QVERIFY(w->btSearch->isEnabled());
        // The recalled query's parameter holds the word upper-cased and wrapped in wildcards.
        QCOMPARE(w->queEccLike.param("oti1").toString(), QString("%PUMP%"));
    }

    void searchBoxStates() {
        w->SetSearchTitle("Entries with custom code 8401");
        // A title is shown in bold inside << >> and disables both search buttons until the user
        // types.
        QCOMPARE(w->Edit1->text(), QString("<<Entries with custom code 8401>>"));
        QVERIFY(!w->btSearch->isEnabled() && !w->btnSearchNew->isEnabled());
        QVERIFY(w->Edit1->font().bold());
        const int items = w->LeftHistory->count();
        QTest::keyClick(w->Edit1, Qt::Key_Return);  // disabled: nothing runs
        QCOMPARE(w->LeftHistory->count(), items);
        QTest::keyClick(w->Edit1, Qt::Key_A);  // the first keystroke re-enables
        QVERIFY(w->btSearch->isEnabled() && w->btnSearchNew->isEnabled());
        QVERIFY(!w->Edit1->font().bold());
        w->Edit1->setText("pump");
        w->Edit1->setFocus();
        // Return in the re-enabled box runs the search, adding one history item.
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        settle();
        QCOMPARE(w->LeftHistory->count(), items + 1);
    }

    void listStripFollowsTheList() {
        search("   ");
        w->trView->selectNode(w->trView->GetNodeByID(11));
        // List 10's "after" text.
        QCOMPARE(w->fnsTitle->redData->plainText(), QString("LISTSTRIP"));
        w->fnsTitle->redData->replaceSelection("x");  // within the list nothing reloads
        w->trView->selectNode(w->trView->GetNodeByID(14));
        // Entry 14 is in the same list, so the edited strip stays.
        QVERIFY(w->fnsTitle->redData->plainText().contains("x"));
    }

    void customsCodeSearches() {
        // An exact search: only entry 11 has the code 8413 70 30 00.
        w->ShowUKTSearch("8413 70 30 00", true);
        settle();
        QCOMPARE(shape(), QString("-10 11"));
        QCOMPARE(w->HiliShabs, QStringList{"8413 70 30 00"});
        QCOMPARE(w->Edit1->text(), QString("<<Entries with custom code 8413 70 30 00>>"));
        QVERIFY(!w->btSearch->isEnabled());
        // Kept so the later recall can be checked against it.
        const QString exactSql = w->queAdvan.sql();
        // Broad: the heading's code and every code beginning with the typed one.
        w->ShowUKTSearch("8413 70", false);
        settle();
        // Entry 11's code begins with "8413 70", and entry 14's "8413" is a heading of it, so both
        // match.
        QCOMPARE(shape(), QString("-10 11 14"));
        QCOMPARE(w->HiliShabs, (QStringList{"8413 70", "@$@$8413 70"}));
        // In the code panel the shorter code that contains the searched one is marked.
        w->trView->selectNode(w->trView->GetNodeByID(14));
        QTextCursor code(w->sshPrevi->redData->document());
        code.setPosition(2);
        QCOMPARE(code.charFormat().foreground().color(), QColor(255, 0, 128));
        // Recalling the exact search restores its query text and its caption.
        w->LeftHistoryChange(1);
        settle();
        QCOMPARE(w->queAdvan.sql(), exactSql);
        QCOMPARE(shape(), QString("-10 11"));
        QCOMPARE(w->Edit1->text(), QString("<<Entries with custom code 8413 70 30 00>>"));
        QVERIFY(!w->btSearch->isEnabled());
        QCOMPARE(w->HiliShabs, QStringList{"8413 70 30 00"});
    }

    void synonymPanel() {
        search("   ");
        w->trView->selectNode(w->trView->GetNodeByID(11));
        QVERIFY(w->Panel7->isVisibleTo(w.get()));
        QCOMPARE(w->sshPrevi->redData->plainText().trimmed(), QString("8413 70 30 00"));
        // A positive row id: entry 11 has its own kind-2 code.
        QVERIFY(w->sshPrevi->sydShown > 0);
        QVERIFY(!w->pnlCustom->isVisibleTo(w.get()));  // kind 2 refers to no list
        // Entry 11's list has the two kinds UKT and Refs.
        QCOMPARE(w->sshPrevi->tbcNames->count(), 2);   // a tab per kind of the list
        QVERIFY(w->sshPrevi->tbcNames->isVisibleTo(w.get()));
        QCOMPARE(w->sshPrevi->tbcNames->tabText(w->sshPrevi->tbcNames->currentIndex()),
                 QString("UKT"));
        // No own code: the nearest ancestor's, inherited.
        w->trView->selectNode(w->trView->GetNodeByID(13));
        QCOMPARE(w->sshPrevi->redData->plainText().trimmed(), QString("9013"));
        // There is no own row (-1); sydClosest is entry 12's row, which holds "9013".
        QCOMPARE(w->sshPrevi->sydShown, -1);
        QVERIFY(w->sshPrevi->sydClosest > 0);
        // There is nothing of its own to delete.
        QVERIFY(!w->sshPrevi->btnDelete->isEnabled());
        // Asked for an entry that is not the selected node, only the list root is tried.
        w->trView->selectNode(w->trView->GetNodeByID(11));
        // List 10 has no kind-2 code, so the panel stays empty and no closest row is found.
        w->sshPrevi->FillBox(13, true);
        QVERIFY(w->sshPrevi->redData->plainText().trimmed().isEmpty());
        QCOMPARE(w->sshPrevi->sydClosest, -1);
        // The other list has no kinds: the preview goes away.
        w->trView->selectNode(w->trView->GetNodeByID(31));
        QVERIFY(!w->Panel7->isVisibleTo(w.get()));
        w->trView->selectNode(w->trView->GetNodeByID(14));
        QVERIFY(w->Panel7->isVisibleTo(w.get()));
    }

    void savingAKind2Code() {
        search("   ");
        w->trView->selectNode(w->trView->GetNodeByID(13));
        w->sshPrevi->btnEditClick();
        QVERIFY(w->sshPrevi->redData->plainText().isEmpty());  // never the inherited text
        w->sshPrevi->redData->replaceSelection("9013100000");
        w->sshPrevi->btnSaveClick();
        st::db::Query q(dm->connection(), "select TEXT, Plain_Text from SYNONYM where ENTRY_ID=13");
        q.open();
        QCOMPARE(q.field(0).toString(), QString("9013100000"));
        // The saved digits are stored spaced in groups of 4, 2, 2 and 2 between slashes.
        QCOMPARE(q.field(1).toString(), QString("/9013 10 00 00/"));
        QVERIFY(w->sshPrevi->sydShown > 0);
        w->sshPrevi->btnDeleteClick();
        // Deleting the own row lets entry 13 inherit from 12 again.
        QCOMPARE(w->sshPrevi->redData->plainText().trimmed(), QString("9013"));  // inherited again
    }

    void crossReference_data() {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("full");
        // In the window the referred list joins the visible ones; a new window
        // shows it alone (list 10 then stands as a crossed head).
        QTest::newRow("in the window") << false << "-10 -11 -12 -13 -14 -30 31 32 -33";
        QTest::newRow("new window") << true << "-10 -30 31 32 -33";
    }
    void crossReference() {
        QFETCH(bool, isNew);
        QFETCH(QString, full);
        // List 30 starts hidden, so the full tree shows only its head.
        showLists(true, false);  // the referred list is not visible before
        search("   ");
        QCOMPARE(fullShape(), QString("10 11 12 13 14 30"));
        w->trView->selectNode(w->trView->GetNodeByID(11));
        // Kind 5 refers to list 30, which brings up the referral panel.
        w->sshPrevi->tbcNamesChange(1);  // "Refs"
        QVERIFY(w->pnlCustom->isVisibleTo(w.get()));
        // The new-window path passes the row of the Refs code directly; the other path goes
        // through the panel's button.
        if (isNew)
            w->ShowReferal(w->sshPrevi->sydClosest, true);
        else
            w->btnRefferer->click();
        settle();
        QCOMPARE(shape(), QString("-30 31 32"));
        QCOMPARE(w->HiliShabs, (QStringList{"X1", "X2"}));
        QVERIFY(w->Edit1->text().startsWith("<<<<Search for Refs referring to 1A001>>"));
        QCOMPARE(fullShape(), full);
        // Both lists are shown again and the first tab restored for the slots that follow.
        showLists(true, true);
        w->sshPrevi->tbcNamesChange(0);
    }

    void selectorRepeatsTheLastSearch() {
        st::search::TfrmSelector sel;
        sel.setTree(w->trView);
        w->setSelector(&sel);
        search("pump");
        const QString title = w->windowTitle();
        const int items = w->LeftHistory->count();
        // "Повторити попередній пошук" with list 10 unticked, then ticked again.
        auto repeatWithList10 = [&](bool ticked) {
            bool currChosen = false;
            // Queued before the selector opens, so it runs from the event loop while the selector
            // is up; it sets list 10 and confirms.
            QTimer::singleShot(0, this, [&] {
                // Records whether "repeat the current search" was the chosen and enabled option.
                currChosen = sel.rbuCurr->isChecked() && sel.rbuCurr->isEnabled();
                if (auto* box = sel.pnlLists->findChild<QCheckBox*>("chbList10"))
                    box->setChecked(ticked);
                sel.btnOk->click();
            });
            w->btnSelectorClick();
            settle();
            return currChosen;
        };
        QVERIFY(repeatWithList10(false));
        // With list 10 unticked only list 30 is searched; "pump" is not there, so the tree holds a
        // single node with data 0.
        QCOMPARE(shape(), QString("0"));  // "pump" is not in list 30
        QVERIFY(repeatWithList10(true));
        QCOMPARE(shape(), QString("-10 -12 13 14"));
        // Repeating a search adds no history item and keeps the title and marks.
        QCOMPARE(w->LeftHistory->count(), items);  // no new history item
        QCOMPARE(w->windowTitle(), title);
        QCOMPARE(w->HiliShabs, QStringList{"PUMP"});
        QCOMPARE(sel.ediString->text(), QString("pump"));
        // The selector is a local variable, so the window must not keep a pointer to it.
        w->setSelector(nullptr);
    }

    void captionStaysInTheMainWindow() {
        search(u"лазер"_qs);
        search(u"насос"_qs);
        QCOMPARE(w->windowTitle(), dm->prgAbbr + w->text_tit_Search + u"насос"_qs);
        QCOMPARE(ApplicationTitle(), w->windowTitle());  // the message boxes' caption
        // The toolkit appends its display name to the title of every window:
        // no search may be in it.
        QVERIFY(!QGuiApplication::applicationDisplayName().contains(u"насос"_qs));
        QVERIFY(!QGuiApplication::applicationDisplayName().contains(u"лазер"_qs));
    }

    void customsCodeDialogTakesTyping() {
        // Cleared so the first typed keys give the whole code.
        zed->ediUKT->clear();
        zed->show();
        QVERIFY(QTest::qWaitForWindowActive(zed.get()));
        QTest::keyClicks(nullptr, "8401");  // to whatever has the focus
        QCOMPARE(zed->ediUKT->text(), QString("8401"));
        QVERIFY(zed->btnOk->isEnabled());
        // Shown again after the focus went elsewhere: typing replaces the code.
        zed->btnCancel->setFocus();
        zed->hide();
        zed->show();
        QVERIFY(QTest::qWaitForWindowActive(zed.get()));
        QTest::keyClicks(nullptr, "85");
        QCOMPARE(zed->ediUKT->text(), QString("85"));
        zed->hide();
        w->activateWindow();
    }

    // A search on a damaged table: the error is told once, the action ends,
    // and the tree stays usable for the next search.
    void brokenTableEndsOnlyTheSearch_data() {
        QTest::addColumn<QString>("breakIt");
        QTest::addColumn<QString>("mendIt");
        // Renames the table away, so the search query fails outright.
        QTest::newRow("table gone") << "alter table List_Entries rename to Entries_Away"
                                    << "alter table Entries_Away rename to List_Entries";
        // The first hit reads, the second fails while the tree loads.
        QTest::newRow("row fails while loading")
            << "alter table List_Entries rename to Entries_Away;"
               "create view List_Entries as select Entry_ID, Parent_ID, Revision_ID, "
               "case when Entry_ID=14 then abs(-9223372036854775807-1) else Entry_type end "
               "as Entry_type, List_Title, Entry_Short, Sort_list, Sort_Num, Picture_key, "
               "Plain_Title, Plain_Text, Plain_After, Rich_Title, Rich_Text, Rich_After "
               "from Entries_Away"
            << "drop view List_Entries; alter table Entries_Away rename to List_Entries";
    }
    void brokenTableEndsOnlyTheSearch() {
        QFETCH(QString, breakIt);
        QFETCH(QString, mendIt);
        search("pump");
        const QString before = shape();
        // Used to check that every model reset begun also ended.
        QSignalSpy resetting(w->trView->model(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(w->trView->model(), &QAbstractItemModel::modelReset);
        dm->connection()->exec(breakIt);
        QStringList told;
        // Collects messages instead of failing, and is restored before the checks.
        const MessageHook old = SetMessageHook([&](const QString& m) { told << m; });
        w->Edit1->setText("pump");
        w->btSearch->click();  // through the button's slot
        // Lets work queued by the click finish before the state is checked.
        QCoreApplication::processEvents();
        SetMessageHook(old);
        dm->connection()->exec(mendIt);
        QCOMPARE(told.size(), 1);
        QVERIFY(!told[0].isEmpty());
        // The tree must not stay blocked or keep a busy cursor after the failed search.
        QVERIFY(!w->trView->isBlockShow);
        QCOMPARE(reset.count(), resetting.count());  // no reset left half done
        QVERIFY(!QGuiApplication::overrideCursor());
        // Once the table is mended, the same search gives the earlier result and shows its first
        // hit, 13.
        search("pump");
        QCOMPARE(shape(), before);
        QCOMPARE(selectedId(), 13);
        QCOMPARE(w->ashPrevi->id_shown, 13);
    }
    // Last, as it rewrites the synonyms.
    void synonymChainsAndSaves() {
        st::db::Database* db = dm->connection();
        // A list-level row (entry 0) whose parent 9999 has no row; entry 14's kind-2 code is set
        // to chain to it.
        db->exec(
            "insert into SYNONYM (SYNONYM_ID, ENTRY_ID, SYN_NUMBER, TEXT, PARENT_ID) values "
            "(500, 0, 2, '8414 11', 9999);"
            "update SYNONYM set PARENT_ID=500 where ENTRY_ID=14 and SYN_NUMBER=2");
        search("   ");
        w->trView->selectNode(w->trView->GetNodeByID(14));
        // The chain goes on a new line in dark grey and ends at the missing row.
        QCOMPARE(w->sshPrevi->redData->plainText().trimmed(), QString("8413\n8414 11"));
        QTextCursor c(w->sshPrevi->redData->document());
        c.setPosition(w->sshPrevi->redData->plainText().indexOf("8414") + 1);
        QCOMPARE(c.charFormat().foreground().color(), QColor(48, 48, 48));
        // A rich kind saved from an empty editor stores NULL.
        w->sshPrevi->tbcNamesChange(1);
        w->sshPrevi->btnEditClick();
        w->sshPrevi->btnSaveClick();
        st::db::Query q(db, "select TEXT is null from SYNONYM where ENTRY_ID=14 and SYN_NUMBER=5");
        q.open();
        QVERIFY(q.field(0).toBool());
        q.close();
        // The first row of an empty table gets the key 1.
        db->exec("delete from SYNONYM");
        w->sshPrevi->tbcNamesChange(0);
        w->sshPrevi->btnEditClick();
        w->sshPrevi->redData->replaceSelection("8401");
        w->sshPrevi->btnSaveClick();
        QCOMPARE(w->sshPrevi->sydShown, 1);
    }

    void rightPanelAndPages() {
        search("   ");
        // Unticking quick view hides the right panel, and the preview then stops following the
        // tree.
        w->chkQuickView->setChecked(false);
        QVERIFY(!w->pnlRight->isVisible());
        w->trView->selectNode(w->trView->GetNodeByID(14));
        settle();
        QVERIFY(w->ashPrevi->id_shown != 14);  // silent while hidden
        w->chkQuickView->setChecked(true);
        settle();
        QCOMPARE(w->ashPrevi->id_shown, 14);  // brought up to date
        // The second page takes over the text panel and composes with ParamSet02; the first page
        // uses ParamSet01.
        w->pgcTextPict->setCurrentWidget(w->tshText2);
        settle();
        QCOMPARE(w->ashPrevi->rulesGot, QString("ParamSet02"));
        QCOMPARE(w->pnlText->parentWidget(), w->tshText2);
        QCOMPARE(w->ashPrevi->id_shown, 14);
        w->pgcTextPict->setCurrentWidget(w->tshText);
        settle();
        QCOMPARE(w->ashPrevi->rulesGot, QString("ParamSet01"));
        QCOMPARE(w->pnlText->parentWidget(), w->tshText);
    }
};

int main(int argc, char** argv) {
    // The application object must exist before the test object's widgets are created; qExec runs
    // the private slots in declaration order, each _data slot feeding rows to its test.
    st::app::Application app(argc, argv);
    TestMainWindow t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_mainwindow.moc"
