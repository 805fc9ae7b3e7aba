/*
 * Search-results window built in code: a tree of list entries on the left feeds preview panes on
 * the right (text, pictures, notes, synonyms), which register with the tree as showers. Each kind
 * of search (quick, by code, advanced, by referral) sets highlight patterns and a caption, binds a
 * query, fills the tree through FillTree and pushes an entry into LeftHistory. OpenBases must run
 * before the page and quick-view handlers do anything, since they return early until wired_ is
 * set. Every UI action runs through Guarded or RunGuarded.
 */
#include "app/searchresults.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/core/commandline.h"
#include "app/core/inifile.h"
#include "app/core/localtexts.h"
#include "app/core/loginstate.h"
#include "app/core/settings.h"
#include "app/ui/datamodule.h"
#include "app/ui/formlayout.h"
#include "app/ui/messages.h"
#include "detail/comments.h"
#include "detail/nameshower.h"
#include "detail/synonshow.h"
#include "pictures/picturesframe.h"
#include "search/codeformat.h"
#include "search/dialogs.h"
#include "search/searchrun.h"
#include "search/selector.h"
#include "search/treeparam.h"
#include "text/arshower.h"
#include "text/fold.h"
#include "text/richfields.h"
#include "text/richview.h"
#include "text/rtfreader.h"
#include "tree/treebutt.h"
#include "tree/treev.h"
#include "users/rights.h"

namespace st::app {

namespace {

// The query is left closed on every way out of a search.
struct QueryCloser {
    // Held by reference and not owned. The destructor closes the query when the enclosing scope
    // ends, whether by return or by a propagating exception.
    st::db::Query& q;
    ~QueryCloser() { q.close(); }
};

}  // namespace

// Builds the top bar, the tree side, the preview side and the bottom search row, connects each
// control, then calls FormCreate. queEccLike starts out holding the quick-search SQL.
TfrmSearchResults::TfrmSearchResults(const EditionSwitches& ed, QWidget* parent)
    : QWidget(parent), queEccLike(nullptr, st::search::kQuickSearchSQL), ed_(ed) {
    setObjectName(QStringLiteral("frmSearchResults"));
    setMinimumHeight(294);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);

    pnlTopLine = st::app::Named<QWidget>(this, "pnlTopLine");
    pnlTopLine->setFixedHeight(25);
    auto* top = new QHBoxLayout(pnlTopLine);
    top->setContentsMargins(0, 0, 0, 0);
    trButtons = new st::tree::TfamTreeButt(pnlTopLine);
    trButtons->setObjectName(QStringLiteral("trButtons"));
    top->addWidget(trButtons);
    btDetails = st::app::Named<QPushButton>(pnlTopLine, "btDetails");
    top->addWidget(btDetails);
    chkQuickView = st::app::Named<QCheckBox>(pnlTopLine, "chkQuickView");
    chkQuickView->setChecked(true);
    top->addWidget(chkQuickView);
    lblQuickView = st::app::Named<QLabel>(pnlTopLine, "lblQuickView");
    top->addWidget(lblQuickView);
    top->addStretch();
    btClose = st::app::Named<QPushButton>(pnlTopLine, "btClose");
    top->addWidget(btClose);
    root->addWidget(pnlTopLine);

    Splitter1 = st::app::Named<QSplitter>(this, "Splitter1");
    Splitter1->setOrientation(Qt::Horizontal);
    Splitter1->setChildrenCollapsible(false);
    pnlLeft = st::app::Named<QWidget>(Splitter1, "pnlLeft");
    pnlLeft->setMinimumWidth(56);
    auto* left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    LeftHistory = st::app::Named<QComboBox>(pnlLeft, "LeftHistory");
    left->addWidget(LeftHistory);
    TabControl2 = st::app::Named<QTabBar>(pnlLeft, "TabControl2");
    // Two tabs whose texts come later. TabControl2Change turns the index into limode (index plus
    // one), so tab 0 fills the tree with FillTree0 and tab 1 with FillTree1.
    TabControl2->addTab(QString());
    TabControl2->addTab(QString());
    TabControl2->setExpanding(false);
    TabControl2->setDrawBase(false);
    left->addWidget(TabControl2);
    auto* treeRow = new QHBoxLayout;
    trView = new st::tree::TfamTreeV(pnlLeft);
    trView->setObjectName(QStringLiteral("trView"));
    trView->showExpanded = true;
    treeRow->addWidget(trView, 1);
    auto* treeButtons = new QVBoxLayout;
    st::app::StepButtons(pnlLeft, treeButtons,
                         {{&BtnFirstInList, "BtnFirstInList"},
                          {&BtnPreviousInList, "BtnPreviousInList"},
                          {&BtnNextInList, "BtnNextInList"},
                          {&BtnLastInList, "BtnLastInList"}});
    treeButtons->addStretch();
    treeRow->addLayout(treeButtons);
    left->addLayout(treeRow, 1);
    fnsTitle = new st::detail::TfamNameShower(pnlLeft);
    fnsTitle->setObjectName(QStringLiteral("fnsTitle"));
    fnsTitle->setFixedHeight(26);
    // The title shower is a single 26-pixel line, so it neither scrolls vertically nor wraps.
    fnsTitle->redData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fnsTitle->redData->setLineWrapMode(QTextEdit::NoWrap);
    left->addWidget(fnsTitle);

    pnlRight = st::app::Named<QWidget>(Splitter1, "pnlRight");
    pnlRight->setMinimumWidth(60);
    auto* right = new QVBoxLayout(pnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(2);
    RightHistory = st::app::Named<QComboBox>(pnlRight, "RightHistory");
    right->addWidget(RightHistory);
    Splitter4 = st::app::Named<QSplitter>(pnlRight, "Splitter4");
    Splitter4->setOrientation(Qt::Vertical);
    pgcTextPict = st::app::Named<QTabWidget>(Splitter4, "pgcTextPict");
    // The pages are created without a parent, and addTab below reparents them into pgcTextPict.
    tshText = st::app::Named<QWidget>(nullptr, "tshText");
    tshText2 = st::app::Named<QWidget>(nullptr, "tshText2");
    // Both text pages get a layout now so that pnlText can later be moved into whichever of them
    // is current.
    for (QWidget* page : {tshText, tshText2}) new QVBoxLayout(page);
    pnlText = st::app::Named<QWidget>(tshText, "pnlText");
    auto* textBox = new QVBoxLayout(pnlText);
    textBox->setContentsMargins(0, 0, 0, 0);
    ashPrevi = new st::text::TfamArShower(pnlText);
    ashPrevi->setObjectName(QStringLiteral("ashPrevi"));
    textBox->addWidget(ashPrevi, 1);
    auto* textButtons = new QHBoxLayout;
    st::app::StepButtons(pnlText, textButtons,
                         {{&BtnFirst, "BtnFirst"},
                          {&BtnPrevious, "BtnPrevious"},
                          {&BtnNext, "BtnNext"},
                          {&BtnLast, "BtnLast"}});
    textButtons->addStretch();
    textBox->addLayout(textButtons);
    tshText->layout()->setContentsMargins(2, 2, 2, 2);
    tshText2->layout()->setContentsMargins(2, 2, 2, 2);
    tshText->layout()->addWidget(pnlText);
    tshPict = st::app::Named<QWidget>(nullptr, "tshPict");
    {
        auto* pict = new QVBoxLayout(tshPict);
        pict->setContentsMargins(2, 2, 2, 2);
        famPict = new st::pictures::TfamPictures({.heading = true, .saveButton = false}, tshPict);
        pict->addWidget(famPict);
    }
    tshDodat = st::app::Named<QWidget>(nullptr, "tshDodat");
    {
        auto* notes = new QVBoxLayout(tshDodat);
        notes->setContentsMargins(2, 2, 2, 2);
        cshAddit = new st::detail::TfamComments(tshDodat, true);
        cshAddit->setObjectName(QStringLiteral("cshAddit"));
        notes->addWidget(cshAddit, 1);
    }
    pgcTextPict->addTab(tshText, QString());
    pgcTextPict->addTab(tshText2, QString());
    pgcTextPict->addTab(tshPict, QString());
    pgcTextPict->addTab(tshDodat, QString());
    Panel7 = st::app::Named<QWidget>(Splitter4, "Panel7");
    auto* preview = new QVBoxLayout(Panel7);
    preview->setContentsMargins(0, 0, 0, 0);
    sshPrevi = new st::detail::TfrmSynonShow(Panel7);
    sshPrevi->setObjectName(QStringLiteral("sshPrevi"));
    preview->addWidget(sshPrevi);
    pnlCustom = st::app::Named<QWidget>(Panel7, "pnlCustom");
    auto* custom = new QHBoxLayout(pnlCustom);
    custom->setContentsMargins(0, 0, 0, 0);
    btnRefferer = st::app::Named<QPushButton>(pnlCustom, "btnRefferer");
    btnRefferer->setFlat(true);
    custom->addWidget(btnRefferer);
    // pnlCustom is handed to the synonym panel as bt2Action in OpenBases and starts hidden.
    pnlCustom->hide();
    preview->addWidget(pnlCustom);
    // The text and picture pages take three parts and the synonym panel one part of any extra
    // height.
    Splitter4->setStretchFactor(0, 3);
    Splitter4->setStretchFactor(1, 1);
    right->addWidget(Splitter4, 1);
    Splitter1->addWidget(pnlLeft);
    Splitter1->addWidget(pnlRight);
    // The tree side gets two parts and the preview side three parts of any extra width.
    Splitter1->setStretchFactor(0, 2);
    Splitter1->setStretchFactor(1, 3);
    root->addWidget(Splitter1, 1);

    pnlBottom = st::app::Named<QWidget>(this, "pnlBottom");
    pnlBottom->setFixedHeight(30);
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    lblSearch = st::app::Named<QLabel>(pnlBottom, "lblSearch");
    bottom->addWidget(lblSearch);
    Edit1 = st::app::Named<QLineEdit>(pnlBottom, "Edit1");
    bottom->addWidget(Edit1, 1);
    lblSearch->setBuddy(Edit1);
    btSearch = st::app::Named<QPushButton>(pnlBottom, "btSearch");
    bottom->addWidget(btSearch);
    btnSearchNew = st::app::Named<QPushButton>(pnlBottom, "btnSearchNew");
    bottom->addWidget(btnSearchNew);
    pnlZED = st::app::Named<QWidget>(pnlBottom, "pnlZED");
    auto* zed = new QHBoxLayout(pnlZED);
    zed->setContentsMargins(0, 0, 0, 0);
    btnZED = st::app::Named<QPushButton>(pnlZED, "btnZED");
    zed->addWidget(btnZED);
    bottom->addWidget(pnlZED);
    pnlSelector = st::app::Named<QWidget>(pnlBottom, "pnlSelector");
    auto* sel = new QHBoxLayout(pnlSelector);
    sel->setContentsMargins(0, 0, 0, 0);
    btnSelector = st::app::Named<QPushButton>(pnlSelector, "btnSelector");
    sel->addWidget(btnSelector);
    pnlSelector->hide();
    bottom->addWidget(pnlSelector);
    btnAdvancedSearch = st::app::Named<QPushButton>(pnlBottom, "btnAdvancedSearch");
    bottom->addWidget(btnAdvancedSearch);
    root->addWidget(pnlBottom);

    // Tab moves from the tree list to the text viewer and then to the search box.
    setTabOrder(trView->trList, ashPrevi->redText);
    setTabOrder(ashPrevi->redText, Edit1);

    // Every action runs guarded: an error ends the action, not the dispatch.
    connect(btClose, &QPushButton::clicked, this, Guarded([this] { btCloseClick(); }));
    connect(chkQuickView, &QCheckBox::toggled, this, Guarded([this] { chkQuickViewClick(); }));
    // QTabWidget reports only the page just entered, so currentPage_ remembers the page being
    // left. Its showers are silenced first, then the index is updated, then the new page's showers
    // are added.
    connect(pgcTextPict, &QTabWidget::currentChanged, this, Guarded([this] {
                pgcTextPictChanging(currentPage_);
                currentPage_ = pgcTextPict->currentIndex();
                pgcTextPictChange();
            }));
    connect(TabControl2, &QTabBar::currentChanged, this,
            [this](int i) { RunGuarded([&] { TabControl2Change(i); }); });
    connect(Edit1, &QLineEdit::textChanged, this, Guarded([this] { Edit1Change(); }));
    // Enter searches only while btSearch is enabled, that is after the user has typed, not while
    // the box shows a <<caption>>.
    connect(Edit1, &QLineEdit::returnPressed, this, Guarded([this] {
                if (btSearch->isEnabled()) btSearchClick();
            }));
    // The filter watches focus on the search box to switch the default button in eventFilter.
    Edit1->installEventFilter(this);
    connect(btSearch, &QPushButton::clicked, this, Guarded([this] { btSearchClick(); }));
    connect(btnSearchNew, &QPushButton::clicked, this, Guarded([this] { btnSearchNewClick(); }));
    // startProcess is a replaceable member. By default it starts the program detached and returns
    // whether the start succeeded.
    startProcess = [](const QString& program, const QStringList& args, const QString& dir) {
        return QProcess::startDetached(program, args, dir);
    };
    // Single-shot wait of 10 seconds. If the launched instance never asks the login-state server,
    // the timeout releases the busy cursor held in launchCursor_.
    launchWait_ = new QTimer(this);
    launchWait_->setSingleShot(true);
    launchWait_->setInterval(10000);
    connect(launchWait_, &QTimer::timeout, this, [this] { launchCursor_.reset(); });
    connect(btDetails, &QPushButton::clicked, this, Guarded([this] { btDetailsClick(); }));
    connect(btnZED, &QPushButton::clicked, this, Guarded([this] { btnZEDClick(); }));
    connect(btnAdvancedSearch, &QPushButton::clicked, this,
            Guarded([this] { btnAdvancedSearchClick(); }));
    connect(btnSelector, &QPushButton::clicked, this, Guarded([this] { btnSelectorClick(); }));
    connect(btnRefferer, &QPushButton::clicked, this, Guarded([this] { btnTestCustomClick(); }));
    connect(BtnFirst, &QPushButton::clicked, this,
            Guarded([this] { ashPrevi->thlFound.MarkFirst(); }));
    connect(BtnPrevious, &QPushButton::clicked, this,
            Guarded([this] { ashPrevi->thlFound.MarkPrevious(); }));
    connect(BtnNext, &QPushButton::clicked, this,
            Guarded([this] { ashPrevi->thlFound.MarkNext(); }));
    connect(BtnLast, &QPushButton::clicked, this,
            Guarded([this] { ashPrevi->thlFound.MarkLast(); }));
    connect(BtnFirstInList, &QPushButton::clicked, this, Guarded([this] { trView->MarkFirst(); }));
    connect(BtnPreviousInList, &QPushButton::clicked, this,
            Guarded([this] { trView->MarkPrevious(); }));
    connect(BtnNextInList, &QPushButton::clicked, this, Guarded([this] { trView->MarkNext(); }));
    connect(BtnLastInList, &QPushButton::clicked, this, Guarded([this] { trView->MarkLast(); }));
    connect(RightHistory, &QComboBox::activated, this,
            [this](int i) { RunGuarded([&] { RightHistoryChange(i); }); });
    connect(LeftHistory, &QComboBox::activated, this,
            [this](int i) { RunGuarded([&] { LeftHistoryChange(i); }); });
    // This size applies until the first ShowMe, which maximizes the window.
    resize(1000, 650);
    FormCreate();
}

TfrmSearchResults::~TfrmSearchResults() = default;

// Applies layout texts and local words, then sets the starting state. The tree is in mode 2 (the
// second tab), dsWork points at the whole-list query, and the shown markers are -1 and -2. Which
// preview tabs are visible depends on the edition switches.
void TfrmSearchResults::FormCreate() {
    ApplyLayout(this, QStringLiteral("TfrmSearchResults"));
    SetLocalTexts();
    limode = 2;
    queEccLike.setUseSearchCache(true);
    // dsWork stays on the tree's whole-list query until a search fills the tree from another one.
    // btnSelectorClick compares against it to preselect "all".
    dsWork = &trView->qrySelectAll;
    trView->qrySelectAll.setSQL(st::search::kWholeListSearchSQL);
    id_shown = -1;
    fig_eccn_shown = -2;
    trView->showExpanded = true;
    {
        // Signals are blocked so that TabControl2Change does not run before wiring; limode was
        // already set to match tab 1.
        const QSignalBlocker quiet(TabControl2);
        TabControl2->setCurrentIndex(1);
    }
    if (auto* dm = TdmMain::instance()) setCaption(dm->prgName);
    const int dodat = pgcTextPict->indexOf(tshDodat);
    pgcTextPict->setTabVisible(dodat, ed_.showComments);
    const int pict = pgcTextPict->indexOf(tshPict);
    {
        const QSignalBlocker quiet(pgcTextPict);
        // In the pictures-only edition every tab except pictures is hidden, and so is the tab bar
        // itself.
        if (ed_.picturesOnly) {
            for (int i = 0; i < pgcTextPict->count(); ++i) pgcTextPict->setTabVisible(i, i == pict);
            pgcTextPict->tabBar()->hide();
            pgcTextPict->setCurrentIndex(pict);
        } else {
            pgcTextPict->setTabVisible(pict, ed_.showPictures);
            pgcTextPict->setCurrentIndex(pgcTextPict->indexOf(tshText));
        }
        // The page changed while signals were blocked, so currentPage_ must be brought in line by
        // hand, or the first real change would silence the wrong page.
        currentPage_ = pgcTextPict->currentIndex();
    }
    pnlZED->setVisible(ed_.showCustomsCodes);
    // The initial state of the search box: its prompt, bold; no search yet.
    QFont bold = Edit1->font();
    // The prompt starts bold, with both search buttons disabled, as setSearchBoxTyped(false) would
    // leave it.
    bold.setBold(true);
    Edit1->setFont(bold);
    btSearch->setEnabled(false);
    btnSearchNew->setEnabled(false);
    sshPreviHide();  // the synonym panel asks for it when it has something
    sshPrevi->isShown = false;
    fitBottomRow();
}

void TfrmSearchResults::fitBottomRow() {
    // At least 565 pixels, and never so narrow that a caption is cut or the
    // search box shows less than its usual width or its whole prompt (in the
    // prompt's bold). Captions and prompt are fixed from here on.
    const QFontMetrics fm = Edit1->fontMetrics();
    // frame is the non-text part of the size hint. For example, with 'x' 7 pixels wide and a hint
    // of 125, frame is 125 - 119 = 6.
    const int frame =
        Edit1->sizeHint().width() - 17 * fm.horizontalAdvance(u'x');  // as Qt sizes it
    // For example, a prompt 300 pixels wide with frame 6 needs 307, which is used when it exceeds
    // the hint.
    Edit1->setMinimumWidth(
        std::max(Edit1->sizeHint().width(), fm.horizontalAdvance(Edit1->text()) + frame + 1));
    pnlBottom->setMinimumWidth(std::max(565, pnlBottom->layout()->minimumSize().width()));
}

// Composes the six caption and history fragments once; searches, history entries and the
// right-side combo join them with their own text.
void TfrmSearchResults::SetLocalTexts() {
    TdmMain* dm = TdmMain::instance();
    // A static empty table keeps the reference valid when there is no data module; ComposeText
    // then gets language 0.
    static const WordTable none;
    const WordTable& words = dm ? dm->name_list : none;
    const int lang = dm ? dm->languageNumber() : 0;
    text_tit_Entire = ComposeText(TextId::titEntire, lang, words);
    text_hist_Entire = ComposeText(TextId::histEntire, lang, words);
    text_tit_Search = ComposeText(TextId::titSearch, lang, words);
    text_hist_Search = ComposeText(TextId::histSearch, lang, words);
    text_hist_Right1 = ComposeText(TextId::histRight1, lang, words);
    text_hist_Right2 = ComposeText(TextId::histRight2, lang, words);
}

// Sets both the window title and the application title.
void TfrmSearchResults::setCaption(const QString& caption) {
    setWindowTitle(caption);
    SetApplicationTitle(caption);
}

// ---- wiring ---------------------------------------------------------------

void TfrmSearchResults::OpenBases() {
    // Hands the connection to every query and child; it is null when there is no data module. The
    // numbered steps then link heads, colours, buttons, showers and panels to the tree. wired_ is
    // set only after all of these, so that chkQuickViewClick can register the current page's
    // showers before the table opens.
    TdmMain* dm = TdmMain::instance();
    st::db::Database* db = dm ? dm->connection() : nullptr;
    queEccLike.setDatabase(db);
    queAdvan.setDatabase(db);
    qryWork.setDatabase(db);
    trView->SetDatabase(db);
    if (dm) trView->setLanguageNumber(dm->languageNumber());
    trView->FillHeads();                             // 1
    trView->FoundColor = st::text::colours::hitOwn;  // 2
    trView->shabs = &HiliShabs;
    trButtons->RegisterMe(trView);                                                            // 3
    trView->addShower(st::tree::proArShower::of(this, &TfrmSearchResults::ShowViewedEntry));  // 4
    ashPrevi->ReadRules(QStringLiteral("ParamSet01"), IniFile::currentPath());                // 5
    ashPrevi->setPatterns(&HiliShabs);
    ashPrevi->SetPapaValue(trView, false);
    sshPrevi->MakeInvisible = [this] { sshPreviHide(); };  // 6
    sshPrevi->MakeVisible = [this] { sshPreviShow(); };
    sshPrevi->setPatterns(&HiliShabs);
    sshPrevi->SetPapaValue(trView);
    sshPrevi->bt2Action = pnlCustom;
    cshAddit->setPatterns(&HiliShabs);  // 7: additional notes, expert 0, never edited here
    cshAddit->SetPapaValue(trView);
    // 10: origin tabs; the detail window fills its own from the same rows.
    famPict->SetDatabase(db);
    // A non-null db implies dm is non-null, because db came from it. Origins are read only when
    // the module has hasPicori and its optional schema has pictureOriginId; otherwise the list is
    // empty.
    famPict->SetPicorTabs(db && dm->hasPicori && dm->optional().pictureOriginId
                              ? st::pictures::ReadPictureOrigins(*db)
                              : QList<st::pictures::PictureOrigin>());
    fnsTitle->RegisterMe(trView);  // 8
    // wired_ must be true before chkQuickViewClick, or that call would only change visibility.
    wired_ = true;
    chkQuickViewClick();  // 9
    trView->OpenTable();  // 11
}

// Both text pages share one ashPrevi viewer, so either page maps to it; the picture and notes
// pages map to none.
QWidget* TfrmSearchResults::textViewerOf(int page) const {
    QWidget* w = pgcTextPict->widget(page);
    return (w == tshText || w == tshText2) ? ashPrevi : nullptr;
}

// Unchecking hides the right side and silences the current page's showers and the synonym shower,
// so the tree stops feeding hidden panes. Checking adds them back. Before wiring, only the
// visibility changes.
void TfrmSearchResults::chkQuickViewClick() {
    const bool on = chkQuickView->isChecked();
    pnlRight->setVisible(on);
    if (!wired_) return;
    if (on) {
        pgcTextPictChange();
        trView->addShower(sshPrevi->shower());
    } else {
        pgcTextPictChanging(pgcTextPict->currentIndex());
        trView->silentShower(sshPrevi->shower());
    }
}

// Refills the notes for the entry only while the notes page is current; otherwise the box gets -1
// and false.
void TfrmSearchResults::notesChanged(int entry) {
    if (pgcTextPict->currentWidget() == tshDodat)
        cshAddit->FillBox(entry, true);
    else
        cshAddit->FillBox(-1, false);
}

void TfrmSearchResults::FirstPictInserted(int cuid) {
    trView->SetPictureIcon(cuid, true);
}

void TfrmSearchResults::LastPictDeleted(int cuid) {
    trView->SetPictureIcon(cuid, false);
}

// Updates the tree's picture icons for entries that gained a first picture or lost their last one,
// then refreshes the picture frame.
void TfrmSearchResults::picturesChanged(const QList<int>& gained, const QList<int>& lost) {
    for (int id : gained) FirstPictInserted(id);
    for (int id : lost) LastPictDeleted(id);
    // A page that follows the tree shows its entry again; one that does not
    // forgets it, so the next showing reads the pictures anew.
    if (trView->isRegisteredShower(famPict->shower()))
        famPict->FillPictures(famPict->fig_eccn_shown, true);
    else
        famPict->FillPictures(-1, false);
}

// Silences the showers of the page being left, given by index, so the tree no longer updates a
// pane that is out of sight.
void TfrmSearchResults::pgcTextPictChanging(int leaving) {
    if (!wired_) return;
    if (textViewerOf(leaving)) trView->silentShower(ashPrevi->shower());
    if (pgcTextPict->widget(leaving) == tshDodat) trView->silentShower(cshAddit->shower());
    if (pgcTextPict->widget(leaving) == tshPict) trView->silentShower(famPict->shower());
}

// Registers the showers of the now-current page, but only while quick view is on. A text page also
// reloads its rules: ParamSet01 for the first text page, ParamSet02 for the second.
void TfrmSearchResults::pgcTextPictChange() {
    if (!wired_) return;
    QWidget* page = pgcTextPict->currentWidget();
    if (page == tshDodat && chkQuickView->isChecked()) trView->addShower(cshAddit->shower());
    if (page == tshPict && chkQuickView->isChecked()) trView->addShower(famPict->shower());
    // The picture and notes pages end here; the code below only concerns the shared text panel.
    if (page != tshText && page != tshText2) return;
    ashPrevi->ReadRules(
        page == tshText ? QStringLiteral("ParamSet01") : QStringLiteral("ParamSet02"),
        IniFile::currentPath());
    // pnlText is moved only when the page differs. Qt hides a widget whose parent changes, so it
    // is shown again.
    if (pnlText->parentWidget() != page) {
        pnlText->setParent(page);
        page->layout()->addWidget(pnlText);
        pnlText->show();
    }
    if (chkQuickView->isChecked()) trView->addShower(ashPrevi->shower());
}

void TfrmSearchResults::sshPreviShow() {
    Panel7->show();
    // For example, a splitter 400 pixels high gets 300 for the pages and 100 for the synonym
    // panel.
    Splitter4->setSizes({Splitter4->height() * 3 / 4, Splitter4->height() / 4});
}

void TfrmSearchResults::sshPreviHide() {
    Panel7->hide();
}

// ---- start-up -------------------------------------------------------------

void TfrmSearchResults::ShowMe() {
    // The first call maximizes the window and selects the prompt, so that typing replaces it.
    // Later calls bring the existing window to the front.
    if (first_show) {
        first_show = false;
        showMaximized();
        Edit1->selectAll();
        return;
    }
    show();
    raise();
    activateWindow();
}

bool TfrmSearchResults::event(QEvent* e) {
    // The deferred-start event is consumed here and runs guarded, so a failure during start-up
    // ends only that step.
    if (e->type() == DeferredStartEvent::eventType()) {
        RunGuarded([this] { WMDeferredStart(); });
        return true;
    }
    return QWidget::event(e);
}

bool TfrmSearchResults::eventFilter(QObject* watched, QEvent* e) {
    // While the search box has the focus, "Пошук" is the default button.
    if (watched == Edit1 && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        // searchDefault_ records whether the search box has focus; btSearch is the default button
        // only while it does.
        searchDefault_ = e->type() == QEvent::FocusIn;
        btSearch->setDefault(searchDefault_);
    }
    return QWidget::eventFilter(watched, e);
}

// Re-enables the window and opens the databases. Unless the program is terminating or there is no
// selector, it then offers the selector as the first search. The current-results option is
// disabled for this start-up call. A preset string selects the string option and focuses OK;
// otherwise "all" is selected.
void TfrmSearchResults::WMDeferredStart() {
    setEnabled(true);
    if (auto* dm = TdmMain::instance()) dm->OpenBases();
    if (Flags().terminated || !selector_) return;
    selector_->setTree(trView);
    selector_->WMDeferredStart();
    selector_->rbuCurr->setEnabled(false);
    selector_->lblCurr->setEnabled(false);
    if (!selector_->ediString->text().isEmpty()) {
        selector_->rbuString->setChecked(true);
        selector_->btnOk->setFocus();
    } else {
        selector_->rbuAll->setChecked(true);
        selector_->rbuAll->setFocus();
    }
    // The chosen search runs only when the dialog ends with OK.
    if (selector_->exec() == st::search::TfrmSelector::resultOk) ShowSelectorResults();
}

// The options are checked in order: code, all, string, current. "Current" refills the tree from
// dsWork; if no option is checked, nothing runs.
void TfrmSearchResults::ShowSelectorResults() {
    trView->GetRevisionVisibility();
    if (selector_->rbuZED->isChecked())
        ShowUKTSearch(selector_->ediZED->text(), selector_->chbExact->isChecked());
    else if (selector_->rbuAll->isChecked())
        search_tree(QString());
    else if (selector_->rbuString->isChecked())
        search_tree(selector_->ediString->text());
    else if (selector_->rbuCurr->isChecked() && dsWork)
        FillTree(*dsWork);
}

// Unlike the start-up call, "current" is available here. The typed text is copied into the dialog
// only while btSearch is enabled, so a <<caption>> is never offered as a search string.
void TfrmSearchResults::btnSelectorClick() {
    if (!selector_) return;
    trView->BuildRevisionScreen(selector_->pnlLists);
    if (btSearch->isEnabled()) selector_->ediString->setText(Edit1->text());
    selector_->rbuCurr->setEnabled(true);
    selector_->lblCurr->setEnabled(true);
    // "All" is preselected while the tree shows the whole-list query; otherwise "current" is
    // preselected.
    if (dsWork == &trView->qrySelectAll)
        selector_->rbuAll->setChecked(true);
    else
        selector_->rbuCurr->setChecked(true);
    if (selector_->exec() == st::search::TfrmSelector::resultOk) ShowSelectorResults();
}

void TfrmSearchResults::btCloseClick() {
    close();
}

void TfrmSearchResults::closeEvent(QCloseEvent* e) {
    // Closing the main window ends the program; nothing is saved.
    e->accept();
    RequestTermination();
}

// ---- the search box -------------------------------------------------------

void TfrmSearchResults::setSearchBoxTyped(bool typed) {
    // Typed text is plain and black, and enables both search buttons. A program-set caption is
    // bold and red, and disables them.
    QFont f = Edit1->font();
    f.setBold(!typed);
    Edit1->setFont(f);
    QPalette p = Edit1->palette();
    p.setColor(QPalette::Text, typed ? QColor(Qt::black) : QColor(Qt::red));
    Edit1->setPalette(p);
    btSearch->setEnabled(typed);
    btnSearchNew->setEnabled(typed);
}

void TfrmSearchResults::Edit1Change() {
    // Only the first edit after a caption switches the box to typed; every later edit returns
    // here.
    if (btSearch->isEnabled()) return;
    setSearchBoxTyped(true);
    btSearch->setDefault(true);
}

void TfrmSearchResults::SetSearchTitle(const QString& s) {
    Edit1->setText(QStringLiteral("<<") + s + QStringLiteral(">>"));
    // setText above has already emitted textChanged, which may have marked the box typed, so this
    // call turns it back into an untyped caption.
    setSearchBoxTyped(false);
    if (auto* dm = TdmMain::instance()) setCaption(dm->prgAbbr + QStringLiteral(" - ") + s);
}

// ---- quick search ---------------------------------------------------------

void TfrmSearchResults::btSearchClick() {
    // Blank text shows the whole list without highlights. Otherwise the quick-search forms of the
    // text are bound, highlight patterns are built, history is pushed and the tree is filled.
    // PushHistory runs before FillTree, so it records the current text and patterns.
    Edit1->selectAll();
    const QString t = Edit1->text();
    const QString abbr = TdmMain::instance() ? TdmMain::instance()->prgAbbr : QString();
    if (t.trimmed().isEmpty()) {
        setCaption(abbr + text_tit_Entire);
        HiliShabs.clear();
        PushHistory(trView->qrySelectAll, text_hist_Entire);
        FillTree(trView->qrySelectAll);
        return;
    }
    // The query is closed before its parameters are bound anew.
    queEccLike.close();
    st::search::BindQuickSearch(queEccLike, st::search::MakeQuickSearchForms(t));
    setCaption(abbr + text_tit_Search + t.trimmed());
    st::search::FillHiStarWords(HiliShabs, t, true);
    PushHistory(queEccLike, text_hist_Search + t.trimmed());
    FillTree(queEccLike);
}

void TfrmSearchResults::btnSearchNewClick() {
    const QString text = Edit1->text();
    if (text.trimmed().isEmpty()) return;
    if (!loginServer_) {
        // The login-state server is created once, on first use. When it answers, the wait stops
        // and the busy cursor is released.
        loginServer_ = std::make_unique<LoginStateServer>([this] { return WMLoginState(); });
        connect(loginServer_.get(), &LoginStateServer::answered, this, [this] {
            launchWait_->stop();
            launchCursor_.reset();
        });
    }
    // Without a socket the new instance gets no answer and starts as usual.
    const qint64 window = loginServer_->isListening() || loginServer_->listen(loginStateWindow())
                              ? loginStateWindow()
                              : 0;
    const QString options = SearchInNewWindowOptions(
        limode, pgcTextPict->currentWidget() == tshText, window, trView->showExpanded, text);
    // The cursor is created before the launch. If the start fails, it is destroyed at the return.
    auto cursor = std::make_unique<BusyCursor>();
    // The current login name and id are written to the current ini before the new instance is
    // started.
    if (TdmMain* dm = TdmMain::instance()) {
        IniFile ini = IniFile::current();
        ini.writeString(ini::Names, ini::User, dm->login_name);
        ini.writeInteger(ini::Names, ini::PassID, dm->login_id);
    }
    if (!startProcess(QCoreApplication::applicationFilePath().trimmed(), SplitOptions(options),
                      QDir::currentPath()))
        return;  // not reported; the cursor goes back
    // The window stays usable meanwhile; the hourglass ends when the new
    // instance asks, or after the wait when it never does.
    launchCursor_ = std::move(cursor);
    launchWait_->start();
}

// Anonymous when there is no data module or the login is anonymous; otherwise picture editor when
// the rights allow picture editing, else expert.
int TfrmSearchResults::WMLoginState() const {
    const TdmMain* dm = TdmMain::instance();
    if (!dm || dm->is_Anonymous) return lsAnonymous;
    return rights_ && rights_->pictureEditing() ? lsPictureEditor : lsExpert;
}

qint64 TfrmSearchResults::loginStateWindow() {
    return QCoreApplication::applicationPid();
}

// Runs a quick search for a given string as if it had been typed, then shows the window.
void TfrmSearchResults::search_tree(const QString& search_str) {
    Edit1->setText(search_str);
    Edit1Change();  // text put in by the program counts as an edit
    btSearchClick();
    ShowMe();
}

// Clears the viewed-entry history, notifies every shower with -1 and refills the tree, then
// selects the first node.
void TfrmSearchResults::FillTree(st::db::Query& queEcc) {
    BusyCursor busy;
    QueryCloser closer{queEcc};
    RightHistory->clear();
    trView->NotifyAll(-1, false);
    reFillTree(queEcc);
    // If MarkFirst leaves the same node selected, no change is reported, so trListChange is called
    // directly to make the showers show it again.
    const int kept = trView->selectedNode();
    trView->MarkFirst();
    if (trView->selectedNode() == kept) trView->trListChange();
}

// Remembers the query in dsWork for tab and selector refills. The whole-list query never
// auto-expands, while search results expand automatically. limode 1 uses FillTree0 and limode 2
// uses FillTree1; any other value fills nothing. The query is closed on exit.
void TfrmSearchResults::reFillTree(st::db::Query& queEcc) {
    BusyCursor busy;
    QueryCloser closer{queEcc};
    dsWork = &queEcc;
    trView->ChangeSQL(queEcc);
    queEcc.open();
    const st::tree::TLAutoExpand rule =
        &queEcc == &trView->qrySelectAll ? st::tree::laxNo : st::tree::laxAuto;
    if (limode == 1)
        trView->FillTree0(queEcc, rule);
    else if (limode == 2)
        trView->FillTree1(queEcc, rule);
}

// Tab 0 gives limode 1 and tab 1 gives limode 2. Before wiring, only the mode is stored.
// Afterwards the tree is refilled from dsWork, and the entry shown before is offered to
// ShowViewedEntry again.
void TfrmSearchResults::TabControl2Change(int index) {
    limode = index + 1;
    RightHistory->clear();
    if (!wired_ || !dsWork) return;
    reFillTree(*dsWork);
    ShowViewedEntry(trView->id_shown, false);
}

void TfrmSearchResults::btnZEDClick() {
    if (zed_ && zed_->exec() == st::search::TfrmZEDCode::resultOk) ShowZEDSearch();
}

// The code dialog's UKT option hands over to ShowUKTSearch. The other option searches by the
// trimmed TN text with one highlight pattern.
void TfrmSearchResults::ShowZEDSearch() {
    if (!zed_) return;
    if (zed_->rbuUKT->isChecked())
        return ShowUKTSearch(zed_->ediUKT->text(), zed_->chbExact->isChecked());
    const QString t = zed_->ediTN->text().trimmed();
    HiliShabs = {st::text::MakeSearchShab(t)};
    const QString caption = zed_->MakeTNCaption(t);
    SetSearchTitle(caption);
    queAdvan.close();
    queAdvan.setSQL(st::search::MakeTN_SQL(t));
    FillTree(queAdvan);
    PushHistory(queAdvan, caption);
}

// Copies the code and the exact flag into both dialogs, if they exist, so that each opens with the
// last search. An inexact search adds a second pattern with a fixed prefix. Without the code
// dialog, the caption is the plain code.
void TfrmSearchResults::ShowUKTSearch(const QString& st2, bool exact) {
    if (selector_) {
        selector_->ediZED->setText(st2);
        selector_->chbExact->setChecked(exact);
    }
    if (zed_) {
        zed_->ediUKT->setText(st2);
        zed_->chbExact->setChecked(exact);
    }
    const QString shab = st::text::MakeSearchShab(st2);
    HiliShabs = exact ? QStringList{shab} : QStringList{shab, QStringLiteral("@$@$") + shab};
    const QString caption = zed_ ? zed_->MakeUKTCaption(st2) : st2;
    SetSearchTitle(caption);
    queAdvan.close();
    queAdvan.setSQL(st::search::MakeUKT_SQL(st2, exact));
    FillTree(queAdvan);
    PushHistory(queAdvan, caption);
}

void TfrmSearchResults::btnAdvancedSearchClick() {
    if (treeParam_ && treeParam_->exec() == st::search::TfrmTreeParam::resultOk)
        ShowAdvancedSearch();
}

// When MakeSQL yields no SQL, the whole list is shown, but under the dialog's caption and with its
// highlight patterns.
void TfrmSearchResults::ShowAdvancedSearch() {
    if (!treeParam_) return;
    const st::search::AdvancedSearch search = treeParam_->search();
    HiliShabs = search.highlightPatterns();
    const QString caption = treeParam_->MakeCaption();
    SetSearchTitle(caption);
    queAdvan.close();
    QStringList sql;
    if (search.MakeSQL(sql)) {
        queAdvan.setSQL(sql.join(u'\n'));
        FillTree(queAdvan);
        PushHistory(queAdvan, caption);
    } else {
        // Nothing to search for: the whole of the visible lists.
        FillTree(trView->qrySelectAll);
        PushHistory(trView->qrySelectAll, caption);
    }
}

// Follows the closest synonym reported by the synonym panel; a negative value means there is none.
void TfrmSearchResults::btnTestCustomClick() {
    if (sshPrevi->sydClosest >= 0) ShowReferal(sshPrevi->sydClosest, false);
}

// Two lookups: the synonym row gives the entry, its SYN_NUMBER and its text (defaults 0, 2 and
// empty), then the entry's code, the synonym name and the referred revision. The referred revision
// is 0 when the schema lacks that column. The entries of the referred revision whose Entry_Short
// appears in the synonym's ';'-separated list are then shown.
void TfrmSearchResults::ShowReferal(int syid, bool isNew) {
    int entry = 0, kind = 2;
    QString text;
    qryWork.setSQL(
        QStringLiteral("select ENTRY_ID,SYN_NUMBER,TEXT from SYNONYM where SYNONYM_ID=") +
        QString::number(syid));
    qryWork.open();
    if (!qryWork.eof()) {
        entry = qryWork.field(0).toInt();
        kind = qryWork.field(1).toInt();
        // A rich text counts by its plain words.
        text = st::text::RtfPlainText(st::text::FieldBytes(qryWork.field(2)));
    }
    qryWork.close();
    const bool refer =
        qryWork.database() && TdmMain::OptionalSchemaOf(*qryWork.database()).referRevision;
    qryWork.setSQL(QStringLiteral("select le.Entry_Short,sna.NAME, %1 from List_Entries le Inner "
                                  "join SYN_NAME sna on le.Revision_ID=sna.REVISION_ID where "
                                  "le.ENTRY_ID=%2 and sna.SYN_NUMBER=%3")
                       .arg(refer ? QStringLiteral("sna.Refer_Revision_ID") : QStringLiteral("0"))
                       .arg(entry)
                       .arg(kind));
    QString code = QStringLiteral("Conrol list Entry"), name = QStringLiteral("Custom code");
    int referred = 0;
    qryWork.open();
    if (!qryWork.eof()) {
        code = qryWork.field(0).toString();
        name = qryWork.field(1).toString();
        referred = qryWork.field(2).toInt();
    }
    qryWork.close();
    const QString caption = QStringLiteral("<<Search for ") + name +
                            QStringLiteral(" referring to ") + code + QStringLiteral(">>");
    QString t = text;
    // Control characters and both quote marks become spaces, so they cannot end the quoted literal
    // in the query below.
    for (QChar& c : t)
        if (c.unicode() < 0x20 || c == u'"' || c == u'\'') c = u' ';
    HiliShabs.clear();
    // For example, "AB 1; C2" gives the patterns for "AB 1", "AB1" and "C2". The spaceless form is
    // added only when it differs.
    for (const QString& piece : t.split(u';')) {
        const QString p = piece.trimmed();
        if (p.isEmpty()) continue;
        HiliShabs << st::text::MakeSearchShab(p);
        const QString tight = QString(p).remove(u' ');
        if (tight != p) HiliShabs << st::text::MakeSearchShab(tight);
    }
    // r is the list without spaces, here "AB1;C2". With ';' put in front, the test matches an
    // Entry_Short such as "C2" that appears after a ';'.
    const QString r = QString(t).remove(u' ');
    queAdvan.close();
    queAdvan.setSQL(
        QStringLiteral("select Entry_id, List_Title, Parent_id, Entry_type, Revision_id, "
                       "Picture_key\nfrom List_entries a\nwhere (Revision_id=") +
        QString::number(referred) + QStringLiteral(")\n and (';") + r +
        QStringLiteral("' like '%;'&Entry_Short&'%')\n and (Entry_Short<>'')\n order "
                       "by Sort_list,Sort_Num"));
    Edit1->setText(QStringLiteral("<<") + caption + QStringLiteral(">>"));
    setSearchBoxTyped(false);
    const QString abbr = TdmMain::instance() ? TdmMain::instance()->prgAbbr : QString();
    setCaption(abbr + QStringLiteral(" - ") + caption);
    for (st::tree::TLRevsInfo& head : trView->liHeads) {
        // The referred revision is always shown. With isNew, every other head is hidden; without
        // it, other heads keep their shown state. Any change clears FullShown.
        const bool show = head.rev_id == referred || (head.fshow && !isNew);
        if (head.fshow != show) {
            head.fshow = show;
            trView->FullShown = false;
        }
    }
    trView->Make_liVisibles();
    FillTree(queAdvan);
    PushHistory(queAdvan, caption);
}

void TfrmSearchResults::btDetailsClick() {
    if (!detail_) return;
    detail_->show();
    detail_->raise();
    detail_->activateWindow();
}

// ---- viewed entries -------------------------------------------------------

void TfrmSearchResults::ShowViewedEntry(int nid, bool) {
    // Clears the combo's selection first. The entry is recorded only when the selected node's
    // data, ignoring its sign, equals nid.
    RightHistory->setCurrentIndex(-1);
    const int node = trView->selectedNode();
    if (nid >= 0 && node >= 0 && std::abs(trView->model()->node(node).data) == nid)
        AddViewedEntry(node, nid);
}

// A node already in the combo is only reselected. Otherwise its Entry_Short is looked up, falling
// back to the node number, and added at the top.
void TfrmSearchResults::AddViewedEntry(int node, int nid) {
    const int at = RightHistory->findData(node);
    if (at >= 0) {
        RightHistory->setCurrentIndex(at);
        return;
    }
    QString code;
    trView->OpenTable();
    if (trView->tblEntries.findKey({nid}))
        code = trView->GetFieldText(QStringLiteral("Entry_Short"));
    trView->CloseTable();
    if (code.isEmpty()) code = MakeNodeNumber(node);
    RightHistory->insertItem(0, text_hist_Right1 + code + text_hist_Right2, node);
    RightHistory->setCurrentIndex(0);
}

// Selecting a viewed entry selects its node, stored as the item data.
void TfrmSearchResults::RightHistoryChange(int index) {
    if (index < 0 || RightHistory->count() == 0) return;
    trView->selectNode(RightHistory->itemData(index).toInt());
}

QString TfrmSearchResults::MakeNodeNumber(int node) const {
    return st::search::MakeNodeNumber(trView->model()->captionsUpward(node));
}

// ---- history --------------------------------------------------------------

void TfrmSearchResults::PushHistory(st::db::Query& query, const QString& caption) {
    // Stores the query, whether it is queAdvan, the box text, whether that text is an untyped
    // caption, and the highlight patterns. The returned history index becomes the combo item's
    // data, and the newest entry goes first.
    const int index =
        history.push(&query, &query == &queAdvan, Edit1->text(), !btSearch->isEnabled(), HiliShabs);
    LeftHistory->insertItem(0, caption, index);
    LeftHistory->setCurrentIndex(0);
}

void TfrmSearchResults::RestoreHistory(int index) {
    const int item = LeftHistory->itemData(index).toInt();
    // The item data is the history index stored by PushHistory, not the combo row.
    const st::search::SaveHist& h =
        history.restore(item, history.SavedSearch[item].qrys == &queAdvan);
    Edit1->setText(h.nams);
    // setText above may have fired Edit1Change, so the typed state is set again from the saved
    // flag.
    setSearchBoxTyped(!h.nona);
    HiliShabs = h.hilis;
    const QString abbr = TdmMain::instance() ? TdmMain::instance()->prgAbbr : QString();
    setCaption(abbr + QStringLiteral(" - ") + LeftHistory->itemText(index));
    FillTree(*h.qrys);
}

void TfrmSearchResults::LeftHistoryChange(int index) {
    if (index < 0 || LeftHistory->count() == 0) return;
    RestoreHistory(index);
}

}  // namespace st::app
