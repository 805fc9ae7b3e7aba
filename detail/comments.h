#pragma once
#include <functional>

#include "detail/commentstore.h"
#include "text/texthighlighter.h"
#include "tree/viewerframe.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

namespace st::text {
class TRichView;
}

namespace st::detail {

// Additional notes (expert 0) or one expert's comments on an entry: the
// entry's own annotation, the notes of its ancestors marked for sub-entries
// and the other experts' comments, with hits coloured; edited through its
// edit row.
class TfamComments : public st::tree::TfamViewer {
    Q_OBJECT
  public:
    // stepRow: a row of the four hit steps under the text (the notes pages).
    explicit TfamComments(QWidget* parent = nullptr, bool stepRow = false);

    void FillBox(int nid, bool freget) override;
    void ShowCommentByID(int eid);
    void MakeTopOffset(int spz, int nOffs);
    void SetEditMode();
    void SetViewMode();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void setPatterns(QStringList* shabs) { thlFound.shabs = shabs; }

    st::text::TRichView* redData;
    QWidget* pnlEdit;
    QPushButton *btnEdit, *btnDelete, *btnSave, *btnCancel;
    QCheckBox* chbKids;
    QPushButton *btnComFirst = nullptr, *btnComPrev = nullptr, *btnComNext = nullptr,
                *btnComLast = nullptr;
    QLabel* lblKids;
    QMenu* pmeCopy;
    QAction *icrCopy, *icrSelectall;

    int eidShown = 0;
    int expert_id = 0;
    int idShown = -1;
    bool showOthers = true;
    bool stand_alone = true;
    st::text::cTextHighLighter thlFound;
    // The writer's rights at the moment of a write; none (read only) unset.
    std::function<CommentRights()> rights;

  signals:
    // After a save or a delete changed the stored annotations.
    void changed();

  private:
    void appendRow(const QVariant& rich, const QColor& colour, const QColor& hit, bool sapo);
};

}  // namespace st::detail
