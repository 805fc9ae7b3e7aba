/*
 * Shows the synonym text of one kind for the entry that the tree passes to FillBox, with one tab
 * per kind that the entry's list defines in SYN_NAME, and lets the user edit, save or delete that
 * text in SYNONYM. FillBox is the hub. It rebuilds the tabs only when the entry belongs to a
 * different list, and picks the tab by the last name or kind shown or by the allowed-kind mask. It
 * then loads the entry's own row, or an ancestor's row for kinds marked to add the parent, and
 * follows PARENT_ID links. The tab handler and the save, cancel and delete buttons all end by
 * calling FillBox with reload set, so idShown, sydShown and the tabs are settled in one place.
 * SetPapaValue must run first, since the tree and both cursors' database come from it.
 */
#include "detail/synonshow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/ui/datamodule.h"
#include "app/ui/formlayout.h"
#include "db/database.h"
#include "db/schema.h"
#include "search/codeformat.h"
#include "text/arshower.h"
#include "text/fold.h"
#include "text/richfields.h"
#include "text/richview.h"

namespace st::detail {

namespace {
// Codes of kinds that inherit from an ancestor are kept in the tab data raised by this amount, and
// kindOf takes it off again for any code above 5000. Example: SYN_NUMBER 3 with IS_ADD_PARENT 1
// becomes 10003; kindOf(10003) gives 3, while kindOf(3) and kindOf(-1) stay as they are.
constexpr int kAddParent = 10000;
int kindOf(int code) {
    return code > 5000 ? code - kAddParent : code;
}
}  // namespace

// The two cursors read SYN_NAME and SYNONYM through the named indexes and have no database until
// SetPapaValue. The highlighter gets its text view below, once redData exists.
TfrmSynonShow::TfrmSynonShow(QWidget* parent)
    : TfamViewer(parent),
      tblSynName(nullptr, QStringLiteral("SYN_NAME"), QStringLiteral("SYN_Search")),
      tblSynon(nullptr, QStringLiteral("SYNONYM"), QStringLiteral("SYN_SEARCH")),
      thlFound(nullptr) {
    setObjectName(QStringLiteral("frmSynonShow"));
    box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    tbcNames = new QTabBar(this);
    tbcNames->setObjectName(QStringLiteral("tbcNames"));
    tbcNames->setExpanding(false);
    box->addWidget(tbcNames);
    redData = new st::text::TRichView(this);
    redData->setObjectName(QStringLiteral("redData"));
    redData->setReadOnly(true);
    redData->document()->setDefaultFont(QFont(QStringLiteral("Arial Unicode MS")));
    body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    body->addWidget(redData, 1);
    box->addLayout(body, 1);
    thlFound.redText = redData;
    pnlEdit = st::app::ButtonRow(this, "pnlEdit",
                                 {{&btnEdit, "btnEdit"},
                                  {&btnDelete, "btnDelete"},
                                  {&btnSave, "btnSave"},
                                  {&btnCancel, "btnCancel"}});
    auto* row = static_cast<QHBoxLayout*>(pnlEdit->layout());
    row->addStretch();
    pnlEdit->hide();  // a window shows it for users who may edit
    box->addWidget(pnlEdit);
    // Clicks, keys and the wheel all change the current tab.
    connect(tbcNames, &QTabBar::currentChanged, this, &TfrmSynonShow::tbcNamesChange);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmSynonShow::btnEditClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSynonShow::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSynonShow::btnCancelClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmSynonShow::btnDeleteClick);

    const st::text::CopyMenu menu = st::text::MakeCopyMenu(redData, this);
    pmeCopy = menu.menu;
    icrCopy = menu.copy;
    icrSelectall = menu.selectAll;
    st::app::ApplyLayout(this, QStringLiteral("TfrmSynonShow"));
    // Starts read-only with Edit and Delete shown, whether or not the edit row itself is visible.
    SetViewMode();
}

// A null tree detaches both cursors, and FillBox then hides the panel on its next call.
void TfrmSynonShow::SetPapaValue(st::tree::TfamTreeV* cpa) {
    papa = cpa;
    tblSynName.setDatabase(cpa ? cpa->database() : nullptr);
    tblSynon.setDatabase(cpa ? cpa->database() : nullptr);
}

void TfrmSynonShow::MakeTabless(QLabel* lbNewCap) {
    tbcNames->hide();
    lbCaption = lbNewCap;
    if (lbNewCap) box->insertWidget(0, lbNewCap);
    isTabless = true;
}

void TfrmSynonShow::MakeTabless2(QLabel* lbNewCap, QWidget* holder) {
    tbcNames->hide();
    ebCaption = lbNewCap;
    // With a holder, the holder goes to the left of the text instead of the label; without one,
    // the label itself goes there.
    if (QWidget* w = holder ? holder : lbNewCap) body->insertWidget(0, w);
    isTabless = true;
}

// Sets whichever caption controls the tabless calls supplied; with tabs both are null and nothing
// happens.
void TfrmSynonShow::setCaptions(const QString& text) {
    for (QLabel* l : {lbCaption, ebCaption})
        if (l) l->setText(text);
}

// isShown makes repeated calls harmless; the owner's MakeVisible hook, when set, replaces the
// panel's own show().
void TfrmSynonShow::ShowSelf() {
    if (isShown) return;
    if (MakeVisible)
        MakeVisible();
    else
        show();
    isShown = true;
}

void TfrmSynonShow::HideSelf() {
    if (!isShown) return;
    if (MakeInvisible)
        MakeInvisible();
    else
        hide();
    isShown = false;
}

// Delete stays visible in both modes; FillBox enables it from sydShown.
void TfrmSynonShow::SetEditMode() {
    redData->setReadOnly(false);
    btnEdit->hide();
    btnDelete->show();
    btnSave->show();
    btnCancel->show();
}

void TfrmSynonShow::SetViewMode() {
    redData->setReadOnly(true);
    btnEdit->show();
    btnDelete->show();
    btnSave->hide();
    btnCancel->hide();
}

// Returns the raw tab code, still raised by kAddParent for inheriting kinds, or -1 when no tab is
// selected.
int TfrmSynonShow::selectedCode() const {
    const int i = tbcNames->currentIndex();
    return i < 0 ? -1 : tbcNames->tabData(i).toInt();
}

// Texts of the synUKT kind break lines by the code word-break rule from search; every other kind
// gets the view's usual rule back.
void TfrmSynonShow::applyWordBreak(int kind) {
    if (kind == st::db::synUKT)
        redData->setWordBreakRule(st::search::CodeWordBreak);
    else
        redData->restoreWordBreakRule();
}

// Reads the kinds of list rid into the head record the first time only, since the names are cached
// there. The seek on (rid, 0) lands on the list's first row, and the loop stops at the first row
// of another list.
bool TfrmSynonShow::loadKinds(st::tree::TLRevsInfo& head, int rid) {
    if (!head.syNames.isEmpty()) return true;  // built once per list
    const bool refer = st::app::TdmMain::OptionalSchemaOf(*papa->database()).referRevision;
    for (bool ok = tblSynName.seek(QVariantList{rid, 0}); ok && !tblSynName.eof();
         tblSynName.next()) {
        if (tblSynName.field(QStringLiteral("REVISION_ID")).toInt() != rid) break;
        int code = tblSynName.field(QStringLiteral("SYN_NUMBER")).toInt();
        const int add = tblSynName.field(QStringLiteral("IS_ADD_PARENT")).toInt();
        if (add == 1 || add == 2) code += kAddParent;
        head.syNames << tblSynName.field(QStringLiteral("NAME")).toString();
        head.syCodes << code;
        // Without the optional Refer_Revision_ID column every kind gets 0, which keeps bt2Action
        // hidden in FillBox.
        head.rrids << (refer ? tblSynName.field(QStringLiteral("Refer_Revision_ID")).toInt() : 0);
    }
    tblSynName.close();
    return true;
}

// Inserts one stored text at the caret in the given colour, then marks search hits inside exactly
// the inserted range s..e. id2 tags the marks with the SYNONYM row they came from, -1 for the
// first row. If the insert fails, nothing is marked and the caret stays where it was.
void TfrmSynonShow::appendText(const QVariant& text, const QColor& colour, const QColor& hit,
                               int id2, int kind) {
    const int s = redData->selStart();
    if (!st::text::InsertRtfAtCaret(redData, st::text::FieldBytes(text), colour)) return;
    const int e = redData->selStart();
    st::text::HiliCoo tpl;
    tpl.id1 = -1;
    tpl.id2 = id2;
    const int cp = papa ? papa->CodePage : 1251;
    thlFound.AddNewMarks(tpl, redData, s, e, hit, true, cp);
    // Texts of the synUKT kind get a second set of marks from AddNewZEDMarks over the same range.
    if (kind == st::db::synUKT) thlFound.AddNewZEDMarks(tpl, redData, s, e, hit, true);
    // Collapses the selection at the end, so the next append goes after this text.
    redData->setSelection(e, 0);
}

// Without freget, a repeated call for the entry already shown does nothing; each caller in this
// class passes true to force a reload.
void TfrmSynonShow::FillBox(int nid, bool freget) {
    if (!freget && nid == idShown) return;
    // Any pending edit is dropped: the view goes back to read-only before anything else happens.
    SetViewMode();
    if (nid < 0 || !papa) {
        HideSelf();
        idShown = -1;
        sydShown = -1;
        sydClosest = -1;
        return;
    }
    // The entry's head record gives the revision id that keys both the kinds and the inheritance
    // walk below.
    const int rec = papa->FindHeadRec(nid, true);
    st::tree::TLRevsInfo* head = rec >= 0 ? &papa->liHeads[rec] : nullptr;
    if (!head) {
        HideSelf();
    } else {
        const int rid = head->rev_id;
        // Tabs are rebuilt only when the entry belongs to a different list from the one shown, so
        // within one list the user's tab stays.
        if (rid != ridShown) {
            loadKinds(*head, rid);
            if (head->syNames.isEmpty()) {
                HideSelf();
            } else {
                // Signals are blocked so that removing and adding tabs does not run tbcNamesChange
                // and recurse into FillBox.
                const QSignalBlocker quiet(tbcNames);
                while (tbcNames->count()) tbcNames->removeTab(0);
                for (int i = 0; i < head->syNames.size(); ++i) {
                    tbcNames->addTab(head->syNames[i]);
                    tbcNames->setTabData(i, head->syCodes[i]);
                }
                tbcNames->updateGeometry();
                // The tab is chosen in this order: the name the user last chose, then the last tab
                // whose code equals naidShown with or without the parent offset, then the last tab
                // whose kind has its bit set in naidAllowed. Example: naidAllowed 0b1010 accepts
                // kinds 1 and 3, so code 10003 matches. Kinds outside 0..31 never match the mask.
                int found = head->syNames.indexOf(nameShown);
                for (int i = int(head->syCodes.size()) - 1; found < 0 && i >= 0; --i)
                    if (head->syCodes[i] == naidShown || head->syCodes[i] == naidShown + kAddParent)
                        found = i;
                for (int i = int(head->syCodes.size()) - 1; found < 0 && naidAllowed && i >= 0;
                     --i) {
                    const int k = kindOf(head->syCodes[i]);
                    if (k >= 0 && k < 32 && (naidAllowed >> k) & 1) found = i;
                }
                if (found >= 0) {
                    tbcNames->setCurrentIndex(found);
                    ShowSelf();
                } else if (isTabless) {
                    HideSelf();
                } else {
                    // With tabs, it falls back to the first tab when none is current.
                    if (tbcNames->currentIndex() < 0) tbcNames->setCurrentIndex(0);
                    ShowSelf();
                }
                if (isShown) {
                    setCaptions(tbcNames->tabText(tbcNames->currentIndex()));
                    naidReal = kindOf(selectedCode());
                    applyWordBreak(naidReal);
                } else {
                    // A naidReal of -1 marks that no kind fitted this list; the branch below then
                    // keeps the panel hidden for later entries of the same list.
                    naidReal = -1;
                }
            }
            ridShown = rid;
        } else if (!isShown && !head->syNames.isEmpty() && naidReal >= 0) {
            ShowSelf();
        }
        // bt2Action is shown only when the current kind refers to another revision, that is, when
        // its rrid is nonzero.
        if (bt2Action && isShown) {
            const int i = tbcNames->currentIndex();
            bt2Action->setVisible(i >= 0 && i < head->rrids.size() && head->rrids[i] != 0);
        }
    }
    if (isShown && head) {
        // Looks up the entry's own row of this kind. sydShown is that row's id or -1, and only an
        // own row lets Delete act.
        const int code = selectedCode();
        const bool addParent = code > 5000;
        const int kind = kindOf(code);
        sydShown = tblSynon.findKey({nid, kind})
                       ? tblSynon.field(QStringLiteral("SYNONYM_ID")).toInt()
                       : -1;
        sydClosest = sydShown;
        bool found = sydShown > 0;
        // An inheriting kind with no own row borrows the text of the nearest ancestor that has
        // one; the list root itself has nothing above it to borrow from.
        if (!found && addParent && nid != ridShown) {
            const int sel = papa->selectedNode();
            // When the tree's selected node is this entry, its parent chain is walked upward and
            // stops at the first ancestor with a row or at the list root ridShown. Node data are
            // compared by absolute value.
            if (sel >= 0 && std::abs(papa->model()->node(sel).data) == nid) {
                for (int n = papa->model()->node(sel).parent; n >= 0 && !found;
                     n = papa->model()->node(n).parent) {
                    const int anc = std::abs(papa->model()->node(n).data);
                    found = tblSynon.findKey({anc, kind});
                    if (anc == ridShown) break;
                }
            } else {
                // Otherwise only the list root is tried, taken from the entry's REVISION_ID in the
                // entries table, which is opened just for this lookup.
                papa->OpenTable();
                int root = 0;
                if (papa->tblEntries.findKey({nid}))
                    root = papa->tblEntries.field(QStringLiteral("REVISION_ID")).toInt();
                papa->CloseTable();
                found = root > 0 && tblSynon.findKey({root, kind});
            }
        }
        // A borrowed text shows like an own one, but sydShown stays -1, so Edit starts empty and
        // Save creates the entry's own row.
        redData->clear();
        thlFound.ClearData();
        if (found) {
            // sydClosest names the row actually shown, whether own or borrowed.
            sydClosest = tblSynon.field(QStringLiteral("SYNONYM_ID")).toInt();
            appendText(tblSynon.field(QStringLiteral("TEXT")), st::text::colours::own,
                       st::text::colours::hitOwn, -1, kind);
            // Rows linked by PARENT_ID continue the text, each on a new line.
            st::db::TableCursor byKey(papa->database(), QStringLiteral("SYNONYM"));
            // seen stops the PARENT_ID chain at a row already shown, so a cycle cannot loop
            // forever; the chain also ends at 0 or at a missing key.
            QList<int> seen{sydClosest};
            for (int next = tblSynon.field(QStringLiteral("PARENT_ID")).toInt();
                 next > 0 && !seen.contains(next) && byKey.findKey({next});
                 next = byKey.field(QStringLiteral("PARENT_ID")).toInt()) {
                seen << next;
                st::text::EnsureBreakBeforeCaret(redData);
                appendText(byKey.field(QStringLiteral("TEXT")), st::text::colours::context,
                           st::text::colours::hitOther, next, kind);
            }
            // The found list is sorted once, after every piece has added its marks.
            thlFound.SortFoundList();
        }
        tblSynon.close();
        // Moves the caret to the start so the view opens at the top of the text.
        redData->setSelection(0, 0);
    } else {
        sydShown = -1;
        sydClosest = -1;
    }
    idShown = nid;
    // Delete works only on an own row; a borrowed or missing text disables it.
    btnDelete->setEnabled(sydShown > 0);
}

// Storing the chosen name and kind in nameShown and naidShown makes FillBox prefer the same tab
// for the entries that follow, even in other lists.
void TfrmSynonShow::tbcNamesChange(int index) {
    if (index < 0) return;
    {
        // Called directly, the tab follows without coming back here.
        const QSignalBlocker quiet(tbcNames);
        tbcNames->setCurrentIndex(index);
    }
    nameShown = tbcNames->tabText(index);
    naidShown = naidReal = kindOf(tbcNames->tabData(index).toInt());
    applyWordBreak(naidReal);
    setCaptions(nameShown);
    // Reloads the entry shown with the text of the new kind.
    FillBox(idShown, true);
}

// Edit loads only the own row's stored text, not the PARENT_ID continuation shown in view mode. If
// that row has vanished, sydShown becomes -1 so that the later save inserts a new row.
void TfrmSynonShow::btnEditClick() {
    if (idShown <= 0) return;
    redData->clear();
    thlFound.ClearData();
    if (sydShown > 0) {
        st::db::TableCursor byKey(papa->database(), QStringLiteral("SYNONYM"));
        if (byKey.findKey({sydShown}))
            st::text::LoadRichFromField(redData, byKey.field(QStringLiteral("TEXT")));
        else
            sydShown = -1;
    }
    SetEditMode();
    redData->setFocus();
}

void TfrmSynonShow::btnSaveClick() {
    // Save needs an entry, a selected tab and a tree. The kind saved is the tab's kind without the
    // parent offset.
    if (idShown <= 0 || tbcNames->currentIndex() < 0 || !papa) return;
    st::db::Database& db = *papa->database();
    const int kind = kindOf(selectedCode());
    {
        // The new key and the row go in one write transaction, so two
        // instances saving at once never take the same key.
        st::db::Transaction tr(db);
        st::db::TableCursor t(&db, QStringLiteral("SYNONYM"));
        // A row deleted in the meantime is created again instead of edited.
        if (sydShown > 0 && !t.findKey({sydShown})) sydShown = -1;
        if (sydShown > 0) {
            t.edit();
        } else {
            sydShown =
                int(st::db::NextKey(db, QStringLiteral("SYNONYM"), QStringLiteral("SYNONYM_ID")));
            t.insert();
            t.setField(QStringLiteral("SYNONYM_ID"), sydShown);
            t.setField(QStringLiteral("ENTRY_ID"), idShown);
            t.setField(QStringLiteral("SYN_NUMBER"), kind);
        }
        const QString plain = st::text::GetRichPlainText(redData);
        // Texts of the synUKT kind are stored as plain text, with Plain_Text holding the codes
        // normalized. Other kinds keep their rich text, and Plain_Text holds MakePlaneString of
        // the plain text padded with one space at each end.
        if (kind == st::db::synUKT) {
            t.setField(QStringLiteral("TEXT"), plain);
            t.setField(QStringLiteral("Plain_Text"), st::search::NormalizeUKTCodes(plain));
        } else {
            st::text::SaveRichToField(redData, t, QStringLiteral("TEXT"));
            t.setField(QStringLiteral("Plain_Text"),
                       st::text::MakePlaneString(u' ' + plain + u' '));
        }
        t.post();
        tr.commit();
    }
    // The refill finds the row just written as the entry's own, so Delete becomes enabled.
    FillBox(idShown, true);
}

// Dropping the edits is a plain reload: FillBox restores view mode and shows the stored text.
void TfrmSynonShow::btnCancelClick() {
    FillBox(idShown, true);
}

void TfrmSynonShow::btnDeleteClick() {
    if (sydShown <= 0 || !papa) return;
    {
        st::db::Transaction tr(*papa->database());
        st::db::TableCursor t(papa->database(), QStringLiteral("SYNONYM"));
        if (t.findKey({sydShown})) t.remove();
        tr.commit();
    }
    // After the delete, an inheriting kind may show an ancestor's text again.
    FillBox(idShown, true);
}

}  // namespace st::detail
