/*
 * Builds the detail window's text page and attaches its viewers to the tree. The constructor lays
 * out a header strip (correspondence viewer, its name label, save and print buttons), a horizontal
 * splitter with the composed text, its vertical view tabs and hit-stepping buttons, and at the
 * right a vertical splitter holding two code viewers. OpenBases must follow construction: it loads
 * the first rule set, shares the main window's pattern list, attaches the four viewers to the tree
 * and installs the hooks that hide and show the code panels. viewers() hands those four viewers to
 * the window, and a tab change reloads rules and recomposes the shown entry.
 */
#include "detail/detailtext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/core/inifile.h"
#include "app/ui/formlayout.h"
#include "app/ui/messages.h"
#include "detail/synonshow.h"
#include "text/arshower.h"
#include "tree/treev.h"

namespace st::detail {

namespace {

// A panel with nothing to show gave its room away; coming back it takes a
// share again rather than a zero size.
void giveRoom(QSplitter* s, int index, int share) {
    QList<int> sizes = s->sizes();
    // A panel that still has room keeps the size the user gave it; only a panel at zero is
    // resized.
    if (sizes.value(index) > 0) return;
    // Example: a horizontal splitter 800 px wide with index 1 and share 4 gives the panel 200 px
    // and the other side 600 px.
    const int whole = s->orientation() == Qt::Horizontal ? s->width() : s->height();
    sizes[index] = whole / share;
    // The other child takes the rest, so the two sizes always add up to the whole splitter; the
    // splitter is taken to have exactly two children.
    sizes[1 - index] = whole - sizes[index];
    s->setSizes(sizes);
}

}  // namespace

TfamDetailText::TfamDetailText(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsText"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(2);

    pnlHeader = st::app::Named<QWidget>(this, "pnlHeader");
    auto* header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(0, 0, 0, 0);
    sshEuro = st::app::Named<TfrmSynonShow>(pnlHeader, "sshEuro");
    // Keeps the correspondence strip low, so the text below gets the height.
    sshEuro->setMaximumHeight(56);
    header->addWidget(sshEuro, 1);
    pnlEuroName = st::app::Named<QWidget>(pnlHeader, "pnlEuroName");
    auto* euroName = new QVBoxLayout(pnlEuroName);
    euroName->setContentsMargins(0, 0, 0, 0);
    lshEuro = st::app::Named<QLabel>(pnlEuroName, "lshEuro");
    lshEuro->setFrameShape(QFrame::Panel);
    lshEuro->setFrameShadow(QFrame::Sunken);
    euroName->addWidget(lshEuro);
    euroName->addStretch();
    auto* output = new QVBoxLayout;
    output->setContentsMargins(0, 0, 0, 0);
    output->setSpacing(2);
    btnSaveAsRTF = st::app::Named<QPushButton>(pnlHeader, "btnSaveAsRTF");
    output->addWidget(btnSaveAsRTF);
    btnPrint = st::app::Named<QPushButton>(pnlHeader, "btnPrint");
    output->addWidget(btnPrint);
    output->addStretch();
    // Without the code panel the buttons keep their size, at the right.
    header->addStretch(0);
    header->addLayout(output);
    page->addWidget(pnlHeader);

    sptUKTZED = st::app::Named<QSplitter>(this, "sptUKTZED");
    // Dragging cannot squeeze a panel to zero, so a zero size only comes from a panel having been
    // hidden, which is the case giveRoom repairs.
    sptUKTZED->setChildrenCollapsible(false);
    pnlTextArea = st::app::Named<QWidget>(sptUKTZED, "pnlTextArea");
    auto* textArea = new QHBoxLayout(pnlTextArea);
    textArea->setContentsMargins(0, 0, 0, 0);
    textArea->setSpacing(0);
    tbtView = st::app::Named<QTabBar>(pnlTextArea, "tbtView");
    tbtView->setShape(QTabBar::RoundedWest);
    // Tab 0 and tab 1 map to rule sections ParamSet01 and ParamSet02 in tbtViewChange, so this
    // order must match.
    tbtView->addTab(QStringLiteral("Filtered"));
    tbtView->addTab(QStringLiteral("Full"));
    textArea->addWidget(tbtView, 0, Qt::AlignTop);
    auto* textColumn = new QVBoxLayout;
    ashText = st::app::Named<st::text::TfamArShower>(pnlTextArea, "ashText");
    textColumn->addWidget(ashText, 1);
    PanelFind = st::app::Named<QWidget>(pnlTextArea, "PanelFind");
    auto* find = new QHBoxLayout(PanelFind);
    find->setContentsMargins(0, 2, 0, 0);
    // The four step buttons are created in PanelFind and stored through the addresses of the
    // members given here.
    st::app::StepButtons(PanelFind, find,
                         {{&BtnFirst, "BtnFirst"},
                          {&BtnPrevious, "BtnPrevious"},
                          {&BtnNext, "BtnNext"},
                          {&BtnLast, "BtnLast"}});
    find->addStretch();
    textColumn->addWidget(PanelFind);
    textArea->addLayout(textColumn, 1);
    sptUKTZED->addWidget(pnlTextArea);

    pnlUKTZED = st::app::Named<QWidget>(sptUKTZED, "pnlUKTZED");
    // A shown code panel keeps at least 60 px beside the text.
    pnlUKTZED->setMinimumWidth(60);
    auto* codes = new QVBoxLayout(pnlUKTZED);
    codes->setContentsMargins(0, 0, 0, 0);
    sptKas = st::app::Named<QSplitter>(pnlUKTZED, "sptKas");
    sptKas->setOrientation(Qt::Vertical);
    sptKas->setChildrenCollapsible(false);
    sshUKTZED = st::app::Named<TfrmSynonShow>(sptKas, "sshUKTZED");
    lshUKTZED = st::app::Named<QLabel>(sshUKTZED, "lshUKTZED");
    sshKas = st::app::Named<TfrmSynonShow>(sptKas, "sshKas");
    lshKas = st::app::Named<QLabel>(sshKas, "lshKas");
    sptKas->addWidget(sshUKTZED);
    sptKas->addWidget(sshKas);
    // The first code viewer gets twice the height of the second.
    sptKas->setStretchFactor(0, 2);
    sptKas->setStretchFactor(1, 1);
    codes->addWidget(sptKas);
    sptUKTZED->addWidget(pnlUKTZED);
    // The text takes three quarters of the width and the code panel one quarter.
    sptUKTZED->setStretchFactor(0, 3);
    sptUKTZED->setStretchFactor(1, 1);
    page->addWidget(sptUKTZED, 1);

    using st::app::Guarded;
    connect(tbtView, &QTabBar::currentChanged, this,
            [this](int i) { st::app::RunGuarded([&] { tbtViewChange(i); }); });
    // The step buttons move the highlighted mark among the composer's found hits, to the first,
    // previous, next or last one.
    connect(BtnFirst, &QPushButton::clicked, this,
            Guarded([this] { ashText->thlFound.MarkFirst(); }));
    connect(BtnPrevious, &QPushButton::clicked, this,
            Guarded([this] { ashText->thlFound.MarkPrevious(); }));
    connect(BtnNext, &QPushButton::clicked, this,
            Guarded([this] { ashText->thlFound.MarkNext(); }));
    connect(BtnLast, &QPushButton::clicked, this,
            Guarded([this] { ashText->thlFound.MarkLast(); }));
}

void TfamDetailText::OpenBases(st::tree::TfamTreeV* tree, QStringList* shabs) {
    // Section ParamSet01 matches the "Filtered" tab, which is current when the page is built.
    ashText->ReadRules(QStringLiteral("ParamSet01"), st::app::IniFile::currentPath());
    for (TfrmSynonShow* s : {sshUKTZED, sshEuro, sshKas}) s->setPatterns(shabs);
    ashText->setPatterns(shabs);
    ashText->SetPapaValue(tree, false);

    // HideCodesPanel hides pnlUKTZED, which also holds sshKas, so when this viewer has nothing to
    // show, both code viewers leave and the text takes the whole width.
    sshUKTZED->MakeInvisible = [this] { HideCodesPanel(); };
    sshUKTZED->MakeVisible = [this] { ShowCodesPanel(); };
    sshUKTZED->naidAllowed = (1u << 2) | (1u << 3);
    sshUKTZED->SetPapaValue(tree);
    sshUKTZED->MakeTabless(lshUKTZED);

    // sshEuro gets no hide or show hooks, so the header strip stays in place whatever the entry.
    sshEuro->naidShown = 1;
    sshEuro->SetPapaValue(tree);
    sshEuro->MakeTabless2(lshEuro, pnlEuroName);

    // These hooks hide only the lower code viewer inside sptKas, leaving its room to sshUKTZED.
    sshKas->MakeInvisible = [this] { HideKasPanel(); };
    sshKas->MakeVisible = [this] { ShowKasPanel(); };
    sshKas->naidShown = 4;
    sshKas->SetPapaValue(tree);
    sshKas->MakeTabless(lshKas);
}

QList<st::tree::proArShower> TfamDetailText::viewers() const {
    // The order is the composer first, then the three code and correspondence viewers; a new list
    // is built on each call.
    return {ashText->shower(), sshUKTZED->shower(), sshEuro->shower(), sshKas->shower()};
}

void TfamDetailText::tbtViewChange(int index) {
    // A tab bar without a current tab reports -1; there is no rule section to read for it.
    if (index < 0) return;
    const int shown = ashText->id_shown;  // new rules forget it
    // Index 0 reads "ParamSet01" and index 1 reads "ParamSet02".
    ashText->ReadRules(QStringLiteral("ParamSet0") + QString::number(index + 1),
                       st::app::IniFile::currentPath());
    // Before OpenBases has attached the composer to a tree there is nothing to recompose; only the
    // rules are loaded.
    if (ashText->papa) ashText->FillBox(shown, true);
}

void TfamDetailText::ShowCodesPanel() {
    // Shown first, so the splitter counts the panel again before giveRoom sets the sizes.
    pnlUKTZED->show();
    giveRoom(sptUKTZED, 1, 4);
}

void TfamDetailText::HideCodesPanel() {
    pnlUKTZED->hide();  // its splitter handle goes with it
}

void TfamDetailText::ShowKasPanel() {
    // When it comes back with no room, giveRoom gives it a third of sptKas's height, e.g. 90 px of
    // 270, leaving 180 for the upper viewer.
    sshKas->show();
    giveRoom(sptKas, 1, 3);
}

void TfamDetailText::HideKasPanel() {
    sshKas->hide();
}

}  // namespace st::detail
