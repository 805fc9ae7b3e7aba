/*
 * Tests the program's startup from the settings file through to the main window, the selector and
 * the login window, with a separate test for each step. Each test writes SearchTool.ini into a
 * temporary directory, which is also the current directory, and then calls Program::start. A
 * ModalAnswerer answers every modal window that start or the deferred start opens, and the tests
 * compare its seen list with the windows they expect. Every user message goes through the hook
 * into messages, which is cleared before each test. The settings file must be written before
 * Program is built, and runDeferredStart must run before any check on the database, because start
 * returns before the database is opened.
 */
#include <sqlite3.h>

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
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/core/inifile.h"
#include "app/core/resourceset.h"
#include "app/searchresults.h"
#include "app/startup.h"
#include "app/ui/datamodule.h"
#include "app/ui/labelbinding.h"
#include "app/ui/messages.h"
#include "detail/detail.h"
#include "search/selector.h"
#include "tests/app/programtesthelp.h"
#include "text/richcharset.h"
#include "tools/builder.h"
#include "tree/treebutt.h"
#include "tree/treev.h"
#include "users/login.h"

using namespace st::app;

namespace {

// The fixture holds one expert with id 7 and a Cyrillic login, and one list with id 10 that has a
// single child entry. Searching for all entries therefore gives two tree nodes: the list head and
// its child.
const char* kFixture = R"({
  "experts": [{"id": 7, "login": "Олена", "password": "pw", "name": "O"}],
  "entries": [{"kind": "list", "id": 10, "title": "Перелік", "children": [{"title": "Насоси"}]}]
})";

// The program path that start and SelectLanguageModule receive; ST_BIN_DIR comes from the build.
const QString kProgram = QStringLiteral(ST_BIN_DIR "/searchtool");

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Saved so that cleanupTestCase can restore the directory that initTestCase replaces with the
    // temporary one.
    QString oldCwd;
    // Every text passed to the message hook, in order; the failure tests expect exactly one entry.
    QStringList messages;

    // Truncate replaces the whole settings file, so no key from the previous test survives. A
    // failed QVERIFY here only leaves this helper.
    void writeIni(const QByteArray& text) {
        QFile f(dir.filePath("SearchTool.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Runs the posted deferred start and whatever it shows.
    void runDeferredStart() {
        // Twenty rounds of up to 10 ms each give events that are posted while earlier events are
        // handled, such as the selector opened by the deferred start, a chance to run.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

  private slots:
    // The fixture database is built once for all tests. Relative DB_Name values such as fixture.db
    // resolve against the temporary directory because it becomes the current directory.
    void initTestCase() {
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("fixture.db"));
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        SetMessageHook([this](const QString& m) { messages << m; });
    }
    void cleanupTestCase() { QDir::setCurrent(oldCwd); }
    void init() { messages.clear(); }
    // Resets process-wide state after each test, so that a language module or charset chosen by
    // one test is not used by the next; -1 is the value passed to reset the override.
    void cleanup() {
        SetResourceModule(nullptr);
        st::text::SetCharsetOverride(-1);
    }

    // Checks the ordinary start. When start returns, the main window is shown maximized but
    // disabled, the database is still closed, and the login is Anonymous with id -2. After the
    // deferred start, the database is connected, the window is enabled and the selector has been
    // shown once. Cancelling the selector leaves the tree empty.
    void ordinaryStartOpensTheDatabaseAfterShowing() {
        writeIni("[Names]\nDB_Name=fixture.db\nCharset=204\n");
        Program p(noLogin());
        ModalAnswerer modal;
        bool allChosen = false, currDisabled = false, mainEnabledUnderSelector = false;
        // Called for each modal window; anything other than the selector is ignored. The flags are
        // captured by reference and read after runDeferredStart.
        modal.answer = [&](QWidget* w) {
            auto* sel = qobject_cast<st::search::TfrmSelector*>(w);
            if (!sel) return;
            allChosen = sel->rbuAll->isChecked() && sel->focusWidget() == sel->rbuAll;
            currDisabled = !sel->rbuCurr->isEnabled() && !sel->lblCurr->isEnabled();
            // Records whether the main window is enabled while the selector is still open, before
            // Cancel closes it.
            mainEnabledUnderSelector = p.frmSearchResults->isEnabled();
            sel->btnCancel->click();
        };
        QVERIFY(p.start(kProgram, {}));
        QVERIFY(p.frmSearchResults->isVisible());
        QVERIFY(p.frmSearchResults->windowState() & Qt::WindowMaximized);
        QVERIFY(!p.frmSearchResults->isEnabled());
        QVERIFY(!p.dmMain->isBaseOpen);  // nothing reads the database before the loop
        QCOMPARE(p.dmMain->login_name, QString("Anonymous"));
        QVERIFY(p.dmMain->is_Anonymous);
        QCOMPARE(p.dmMain->login_id, -2);

        runDeferredStart();
        QVERIFY(p.dmMain->connection());
        QVERIFY(p.frmSearchResults->isEnabled());
        QVERIFY(p.frmSearchResults->basesWired());
        QCOMPARE(modal.seen, QStringList{"frmSelector"});
        QVERIFY(allChosen);
        QVERIFY(currDisabled);
        QVERIFY(mainEnabledUnderSelector);
        // The Charset=204 in the settings file must reach the charset override.
        QCOMPARE(st::text::CharsetOverride(), 204);
        QCOMPARE(p.frmSearchResults->trView->model()->count(),
                 0);  // cancelled: the tree stays empty
        QVERIFY(messages.isEmpty());
        QVERIFY(!Flags().terminated);
        // Closing the main window ends the program.
        p.frmSearchResults->btClose->click();
        QVERIFY(!p.frmSearchResults->isVisible());
        QVERIFY(Flags().terminated);
    }

    // List 10 appears twice in [Excluded] and a 0 is listed too; the test only expects the
    // checkbox for list 10 to start unticked.
    void excludedListsStartUnticked() {
        writeIni("[Names]\nDB_Name=fixture.db\n[Excluded]\nList_1=10\nList_2=0\nList_3=10\n");
        Program p(noLogin());
        ModalAnswerer modal;
        bool unticked = false;
        modal.answer = [&](QWidget* w) {
            if (auto* sel = qobject_cast<st::search::TfrmSelector*>(w)) {
                auto* box = sel->pnlLists->findChild<QCheckBox*>("chbList10");
                unticked = box && !box->isChecked();
                sel->btnOk->click();  // "Показати все вибране"
            }
        };
        QVERIFY(p.start(kProgram, {}));
        runDeferredStart();
        QVERIFY(unticked);
        // The hidden list's head stands as a crossed context node; its entries are not loaded.
        const auto* m = p.frmSearchResults->trView->model();
        // With list 10 excluded, the tree holds one node: the head with its id negated (-10) and
        // state 1.
        QCOMPARE(m->count(), 1);
        QCOMPARE(m->node(0).data, -10);
        QCOMPARE(m->node(0).state, quint8(1));
    }

    void searchWordsGoToTheSearchFields() {
        writeIni("[Names]\nDB_Name=fixture.db\n");
        // Without noLogin the login window comes first; the answer picks the anonymous start.
        Program p;  // the login is still due: the ordinary start follows
        ModalAnswerer modal;
        bool stringChosen = false;
        modal.answer = [&](QWidget* w) {
            if (auto* login = qobject_cast<st::users::TfrmLogin*>(w)) login->btnAnonymous->click();
            if (auto* sel = qobject_cast<st::search::TfrmSelector*>(w)) {
                stringChosen = sel->rbuString->isChecked() && sel->focusWidget() == sel->btnOk;
                sel->btnCancel->click();
            }
        };
        QVERIFY(p.start(kProgram, {"laser%", "pump"}));
        // The command-line words are joined with one space and reach the main window's search box
        // before the deferred start runs. The deferred start then copies them into the selector,
        // selects the string search and focuses OK.
        QCOMPARE(p.frmSearchResults->Edit1->text(), QString("laser% pump"));
        runDeferredStart();
        QCOMPARE(p.frmSelector->ediString->text(), QString("laser% pump"));
        QVERIFY(stringChosen);
        QCOMPARE(modal.seen, (QStringList{"frmLogin", "frmSelector"}));
    }

    // Each row pairs a settings file with the only message expected. A missing DB_Name and a
    // missing file give the same text, naming the full path of the settings file. Open failures
    // give the database path and the cause on a second line.
    void databaseFailures_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("message");
        QTest::newRow("no DB_Name")
            << QByteArray("[Names]\nLanguage=\n")
            << "Unable to find DB_Name in section [Names] of " + dir.filePath("SearchTool.ini");
        QTest::newRow("no settings file")
            << QByteArray()
            << "Unable to find DB_Name in section [Names] of " + dir.filePath("SearchTool.ini");
        // The file and the cause on a second line.
        QTest::newRow("missing file")
            << QByteArray("[Names]\nDB_Name=gone.db\n")
            << "Unable to open database\n" + dir.filePath("gone.db") + ": no such file";
        QTest::newRow("not a database")
            << QByteArray("[Names]\nDB_Name=SearchTool.ini\n")
            << "Unable to open database\n" + dir.filePath("SearchTool.ini") +
                   ": file is not a database";
        QTest::newRow("a database of another kind")
            << QByteArray("[Names]\nDB_Name=other.db\n")
            << "Unable to open database\n" + dir.filePath("other.db") +
                   ": not a control-list database (it has no table List_Entries)";
        QTest::newRow("an Access file") << QByteArray("[Names]\nDB_Name=old.mdb\n")
                                        << TdmMain::AccessDatabaseMessage(dir.filePath("old.mdb"));
    }
    // Expects one message, termination, no main window, no selector, unwired bases and no
    // connection.
    void databaseFailures() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, message);
        {
            QFile access(dir.filePath("old.mdb"));
            QVERIFY(access.open(QIODevice::WriteOnly));
            // The explicit length of 20 keeps the embedded zero bytes, which would otherwise cut
            // the array at its first byte. The 2000 zero bytes that follow pad the file.
            access.write(QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(2000, '\0'));
        }
        // Made once with plain SQLite: a valid database with a single table t and no List_Entries.
        if (!QFile::exists(dir.filePath("other.db"))) {
            sqlite3* raw = nullptr;
            sqlite3_open(QFile::encodeName(dir.filePath("other.db")).constData(), &raw);
            sqlite3_exec(raw, "create table t (x)", nullptr, nullptr, nullptr);
            sqlite3_close(raw);
        }
        // The empty row stands for a missing settings file, so the file is removed rather than
        // written empty.
        if (ini.isEmpty())
            QFile::remove(dir.filePath("SearchTool.ini"));
        else
            writeIni(ini);
        Program p(noLogin());
        ModalAnswerer modal;
        QVERIFY(p.start(kProgram, {}));
        runDeferredStart();
        QCOMPARE(messages, QStringList{message});
        QVERIFY(Flags().terminated);
        QVERIFY(!Flags().showMainForm);
        QVERIFY(modal.seen.isEmpty());  // no selector
        QVERIFY(!p.frmSearchResults->basesWired());
        QVERIFY(!p.dmMain->connection());
        // Once only: a later call, even with a good database, does nothing.
        writeIni("[Names]\nDB_Name=fixture.db\n");
        // A second OpenBases with a good settings file keeps isBaseOpen set but opens no
        // connection and adds no message.
        p.dmMain->OpenBases();
        QVERIFY(p.dmMain->isBaseOpen);
        QVERIFY(!p.dmMain->connection());
        QCOMPARE(messages.size(), 1);
    }

    void rememberedLogin_data() {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("after");
        // A remembered login that matches an expert apart from letter case is kept exactly as
        // remembered; one that matches no expert is cleared to empty.
        QTest::newRow("exists, other case") << u"олена"_qs << u"олена"_qs;
        QTest::newRow("gone") << "ghost"
                              << "";
        QTest::newRow("none") << ""
                              << "";
    }
    void rememberedLogin() {
        QFETCH(QString, remembered);
        QFETCH(QString, after);
        writeIni(("[Names]\nDB_Name=fixture.db\nlogin_name=" + remembered + "\n").toUtf8());
        Program p(noLogin());
        ModalAnswerer modal;
        // Closes every modal window, so the selector shows nothing.
        modal.answer = [](QWidget* w) { w->close(); };
        QVERIFY(p.start(kProgram, {}));
        runDeferredStart();
        QCOMPARE(p.dmMain->login_name, after);
        // Checking the remembered name changes neither the id nor the anonymous flag.
        QCOMPARE(p.dmMain->login_id, -2);  // untouched
        QVERIFY(p.dmMain->is_Anonymous);
    }

    void loginWindow_data() {
        QTest::addColumn<bool>("anonymous");
        QTest::newRow("anonymous start") << true;
        QTest::newRow("closed") << false;
    }
    // Without noLogin the login window shows only the anonymous button. Choosing it makes start
    // return true and shows the main window. Rejecting it makes start return false, hides the main
    // window and terminates the program.
    void loginWindow() {
        QFETCH(bool, anonymous);
        writeIni("[Names]\nDB_Name=fixture.db\n");
        Program p;  // this build: the login window is asked
        ModalAnswerer modal;
        bool onlyAnonymous = false;
        modal.answer = [&](QWidget* w) {
            if (auto* login = qobject_cast<st::users::TfrmLogin*>(w)) {
                onlyAnonymous = !login->btnAnonymous->isHidden() && login->txtLogin->isHidden() &&
                                login->btnLogin->isHidden();
                if (anonymous)
                    login->btnAnonymous->click();
                else
                    login->reject();
            } else {
                // Any later modal window, such as the selector, is closed.
                w->close();
            }
        };
        QCOMPARE(p.start(kProgram, {}), anonymous);
        QVERIFY(onlyAnonymous);
        QCOMPARE(p.frmSearchResults->isVisible(), anonymous);
        QCOMPARE(p.dmMain->is_Anonymous, anonymous);
        QCOMPARE(Flags().terminated, !anonymous);
        if (anonymous) QCOMPARE(p.dmMain->login_name, QString("Anonymous"));
    }

    void captionsComeFromTheResourceSet_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("histEntire");
        QTest::addColumn<QString>("levelAll");
        // An empty Language and "eng" both keep the program's own Ukrainian captions, while "ENU"
        // loads the English module. The hist_Entire value is read from the data module's
        // name_list, with "?" when the key is missing.
        QTest::newRow("own set") << QByteArray("") << u"Закрити"_qs << u"Відфільтровано"_qs
                                 << u"Контрольні списки: довідка і пошук"_qs << "All entries"
                                 << u"Все"_qs;
        QTest::newRow("ENG is the own set")
            << QByteArray("eng") << u"Закрити"_qs << u"Відфільтровано"_qs
            << u"Контрольні списки: довідка і пошук"_qs << "All entries" << u"Все"_qs;
        QTest::newRow("English module") << QByteArray("ENU") << "Close"
                                        << "Filtered"
                                        << "Control Lists: Reference and Search"
                                        << "Every entry"
                                        << "All";
    }
    void captionsComeFromTheResourceSet() {
        QFETCH(QByteArray, language);
        QFETCH(QString, close);
        QFETCH(QString, tab);
        QFETCH(QString, title);
        QFETCH(QString, histEntire);
        QFETCH(QString, levelAll);
        writeIni("[Names]\nDB_Name=fixture.db\nLanguage=" + language + "\n");
        Program p(noLogin());
        ModalAnswerer modal;
        modal.answer = [](QWidget* w) { w->close(); };
        QVERIFY(p.start(kProgram, {}));
        QCOMPARE(p.frmSearchResults->btClose->text(), close);
        QCOMPARE(p.frmSearchResults->pgcTextPict->tabText(0), tab);
        QCOMPARE(p.frmSearchResults->windowTitle(), title);
        QCOMPARE(p.dmMain->name_list.value("hist_Entire").value_or("?"), histEntire);
        QPushButton* all = p.frmSearchResults->trButtons->btnLevelAll;
        QCOMPARE(all->text(), levelAll);
        // The level button must be at least as wide as its caption in its own font.
        QVERIFY(all->width() >= all->fontMetrics().horizontalAdvance(levelAll));
        QVERIFY(IsLabelBound(p.frmSearchResults->lblQuickView));
        // Runs the deferred start inside this test, with the modal windows still being closed by
        // this answerer.
        runDeferredStart();
    }

    // At its minimum size the main window cuts no caption of its search row
    // and leaves the search box a usable width.
    void searchRowAtMinimumWidth_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::newRow("own set") << QByteArray("");
        QTest::newRow("English module") << QByteArray("ENU");
    }
    // Builds the main window directly, without Program or a database, after choosing the language
    // module from the settings file.
    void searchRowAtMinimumWidth() {
        QFETCH(QByteArray, language);
        writeIni("[Names]\nLanguage=" + language + "\n");
        SelectLanguageModule(kProgram, IniFile::current());
        TfrmSearchResults w(noLogin());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(1, 1);  // as small as the window lets itself be made
        // The window clamps the 1×1 request to its minimum size; QTRY waits until the window
        // system applies it.
        QTRY_COMPARE(w.size(), w.minimumSize());
        QVERIFY(w.minimumWidth() >= 565);
        QWidgetList row{w.lblSearch, w.btSearch, w.btnSearchNew, w.btnZED, w.btnAdvancedSearch};
        for (QWidget* c : row)
            QVERIFY2(c->width() >= c->sizeHint().width(), qPrintable(c->objectName()));
        QVERIFY(w.Edit1->width() >= w.Edit1->sizeHint().width());
        // The prompt shows whole: with the caret at its end, its first
        // character still stands at the box's left edge.
        w.Edit1->setCursorPosition(int(w.Edit1->text().size()));
        w.Edit1->repaint();  // the box scrolls its text as it paints
        // At x = 4, near the box's left edge, cursor position 0 shows that the text did not scroll
        // when the caret moved to its end.
        QCOMPARE(w.Edit1->cursorPositionAt(QPoint(4, w.Edit1->height() / 2)), 0);
        for (int i = 1; i < row.size(); ++i)  // side by side, none under another
            QVERIFY(row[i]->mapTo(&w, QPoint()).x() > row[i - 1]->mapTo(&w, QPoint()).x());
    }

    // The detail window edits pictures through the program's edit dialog,
    // and the main window's tree follows what it stored.
    void pictureEditingIsWired() {
        writeIni("[Names]\nDB_Name=fixture.db\n");
        Program p(noLogin());
        ModalAnswerer modal([](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        });
        QVERIFY(p.start(kProgram, {}));
        runDeferredStart();
        // A search for blank text fills the tree with both fixture nodes, the list head and its
        // child, and node 1 is the child entry.
        p.frmSearchResults->Edit1->setText("   ");
        p.frmSearchResults->btSearchClick();
        st::tree::TfamTreeV* tree = p.frmSearchResults->trView;
        QCOMPARE(tree->model()->count(), 2);
        const int entry = tree->model()->node(1).data;
        tree->selectNode(1);
        p.frmDetail->showPicEdit = true;
        p.frmDetail->show();
        p.frmDetail->pgMain->setCurrentWidget(p.frmDetail->tsPictu);
        QVERIFY(p.frmDetail->btnNewFig->isEnabled());
        // The new-figure button opens frmEditFigure, which the answerer rejects; the test then
        // emits picturesChanged itself.
        p.frmDetail->btnNewFig->click();
        QCOMPARE(modal.seen.last(), QString("frmEditFigure"));
        emit p.frmDetail->picturesChanged({entry}, {});
        // An id in the first argument sets that node's state to 2, and an id in the second
        // argument sets it back to 0.
        QCOMPARE(tree->model()->node(1).state, quint8(2));
        emit p.frmDetail->picturesChanged({}, {entry});
        QCOMPARE(tree->model()->node(1).state, quint8(0));
        p.frmDetail->close();
    }

    // The noLogin switches show the customs-code panel, hide tab 3, show tab 2 and open on tab 0.
    // Turning off customs codes and pictures and turning on comments flips those. Adding
    // picturesOnly opens on tab 2 and hides the tab bar.
    void editionSwitchesShapeTheMainWindow() {
        EditionSwitches e = noLogin();
        TfrmSearchResults standard(e);
        QVERIFY(!standard.pnlZED->isHidden());
        QVERIFY(!standard.pgcTextPict->isTabVisible(3));  // "Additional notes"
        QVERIFY(standard.pgcTextPict->isTabVisible(2));
        QCOMPARE(standard.pgcTextPict->currentIndex(), 0);
        e.showCustomsCodes = false;
        e.showComments = true;
        e.showPictures = false;
        TfrmSearchResults other(e);
        QVERIFY(other.pnlZED->isHidden());
        QVERIFY(other.pgcTextPict->isTabVisible(3));
        QVERIFY(!other.pgcTextPict->isTabVisible(2));
        e.picturesOnly = true;
        TfrmSearchResults pictures(e);
        QCOMPARE(pictures.pgcTextPict->currentIndex(), 2);
        QVERIFY(pictures.pgcTextPict->tabBar()->isHidden());
    }

    // An exception from an event handler must end in Application::notify. There it returns false
    // and passes the exception's text to the message hook as the only message.
    void escapedErrorsEndOnlyTheAction() {
        struct Thrower : QObject {
            bool event(QEvent* e) override {
                if (e->type() == QEvent::User) throw std::runtime_error("disk is gone");
                return QObject::event(e);
            }
        } thrower;
        // The cast only holds because main builds a st::app::Application.
        auto* app = static_cast<Application*>(QCoreApplication::instance());
        QEvent e(QEvent::User);
        QVERIFY(!app->notify(&thrower, &e));
        QCOMPARE(messages, QStringList{"disk is gone"});
    }

    void labelProbe() {
        QWidget form;
        form.resize(300, 200);
        auto* box = new QCheckBox(&form);
        box->setGeometry(10, 10, 100, 20);  // reaches under its label
        auto* boxLabel = new QLabel("caption", &form);
        boxLabel->setGeometry(50, 10, 60, 20);
        auto* radio = new QRadioButton(&form);
        radio->setGeometry(10, 60, 17, 17);
        auto* radioLabel = new QLabel("radio", &form);
        radioLabel->setGeometry(30, 60, 60, 20);
        auto* lonely = new QLabel("alone", &form);
        lonely->setGeometry(200, 100, 60, 20);
        auto* disabled = new QCheckBox(&form);
        disabled->setGeometry(10, 140, 17, 17);
        disabled->setEnabled(false);
        auto* disabledLabel = new QLabel("off", &form);
        disabledLabel->setGeometry(30, 140, 60, 20);

        // SetLabelClick pairs each label with the control under it. A checkbox reaching under its
        // label is narrowed to end one pixel before the label: 50 − 10 − 1 = 39. The radio button
        // ends at 27, short of its label at 30, so it keeps its width of 17. The lone label gets
        // no partner.
        SetLabelClick(&form);
        QCOMPARE(LabelPartner(boxLabel), box);
        QCOMPARE(box->width(), 50 - 10 - 1);  // narrowed to end before the label
        QVERIFY(IsLabelBound(boxLabel));
        QVERIFY(!IsLabelBound(lonely));
        QCOMPARE(radio->width(), 17);  // not reaching the label: left alone

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(boxLabel, Qt::LeftButton);
        QVERIFY(box->isChecked());
        // A double-click through the window system (press, release,
        // double-click, release) counts as two clicks: the tick is back.
        QSignalSpy toggles(box, &QCheckBox::toggled);
        QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {},
                           boxLabel->mapTo(&form, boxLabel->rect().center()));
        QCOMPARE(toggles.count(), 2);
        QVERIFY(box->isChecked());
        // A right click on the label does not toggle its control.
        QTest::mouseClick(boxLabel, Qt::RightButton);  // not a click
        QVERIFY(box->isChecked());
        QTest::mouseClick(radioLabel, Qt::LeftButton);
        QVERIFY(radio->isChecked());
        // Clicking the label of a disabled control leaves it unticked.
        QTest::mouseClick(disabledLabel, Qt::LeftButton);
        QVERIFY(!disabled->isChecked());
        boxLabel->setEnabled(false);
        const bool before = box->isChecked();
        // A disabled label ignores a direct LabelClick as well.
        LabelClick(boxLabel);
        QCOMPARE(box->isChecked(), before);
    }
};

// The program's own Application is built before the test object so that widgets can be made and
// the notify test can cast the instance to it.
int main(int argc, char** argv) {
    st::app::Application app(argc, argv);
    TestStartup t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_startup.moc"
