/*
 * Shows list entries as a tree in a QTreeView over an EntryTreeModel, marks search hits in it,
 * keeps the list heads and which of them are visible, and announces the current entry id to
 * registered viewer callbacks. FillTree1 reads a query through EntryTreeLoader inside one read
 * transaction and rebuilds the model, while FillTree0 loads the whole list once and then only
 * re-marks hits from a narrower query. A node's data holds the entry id, and its sign tells a hit
 * (positive) from a non-hit. The cursor tblEntries is shared through the counted
 * OpenTable/CloseTable pair. isBlockShow silences announcements while a fill is running, and every
 * current-row change reaches viewers through trListChange and ShowEntry.
 */
#include "tree/treev.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/core/localtexts.h"
#include "app/core/wordtable.h"
#include "text/fold.h"
#include "text/hilight.h"
#include "tree/treedelegate.h"

namespace st::tree {

using st::db::Query;

// Remembers whether updates were on, so nested suspenders on one widget leave it as found: an
// inner one restores false and only the outermost restores true.
RepaintSuspender::RepaintSuspender(QWidget* w) : w_(w), was_(w->updatesEnabled()) {
    w_->setUpdatesEnabled(false);
}

RepaintSuspender::~RepaintSuspender() {
    w_->setUpdatesEnabled(was_);
}

TfamTreeV::TfamTreeV(QWidget* parent)
    : QWidget(parent),
      qrySelectAll(nullptr, kWholeListSQL),
      tblEntries(nullptr, QStringLiteral("LIST_ENTRIES"), QStringLiteral("PrimaryKey")),
      qryGetHeads(nullptr, kHeadsSQL),
      model_(new EntryTreeModel(this)) {
    setObjectName(QStringLiteral("famTreeV"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    trList = new QTreeView(this);
    trList->setObjectName(QStringLiteral("trList"));
    trList->setModel(model_);
    trList->setHeaderHidden(true);
    trList->setUniformRowHeights(true);
    trList->setIndentation(19);
    trList->setSelectionMode(QAbstractItemView::SingleSelection);
    trList->setSelectionBehavior(QAbstractItemView::SelectRows);
    trList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trList->setItemDelegate(new TreeHitDelegate(this));
    // A long caption is read by scrolling sideways: the column is as wide as
    // the widest caption around the shown rows, and never narrower than
    // the view.
    trList->header()->setStretchLastSection(false);
    trList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // eventFilter uses viewport resizes to keep the column at least as wide as the view.
    trList->viewport()->installEventFilter(this);
    QFont f(QStringLiteral("Arial Unicode MS"), 10);
    trList->setFont(f);
    box->addWidget(trList);
    // Every current-index change, including those made by selectNode and clearSelection, reaches
    // viewers through trListChange.
    connect(trList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { trListChange(); });
}

TfamTreeV::~TfamTreeV() = default;

bool TfamTreeV::eventFilter(QObject* watched, QEvent* e) {
    // With ResizeToContents and no stretching, the minimum section size is what widens a short
    // column to the full viewport width. The event still goes on to the base filter.
    if (watched == trList->viewport() && e->type() == QEvent::Resize)
        trList->header()->setMinimumSectionSize(static_cast<QResizeEvent*>(e)->size().width());
    return QWidget::eventFilter(watched, e);
}

void TfamTreeV::SetDatabase(st::db::Database* db) {
    db_ = db;
    qrySelectAll.setDatabase(db);
    tblEntries.setDatabase(db);
    qryGetHeads.setDatabase(db);
    // The lock count starts over for the new connection. tblEntries itself is not closed here.
    lckEntries = 0;
}

// ---- the shared cursor ----------------------------------------------------

void TfamTreeV::OpenTable() {
    // Only the outermost call opens the cursor. Nested calls only count, so an inner caller never
    // disturbs an outer one's position.
    if (lckEntries <= 0) {
        lckEntries = 1;
        if (!tblEntries.isOpen()) tblEntries.open();
    } else {
        ++lckEntries;
    }
}

void TfamTreeV::CloseTable() {
    if (lckEntries > 1) {
        --lckEntries;
    } else {
        lckEntries = 0;
        tblEntries.close();
    }
    // This runs after every call, not only the outermost. The cursor is open again afterwards, and
    // callers must seek with findKey before reading, as FindHeadRec and BuildRevisionScreen do.
    tblEntries.open();  // open again, with a fresh state
}

// ---- heads and filters ----------------------------------------------------

void TfamTreeV::FillHeads() {
    liHeads = ReadListHeads(qryGetHeads, liHeads);
    // Head positions may change with a new head list, so the cache used by FindHeadRec is cleared.
    liSaved_id = -1;
    liSaved_po = -1;
    Make_liVisibles();
}

QString TfamTreeV::ChangeSQL(const QString& text) const {
    return ApplyVisibleLists(text, liVisibles);
}

// The SQL must be rewritten before the query is opened, as FillTree0 does with qrySelectAll.
void TfamTreeV::ChangeSQL(Query& q) const {
    q.setSQL(ChangeSQL(q.sql()));
}

void TfamTreeV::Make_liVisibles() {
    liVisibles = MakeVisibleLists(liHeads, liShowHeads);
}

QString TfamTreeV::MakeTreeString(const Query& qry, const QString& sti) const {
    // A set hook decides the caption alone. Here, for example, "  Intro " becomes "Intro", and a
    // blank title becomes twenty spaces so the row still has a caption to draw and click.
    if (TreeItemMaker) return TreeItemMaker(qry, sti);
    const QString t = sti.trimmed();
    return t.isEmpty() ? QString(20, u' ') : t;
}

// ---- loading --------------------------------------------------------------

void TfamTreeV::clearSelection() {
    trList->selectionModel()->clearSelection();
    // Clearing the current index as well as the selection makes currentChanged fire, which
    // announces -1 unless isBlockShow is set.
    trList->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
}

void TfamTreeV::FillTree1(Query& queEcc, TLAutoExpand rulExpand) {
    // The check is by identity: only qrySelectAll itself counts as the whole list, never a copy
    // with the same SQL.
    const bool whole = &queEcc == &qrySelectAll;
    {
        RepaintSuspender paused(trList);
        // The whole list is already loaded, so there is nothing to do. FullShown is cleared again
        // by GetRevisionVisibility and by a failed load.
        if (FullShown && whole) return;
        const int remembered = id_shown;
        // The block is set before the selection is cleared, so clearing neither announces -1 nor
        // overwrites id_shown, which is read back as remembered.
        isBlockShow = true;
        clearSelection();
        model_->beginFill();
        // A load that fails leaves an empty tree: the reset closed, viewers free.
        auto failed = qScopeGuard([this] {
            model_->endFill();
            FullShown = false;
            isBlockShow = false;
        });
        FullShown = whole;
        // An open query is rewound rather than reopened.
        if (!queEcc.isOpen())
            queEcc.open();
        else
            queEcc.first();
        // An empty result gives one placeholder row with data 0: not a hit for findHit, and with
        // no entry id. Each fill flag is reset by hand after the guard is dismissed, so endFill
        // runs once.
        if (queEcc.eof()) {
            static const st::app::WordTable noWords;
            model_->append(
                -1, 0,
                st::app::ComposeText(st::app::TextId::noEntryFound, languageNumber_, noWords));
            failed.dismiss();
            model_->endFill();
            clearSelection();
            isBlockShow = false;
            ShowEntry(-1, false);
            return;
        }
        int reselect = -1;
        {
            // The loader reads all nodes inside one read transaction, which lasts until the model
            // is filled.
            st::db::ReadTransaction snapshot(db_);
            EntryTreeLoader loader(db_);
            std::vector<LoadedNode> nodes = loader.load(queEcc);
            PlaceHeads(nodes, liHeads, liMaxLev);
            static const Query none;
            model_->reserve(int(nodes.size()));
            for (const LoadedNode& n : nodes) {
                // Only the title is known at this point, so a TreeItemMaker hook receives an empty
                // query here.
                const int node = model_->append(n.parent, n.data, MakeTreeString(none, n.title));
                // State 1 marks a hidden head. A picture entry gets 2 when it is a hit and 3 when
                // it is not, the same choice SetPictureIcon makes by sign: data 57 gives 2, data
                // -57 gives 3.
                if (n.hiddenHead)
                    model_->setNodeState(node, 1);
                else if (n.pictureKey == 1)
                    model_->setNodeState(node, n.data > 0 ? 2 : 3);
                // If several nodes carry the remembered id, the last of them is reselected.
                if (n.id() == remembered) reselect = node;
            }
        }
        failed.dismiss();
        model_->endFill();
        if (rulExpand == laxAlways || (rulExpand == laxAuto && showExpanded)) trList->expandAll();
        isBlockShow = false;
        // selectNode moves the current index, and currentChanged announces the entry. The return
        // skips the announcement of -1.
        if (reselect >= 0) {
            selectNode(reselect);
            return;
        }
        clearSelection();
    }
    ShowEntry(-1, false);
}

void TfamTreeV::FillTree0(Query& queEcc, TLAutoExpand) {
    // The whole list is built once. If qrySelectAll is the query asked for, FillTree1 shows it
    // fully and no hits are marked. Otherwise it is filtered to the visible lists, loaded
    // unexpanded and closed again, and queEcc only re-marks hits.
    if (!FullShown) {
        const bool whole = &queEcc == &qrySelectAll;
        if (!whole) {
            ChangeSQL(qrySelectAll);
            qrySelectAll.open();
        }
        FillTree1(qrySelectAll, laxNo);
        if (whole) return;
        qrySelectAll.close();
    }
    RepaintSuspender paused(trList);
    if (!queEcc.isOpen())
        queEcc.open();
    else
        queEcc.first();
    // The getter hands over the plain entry id (abs of data), and the setter writes back the value
    // that marks a hit or a non-hit.
    MarkHitsInStep(
        model_->count(), [this](int i) { return std::abs(model_->node(i).data); },
        [this](int i, int v) { model_->setNodeData(i, v); }, queEcc);
    model_->refresh();
}

// Returns the index in liHeads of the head list that holds entry nid, or -1. With isCacheIt, the
// answer is kept for the next call with the same id, a -1 answer included.
int TfamTreeV::FindHeadRec(int nid, bool isCacheIt) {
    if (nid <= 0) return -1;
    if (nid == liSaved_id) return liSaved_po;
    int result = -1;
    const int sel = selectedNode();
    // Fast path: the selected node shows nid. The search climbs above liMaxLev, then walks up the
    // parents until one is a head's tree position, scanning heads from last to first.
    if (sel >= 0 && std::abs(model_->node(sel).data) == nid) {
        int n = sel;
        while (n >= 0 && model_->node(n).level > liMaxLev) n = model_->node(n).parent;
        for (; n >= 0 && result < 0; n = model_->node(n).parent)
            for (int i = int(liHeads.size()) - 1; i >= 0; --i)
                if (liHeads[i].trPosition == n) {
                    result = i;
                    break;
                }
    } else {
        OpenTable();
        if (tblEntries.findKey({nid})) {
            int rev = tblEntries.field(QStringLiteral("Revision_id")).toInt();
            // A zero Revision_id means the entry is its own revision. For example, nid 42 with
            // Revision_id 0 matches the head whose rev_id is 42.
            if (rev == 0) rev = nid;
            for (int i = int(liHeads.size()) - 1; i >= 0; --i)
                if (liHeads[i].rev_id == rev) {
                    result = i;
                    break;
                }
        }
        CloseTable();
    }
    if (isCacheIt) {
        liSaved_id = nid;
        liSaved_po = result;
    }
    return result;
}

void TfamTreeV::UpdateHeadsFromTree() {
    // Positions are rebuilt from scratch, so a head no longer in the tree keeps -1.
    for (TLRevsInfo& h : liHeads) h.trPosition = -1;
    int start = 0;
    for (int n = 0; n < model_->count(); ++n) {
        const int v = std::abs(model_->node(n).data);
        // Matching resumes after the last matched head, so heads are found only in the order
        // liHeads lists them. For example, heads 5 and 9 over node data 5, 7 and -9 land at nodes
        // 0 and 2. liMaxLev only grows here.
        for (int i = start; i < liHeads.size(); ++i) {
            if (liHeads[i].rev_id == v) {
                liHeads[i].trPosition = n;
                start = i + 1;
                liMaxLev = std::max(liMaxLev, model_->node(n).level);
                break;
            }
            // When shown heads count, a shown head that this node does not match stops the search,
            // so later heads cannot be matched before it.
            if (liHeads[i].fshow && liShowHeads) break;
        }
    }
}

QString TfamTreeV::GetFieldText(const QString& column) const {
    // Reads the cursor's current record, so the caller must have positioned it.
    return tblEntries.field(column).toString();
}

void TfamTreeV::SetFieldText(const QString& column, const QString& text) {
    // Each call posts one field on its own.
    tblEntries.edit();
    tblEntries.setField(column, text);
    tblEntries.post();
}

void TfamTreeV::SetCharsets(const QString& desc) {
    // Only the first three letters count, in any case: "Russian" gives "rus" and so 1251 and 204.
    // An unknown prefix leaves both values unchanged.
    const QString d = desc.left(3).toLower();
    if (d == u"rus" || d == u"ukr" || d == u"cyr") {
        CodePage = 1251;
        CharSet = 204;
    } else if (d == u"bal") {
        CodePage = 1257;
        CharSet = 186;
    } else if (d == u"cen" || d == u"est") {
        CodePage = 1250;
        CharSet = 238;
    } else if (d == u"wes" || d == u"usa" || d == u"lat" || d == u"ame") {
        CodePage = 1252;
        // The western group gets charset 0 only when DefaultPage is 1252, and 255 otherwise.
        CharSet = DefaultPage == 1252 ? 0 : 255;
    } else if (d == u"tur") {
        CodePage = 1254;
        CharSet = 162;
    } else if (d == u"gre") {
        CodePage = 1253;
        CharSet = 161;
    }
}

// ---- list visibility ------------------------------------------------------

void TfamTreeV::BuildRevisionScreen(QWidget* scbDest) {
    // Old rows are deleted first so a rebuild does not stack copies. The container's layout is not
    // a widget, so it survives and stackOf reuses it.
    for (QWidget* w : scbDest->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    // Rows stack top down in their container; a group box grows with what
    // it holds, and what follows it moves down.
    auto stackOf = [](QWidget* container, int top) {
        auto* box = qobject_cast<QVBoxLayout*>(container->layout());
        if (!box) {
            box = new QVBoxLayout(container);
            box->setSpacing(0);
            box->setAlignment(Qt::AlignTop);
        }
        box->setContentsMargins(0, top, 0, 0);
        return box;
    };
    // The row height is one and a half font heights, and a group box's minimum is three quarters
    // of that: a font height of 14 gives 21 and 16.
    const int h = std::abs(scbDest->fontMetrics().height() * 3 / 2);
    const int groupHeader = h - h / 4;
    struct Open {
        int id;
        QGroupBox* box;
    };
    QList<Open> stack;
    QVBoxLayout* topStack = stackOf(scbDest, 0);
    static const Query none;
    OpenTable();
    // An entry missing from the table gets parent 0 and an empty title, so it lands at the top
    // level.
    for (TLRevsInfo& head : liHeads) {
        int parentId = 0;
        QString title;
        if (tblEntries.findKey({head.rev_id})) {
            parentId = tblEntries.field(QStringLiteral("Parent_id")).toInt();
            title = tblEntries.field(QStringLiteral("List_Title")).toString();
        }
        while (!stack.isEmpty() && stack.back().id != parentId) stack.removeLast();
        QWidget* container = stack.isEmpty() ? scbDest : static_cast<QWidget*>(stack.back().box);
        QVBoxLayout* rows =
            stack.isEmpty() ? topStack : static_cast<QVBoxLayout*>(container->layout());
        QWidget* row;
        if (head.typ == 1) {
            row = new QWidget(container);
            row->setFixedHeight(h);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(5, 0, 0, 0);
            auto* check = new QCheckBox(MakeTreeString(none, title), row);
            check->setObjectName(QStringLiteral("chbList%1").arg(head.rev_id));
            check->setChecked(head.fshow);
            line->addWidget(check);
            // chbAsker keeps the widget so that GetRevisionVisibility can read it back.
            head.chbAsker = check;
        } else {
            auto* group = new QGroupBox(MakeTreeString(none, title), container);
            group->setObjectName(QStringLiteral("grpList%1").arg(head.rev_id));
            group->setMinimumHeight(groupHeader);
            stackOf(group, 0);  // the box keeps its caption out of the rows
            head.chbAsker = group;
            row = group;
        }
        rows->addWidget(row);
        row->show();
        // Only type-0 heads take children, and at most ten groups are open at once. Children of a
        // group past that depth find no open parent and move to the top level.
        if (head.typ == 0 && stack.size() < 10)
            stack.append({head.rev_id, static_cast<QGroupBox*>(row)});
    }
    CloseTable();
}

void TfamTreeV::GetRevisionVisibility() {
    for (TLRevsInfo& head : liHeads) {
        if (!head.chbAsker) continue;
        if (head.typ == 1) {
            if (auto* c = qobject_cast<QCheckBox*>(head.chbAsker)) head.fshow = c->isChecked();
            continue;
        }
        // A group is judged by its own lists: check boxes in it or in its rows.
        bool any = false;
        // A group's own rows are plain widgets holding one check box each. Nested group boxes are
        // skipped, so they do not count toward the outer group.
        for (QObject* child : head.chbAsker->children()) {
            if (auto* c = qobject_cast<QCheckBox*>(child)) any = any || c->isChecked();
            if (qobject_cast<QGroupBox*>(child)) continue;
            if (auto* w = qobject_cast<QWidget*>(child))
                for (QObject* inner : w->children())
                    if (auto* c = qobject_cast<QCheckBox*>(inner)) any = any || c->isChecked();
        }
        head.fshow = any;
    }
    Make_liVisibles();
    // The visible lists changed, so the next fill must reload the whole list.
    FullShown = false;
}

// ---- viewer registry ------------------------------------------------------

void TfamTreeV::addShower(const proArShower& shw) {
    // A known callback that was silenced is woken and told the current entry at once. An already
    // active one is left alone.
    for (arrArShower& r : liShower) {
        if (!(r.proc == shw)) continue;
        if (r.isActive) return;
        r.isActive = true;
        r.proc(id_shown, false);
        return;
    }
    // Storage grows in steps of ten.
    if (liShower.size() == liShower.capacity()) liShower.reserve(liShower.size() + 10);
    liShower.append({shw, true});
    // A new viewer learns the shown entry at once, with reload false.
    shw(id_shown, false);
}

void TfamTreeV::silentShower(const proArShower& shw) {
    // A silenced viewer stays registered: ShowEntry skips it, but NotifyAll still calls it.
    for (arrArShower& r : liShower)
        if (r.proc == shw) r.isActive = false;
}

// Only the first matching registration is removed.
void TfamTreeV::removeShower(const proArShower& shw) {
    for (qsizetype i = 0; i < liShower.size(); ++i)
        if (liShower[i].proc == shw) {
            liShower.removeAt(i);
            return;
        }
}

bool TfamTreeV::isRegisteredShower(const proArShower& shw) const {
    for (const arrArShower& r : liShower)
        if (r.proc == shw) return true;
    return false;
}

void TfamTreeV::ShowEntry(int id, bool reload) {
    if (isBlockShow) return;
    id_shown = id;
    // Viewers added during the announcement wait for the next one. The size check stops the loop
    // if callbacks remove entries, and each record is copied before its call.
    const qsizetype n = liShower.size();  // taken once per announcement
    for (qsizetype i = 0; i < n && i < liShower.size(); ++i) {
        const arrArShower r = liShower[i];
        if (r.isActive) r.proc(id, reload);
    }
}

// Same as ShowEntry, except that silenced viewers are called too.
void TfamTreeV::NotifyAll(int id, bool reload) {
    if (isBlockShow) return;
    id_shown = id;
    const qsizetype n = liShower.size();
    for (qsizetype i = 0; i < n && i < liShower.size(); ++i) {
        const arrArShower r = liShower[i];
        r.proc(id, reload);
    }
}

// ---- display and navigation -----------------------------------------------

int TfamTreeV::selectedNode() const {
    return model_->nodeOf(trList->currentIndex());
}

void TfamTreeV::trListChange() {
    const int n = selectedNode();
    // The sign marks hits only, so abs gives the entry id. No current node announces -1.
    const int id = n >= 0 ? std::abs(model_->node(n).data) : -1;
    // The repaint redraws the rows with the new selection.
    trList->viewport()->update();
    ShowEntry(id, false);
}

void TfamTreeV::selectNode(int node) {
    const QModelIndex index = model_->indexOfNode(node);
    if (!index.isValid()) return;
    // Every ancestor is expanded so the row can be shown and scrolled to.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) trList->expand(p);
    trList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    trList->scrollTo(index);
}

int TfamTreeV::findHit(int from, int step) const {
    // A start outside the node range returns -1 at once.
    for (int i = from; i >= 0 && i < model_->count(); i += step)
        if (model_->node(i).data > 0) return i;
    return -1;
}

void TfamTreeV::MarkFirst() {
    const int h = findHit(0, 1);
    if (h >= 0) selectNode(h);
}

void TfamTreeV::MarkLast() {
    const int h = findHit(model_->count() - 1, -1);
    if (h >= 0) selectNode(h);
}

void TfamTreeV::MarkNext() {
    const int s = selectedNode();
    // With nothing selected, Next goes to the last hit and Previous to the first. With hits at 2,
    // 5 and 9 and node 5 selected, Next picks 9 and Previous picks 2. From 9, Next leaves the
    // selection as it is.
    if (s < 0) return MarkLast();
    const int h = findHit(s + 1, 1);
    if (h >= 0) selectNode(h);
}

void TfamTreeV::MarkPrevious() {
    const int s = selectedNode();
    if (s < 0) return MarkFirst();
    const int h = findHit(s - 1, -1);
    if (h >= 0) selectNode(h);
}

int TfamTreeV::GetNodeByID(int cuid) const {
    const int s = selectedNode();
    // An entry can appear at several nodes, so the one on screen is preferred.
    if (s >= 0 && std::abs(model_->node(s).data) == cuid) return s;
    return model_->findId(cuid);
}

void TfamTreeV::SetPictureIcon(int cuid, bool hasPictures) {
    const int node = GetNodeByID(cuid);
    if (node < 0) return;
    model_->setNodeState(node, hasPictures ? (model_->node(node).data < 0 ? 3 : 2) : 0);
    const QModelIndex index = model_->indexOfNode(node);
    // Only the icon role changes, so views redraw just the decoration.
    emit model_->dataChanged(index, index, {Qt::DecorationRole});
}

}  // namespace st::tree

namespace st::tree {

QString TfamTreeV::MakePlaneString(const QString& sti) {
    return st::text::MakePlaneString(sti);
}

QString TfamTreeV::MakeSearchShab(const QString& sti) {
    return st::text::MakeSearchShab(sti);
}

// Returns 0-based (start, length) pairs measured in the caption after MakeSearchShab normalises
// it. No patterns means no hits.
QList<std::pair<int, int>> TfamTreeV::captionHits(const QString& caption) const {
    QList<std::pair<int, int>> hits;
    if (!shabs || shabs->isEmpty()) return hits;
    const QString t = st::text::MakeSearchShab(caption);
    // Code prefix patterns take part as text patterns, as every other.
    for (const QString& pattern : *shabs) {
        for (int start = 1; start <= t.size();) {
            const st::text::PatternMatch m = st::text::FindPattern(pattern, t, start);
            if (!m.found) break;
            // FindPattern counts from 1. A match at position 4 with length 3 gives the hit (3, 3),
            // and the search goes on from 7.
            hits.append({m.position - 1, m.length});
            // Matches of length 0 or 1 still advance by one, so the loop always moves forward.
            start = m.position + (m.length < 2 ? 1 : m.length);
        }
    }
    return hits;
}

}  // namespace st::tree
