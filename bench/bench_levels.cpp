// The level buttons on the generated 100 000-entry list: each button after
// "Все", done in bulk (the buttons) and node by node (the former way), in
// the same run. usage: QT_QPA_PLATFORM=offscreen bench_levels [db]
#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QTreeView>

#include "bench/benchutil.h"
#include "db/database.h"
#include "tests/tree/nodebynode.h"
#include "tools/generator.h"
#include "tree/treebutt.h"
#include "tree/treev.h"

using st::bench::ms;
using st::db::Database;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString path = st::bench::LargeDatabase(argc, argv, out);
    auto db = Database::open(path);
    st::tree::TfamTreeV tree;
    tree.SetDatabase(db.get());
    tree.FillHeads();
    tree.ChangeSQL(tree.qrySelectAll);
    tree.resize(600, 800);
    tree.show();
    tree.qrySelectAll.open();
    tree.FillTree1(tree.qrySelectAll, st::tree::laxNo);
    st::tree::TfamTreeButt bar;
    bar.RegisterMe(&tree);
    const st::tree::EntryTreeModel* m = tree.model();
    QTreeView* view = tree.trList;
    app.processEvents();

    auto expandedCount = [&] {
        int n = 0;
        for (int i = 0; i < m->count(); ++i) n += view->isExpanded(m->indexOfNode(i));
        return n;
    };
    // Each measured span ends with the view laid out and painted.
    auto settle = [&] { app.processEvents(); };
    out << "nodes: " << m->count() << "\n";
    bool alike = true;
    for (int level = 5; level >= 1; --level) {
        bar.btnLevelAllClick();
        settle();
        const double bulk = ms([&] {
            bar.ShowLevel(level);
            settle();
        });
        const int bulkOpen = expandedCount();
        bar.btnLevelAllClick();
        settle();
        const double byNode = ms([&] {
            {
                st::tree::RepaintSuspender paused(view);
                st::tree::reference::ShowLevelNodeByNode(view, m, level);
            }
            settle();
        });
        alike = alike && expandedCount() == bulkOpen;
        out << "\"" << level << "\" after \"Все\": buttons " << bulk << " ms, node by node "
            << byNode << " ms  (" << byNode / bulk << "x the buttons; " << bulkOpen
            << " nodes open)\n";
    }
    out << "same expansion both ways: " << (alike ? "yes" : "NO") << "\n";
    return alike ? 0 : 1;
}
