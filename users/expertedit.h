#pragma once
#include <QDialog>
#include <QUrl>

class QLabel;
class QLineEdit;
class QPushButton;

namespace st::users {

// The dialog that creates an expert account from the login window.
class TfrmExpertEdit : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmExpertEdit(QWidget* parent = nullptr);
    static constexpr int resultOk = 1;
    static constexpr int resultCancel = 2;
    void FormCreate();
    // Stores the new expert; the dialog stays open on a refusal.
    void btnOkClick();

    QLabel* lblHeading;
    QLineEdit* txtLogin;
    QLineEdit* txtPwd;
    QLineEdit* txtName;
    QPushButton* btnOk;
    QPushButton* btnCancel;

  protected:
    void showEvent(QShowEvent* e) override;
};

// The contact dialog reached from the login window.
class TfrmUpdatePath : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmUpdatePath(QWidget* parent = nullptr);
    // Opens a mail to the support address through the desktop.
    void lblUpdatePathClickA();
    // The mail link the label opens.
    QUrl mailLink() const;
    QLabel* lblUpdatePath;
    QPushButton* Button2;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace st::users
