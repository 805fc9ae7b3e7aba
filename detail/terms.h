#pragma once
#include "db/query.h"
#include "tree/viewerframe.h"

class QPushButton;
class QTableWidget;

namespace st::text {
class TRichView;
}

namespace st::detail {

// The detail window's terms page: the terms used in the entry, by title,
// and the definition of the term chosen in the grid.
class TfamTerms : public st::tree::TfamViewer {
    Q_OBJECT
  public:
    explicit TfamTerms(QWidget* parent = nullptr);

    void SetPapaValue(st::tree::TfamTreeV* cpa) override;
    void FillBox(int nid, bool freget) override { FillTerms(nid, freget); }
    // Runs on every call: the reload flag is not looked at.
    void FillTerms(int nid, bool freget);
    void Clear();

    // The definitions of the terms shown, in grid order (RTF or text).
    QList<QVariant> richTitles() const;

    QTableWidget* dbgTerms;
    st::text::TRichView* dbredTerms;
    st::db::Query queFullTerms;
    QPushButton *btnSaveTerm, *btnPrintTerm;

  private:
    void dbgTermsRowChange();
};

}  // namespace st::detail
