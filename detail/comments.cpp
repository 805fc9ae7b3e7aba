/*
 * A panel that shows the comments on one entry in a rich text view and lets the user edit, save or
 * delete their own comment. FillBox assembles the view: the current expert's comment on the entry,
 * comments on its ancestors that are flagged show_in_kids and, when showOthers is set, the other
 * experts' comments on the entry. Each comment goes through appendRow, which marks search hits in
 * thlFound so that the optional step buttons can move between them. idShown holds the entry shown
 * and eidShown the comment that Edit loads and Save overwrites (-1 when there is none). Saving or
 * deleting writes through SaveComment or DeleteComment, refills the view and emits changed().
 */
#include "detail/comments.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "app/ui/formlayout.h"
#include "app/ui/messages.h"
#include "db/database.h"
#include "db/tablecursor.h"
#include "text/arshower.h"
#include "text/richfields.h"
#include "text/richview.h"

namespace st::detail {

namespace {
const QString kComments = QStringLiteral("Comments");
// 120 twips (6 points) before each annotation, in the document's pixels.
constexpr int kSpaceBefore = 120;
}  // namespace

TfamComments::TfamComments(QWidget* parent, bool stepRow) : TfamViewer(parent), thlFound(nullptr) {
    setObjectName(QStringLiteral("famComments"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    redData = new st::text::TRichView(this);
    redData->setObjectName(QStringLiteral("redData"));
    redData->setReadOnly(true);
    redData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redData->document()->setDefaultFont(QFont(QStringLiteral("Arial Unicode MS")));
    box->addWidget(redData, 1);
    // The hit list must know the view before appendRow adds any marks to it.
    thlFound.redText = redData;

    pnlEdit = st::app::ButtonRow(this, "pnlEdit",
                                 {{&btnEdit, "btnEdit"},
                                  {&btnDelete, "btnDelete"},
                                  {&btnSave, "btnSave"},
                                  {&btnCancel, "btnCancel"}});
    auto* row = static_cast<QHBoxLayout*>(pnlEdit->layout());
    chbKids = new QCheckBox(pnlEdit);
    chbKids->setObjectName(QStringLiteral("chbKids"));
    row->addWidget(chbKids);
    lblKids = new QLabel(pnlEdit);
    lblKids->setObjectName(QStringLiteral("lblKids"));
    lblKids->setBuddy(chbKids);
    row->addWidget(lblKids);
    row->addStretch();
    pnlEdit->hide();  // a window shows it for users who may edit
    box->addWidget(pnlEdit);
    if (stepRow) {
        auto* steps = new QHBoxLayout;
        st::app::StepButtons(this, steps,
                             {{&btnComFirst, "btnComFirst"},
                              {&btnComPrev, "btnComPrev"},
                              {&btnComNext, "btnComNext"},
                              {&btnComLast, "btnComLast"}});
        steps->addStretch();
        box->addLayout(steps);
        using st::app::Guarded;
        connect(btnComFirst, &QPushButton::clicked, this,
                Guarded([this] { thlFound.MarkFirst(); }));
        connect(btnComPrev, &QPushButton::clicked, this,
                Guarded([this] { thlFound.MarkPrevious(); }));
        connect(btnComNext, &QPushButton::clicked, this, Guarded([this] { thlFound.MarkNext(); }));
        connect(btnComLast, &QPushButton::clicked, this, Guarded([this] { thlFound.MarkLast(); }));
    }
    connect(btnEdit, &QPushButton::clicked, this, st::app::Guarded([this] { btnEditClick(); }));
    connect(btnSave, &QPushButton::clicked, this, st::app::Guarded([this] { btnSaveClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, st::app::Guarded([this] { btnCancelClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, st::app::Guarded([this] { btnDeleteClick(); }));

    const st::text::CopyMenu menu = st::text::MakeCopyMenu(redData, this);
    pmeCopy = menu.menu;
    icrCopy = menu.copy;
    icrSelectall = menu.selectAll;
    st::app::ApplyLayout(this, QStringLiteral("TfamComments"));
    // Every panel starts in view mode, with Save, Cancel and the kids checkbox hidden.
    SetViewMode();
}

void TfamComments::SetEditMode() {
    redData->setReadOnly(false);
    btnEdit->hide();
    btnDelete->show();
    btnSave->show();
    btnCancel->show();
    // The show-in-kids choice is offered only in stand-alone use; elsewhere btnSaveClick stores
    // the flag as set.
    chbKids->setVisible(stand_alone);
    lblKids->setVisible(stand_alone);
}

void TfamComments::SetViewMode() {
    redData->setReadOnly(true);
    btnEdit->show();
    btnDelete->show();
    btnSave->hide();
    btnCancel->hide();
    chbKids->hide();
    lblKids->hide();
}

void TfamComments::MakeTopOffset(int spz, int nOffs) {
    QTextCursor c(redData->document());
    c.setPosition(spz);
    QTextBlockFormat f = c.blockFormat();
    // 120 twips give 120 / 20 = 6 points, and 6 * 4 / 3 = 8 pixels of top margin.
    f.setTopMargin(nOffs / 20.0 * 4.0 / 3.0);  // twips to points to pixels
    c.setBlockFormat(f);
}

void TfamComments::appendRow(const QVariant& rich, const QColor& colour, const QColor& hit,
                             bool sapo) {
    // The caret moves to the end so that each comment is appended after the previous one, with a
    // paragraph break once the view holds text.
    const int pos = redData->textLength();
    redData->setSelection(pos, 0);
    if (pos > 0) st::text::EnsureBreakBeforeCaret(redData);
    const int start = redData->selStart();
    // When the RTF cannot be inserted, no marks or spacing are added for this comment.
    if (!st::text::InsertRtfAtCaret(redData, st::text::FieldBytes(rich), colour)) return;
    const int end = redData->selStart();
    MakeTopOffset(start, kSpaceBefore);
    st::text::HiliCoo tpl;
    tpl.id1 = -1;
    tpl.id2 = -1;
    // start..end covers just the inserted comment, so its hits are marked only there; the code
    // page comes from papa, and is 1251 when there is none.
    thlFound.AddNewMarks(tpl, redData, start, end, hit, sapo, papa ? papa->CodePage : 1251);
    redData->setSelection(end, 0);
}

void TfamComments::FillBox(int nid, bool freget) {
    // The same entry is not reloaded unless freget forces it, as Save, Cancel and Delete do to
    // discard or show edits.
    if (!freget && nid == idShown) return;
    SetViewMode();
    // Outside stand-alone use the box switches to view mode and keeps its contents; idShown is not
    // updated.
    if (!stand_alone) return;
    idShown = nid;
    redData->clear();
    thlFound.ClearData();
    btnEdit->setEnabled(nid > 0);
    btnDelete->setEnabled(nid > 0);
    eidShown = -1;
    if (nid <= 0 || !papa || !papa->database()) return;

    // The entry and its ancestors: through the tree when it shows the entry
    // selected, else through the entries' parent links.
    QList<int> walk;
    const int sel = papa->selectedNode();
    if (sel >= 0 && std::abs(papa->model()->node(sel).data) == nid) {
        // The walk lists the entry first and then each ancestor up to the root, using the tree
        // node's data without its sign.
        for (int n = sel; n >= 0; n = papa->model()->node(n).parent)
            walk << std::abs(papa->model()->node(n).data);
    } else {
        papa->OpenTable();
        // The climb stops at an id of zero or less, at an id already seen (so a parent loop cannot
        // go on forever), or at an id with no row.
        for (int id = nid; id > 0 && !walk.contains(id) && papa->tblEntries.findKey({id});
             id = papa->tblEntries.field(QStringLiteral("Parent_ID")).toInt())
            walk << id;
        papa->CloseTable();
    }
    st::db::TableCursor look(papa->database(), kComments, QStringLiteral("Comment_look"));
    for (int a : walk) {
        // The Comment_look index is keyed by entry then expert, so this finds the current expert's
        // comment on each entry in the walk.
        if (!look.findKey({a, expert_id})) continue;
        if (a == nid) {
            appendRow(look.field(QStringLiteral("rich_text")), st::text::colours::own,
                      st::text::colours::hitOwn, false);
            // Only the comment on the entry itself becomes editable; ancestor comments are shown
            // as context.
            eidShown = look.field(QStringLiteral("comment_id")).toInt();
        } else if (look.field(QStringLiteral("show_in_kids")).toInt() != 0) {
            appendRow(look.field(QStringLiteral("rich_text")), st::text::colours::context,
                      st::text::colours::hitOther, false);
        }
    }
    if (showOthers) {
        st::db::TableCursor time(papa->database(), kComments, QStringLiteral("Comment_time"));
        // Seeking on the leading column alone lands on the entry's first comment in Comment_time
        // order; the loop ends at the first row of another entry and skips the current expert,
        // whose comment is already shown.
        for (bool ok = time.seek(QVariantList{nid}); ok && !time.eof(); time.next()) {
            if (time.field(QStringLiteral("entry_id")).toInt() != nid) break;
            if (time.field(QStringLiteral("expert_id")).toInt() == expert_id) continue;
            appendRow(time.field(QStringLiteral("rich_text")), st::text::colours::own,
                      st::text::colours::hitOwn, false);
        }
    }
    // The hits are sorted once all comments are in, so the step buttons move through them in
    // order.
    thlFound.SortFoundList();
    redData->setSelection(0, 0);
}

void TfamComments::ShowCommentByID(int eid) {
    SetViewMode();
    eidShown = eid;
    redData->clear();
    thlFound.ClearData();
    if (eid < 0 || !papa || !papa->database()) return;
    st::db::TableCursor t(papa->database(), kComments);
    // Looks the comment up by primary key; this is the one caller that passes true for sapo to
    // appendRow.
    if (t.findKey({eid})) {
        appendRow(t.field(QStringLiteral("rich_text")), st::text::colours::own,
                  st::text::colours::hitOwn, true);
        thlFound.SortFoundList();
        redData->setSelection(0, 0);
    } else {
        eidShown = -1;
    }
}

void TfamComments::btnEditClick() {
    if (idShown <= 0) return;
    SetEditMode();
    redData->clear();
    thlFound.ClearData();
    // A new comment starts with show-in-kids checked; an existing comment replaces this with its
    // stored flag.
    chbKids->setChecked(true);
    if (eidShown > 0 && papa && papa->database()) {
        st::db::TableCursor t(papa->database(), kComments);
        if (t.findKey({eidShown})) {
            st::text::LoadRichFromField(redData, t.field(QStringLiteral("rich_text")));
            chbKids->setChecked(t.field(QStringLiteral("show_in_kids")).toInt() != 0);
        }
    }
    redData->setFocus();
}

void TfamComments::btnSaveClick() {
    if (idShown <= 0 || !papa || !papa->database()) return;
    CommentWrite w;
    w.commentId = eidShown;
    w.entryId = idShown;
    w.expertId = expert_id;
    w.richText = st::text::RichFieldValue(redData);
    w.plainText = st::text::GetRichPlainText(redData);
    // Outside stand-alone use the checkbox is hidden, so the comment is always stored as shown to
    // child entries.
    w.showInKids = !stand_alone || chbKids->isChecked();
    try {
        const int id = SaveComment(*papa->database(), w, rights ? rights() : CommentRights{});
        // SaveComment's positive id becomes eidShown, so a new comment is edited in place the next
        // time.
        if (id > 0) eidShown = id;
    } catch (const st::db::DbError& e) {
        // The edit stays on screen, so nothing typed is lost.
        st::app::ShowMessage(e.text());
        return;
    }
    FillBox(idShown, true);
    emit changed();
}

void TfamComments::btnCancelClick() {
    // Reloading with freget drops the edited text and returns the panel to view mode.
    FillBox(idShown, true);
}

void TfamComments::btnDeleteClick() {
    if (eidShown <= 0 || !papa || !papa->database()) return;
    try {
        DeleteComment(*papa->database(), eidShown, rights ? rights() : CommentRights{});
    } catch (const st::db::DbError& e) {
        st::app::ShowMessage(e.text());
        return;
    }
    // Refilling shows the entry without the deleted comment; FillBox resets eidShown before it
    // looks again.
    FillBox(idShown, true);
    emit changed();
}

}  // namespace st::detail
