/*
 * Builds the advanced search dialog in code and turns its controls into an AdvancedSearch on
 * demand. The constructor creates the named children and arranges them as rows of zones, patterns,
 * the AND/OR choice and buttons. It then applies the saved layout and calls FormCreate, which
 * stores the localised caption words. Each zone toggle or pattern edit calls CheckApply, which
 * rebuilds the search from the controls and enables OK only if that search can be applied.
 * search() is the one place where control state becomes an AdvancedSearch, and MakeSQL and
 * MakeCaption both call it each time, so they follow what is on screen.
 */
#include "search/treeparam.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/core/localtexts.h"
#include "app/ui/datamodule.h"
#include "app/ui/formlayout.h"

namespace st::search {

TfrmTreeParam::TfrmTreeParam(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTreeParam"));
    lblPatterns = st::app::Named<QLabel>(this, "lblPatterns");
    lblWhere = st::app::Named<QLabel>(this, "lblWhere");
    chkEccnTitle = st::app::Named<QCheckBox>(this, "chkEccnTitle");
    chkEccnText = st::app::Named<QCheckBox>(this, "chkEccnText");
    chkSynonReason = st::app::Named<QCheckBox>(this, "chkSynonReason");
    chkSynonCode = st::app::Named<QCheckBox>(this, "chkSynonCode");
    chkNotes = st::app::Named<QCheckBox>(this, "chkNotes");
    chkNotes->hide();
    lblSearch1 = st::app::Named<QLabel>(this, "lblSearch1");
    lblSearch2 = st::app::Named<QLabel>(this, "lblSearch2");
    lblSearch3 = st::app::Named<QLabel>(this, "lblSearch3");
    txtSearch1 = st::app::Named<QLineEdit>(this, "txtSearch1");
    txtSearch2 = st::app::Named<QLineEdit>(this, "txtSearch2");
    txtSearch3 = st::app::Named<QLineEdit>(this, "txtSearch3");
    rbuAND = st::app::Named<QRadioButton>(this, "rbuAND");
    rbuOR = st::app::Named<QRadioButton>(this, "rbuOR");
    lblCombine = st::app::Named<QLabel>(this, "lblCombine");
    btnOk = st::app::Named<QPushButton>(this, "btnOk");
    btnCancel = st::app::Named<QPushButton>(this, "btnCancel");

    // All zones start ticked and AND is the default combination. The constructor never calls
    // CheckApply, so OK stays disabled until the first toggle or edit.
    for (QCheckBox* c : {chkEccnTitle, chkEccnText, chkSynonReason, chkSynonCode, chkNotes})
        c->setChecked(true);
    rbuAND->setChecked(true);
    btnOk->setDefault(true);
    btnOk->setEnabled(false);

    auto* zones = new QHBoxLayout;
    zones->addWidget(lblWhere);
    for (QCheckBox* c : {chkEccnTitle, chkEccnText, chkSynonReason, chkSynonCode, chkNotes})
        zones->addWidget(c);
    zones->addStretch();
    auto* patterns = new QGridLayout;
    // Each label is paired with the edit in its row, and setBuddy lets the label's mnemonic move
    // focus to that edit.
    const std::array<std::pair<QLabel*, QLineEdit*>, 3> rows{
        {{lblSearch1, txtSearch1}, {lblSearch2, txtSearch2}, {lblSearch3, txtSearch3}}};
    for (int i = 0; i < 3; ++i) {
        patterns->addWidget(rows[i].first, i, 0);
        patterns->addWidget(rows[i].second, i, 1);
        rows[i].first->setBuddy(rows[i].second);
    }
    // Only the edit column stretches, so extra width goes to the patterns and not to the labels.
    patterns->setColumnStretch(1, 1);
    auto* combine = new QHBoxLayout;
    combine->addWidget(rbuAND);
    combine->addWidget(rbuOR);
    combine->addWidget(lblCombine);
    combine->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(lblPatterns);
    all->addLayout(zones);
    all->addLayout(patterns);
    all->addLayout(combine);
    all->addStretch();
    all->addLayout(buttons);
    resize(560, 240);

    // exec() returns resultOk (1) or resultCancel (2) from these buttons. Closing the dialog
    // another way goes through QDialog's reject and returns 0, which matches neither constant.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(resultOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(resultCancel); });
    for (QCheckBox* c : {chkEccnTitle, chkEccnText, chkSynonReason, chkSynonCode, chkNotes})
        connect(c, &QCheckBox::toggled, this, &TfrmTreeParam::CheckApply);
    for (QLineEdit* e : {txtSearch1, txtSearch2, txtSearch3})
        connect(e, &QLineEdit::textChanged, this, &TfrmTreeParam::CheckApply);

    // Runs once every named child exists and sits in a layout. FormCreate then fills the texts
    // that later captions use.
    st::app::ApplyLayout(this, QStringLiteral("TfrmTreeParam"));
    FormCreate();
}

void TfrmTreeParam::FormCreate() {
    using st::app::ComposeText;
    using st::app::TextId;
    // With no data module, an empty static word table and language 0 are used, so the texts come
    // from the built-in defaults. The static keeps the reference valid after this call.
    const auto* dm = st::app::TdmMain::instance();
    static const st::app::WordTable none;
    const st::app::WordTable& words = dm ? dm->name_list : none;
    const int lang = dm ? dm->languageNumber() : 0;
    // These are kept for MakeCaption, so captions use the language that was active when FormCreate
    // ran.
    head_ = ComposeText(TextId::asaHead, lang, words);
    and_ = ComposeText(TextId::stiAnd, lang, words);
    or_ = ComposeText(TextId::stiOr, lang, words);
    // Without a data module the title is only the composed text, with no program name in front.
    setWindowTitle((dm ? dm->prgName : QString()) + ComposeText(TextId::asaFnam, lang, words));
}

void TfrmTreeParam::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The dialog is reused between searches, so focus returns to the first pattern each time it is
    // shown, whatever field had focus before.
    txtSearch1->setFocus();
}

void TfrmTreeParam::CheckApply() {
    // Builds the whole search from the controls on every change, so the OK state always matches
    // the current zones and patterns.
    btnOk->setEnabled(search().canApply());
}

AdvancedSearch TfrmTreeParam::search() const {
    AdvancedSearch s;
    s.zones = {chkEccnTitle->isChecked(), chkEccnText->isChecked(), chkSynonReason->isChecked(),
               chkSynonCode->isChecked(), chkNotes->isChecked()};
    s.patterns = {txtSearch1->text(), txtSearch2->text(), txtSearch3->text()};
    // The search combines with OR only when rbuOR is checked; otherwise it combines with AND.
    s.anyOf = rbuOR->isChecked();
    return s;
}

QString TfrmTreeParam::MakeCaption() const {
    return search().MakeCaption(head_, and_, or_);
}

}  // namespace st::search
