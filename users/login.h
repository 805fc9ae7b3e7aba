#pragma once
#include <QDialog>

#include "app/core/edition.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QMenuBar;

namespace st::users {

class LoginRights;
class TfrmExpertEdit;

// The login window shown at start-up: the anonymous start, and in the expert
// edition the login and password fields.
class TfrmLogin : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmLogin(const st::app::EditionSwitches& ed = st::app::kEdition,
                       QWidget* parent = nullptr);
    void FormCreate();
    void SetLocalTexts();

    // Results of the modal showing.
    static constexpr int resultOk = 1;
    static constexpr int resultCancel = 2;

    void setRights(LoginRights* rights) { rights_ = rights; }
    void setExpertDialog(TfrmExpertEdit* dialog) { expertEdit_ = dialog; }

    // Checks the typed login; true on success (the login state is then set).
    bool get_login();
    void btnLoginClick();
    void btnAnonymousClick();
    void btnCancelClick();

    QLabel* lblProgName;
    QLabel* Image1;
    QLabel* lblLogin;
    QLabel* lblPassword;
    QLineEdit* txtLogin;
    QLineEdit* txtPwd;
    QPushButton* btnLogin;
    QPushButton* btnCancel;
    QPushButton* btnAnonymous;
    QMenuBar* menu;
    QString text_TypeIt, text_Incorrect;

  signals:
    void aboutRequested();

  protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    // A wrapped label gets no height for its lines from the layout of a
    // top-level window: give it that height, and the window room for it.
    void fitProgName();

    st::app::EditionSwitches ed_;
    LoginRights* rights_ = nullptr;
    TfrmExpertEdit* expertEdit_ = nullptr;
};

}  // namespace st::users
