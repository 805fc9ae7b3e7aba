/*
 * Lists every expert's comments on one entry, oldest first, in a read-only grid and shows the
 * chosen comment in an embedded TfamComments frame. FillExpertComms reads the whole query into
 * rows_ and the grid, then makes the newest row current. qryCommentsAfterScroll shows that row and
 * enables editing only for the row's owner or a holder of the picture-editing right. The page
 * takes over the frame's edit, cancel, save and delete buttons so that it can hide or show
 * btnNewComm and reload the list after a write. changed(entry) reports each save or delete to the
 * window.
 */
#include "detail/commentspage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ui/formlayout.h"
#include "app/ui/messages.h"
#include "db/query.h"
#include "detail/comments.h"
#include "text/richview.h"

namespace st::detail {

namespace {
// Column 0 is the key kept in rows_; columns 1 to 3 (login, date, head) fill the grid's three
// columns. This way grid row r and rows_[r] always describe the same comment.
const QString kCommentsSQL = QStringLiteral(
    "select a.comment_id,b.expert_login, a.mk_date, a.plain_head \n"
    " from Comments a,Expert b\n"
    " where a.expert_id=b.expert_id and\n"
    "  a.entry_id=:eid\n"
    " order by a.mk_date\n");
}  // namespace

TfamCommentsPage::TfamCommentsPage(QWidget* parent) : TfamViewer(parent) {
    setObjectName(QStringLiteral("tshCommen"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    auto* split = new QSplitter(Qt::Vertical, this);
    dbgComms = new QTableWidget(0, 3, split);
    dbgComms->setObjectName(QStringLiteral("dbgComms"));
    dbgComms->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgComms->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgComms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgComms->verticalHeader()->hide();
    dbgComms->horizontalHeader()->setStretchLastSection(true);
    cshMine = new TfamComments(split);
    cshMine->setObjectName(QStringLiteral("cshMine"));
    // A viewer inside this page is not stand-alone, and its edit row is always shown here.
    cshMine->stand_alone = false;
    cshMine->pnlEdit->show();
    split->setStretchFactor(1, 1);
    box->addWidget(split, 1);
    auto* row = new QHBoxLayout;
    btnNewComm = new QPushButton(this);
    btnNewComm->setObjectName(QStringLiteral("btnNewComm"));
    row->addWidget(btnNewComm);
    row->addStretch();
    box->addLayout(row);

    using st::app::Guarded;
    connect(dbgComms, &QTableWidget::currentCellChanged, this,
            Guarded([this] { qryCommentsAfterScroll(); }));
    connect(btnNewComm, &QPushButton::clicked, this, Guarded([this] { btnNewCommClick(); }));
    // The window's own handlers stand in front of the frame's.
    for (QPushButton* b :
         {cshMine->btnEdit, cshMine->btnCancel, cshMine->btnSave, cshMine->btnDelete})
        b->disconnect(cshMine);
    connect(cshMine->btnEdit, &QPushButton::clicked, this,
            Guarded([this] { cshMinebtnEditClick(); }));
    connect(cshMine->btnCancel, &QPushButton::clicked, this,
            Guarded([this] { cshMinebtnCancelClick(); }));
    connect(cshMine->btnSave, &QPushButton::clicked, this,
            Guarded([this] { cshMinebtnSaveClick(); }));
    connect(cshMine->btnDelete, &QPushButton::clicked, this,
            Guarded([this] { cshMinebtnDeleteClick(); }));
    st::app::ApplyLayout(this, QStringLiteral("TfamCommentsPage"));
}

void TfamCommentsPage::SetPapaValue(st::tree::TfamTreeV* cpa) {
    papa = cpa;
    cshMine->SetPapaValue(cpa);
}

// rows_ is emptied before the grid, and the blocker keeps the row-change handler quiet while the
// rows go.
void TfamCommentsPage::closeComments() {
    rows_.clear();
    const QSignalBlocker quiet(dbgComms);
    dbgComms->setRowCount(0);
}

// idShown is set first, so a later save or delete refers to this entry. Example: nid 0 or -1 runs
// no query, leaves rows_ empty, clears the viewer with ShowCommentByID(-1) and disables every
// write button.
void TfamCommentsPage::FillExpertComms(int nid, bool) {
    cshMine->idShown = nid;
    closeComments();
    btnNewComm->setEnabled(nid > 0);
    if (nid > 0 && papa && papa->database()) {
        st::db::Query q(papa->database(), kCommentsSQL);
        q.setParam(QStringLiteral("eid"), nid);
        // Blocked while rows are added, so the row-change handler never sees a grid row before its
        // rows_ entry exists.
        const QSignalBlocker quiet(dbgComms);
        for (q.open(); !q.eof(); q.next()) {
            const int r = dbgComms->rowCount();
            dbgComms->insertRow(r);
            rows_ << Row{q.field(0).toInt(), q.field(1).toString()};
            for (int c = 0; c < 3; ++c)
                dbgComms->setItem(r, c, new QTableWidgetItem(q.field(c + 1).toString()));
        }
    }
    if (rows_.isEmpty()) {
        cshMine->ShowCommentByID(-1);
        cshMine->btnEdit->setEnabled(false);
        cshMine->btnDelete->setEnabled(false);
        return;
    }
    // The newest comment is the current row.
    dbgComms->setCurrentCell(int(rows_.size()) - 1, 0);
    qryCommentsAfterScroll();
}

void TfamCommentsPage::qryCommentsAfterScroll() {
    const int r = dbgComms->currentRow();
    if (r < 0 || r >= rows_.size()) return;
    cshMine->ShowCommentByID(rows_[r].id);
    // Example: a row by login "ana" can be edited by "ana" herself, or by anyone when showPicEdit
    // is set.
    const bool mine = showPicEdit || rows_[r].login == loginName;
    cshMine->btnEdit->setEnabled(mine);
    cshMine->btnDelete->setEnabled(mine);
}

void TfamCommentsPage::btnNewCommClick() {
    // A non-positive eidShown makes the frame's save insert a new row instead of changing one.
    cshMine->eidShown = -1;
    btnNewComm->hide();
    cshMine->btnEditClick();
}

void TfamCommentsPage::cshMinebtnEditClick() {
    btnNewComm->hide();
    cshMine->btnEditClick();
}

void TfamCommentsPage::cshMinebtnCancelClick() {
    btnNewComm->show();
    cshMine->btnCancelClick();
    if (rows_.isEmpty())
        cshMine->ShowCommentByID(-1);
    else
        qryCommentsAfterScroll();
}

void TfamCommentsPage::cshMinebtnSaveClick() {
    // Captured before the save, because a successful save may replace eidShown with the stored
    // row's key.
    const int before = cshMine->eidShown;
    cshMine->btnSaveClick();
    if (!cshMine->redData->isReadOnly()) return;  // refused: the edit stays
    btnNewComm->show();
    // A new comment saved as key 57 sets eidShown to 57, and the reload below reselects the row
    // whose id is 57. When eidShown is not positive, the key held before the save is looked up
    // instead.
    const int saved = cshMine->eidShown > 0 ? cshMine->eidShown : before;
    FillExpertComms(cshMine->idShown, true);
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r].id == saved) dbgComms->setCurrentCell(r, 0);
    emit changed(cshMine->idShown);
}

void TfamCommentsPage::cshMinebtnDeleteClick() {
    cshMine->btnDeleteClick();
    // The reload makes the newest remaining comment current, or clears the viewer when none are
    // left.
    FillExpertComms(cshMine->idShown, true);
    emit changed(cshMine->idShown);
}

}  // namespace st::detail
