#pragma once
#include <QList>

#include "tree/viewerframe.h"

class QPushButton;
class QTableWidget;

namespace st::detail {

class TfamComments;

// The detail window's comments page: the experts' comments on the entry in
// time order (grid `dbgComms`), the chosen one in `cshMine`, "Нова".
class TfamCommentsPage : public st::tree::TfamViewer {
    Q_OBJECT
  public:
    explicit TfamCommentsPage(QWidget* parent = nullptr);

    void SetPapaValue(st::tree::TfamTreeV* cpa) override;
    void FillBox(int nid, bool freget) override { FillExpertComms(nid, freget); }
    // The page's viewer; runs on every call.
    void FillExpertComms(int nid, bool freget);
    void qryCommentsAfterScroll();
    void btnNewCommClick();
    void cshMinebtnEditClick();
    void cshMinebtnCancelClick();
    void cshMinebtnSaveClick();
    void cshMinebtnDeleteClick();
    // Forgets the rows shown (when the page is left).
    void closeComments();

    QTableWidget* dbgComms;
    TfamComments* cshMine;
    QPushButton* btnNewComm;
    // The picture-editing right and the login name, for the row's buttons.
    bool showPicEdit = false;
    QString loginName;

  signals:
    // Comments of the entry were saved or deleted.
    void changed(int entry);

  private:
    struct Row {
        int id;
        QString login;
    };
    QList<Row> rows_;  // read whole: no query stays open while the user looks
};

}  // namespace st::detail
