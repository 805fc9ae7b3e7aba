#pragma once
// The level buttons as they once worked: every node expanded or collapsed
// one by one. Kept as the reference the bulk expansion must match, and as
// the baseline of the level benchmark.
#include <QTreeView>

#include "tree/treemodel.h"

namespace st::tree::reference {

// Level n (1 ... 5): nodes above level n - 1 open, the rest closed.
inline void ShowLevelNodeByNode(QTreeView* view, const EntryTreeModel* m, int n) {
    const int last = n - 1;
    for (int i = 0; i < m->count(); ++i) {
        const int level = m->node(i).level;
        if (level < last)
            view->expand(m->indexOfNode(i));
        else if (level == last)
            view->collapse(m->indexOfNode(i));
    }
    for (int i = 0; i < m->count(); ++i)
        if (m->node(i).level > last) view->collapse(m->indexOfNode(i));
}

}  // namespace st::tree::reference
