/*
 * Builds a strip of flat buttons that change how far the tree view of a registered TfamTreeV is
 * opened: five level buttons, one that opens everything, and a pair that collapses all or opens
 * the selected node's subtree. RegisterMe must come first, since every handler returns at once
 * while papa is null. Each handler hands its change to quietly, which sets papa->isBlockShow
 * around the change and afterwards selects the node the change returns, so one click gives at most
 * one selection.
 */
#include "tree/treebutt.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>

#include "app/ui/messages.h"
#include "tree/treev.h"

namespace st::tree {

TfamTreeButt::TfamTreeButt(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("famTreeButt"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    QFont f(QStringLiteral("Arial Unicode MS"), 8);
    f.setBold(true);
    auto make = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(f);
        // The width is the caption's advance plus 10 pixels but never under 22: a one-digit
        // caption gets 22, while "Все" may get more.
        b->setFixedWidth(std::max(22, b->fontMetrics().horizontalAdvance(caption) + 10));
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    QPushButton** levels[5] = {&btnLevel1, &btnLevel2, &btnLevel3, &btnLevel4, &btnLevel5};
    const char* names[5] = {"btnLevel1", "btnLevel2", "btnLevel3", "btnLevel4", "btnLevel5"};
    for (int i = 0; i < 5; ++i) {
        *levels[i] = make(names[i], QString::number(i + 1));
        // i is captured by value, so button i shows level i + 1; the loop variable itself is gone
        // once the constructor returns.
        connect(*levels[i], &QPushButton::clicked, this, [this, i] { ShowLevel(i + 1); });
    }
    row->addSpacing(4);
    btnLevelAll = make("btnLevelAll", QStringLiteral("Все"));
    row->addSpacing(4);
    btnGrandCollapse = make("btnGrandCollapse", QStringLiteral("-"));
    btnGrandExpand = make("btnGrandExpand", QStringLiteral("+"));
    row->addStretch();
    connect(btnLevelAll, &QPushButton::clicked, this, &TfamTreeButt::btnLevelAllClick);
    connect(btnGrandCollapse, &QPushButton::clicked, this, &TfamTreeButt::btnGrandCollapseClick);
    connect(btnGrandExpand, &QPushButton::clicked, this, &TfamTreeButt::btnGrandExpandClick);
}

void TfamTreeButt::RegisterMe(TfamTreeV* cpa) {
    papa = cpa;
    // A null cpa clears both pointers, which makes every handler a no-op again.
    trList = cpa ? cpa->trList : nullptr;
}

namespace {

// Runs a change of expansion with repaint suspended and viewers silent, then
// selects the node given, which announces it once if it changed.
template <class F>
void quietly(TfamTreeV* papa, F&& change) {
    st::app::BusyCursor busy;
    int select = -1;
    {
        RepaintSuspender paused(papa->trList);
        papa->isBlockShow = true;
        const int s = papa->selectedNode();
        // The change receives the selected node and returns the node to select afterwards, or -1
        // for none.
        select = change(s);
        papa->isBlockShow = false;
    }
    // Selecting happens only after the suspender's scope has ended and isBlockShow is false again.
    if (select >= 0) papa->selectNode(select);
    papa->trList->setFocus();
}

}  // namespace

void TfamTreeButt::ShowLevel(int n) {
    if (!papa) return;
    // Cleared here and set by btnLevelAllClick; the collapse and expand buttons leave it as it is.
    papa->showExpanded = false;
    const EntryTreeModel* m = papa->model();
    quietly(papa, [&](int s) {
        // Worked case: n = 3 gives last = 2, and expandToDepth(1) opens levels 0 and 1, so level 2
        // nodes show but stay closed; n = 1 collapses everything, leaving only roots.
        const int last = n - 1;
        // In one pass over the view: every node above level `last` open,
        // every other one closed, the closed levels below included.
        if (last > 0)
            trList->expandToDepth(last - 1);
        else
            trList->collapseAll();
        while (s >= 0 && m->node(s).level > last) s = m->node(s).parent;
        // s is now the selected node or, when that lies inside a closed node, its nearest ancestor
        // of level last or less: with n = 3 a selected level 4 node gives way to its level 2
        // ancestor.
        return s;
    });
}

void TfamTreeButt::btnLevelAllClick() {
    if (!papa) return;
    papa->showExpanded = true;
    quietly(papa, [&](int s) {
        trList->expandAll();
        return s;
    });
}

void TfamTreeButt::btnGrandCollapseClick() {
    if (!papa) return;
    quietly(papa, [&](int s) {
        // s comes back unchanged, so a selected node that the collapse hides is still the one
        // passed to selectNode.
        trList->collapseAll();
        return s;
    });
}

void TfamTreeButt::btnGrandExpandClick() {
    // With nothing selected there is no subtree to open, so the click does nothing, not even the
    // busy cursor.
    if (!papa || papa->selectedNode() < 0) return;
    quietly(papa, [&](int s) {
        trList->expandRecursively(papa->model()->indexOfNode(s));
        return s;
    });
}

}  // namespace st::tree
