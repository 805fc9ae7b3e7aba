/*
 * Builds the start-up login dialog in code on a grid layout. FormCreate then applies the saved
 * layout and local texts, and shows or hides the anonymous start and the login widgets according
 * to the edition switches. The Login button runs get_login, which opens the databases through the
 * data module and checks the typed name and password; on success it stores the login in the data
 * module and the optional rights object, remembers the name in the ini file and closes with
 * resultOk. The anonymous start hands over to the data module, and Cancel closes with
 * resultCancel. The showEvent and resizeEvent handlers keep the wrapped title label tall enough.
 */
#include "users/login.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>

#include "app/core/inifile.h"
#include "app/core/localtexts.h"
#include "app/core/settings.h"
#include "app/ui/datamodule.h"
#include "app/ui/formlayout.h"
#include "app/ui/messages.h"
#include "users/expertedit.h"
#include "users/experts.h"
#include "users/rights.h"

namespace st::users {

using st::app::TdmMain;

// Every widget gets this dialog as its Qt parent, which then owns it. The anonymous button and
// Cancel are not placed here because FormCreate positions them, and FormCreate runs last because
// it dereferences every widget member.
TfrmLogin::TfrmLogin(const st::app::EditionSwitches& ed, QWidget* parent)
    : QDialog(parent), ed_(ed) {
    setObjectName(QStringLiteral("frmLogin"));
    auto* grid = new QGridLayout(this);
    menu = new QMenuBar(this);
    QAction* about = menu->addAction(QString());
    about->setObjectName(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, &TfrmLogin::aboutRequested);
    grid->setMenuBar(menu);

    lblProgName = new QLabel(this);
    lblProgName->setObjectName(QStringLiteral("lblProgName"));
    lblProgName->setWordWrap(true);
    QFont big = lblProgName->font();
    // Six points over the label's default size, so a 9-point default gives 15 points.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    big.setItalic(true);
    lblProgName->setFont(big);
    lblProgName->setStyleSheet(QStringLiteral("color: rgb(0,0,128);"));
    // The grid has four columns: the title spans columns 0 to 2 and the icon sits in column 3.
    grid->addWidget(lblProgName, 0, 0, 1, 3);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(48, 48));
    grid->addWidget(Image1, 0, 3, Qt::AlignRight | Qt::AlignTop);

    lblLogin = new QLabel(this);
    lblLogin->setObjectName(QStringLiteral("lblLogin"));
    txtLogin = new QLineEdit(this);
    txtLogin->setObjectName(QStringLiteral("txtLogin"));
    lblPassword = new QLabel(this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    txtPwd = new QLineEdit(this);
    txtPwd->setObjectName(QStringLiteral("txtPwd"));
    txtPwd->setEchoMode(QLineEdit::Password);
    // The buddies let each label's shortcut move focus to its field.
    lblLogin->setBuddy(txtLogin);
    lblPassword->setBuddy(txtPwd);
    grid->addWidget(lblLogin, 1, 0);
    grid->addWidget(txtLogin, 1, 1, 1, 2);
    grid->addWidget(lblPassword, 2, 0);
    grid->addWidget(txtPwd, 2, 1, 1, 2);

    btnLogin = new QPushButton(this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    // As the default button, Login is clicked by Enter pressed in either field.
    btnLogin->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(btnLogin, 2, 3);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::btnCancelClick);

    btnAnonymous = new QPushButton(this);
    btnAnonymous->setObjectName(QStringLiteral("btnAnonymous"));
    btnAnonymous->setMinimumHeight(32);
    connect(btnAnonymous, &QPushButton::clicked, this, &TfrmLogin::btnAnonymousClick);

    resize(441, 148);
    FormCreate();
}

void TfrmLogin::FormCreate() {
    st::app::ApplyLayout(this, QStringLiteral("TfrmLogin"));
    SetLocalTexts();
    btnAnonymous->setVisible(ed_.showAnonymousStart);
    // Cancel is grouped with the login widgets, so an edition without login fields offers only the
    // anonymous start.
    for (QWidget* w : std::initializer_list<QWidget*>{lblLogin, lblPassword, txtLogin, txtPwd,
                                                      btnLogin, btnCancel})
        w->setVisible(ed_.showLoginFields);
    // The anonymous start runs along the bottom; with the login fields it
    // shares its row with Cancel and ends before it.
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->removeWidget(btnAnonymous);
    grid->removeWidget(btnCancel);
    // Cancel always lands in row 3, column 3. In the else branch at most one of the two buttons is
    // visible, so the anonymous button can span all four columns without showing an overlap.
    if (ed_.showLoginFields && ed_.showAnonymousStart) {
        grid->addWidget(btnAnonymous, 3, 0, 1, 3);
        grid->addWidget(btnCancel, 3, 3);
    } else {
        grid->addWidget(btnAnonymous, 3, 0, 1, 4);
        grid->addWidget(btnCancel, 3, 3);
    }
    if (ed_.showLoginFields) txtLogin->setFocus();
}

void TfrmLogin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    fitProgName();
}

void TfrmLogin::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    fitProgName();
}

// Setting the minimum height triggers another resize and another call. The early return when the
// needed height is unchanged ends that cycle. A result of -1 means the label reports no
// height-for-width. The window is only ever enlarged, never shrunk.
void TfrmLogin::fitProgName() {
    const int need = lblProgName->heightForWidth(lblProgName->width());
    if (need <= 0 || need == lblProgName->minimumHeight()) return;
    lblProgName->setMinimumHeight(need);
    // activate() recomputes the layout so that minimumSizeHint already includes the new label
    // height.
    layout()->activate();
    if (height() < minimumSizeHint().height()) resize(width(), minimumSizeHint().height());
}

// Without a data module the two message texts stay empty and no caption is set.
void TfrmLogin::SetLocalTexts() {
    TdmMain* dm = TdmMain::instance();
    if (!dm) return;
    const int lang = dm->languageNumber();
    text_TypeIt = st::app::ComposeText(st::app::TextId::typeIt, lang, dm->name_list);
    text_Incorrect = st::app::ComposeText(st::app::TextId::incorrect, lang, dm->name_list);
    setWindowTitle(dm->prgName);
    lblProgName->setText(dm->prgLabl);
    btnAnonymous->setText(dm->prgName);
}

bool TfrmLogin::get_login() {
    TdmMain* dm = TdmMain::instance();
    // Empty input is rejected before any database is opened.
    if (txtLogin->text().isEmpty() || txtPwd->text().isEmpty()) {
        st::app::ShowMessage(text_TypeIt);
        txtLogin->setFocus();
        return false;
    }
    if (!dm) return false;
    dm->OpenBases();
    // A missing data module or connection fails without a message to the user.
    if (!dm->connection()) return false;
    LoginCheck check;
    try {
        check = CheckLogin(*dm->connection(), txtLogin->text(), txtPwd->text());
    } catch (const std::exception& e) {
        st::app::ShowMessage(QString::fromUtf8(e.what()));
        txtLogin->setFocus();
        return false;
    }
    // The optional picture right is applied before ChangeLoginID, so the re-applied rights see
    // both the new ID and the new right.
    if (check.status == LoginCheck::Ok) {
        dm->login_name = check.login;
        dm->login_id = check.id;
        if (rights_) {
            if (check.canEditPictures) rights_->setPictureEditing(*check.canEditPictures);
            rights_->ChangeLoginID();
        }
        return true;
    }
    // An unknown login, when the current state allows picture editing, opens the expert dialog
    // pre-filled with the typed credentials so a new expert can be created. The result is still
    // false, so the user must log in afterwards.
    if (check.status == LoginCheck::NoSuchLogin && rights_ && rights_->pictureEditing() &&
        expertEdit_) {
        expertEdit_->txtLogin->setText(txtLogin->text());
        expertEdit_->txtPwd->setText(txtPwd->text());
        expertEdit_->txtName->clear();
        expertEdit_->exec();
    } else {
        st::app::ShowMessage(text_Incorrect);
        // Only the password is cleared, which keeps the typed login for a retry.
        txtPwd->clear();
    }
    txtLogin->setFocus();
    return false;
}

void TfrmLogin::btnLoginClick() {
    if (!get_login()) return;
    // dm is non-null here, because get_login returns false when there is no data module.
    TdmMain* dm = TdmMain::instance();
    dm->is_Anonymous = false;
    // A failed write only logs a warning, and the login still completes.
    if (!st::app::IniFile::current().writeString(st::app::ini::Names, st::app::ini::login_name,
                                                 dm->login_name))
        qWarning("The login could not be remembered in %s",
                 qPrintable(st::app::IniFile::currentPath()));
    done(resultOk);
}

void TfrmLogin::btnAnonymousClick() {
    // The dialog closes with resultOk even when there is no data module to start.
    if (TdmMain* dm = TdmMain::instance()) dm->StartAnonymous();
    done(resultOk);
}

void TfrmLogin::btnCancelClick() {
    // exec() then returns 2 instead of QDialog::Rejected, so callers must compare against
    // resultCancel.
    done(resultCancel);
}

}  // namespace st::users
