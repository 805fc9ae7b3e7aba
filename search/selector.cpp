/*
 * Builds the list-selector dialog: four radio buttons choose a search mode, two of them with a
 * text box, one for a string and one for a code with an exact box. The constructor lays out
 * widgets by hand and sends every radio switch, text change and focus-in to rbuCurrClick or the
 * two change handlers, which keep box colours and OK in step with the mode. WMDeferredStart opens
 * the bases and reads the excluded lists; with a tree attached it applies them, builds the
 * revision screen into pnlLists and, for editions without customs codes, hides the whole code row.
 */
#include "search/selector.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

#include "app/ui/datamodule.h"
#include "app/ui/formlayout.h"
#include "app/core/inifile.h"
#include "app/core/settings.h"
#include "search/codeformat.h"
#include "search/dialogs.h"
#include "search/searchrun.h"
#include "tree/treev.h"

namespace st::search {

namespace {
// A control with its caption label just to its right, placed as the original
// dialog placed them, so the label works as the control's caption.
QLabel* labelRightOf(QWidget* parent, QWidget* control, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // The label starts 2 pixels past the control's right edge, is 200 wide and matches the
    // control's height; e.g. a radio at x 12 and width 17 puts its label at x 31.
    l->setGeometry(control->x() + control->width() + 2, control->y(), 200, control->height());
    return l;
}
}  // namespace

TfrmSelector::TfrmSelector(const st::app::EditionSwitches& ed, QWidget* parent)
    : QDialog(parent), ed_(ed) {
    setObjectName(QStringLiteral("frmSelector"));
    setFixedSize(440, 460);
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("pnlBevel"));
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setGeometry(8, 8, 424, 270);
    scbLists = new QScrollArea(bevel);
    scbLists->setObjectName(QStringLiteral("scbLists"));
    scbLists->setGeometry(2, 2, 420, 266);
    scbLists->setWidgetResizable(true);
    // Created without a parent; setWidget hands it to the scroll area.
    pnlLists = new QWidget;
    pnlLists->setObjectName(QStringLiteral("pnlLists"));
    scbLists->setWidget(pnlLists);

    auto radio = [this](const char* name, int y) {
        auto* r = new QRadioButton(this);
        r->setObjectName(QString::fromLatin1(name));
        r->setGeometry(12, y, 17, 21);
        return r;
    };
    rbuAll = radio("rbuAll", 288);
    labelRightOf(this, rbuAll, "lblAll");
    rbuCurr = radio("rbuCurr", 312);
    lblCurr = labelRightOf(this, rbuCurr, "lblCurr");
    rbuString = radio("rbuString", 336);
    labelRightOf(this, rbuString, "lblString");
    ediString = new QLineEdit(this);
    ediString->setObjectName(QStringLiteral("ediString"));
    ediString->setGeometry(200, 336, 232, 21);
    rbuZED = radio("rbuZED", 360);
    lblZED_ = labelRightOf(this, rbuZED, "lblZED");
    ediZED = new QLineEdit(this);
    ediZED->setObjectName(QStringLiteral("ediZED"));
    ediZED->setGeometry(200, 360, 232, 21);
    chbExact = new QCheckBox(this);
    chbExact->setObjectName(QStringLiteral("chbExact"));
    chbExact->setGeometry(200, 386, 17, 21);
    // Click-only focus keeps the exact box out of the tab order; clicking it still selects the
    // code mode through the event filter.
    chbExact->setFocusPolicy(Qt::ClickFocus);
    lblExact_ = labelRightOf(this, chbExact, "lblExact");

    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setGeometry(180, 420, 150, 28);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(336, 420, 96, 28);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(resultOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(resultCancel); });
    rbuAll->setChecked(true);
    // Only the button being switched on runs the handler, so each change refreshes once, not
    // twice.
    for (QRadioButton* r : {rbuAll, rbuCurr, rbuString, rbuZED})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) rbuCurrClick();
        });
    connect(ediString, &QLineEdit::textChanged, this, [this] { ediStringChange(); });
    connect(ediZED, &QLineEdit::textChanged, this, [this] { ediZEDChange(); });
    for (QWidget* w : std::initializer_list<QWidget*>{ediString, ediZED, chbExact})
        w->installEventFilter(this);
    st::app::ApplyLayout(this, QStringLiteral("TfrmSelector"));
}

void TfrmSelector::WMDeferredStart() {
    // The dialog is enabled again before the bases are opened.
    setEnabled(true);
    if (auto* dm = st::app::TdmMain::instance()) dm->OpenBases();
    excluded_ = st::app::ReadExcludedLists(st::app::IniFile::current());
    if (!tree_) return;
    // The visible list is rebuilt only when some list is excluded.
    st::search::ApplyExcludedLists(tree_->liHeads, excluded_);
    if (!excluded_.isEmpty()) tree_->Make_liVisibles();
    tree_->BuildRevisionScreen(pnlLists);
    // Editions without customs codes hide the whole code row, including both labels.
    if (!ed_.showCustomsCodes)
        for (QWidget* w :
             std::initializer_list<QWidget*>{rbuZED, lblZED_, ediZED, chbExact, lblExact_})
            w->hide();
}

void TfrmSelector::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Each show clears the re-entry flag before refreshing colours and OK.
    flWork = false;
    rbuCurrClick();
}

bool TfrmSelector::eventFilter(QObject* watched, QEvent* e) {
    // Entering a box selects its mode; the exact box belongs to the code mode.
    if (e->type() == QEvent::FocusIn) {
        if (watched == ediString) rbuString->setChecked(true);
        if (watched == ediZED || watched == chbExact) rbuZED->setChecked(true);
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmSelector::rbuCurrClick() {
    ShowBoxActive(ediString, rbuString->isChecked());
    ShowBoxActive(ediZED, rbuZED->isChecked());
    // The code and string modes check their own box; the other two modes always allow OK.
    if (rbuZED->isChecked())
        ediZEDChange();
    else if (rbuString->isChecked())
        ediStringChange();
    else
        btnOk->setEnabled(true);
}

void TfrmSelector::ediStringChange() {
    // Outside the string mode, typing here leaves OK alone; blanks alone do not count as text.
    if (rbuString->isChecked()) btnOk->setEnabled(!ediString->text().trimmed().isEmpty());
}

void TfrmSelector::ediZEDChange() {
    // Same guard as the code dialog: the nested textChanged from setText skips formatting but
    // still updates OK.
    if (!flWork) {
        flWork = true;
        FormatCodeEdit(ediZED, kTNMask);
        flWork = false;
    }
    // The code box is not trimmed, and OK follows it only while the code mode is chosen.
    if (rbuZED->isChecked()) btnOk->setEnabled(!ediZED->text().isEmpty());
}

}  // namespace st::search
