/*
 * Holds two dialogs reached from the login window. TfrmExpertEdit takes the login already filled
 * in, plus a password and a name. OK checks that name and password are non-empty and stores the
 * expert through AddExpert on the main data module's connection. A refusal is shown as a message
 * with the dialog left open, while success and cancel close it with resultOk and resultCancel.
 * TfrmUpdatePath shows its label as a link: releasing the mouse on it opens a mailto link built
 * from the label's text, and Button2 accepts.
 */
#include "users/expertedit.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "app/core/localtexts.h"
#include "app/ui/datamodule.h"
#include "app/ui/formlayout.h"
#include "app/ui/messages.h"
#include "users/experts.h"

namespace st::users {

TfrmExpertEdit::TfrmExpertEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmExpertEdit"));
    auto* v = new QVBoxLayout(this);
    lblHeading = new QLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont f = lblHeading->font();
    f.setBold(true);
    lblHeading->setFont(f);
    v->addWidget(lblHeading);
    auto* form = new QFormLayout;
    // Labels get only object names here. Every named widget exists before FormCreate calls
    // ApplyLayout at the end of the constructor.
    auto addRow = [&](const char* labelName, const char* editName) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(labelName));
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(editName));
        form->addRow(l, e);
        return e;
    };
    txtLogin = addRow("lblLogin", "txtLogin");
    // The login comes from the caller and cannot be typed.
    txtLogin->setReadOnly(true);
    txtPwd = addRow("lblPwd", "txtPwd");
    txtPwd->setEchoMode(QLineEdit::Password);
    txtName = addRow("lblName", "txtName");
    v->addLayout(form);
    auto* row = new QHBoxLayout;
    row->addStretch();
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TfrmExpertEdit::btnOkClick);
    // Both buttons close with the custom codes 1 and 2, so exec returns resultOk or resultCancel
    // rather than Accepted or Rejected.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(resultCancel); });
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    v->addLayout(row);
    setTabOrder(txtName, txtPwd);
    FormCreate();
}

void TfrmExpertEdit::FormCreate() {
    st::app::ApplyLayout(this, QStringLiteral("TfrmExpertEdit"));
    if (auto* dm = st::app::TdmMain::instance())
        setWindowTitle(dm->prgName + st::app::ComposeText(st::app::TextId::expertTitle,
                                                          dm->languageNumber(), dm->name_list));
}

// Focus goes to the name field each time the dialog is shown.
void TfrmExpertEdit::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    txtName->setFocus();
}

void TfrmExpertEdit::btnOkClick() {
    using st::app::ComposeText;
    using st::app::TextId;
    auto* dm = st::app::TdmMain::instance();
    static const st::app::WordTable none;
    // Without a data module, messages use language 0 and an empty word table.
    const int lang = dm ? dm->languageNumber() : 0;
    const st::app::WordTable& words = dm ? dm->name_list : none;
    // The name is checked before the password, so only the first missing value is reported. The
    // login is checked only by AddExpert.
    if (txtName->text().isEmpty()) {
        st::app::ShowMessage(ComposeText(TextId::expertNoName, lang, words));
        return;
    }
    if (txtPwd->text().isEmpty()) {
        st::app::ShowMessage(ComposeText(TextId::expertNoPwd, lang, words));
        return;
    }
    // Without a data module or connection, OK does nothing and the dialog stays open.
    if (!dm || !dm->connection()) return;
    // The text of any std::exception is shown as it is, and the dialog stays open for a retry.
    try {
        AddExpert(*dm->connection(), txtLogin->text(), txtPwd->text(), txtName->text());
    } catch (const std::exception& e) {
        st::app::ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    done(resultOk);
}

TfrmUpdatePath::TfrmUpdatePath(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUpdatePath"));
    // The window offers only a close button.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    auto* v = new QVBoxLayout(this);
    lblUpdatePath = new QLabel(this);
    lblUpdatePath->setObjectName(QStringLiteral("lblUpdatePath"));
    lblUpdatePath->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    lblUpdatePath->setCursor(Qt::PointingHandCursor);
    lblUpdatePath->installEventFilter(this);
    v->addWidget(lblUpdatePath);
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(Button2, 0, Qt::AlignRight);
    st::app::ApplyLayout(this, QStringLiteral("TfrmUpdatePath"));
}

// Releasing the mouse on the label opens the link, and the event still goes on to the base filter.
bool TfrmUpdatePath::eventFilter(QObject* watched, QEvent* e) {
    if (watched == lblUpdatePath && e->type() == QEvent::MouseButtonRelease) lblUpdatePathClickA();
    return QDialog::eventFilter(watched, e);
}

// The address is the label's text with its outer spaces trimmed. The subject is the program name
// plus " support", falling back to "SearchTool" when there is no data module.
QUrl TfrmUpdatePath::mailLink() const {
    const auto* dm = st::app::TdmMain::instance();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(lblUpdatePath->text().trimmed());
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("subject"),
                   (dm ? dm->prgName : QStringLiteral("SearchTool")) + QStringLiteral(" support"));
    url.setQuery(q);
    return url;
}

void TfrmUpdatePath::lblUpdatePathClickA() {
    QDesktopServices::openUrl(mailLink());
}

}  // namespace st::users
