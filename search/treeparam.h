#pragma once
#include <QDialog>

#include "search/advanced.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace st::search {

// The advanced search dialog: zones, three patterns and how they combine.
// Created once; keeps its choices between uses.
class TfrmTreeParam : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmTreeParam(QWidget* parent = nullptr);
    static constexpr int resultOk = 1;
    static constexpr int resultCancel = 2;

    void FormCreate();
    void CheckApply();
    // The search the controls describe.
    AdvancedSearch search() const;
    bool MakeSQL(QStringList& sql) const { return search().MakeSQL(sql); }
    QString MakeCaption() const;

    QLabel* lblPatterns;
    QLabel* lblWhere;
    QCheckBox* chkEccnTitle;
    QCheckBox* chkEccnText;
    QCheckBox* chkSynonReason;
    QCheckBox* chkSynonCode;
    QCheckBox* chkNotes;  // hidden, stays ticked: comments are always searched
    QLabel* lblSearch1;
    QLabel* lblSearch2;
    QLabel* lblSearch3;
    QLineEdit* txtSearch1;
    QLineEdit* txtSearch2;
    QLineEdit* txtSearch3;
    QRadioButton* rbuAND;
    QRadioButton* rbuOR;
    QLabel* lblCombine;
    QPushButton* btnOk;
    QPushButton* btnCancel;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    QString head_, and_, or_;
};

}  // namespace st::search
