/*
 * Builds the process's data module and its nine windows, wires them together and runs start-up up
 * to the event loop. run marks the loop as running and calls start, which resets the flags,
 * selects the language module, creates the data module and then the windows, applies the command
 * line, asks for a login and finally shows the main window disabled with a deferred-start event
 * posted. Opening the database goes through dmMain->OpenBases, which calls the openers that
 * createWindows registers. A search text or cross-reference on the command line opens the database
 * at once and shows its result, skipping the login window and the deferred start.
 */
#include "app/startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabBar>

#include "app/core/commandline.h"
#include "app/core/inifile.h"
#include "app/core/loginstate.h"
#include "app/core/resourceset.h"
#include "app/searchresults.h"
#include "app/ui/datamodule.h"
#include "app/ui/labelbinding.h"
#include "app/ui/messages.h"
#include "detail/detail.h"
#include "pictures/editfigure.h"
#include "search/dialogs.h"
#include "search/selector.h"
#include "search/treeparam.h"
#include "tree/treev.h"
#include "users/expertedit.h"
#include "users/login.h"

namespace st::app {

Program::Program(const EditionSwitches& ed) : ed_(ed) {}

// The list deletes the main window last; members that createWindows never set are still null, and
// deleting null does nothing.
Program::~Program() {
    // Windows go before the data module they read from.
    const std::initializer_list<QWidget*> windows = {
        frmUpdatePath, frmSelector,  frmZEDCode, frmDetail,       frmEditFigure,
        frmExpertEdit, frmTreeParam, frmLogin,   frmSearchResults};
    for (QWidget* w : windows) delete w;
}

// The detail window also serves as the login rights object for both the login window and the main
// window.
void Program::createWindows() {
    frmSearchResults = new TfrmSearchResults(ed_);
    frmLogin = new st::users::TfrmLogin(ed_);
    frmTreeParam = new st::search::TfrmTreeParam;
    frmExpertEdit = new st::users::TfrmExpertEdit;
    frmEditFigure = new st::pictures::TfrmEditFigure;
    frmDetail = new st::detail::TfrmDetail(ed_);
    frmZEDCode = new st::search::TfrmZEDCode;
    frmSelector = new st::search::TfrmSelector(ed_);
    frmUpdatePath = new st::users::TfrmUpdatePath;
    frmSearchResults->setSelector(frmSelector);
    frmSearchResults->setDetailWindow(frmDetail);
    frmDetail->setMainTree(frmSearchResults->trView, &frmSearchResults->HiliShabs);
    QObject::connect(frmDetail, &st::detail::TfrmDetail::annotationsChanged, frmSearchResults,
                     [this](int entry) { frmSearchResults->notesChanged(entry); });
    frmDetail->setEditFigureDialog(frmEditFigure);
    QObject::connect(frmDetail, &st::detail::TfrmDetail::picturesChanged, frmSearchResults,
                     [this](const QList<int>& gained, const QList<int>& lost) {
                         frmSearchResults->picturesChanged(gained, lost);
                     });
    frmSearchResults->setZEDDialog(frmZEDCode);
    frmSearchResults->setTreeParamDialog(frmTreeParam);
    frmLogin->setRights(frmDetail);
    frmSearchResults->setLoginRights(frmDetail);
    frmLogin->setExpertDialog(frmExpertEdit);
    QObject::connect(frmLogin, &st::users::TfrmLogin::aboutRequested, frmUpdatePath,
                     &QDialog::exec);
    // The openers run in this order once the database is open, so the main window is wired before
    // the detail window.
    dmMain->addBaseOpener([this] { frmSearchResults->OpenBases(); });
    dmMain->addBaseOpener([this] { frmDetail->OpenBases(); });
}

void Program::proceedParamStr(const QStringList& args) {
    TfrmSearchResults* w = frmSearchResults;
    const CommandLine cl = ParseParamStr(
        args, ed_.askLogin,
        [](qint64 window) { return QueryLoginState(LoginStateServerName(window)); },
        IniFile::current());
    // limode is the chosen tab's index plus one: with firstTab the tab becomes 0 and limode 1;
    // otherwise the tab already shown decides.
    if (cl.listModeGiven) {
        if (cl.firstTab) w->TabControl2->setCurrentIndex(0);
        w->limode = w->TabControl2->currentIndex() + 1;
    }
    if (cl.expanded) w->trView->showExpanded = *cl.expanded;
    if (cl.login) {
        dmMain->is_Anonymous = cl.login->isAnonymous;
        frmDetail->setPictureEditing(cl.login->pictureEditing);
        dmMain->login_name = cl.login->name;
        dmMain->login_id = cl.login->id;
    }
    // The search text goes into both the main search box and the selector only when no
    // cross-reference is given.
    if (cl.crossReference == 0 && !cl.searchText.isEmpty()) {
        w->Edit1->setText(cl.searchText);
        frmSelector->ediString->setText(cl.searchText);
    }
    // Without a search or cross-reference, or when a login is required, start-up continues
    // normally through the login window.
    if (cl.loginNeeded || (cl.crossReference == 0 && cl.searchText.isEmpty())) return;
    // The search is shown at once, over every list: no login window, no
    // selector, no excluded lists.
    dmMain->OpenBases();
    // OpenBases requests termination when DB_Name is empty, names an Access file or cannot be
    // opened.
    if (Flags().terminated) return;
    // With showMainForm cleared, start returns true before the login window and the deferred
    // start.
    Flags().showMainForm = false;
    if (cl.crossReference != 0)
        w->ShowReferal(cl.crossReference, true);
    else
        w->btSearchClick();
    w->ShowMe();
}

bool Program::start(const QString& programPath, const QStringList& args) {
    const bool loop = Flags().loopRunning;
    // Every flag goes back to its default except loopRunning, which run sets before calling start.
    Flags() = AppFlags{};
    Flags().loopRunning = loop;
    SelectLanguageModule(programPath, IniFile::current());
    dmMain = std::make_unique<TdmMain>();
    createWindows();
    // Label binding runs after every window exists, so it reaches all of them.
    for (QWidget* w : QApplication::topLevelWidgets()) SetLabelClick(w);
    if (!ed_.askLogin) dmMain->StartAnonymous();
    if (!args.isEmpty()) proceedParamStr(args);
    if (Flags().terminated) return false;
    if (!Flags().showMainForm) return true;  // the command line's search is shown
    if (ed_.askLogin) {
        // A cancelled login ends the program before the main window is shown.
        if (frmLogin->exec() != st::users::TfrmLogin::resultOk) {
            Flags().showMainForm = false;
            RequestTermination();
        }
    }
    if (!Flags().showMainForm || Flags().terminated) return false;
    frmSearchResults->ShowMe();
    // The window stays disabled until the posted event is handled by the loop, after the window is
    // on screen.
    frmSearchResults->setEnabled(false);
    QCoreApplication::postEvent(frmSearchResults, new DeferredStartEvent);
    return true;
}

int Program::run(const QString& programPath, const QStringList& args) {
    Flags().loopRunning = true;
    // When start returns false the event loop is never entered and the exit code is 0.
    if (!start(programPath, args)) return 0;
    return QApplication::exec();
}

}  // namespace st::app
