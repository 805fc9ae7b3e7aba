#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "db/tablecursor.h"
#include "text/texthighlighter.h"
#include "tree/viewerframe.h"

class QAction;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;

namespace st::text {
class TRichView;
}

namespace st::detail {

// One kind of synonym text of the selected entry (customs codes, reasons for
// control, references to other lists), with a tab per kind of its list or,
// tabless, for a preferred kind; inherited from an ancestor where the kind
// says so; editable through its edit row.
class TfrmSynonShow : public st::tree::TfamViewer {
    Q_OBJECT
  public:
    explicit TfrmSynonShow(QWidget* parent = nullptr);

    void SetPapaValue(st::tree::TfamTreeV* cpa) override;
    // Tabless forms: the tabs go, the caption control names the kind shown
    // and shows and hides with the panel. MakeTabless puts it above the
    // text, MakeTabless2 beside it, at the left (holder: the caption's own
    // panel, when it has one).
    void MakeTabless(QLabel* lbNewCap);
    void MakeTabless2(QLabel* lbNewCap, QWidget* holder = nullptr);
    void FillBox(int nid, bool freget) override;
    void ShowSelf();
    void HideSelf();
    void SetEditMode();
    void SetViewMode();
    void tbcNamesChange(int index);
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void setPatterns(QStringList* shabs) { thlFound.shabs = shabs; }

    QTabBar* tbcNames;
    st::text::TRichView* redData;
    QWidget* pnlEdit;
    QPushButton *btnEdit, *btnDelete, *btnSave, *btnCancel;
    QMenu* pmeCopy;
    QAction *icrCopy, *icrSelectall;
    QVBoxLayout* box;
    QHBoxLayout* body;  // the text, and a caption at its left
    st::db::TableCursor tblSynName;
    st::db::TableCursor tblSynon;

    bool isShown = true;
    int idShown = -12;
    int ridShown = -1;
    int naidReal = -1;
    bool isTabless = false;
    int sydShown = -12;
    int sydClosest = -1;
    std::function<void()> MakeInvisible, MakeVisible;
    QString nameShown;
    int naidShown = 2;
    quint32 naidAllowed = 0;  // bit k: kind k is acceptable
    st::text::cTextHighLighter thlFound;
    QLabel* lbCaption = nullptr;
    QLabel* ebCaption = nullptr;
    QWidget* bt2Action = nullptr;

  private:
    void setCaptions(const QString& text);
    int selectedCode() const;
    void applyWordBreak(int kind);
    bool loadKinds(st::tree::TLRevsInfo& head, int rid);
    void appendText(const QVariant& text, const QColor& colour, const QColor& hit, int id2,
                    int kind);
};

}  // namespace st::detail
