/*
 * Tests the entry tree frame TfamTreeV and its button bar TfamTreeButt against databases built
 * from JSON text fixtures. initTestCase builds the shared databases db and deep once, and every
 * test uses them. Most tests then call frame(), which loads the list heads and opens the entry
 * cursor before filling a tree through fill() or showAll(). Trees are checked as one pre-order
 * string from shape(), shower calls through Recorder objects that share one log, and drawing by
 * counting pixel colours. The level buttons are checked against reference::ShowLevelNodeByNode.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <functional>

#include "db/database.h"
#include "tests/tree/nodebynode.h"
#include "tools/builder.h"
#include "tree/treebutt.h"
#include "tree/treev.h"

using namespace st::tree;
using st::db::Database;
using st::db::Query;

namespace {

// A group with two lists; entry 14 is four levels below its list head; 99 has
// a parent that does not exist.
const char* kFixture = R"({"entries": [
  {"kind": "group", "id": 1, "title": "Група", "children": [
    {"kind": "list", "id": 10, "title": "Перелік А", "children": [
      {"id": 11, "title": "1 Ядерні матеріали", "children": [
        {"id": 12, "title": "1.A Обладнання", "children": [
          {"id": 13, "title": "1.A.1 Насоси та насосні агрегати",
           "pictures": [{"file": "p.bmp", "title": "x"}],
           "children": [{"id": 14, "title": "1.A.1.a Відцентрові насоси"}]},
          {"id": 15, "title": "1.A.2 Лазери"}]}]}]},
    {"kind": "list", "id": 20, "title": "Перелік Б", "children": [
      {"id": 21, "title": "Насоси Б"}]}]}
]})";

// A list seven levels deep whose branches end at different depths, so that
// every level button meets leaves, inner nodes and deeper branches.
QByteArray deepFixture() {
    // Ids start at 1000 and the counter is captured by reference, so every node of the whole
    // fixture gets its own id, handed out in pre-order.
    int next = 1000;
    // A lambda cannot call itself by name, so it is held in a std::function that captures itself
    // by reference to recurse.
    std::function<QString(int)> node = [&](int depth) {
        const int id = next++;
        QString kids;
        // Nodes at depth 7 or more are leaves, ids divisible by 4 are leaves, and the rest get 1 +
        // id % 3 children. For example, 1001 gets 2, 1002 gets 3, 1003 gets 1 and 1004 none, so
        // branches stop at different depths.
        const int fan = depth >= 7 ? 0 : (id % 4 == 0 ? 0 : 1 + id % 3);
        // Each child is built before the parent's string is returned, so children take higher ids
        // than their parent; the comma goes before every child but the first.
        for (int i = 0; i < fan; ++i) kids += (i ? "," : "") + node(depth + 1);
        // QString::arg replaces every %1, so both the id and the title "N<id>" get the same
        // number; %2 takes the children's JSON.
        return QStringLiteral(R"({"id": %1, "title": "N%1", "children": [%2]})").arg(id).arg(kids);
    };
    QString lists;
    // Three lists with ids 10, 11 and 12, each with three top entries that start the recursion at
    // depth 2.
    for (int i = 0; i < 3; ++i) {
        QString kids;
        for (int k = 0; k < 3; ++k) kids += (k ? "," : "") + node(2);
        lists += QStringLiteral(R"(%1{"kind": "list", "id": %2, "title": "L%2", "children": [%3]})")
                     .arg(i ? "," : "")
                     .arg(10 + i)
                     .arg(kids);
    }
    // All three lists go under one group with id 1, and the text is returned as UTF-8 bytes for
    // the builder.
    return QStringLiteral(
               R"({"entries": [{"kind": "group", "id": 1, "title": "G", "children": [%1]}]})")
        .arg(lists)
        .toUtf8();
}

// Ends with a space so that a where clause can be appended directly; fill() and the FillTree0
// tests share this column list.
const QString kEntryColumns = QStringLiteral(
    "select Entry_id, List_Title, Parent_id, Entry_type, Revision_id, Picture_key "
    "from List_entries ");

// Node summary in pre-order: data@level, e.g. "-1@0 -10@1 14@5".
QString shape(const TfamTreeV& t) {
    // Walks the model's nodes by index. In these fixtures a positive data value is a hit and a
    // negative one is context shown around a hit.
    QStringList out;
    for (int i = 0; i < t.model()->count(); ++i)
        out << QStringLiteral("%1@%2").arg(t.model()->node(i).data).arg(t.model()->node(i).level);
    // Joined with single spaces, so a whole tree compares as one string in QCOMPARE.
    return out.join(u' ');
}

// Every recorder writes to one log, so the order of calls shows.
QStringList g_log;
// Two methods with the same signature let the registry tests tell showers apart by method as well
// as by object.
struct Recorder {
    // Defaults to the shared log; the tests still bind it explicitly with {g_log, name}.
    QStringList& calls = g_log;
    QString name;
    // Logs "name:id:flag" with the bool printed as 0 or 1, for example "v:14:0".
    void FillBox(int nid, bool freget) {
        calls << QStringLiteral("%1:%2:%3").arg(name).arg(nid).arg(freget);
    }
    // Logs with an "-other" suffix and drops the flag, so the log shows which of the two methods
    // ran.
    void Other(int nid, bool) { calls << QStringLiteral("%1-other:%2").arg(name).arg(nid); }
};

}  // namespace

// dir holds the picture and database files for the whole run; db is the main fixture plus an
// orphan row, and deep is the generated deep tree.
class TestTreeV : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Database> deep;

    // Uses db unless another database is given. The select-all query filters on Revision_id in
    // (-153), the list that ChangeSQL rewrites. Heads are loaded and the cursor opened before the
    // tree is returned, so tests see three heads at once.
    std::unique_ptr<TfamTreeV> frame(Database* on = nullptr) {
        auto t = std::make_unique<TfamTreeV>();
        t->SetDatabase(on ? on : db.get());
        t->qrySelectAll.setSQL(
            "select Entry_id, List_Title, Parent_id, Entry_type, Picture_key, Revision_id\n"
            "from List_entries\nwhere Revision_id in (-153)\norder by Sort_list,Sort_Num");
        t->FillHeads();
        t->OpenTable();
        return t;
    }
    // Builds a filtered query with the same sort order as the select-all query and fills it in
    // laxAlways mode; the caller owns the query.
    void fill(TfamTreeV& t, Query& q, const QString& where) {
        q.setDatabase(db.get());
        q.setSQL(kEntryColumns + where + " order by Sort_list,Sort_Num");
        q.open();
        t.FillTree1(q, laxAlways);
    }
    // Passes qrySelectAll through ChangeSQL before opening it, so that only the visible lists are
    // loaded, and then fills it in laxNo mode.
    void showAll(TfamTreeV& t) {
        t.ChangeSQL(t.qrySelectAll);
        t.qrySelectAll.open();
        t.FillTree1(t.qrySelectAll, laxNo);
    }

  private slots:
    // Entry 13 of the fixture names p.bmp, so a 4x4 bitmap is written first and the directory is
    // given to the builder. Entry 99 is then inserted with parent 555, which is not in the
    // fixture, giving the orphan case. The deep database has no pictures.
    void initTestCase() {
        QImage(4, 4, QImage::Format_RGB32).save(dir.filePath("p.bmp"));
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("t.db"), QDir(dir.path()));
        db = Database::open(dir.filePath("t.db"));
        // Revision_ID 10 makes the orphan pass the revision filter while list 10 is visible;
        // Sort_Num 50 puts it after the other entries.
        db->exec(
            "insert into List_Entries (Entry_ID, Parent_ID, Revision_ID, List_Title, "
            "Sort_list, Sort_Num) values (99, 555, 10, 'Сирота', 1, 50)");
        st::tools::BuildDatabaseFromText(deepFixture(), dir.filePath("deep.db"));
        deep = Database::open(dir.filePath("deep.db"));
    }

    // The rows show that only the first exact-case "Revision_id in (" list with a closing bracket
    // is rewritten, whatever it held. With all heads shown the new list is "0,Entry_id,1,10,20".
    void changeSQL_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("quick-search filter line")
            << "where (Revision_id in (Revision_id)) and x"
            << "where (Revision_id in (0,Entry_id,1,10,20)) and x";
        QTest::newRow("qualified")
            << "a.Revision_id in (-153) or Revision_id in (-153)"
            << "a.Revision_id in (0,Entry_id,1,10,20) or Revision_id in (-153)";
        QTest::newRow("other case") << "revision_id in (-153)"
                                    << "revision_id in (-153)";
        QTest::newRow("no closing") << "Revision_id in (-153"
                                    << "Revision_id in (-153";
        QTest::newRow("none") << "select 1"
                              << "select 1";
    }
    void changeSQL() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        auto t = frame();
        QCOMPARE(t->ChangeSQL(before), after);
    }

    // The fixture gives three heads: the group (typ 0) and then the two lists (typ 1).
    void visibleListsText() {
        auto t = frame();
        QCOMPARE(t->liHeads.size(), 3);
        QCOMPARE(t->liHeads[0].typ, quint8(0));
        QCOMPARE(t->liHeads[1].typ, quint8(1));
        // With every head hidden only the fixed part "0,Entry_id" is left; with liShowHeads off
        // the whole list falls back to -153.
        for (TLRevsInfo& h : t->liHeads) h.fshow = false;
        t->Make_liVisibles();
        QCOMPARE(t->liVisibles, QString("0,Entry_id"));
        t->liShowHeads = false;
        t->Make_liVisibles();
        QCOMPARE(t->liVisibles, QString("-153"));
        // Reloading the heads keeps each one's visibility.
        t->liShowHeads = true;
        t->liHeads[2].fshow = true;
        // FillHeads rebuilds liVisibles itself and keeps the flags: the group and list 10 stay
        // hidden and only 20 is added.
        t->FillHeads();
        QCOMPARE(t->liVisibles, QString("0,Entry_id,20"));
    }

    void filteredTrees_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("shape");
        // The ancestors of a hit come in as negative context nodes, with levels counted from the
        // group at 0.
        QTest::newRow("deep hit with its context") << "where Entry_ID=14"
                                                   << "-1@0 -10@1 -11@2 -12@3 -13@4 14@5";
        QTest::newRow("two hits share a path") << "where Entry_ID in (13,15)"
                                               << "-1@0 -10@1 -11@2 -12@3 13@4 15@4";
        // An ancestor that is itself a hit stays positive, while 13 between the two hits is
        // context.
        QTest::newRow("hit and its ancestor") << "where Entry_ID in (12,14)"
                                              << "-1@0 -10@1 -11@2 12@3 -13@4 14@5";
        QTest::newRow("parent missing: at the root") << "where Entry_ID=99"
                                                     << "99@0";
        QTest::newRow("two lists") << "where Entry_ID in (15,21)"
                                   << "-1@0 -10@1 -11@2 -12@3 15@4 -20@1 21@2";
        // An empty result leaves a single placeholder node with data 0 at level 0.
        QTest::newRow("nothing") << "where Entry_ID=-5"
                                 << "0@0";
    }
    void filteredTrees() {
        QFETCH(QString, where);
        QFETCH(QString, shape);
        auto t = frame();
        Query q;
        fill(*t, q, where);
        QCOMPARE(::shape(*t), shape);
    }

    // With language 5 the placeholder gets that language's caption, and the showers hear -1 with
    // the flag off, meaning that no entry is shown.
    void emptyResultSaysSo() {
        auto t = frame();
        Recorder r{g_log, "v"};
        t->addShower(proArShower::of(&r, &Recorder::FillBox));
        t->setLanguageNumber(5);
        Query q;
        fill(*t, q, "where 1=0");
        QCOMPARE(t->model()->node(0).caption, QString("Nenalezeno zadanie"));
        QCOMPARE(r.calls.last(), QString("v:-1:0"));
    }

    // Hiding list 20 leaves its head as a context node with no children. Node 4 is entry 13 and
    // node 7 is head 20, by pre-order position.
    void pictureMarkersAndHiddenHeads() {
        auto t = frame();
        t->liHeads[2].fshow = false;  // list 20 hidden
        t->Make_liVisibles();
        showAll(*t);
        QCOMPARE(::shape(*t), QString("1@0 10@1 11@2 12@3 13@4 14@5 15@4 -20@1 99@0"));
        QCOMPARE(t->model()->node(4).state, quint8(2));  // a hit with pictures
        QCOMPARE(t->model()->node(7).state, quint8(1));  // the hidden head's cross
        // The hidden head records the node index where it stands, and liMaxLev holds the deepest
        // head level, here the lists at 1.
        QCOMPARE(t->liHeads[2].trPosition, 7);
        QCOMPARE(t->liMaxLev, 1);
        QVERIFY(t->FullShown);
        Query q;
        // After a filtered fill, 13 is only context but keeps its picture, so its state changes
        // from 2 to 3.
        fill(*t, q, "where Entry_ID=14");
        QCOMPARE(t->model()->node(4).state, quint8(3));  // context with pictures
        QVERIFY(!t->FullShown);
    }

    void reselectsOnlyTheShownEntry() {
        auto t = frame();
        Recorder r{g_log, "v"};
        t->addShower(proArShower::of(&r, &Recorder::FillBox));
        // Showing 14 before the fill makes it the entry that the fill tries to select again.
        t->ShowEntry(14, false);
        r.calls.clear();
        Query q;
        fill(*t, q, "where Entry_ID in (13,14)");
        // The selected node may be a context node with negative data, hence the abs.
        QCOMPARE(std::abs(t->model()->node(t->selectedNode()).data), 14);
        QCOMPARE(r.calls, QStringList{"v:14:0"});  // announced once, after the fill
        // 14 is missing from this result, so the selection is dropped and -1 is announced.
        fill(*t, q, "where Entry_ID=15");
        QCOMPARE(t->selectedNode(), -1);
        QCOMPARE(r.calls.last(), QString("v:-1:0"));
    }

    void wholeListLoadsOnce() {
        auto t = frame();
        showAll(*t);
        const int nodes = t->model()->count();
        // Node 0 gets a mark that a rebuild would not keep, so that its survival proves the second
        // FillTree1 on the same query did not reload the tree.
        t->model()->setNodeData(0, 12345);  // a mark that a reload would wipe
        t->FillTree1(t->qrySelectAll, laxNo);
        QCOMPARE(t->model()->count(), nodes);
        QCOMPARE(t->model()->node(0).data, 12345);
    }

    void fullModeMarking() {
        auto t = frame();
        Query q(db.get(), kEntryColumns + "where Entry_ID in (13,15) order by Sort_list,Sort_Num");
        // FillTree0 builds the whole tree and marks only the rows of the query as hits; every
        // other node, the orphan too, stays negative.
        t->FillTree0(q, laxAuto);
        QCOMPARE(::shape(*t), QString("-1@0 -10@1 -11@2 -12@3 13@4 -14@5 15@4 -20@1 -21@2 -99@0"));
        // A row that is not in the tree stops the matching: 21 stays unmarked.
        t->liHeads[1].fshow = false;
        t->GetRevisionVisibility();  // no screen: only the filter and FullShown
        QVERIFY(!t->FullShown);
        // With list 10 hidden its entries are not in the tree, so 13 has no node, and only the
        // group and the two list heads remain with 21.
        Query q2(db.get(), kEntryColumns + "where Entry_ID in (13,21) order by Sort_list,Sort_Num");
        t->FillTree0(q2, laxAuto);
        QCOMPARE(::shape(*t), QString("-1@0 -10@1 -20@1 -21@2"));
    }

    void headOfAnEntry() {
        auto t = frame();
        Query q;
        fill(*t, q, "where Entry_ID in (14,21)");
        // Without a selection the head is found through the cursor: 21 belongs to list 20, which
        // is head 2.
        QCOMPARE(t->FindHeadRec(21, false), 2);  // through the cursor
        t->selectNode(t->GetNodeByID(14));
        // With the flag set the selected node is used, and the id it answered for is kept in
        // liSaved_id.
        QCOMPARE(t->FindHeadRec(14, true), 1);  // through the selected node
        QCOMPARE(t->liSaved_id, 14);
        t->liSaved_po = 7;
        QCOMPARE(t->FindHeadRec(14, false), 7);  // the cache answers
        QCOMPARE(t->FindHeadRec(0, false), -1);
        QCOMPARE(t->FindHeadRec(4242, false), -1);
        // The head positions are read back from the tree: list 10 stands at node 1.
        t->UpdateHeadsFromTree();
        QCOMPARE(t->liHeads[1].trPosition, 1);
    }

    void countedCursor() {
        TfamTreeV t;
        t.SetDatabase(db.get());
        // OpenTable and CloseTable nest through lckEntries: two opens and one close leave the
        // count at 1 and the cursor open.
        t.OpenTable();
        t.OpenTable();
        t.CloseTable();
        QCOMPARE(t.lckEntries, 1);
        QVERIFY(t.tblEntries.isOpen());
        t.CloseTable();
        QCOMPARE(t.lckEntries, 0);
        QVERIFY(t.tblEntries.isOpen());  // open again, fresh
        QVERIFY(t.tblEntries.eof());
    }

    // The frame has no database; only the shower registry is used. ShowEntry(5) comes before any
    // shower is added, so each added shower is called at once with the shown id.
    void registry() {
        TfamTreeV t;
        Recorder a{g_log, "a"}, b{g_log, "b"}, c{g_log, "c"};
        QStringList log;
        g_log.clear();
        auto logAll = [&] {
            log = g_log;
            g_log.clear();
        };
        t.ShowEntry(5, false);
        t.addShower(proArShower::of(&a, &Recorder::FillBox));
        t.addShower(proArShower::of(&a, &Recorder::FillBox));  // the same: no second call
        t.addShower(proArShower::of(&b, &Recorder::FillBox));  // another object: another
        t.addShower(proArShower::of(&a, &Recorder::Other));    // another method: another
        // The duplicate of a with FillBox is not counted, so three showers remain, and the log has
        // no second "a:5:0".
        QCOMPARE(t.kvShower(), 3);
        logAll();
        QCOMPARE(log, (QStringList{"a:5:0", "b:5:0", "a-other:5"}));
        // A silenced shower stays registered but is skipped by ShowEntry, as the missing "b:6:1"
        // shows.
        t.silentShower(proArShower::of(&b, &Recorder::FillBox));
        t.ShowEntry(6, true);
        logAll();
        QCOMPARE(log, (QStringList{"a:6:1", "a-other:6"}));
        t.NotifyAll(-1, false);  // reaches the silent one too
        logAll();
        QCOMPARE(log, (QStringList{"a:-1:0", "b:-1:0", "a-other:-1"}));
        t.addShower(proArShower::of(&b, &Recorder::FillBox));  // re-activated: called at once
        logAll();
        QCOMPARE(log, (QStringList{"b:-1:0"}));
        // While blocked, ShowEntry neither calls anyone nor changes id_shown, which keeps the -1
        // from NotifyAll.
        t.isBlockShow = true;
        t.ShowEntry(9, false);
        QCOMPARE(t.id_shown, -1);
        logAll();
        QVERIFY(log.isEmpty());
        t.isBlockShow = false;
        // Removing a leaves b and a-other in the order in which they were added.
        t.removeShower(proArShower::of(&a, &Recorder::FillBox));
        QVERIFY(!t.isRegisteredShower(proArShower::of(&a, &Recorder::FillBox)));
        QVERIFY(t.isRegisteredShower(proArShower::of(&b, &Recorder::FillBox)));
        t.ShowEntry(3, false);
        logAll();
        QCOMPARE(log, (QStringList{"b:3:0", "a-other:3"}));  // order kept
        // Registering during an announcement does not reach the new one then.
        Recorder late{g_log, "late"};
        // On the announcement of 4 this shower appends late straight into liShower as an active
        // pair, bypassing addShower, so late is not called when it is registered.
        t.addShower(proArShower::of(&c, std::function<void(int, bool)>([&](int nid, bool) {
            if (nid == 4 && !t.isRegisteredShower(proArShower::of(&late, &Recorder::FillBox)))
                t.liShower.append({proArShower::of(&late, &Recorder::FillBox), true});
        })));
        g_log.clear();
        t.ShowEntry(4, false);
        QVERIFY(!g_log.contains("late:4:0"));
        g_log.clear();
        t.ShowEntry(5, false);
        QVERIFY(g_log.contains("late:5:0"));
    }

    // Hits are 12, 14 and 21 in a full tree; everything is collapsed first so that the navigation
    // has to open the path itself.
    void hitNavigation() {
        auto t = frame();
        Query q(db.get(),
                kEntryColumns + "where Entry_ID in (12,14,21) order by Sort_list,Sort_Num");
        t->FillTree0(q, laxAuto);
        t->trList->collapseAll();
        // abs because the selected node's data is negative when it is a context node.
        auto selected = [&] { return std::abs(t->model()->node(t->selectedNode()).data); };
        t->MarkNext();  // nothing selected: the last hit
        QCOMPARE(selected(), 21);
        t->MarkNext();  // at the last: stays
        QCOMPARE(selected(), 21);
        t->MarkPrevious();
        QCOMPARE(selected(), 14);  // collapsed or not
        // Moving to 14 opened its collapsed parent 13.
        QVERIFY(t->trList->isExpanded(t->model()->indexOfNode(t->GetNodeByID(13))));
        t->MarkFirst();
        QCOMPARE(selected(), 12);
        t->MarkPrevious();
        QCOMPARE(selected(), 12);
        t->MarkLast();
        QCOMPARE(selected(), 21);
        // Both the frame's selection and the view's current index are cleared before the next
        // call.
        t->selectNode(-1);
        t->trList->selectionModel()->clearCurrentIndex();
        t->MarkPrevious();  // nothing selected: the first hit
        QCOMPARE(selected(), 12);
        // Pre-order positions: 1, 10, 11, 12, 13, 14, so 14 is node 5; an unknown id gives -1.
        QCOMPARE(t->GetNodeByID(14), 5);
        QCOMPARE(t->GetNodeByID(777), -1);
    }

    void pictureIconFollowsTheEntry() {
        auto t = frame();
        showAll(*t);
        // Counts dataChanged signals to check that each change reaches the view for one node only.
        QSignalSpy changed(t->model(), &QAbstractItemModel::dataChanged);
        const int n14 = t->GetNodeByID(14);
        t->SetPictureIcon(14, true);
        QCOMPARE(t->model()->node(n14).state, quint8(2));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.front().front().toModelIndex(), t->model()->indexOfNode(n14));
        // Turning the icon off gives 13 state 0, and this is the second signal.
        t->SetPictureIcon(13, false);
        QCOMPARE(t->model()->node(t->GetNodeByID(13)).state, quint8(0));
        t->SetPictureIcon(777, true);  // not in the tree: nothing
        QCOMPARE(changed.size(), 2);
        Query q;
        fill(*t, q, "where Entry_ID=14");  // 12 is shown as context now
        // A context node given a picture takes state 3, the same as 13 in the filtered tree of the
        // marker test.
        t->SetPictureIcon(12, true);
        QCOMPARE(t->model()->node(t->GetNodeByID(12)).state, quint8(3));
    }

    // Level 2 opens the group and closes the lists, and the selection climbs from 14 to its
    // ancestor at level 1, list 10.
    void levelButtons() {
        auto t = frame();
        showAll(*t);
        TfamTreeButt bar;
        bar.RegisterMe(t.get());
        t->selectNode(t->GetNodeByID(14));  // level 5
        bar.ShowLevel(2);
        QCOMPARE(std::abs(t->model()->node(t->selectedNode()).data), 10);
        QVERIFY(t->trList->isExpanded(t->model()->indexOfNode(0)));
        QVERIFY(!t->trList->isExpanded(t->model()->indexOfNode(1)));
        QVERIFY(!t->showExpanded);
        bar.btnLevelAll->click();
        QVERIFY(t->showExpanded);
        QVERIFY(t->trList->isExpanded(t->model()->indexOfNode(4)));
        // Level 1 moves the selection to the group at level 0 and leaves node 0 collapsed.
        bar.ShowLevel(1);
        QCOMPARE(std::abs(t->model()->node(t->selectedNode()).data), 1);
        t->trList->selectionModel()->clearCurrentIndex();
        bar.btnGrandCollapse->click();
        // Node 0 has been collapsed since ShowLevel(1), so the final check shows that the expand
        // button changed nothing without a current index.
        bar.btnGrandExpand->click();  // no selection: nothing
        QVERIFY(!t->trList->isExpanded(t->model()->indexOfNode(0)));
    }

    // The expansion each level button leaves must be the one the node-by-node
    // rule leaves, whatever the tree showed before.
    void levelButtonsMatchNodeByNode_data() {
        QTest::addColumn<int>("before");  // 0: all open, -1: all closed, n: level button n
        QTest::addColumn<int>("level");
        // Five levels times five starting states give 25 rows.
        for (int level = 1; level <= 5; ++level)
            for (int before : {0, -1, 1, 3, 5})
                QTest::addRow("%d after %d", level, before) << before << level;
    }
    // The deep tree is used so that every level meets mixed branches; the count check guards
    // against a fixture that has shrunk.
    void levelButtonsMatchNodeByNode() {
        QFETCH(int, before);
        QFETCH(int, level);
        auto t = frame(deep.get());
        showAll(*t);
        QVERIFY(t->model()->count() > 100);
        TfamTreeButt bar;
        bar.RegisterMe(t.get());
        const EntryTreeModel* m = t->model();
        // prepare is run before each of the two expansions, so that the reference and the button
        // start from the same state.
        auto prepare = [&] {
            if (before == 0)
                t->trList->expandAll();
            else if (before < 0)
                t->trList->collapseAll();
            else
                reference::ShowLevelNodeByNode(t->trList, m, before);
        };
        auto expanded = [&] {
            QList<int> nodes;
            for (int i = 0; i < m->count(); ++i)
                if (t->trList->isExpanded(m->indexOfNode(i))) nodes << i;
            return nodes;
        };
        prepare();
        reference::ShowLevelNodeByNode(t->trList, m, level);
        const QList<int> wanted = expanded();
        // At level 1 the reference opens nothing; at higher levels at least the group at level 0
        // is open.
        QCOMPARE(wanted.isEmpty(), level == 1);
        prepare();
        // The expanded node indices must match exactly, in index order.
        bar.ShowLevel(level);
        QCOMPARE(expanded(), wanted);
    }

    void revisionScreen() {
        auto t = frame();
        QWidget screen;
        screen.resize(300, 400);
        // The group head gets a QGroupBox and each list a QCheckBox, kept in chbAsker.
        t->BuildRevisionScreen(&screen);
        auto* group = qobject_cast<QGroupBox*>(t->liHeads[0].chbAsker);
        auto* listA = qobject_cast<QCheckBox*>(t->liHeads[1].chbAsker);
        auto* listB = qobject_cast<QCheckBox*>(t->liHeads[2].chbAsker);
        QVERIFY(group && listA && listB);
        // A list's checkbox sits in an inner widget of its group box, hence the two parent steps.
        QCOMPARE(listA->parentWidget()->parentWidget(), group);  // nested in its group
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(group->height() > 2 * listA->height());  // the group holds its two lists
        // A list after the group stands below it, not over it.
        QVERIFY(listB->mapTo(&screen, QPoint()).y() > listA->mapTo(&screen, QPoint()).y());
        QCOMPARE(listA->text(), QString("Перелік А"));
        // Unticking list A drops 10 from the filter; the group and list 20 stay in it.
        listA->setChecked(false);
        t->GetRevisionVisibility();
        QVERIFY(t->liHeads[0].fshow);  // one list of the group still ticked
        QCOMPARE(t->liVisibles, QString("0,Entry_id,1,20"));
        listB->setChecked(false);
        t->GetRevisionVisibility();
        // Once no list of the group is ticked, the group itself is marked hidden.
        QVERIFY(!t->liHeads[0].fshow);
        // Rebuilding shows the flags and loses the old controls.
        t->BuildRevisionScreen(&screen);
        QVERIFY(!qobject_cast<QCheckBox*>(t->liHeads[1].chbAsker)->isChecked());
    }

    void elevenNestedGroups() {
        // Groups nested eleven deep: the eleventh is placed inside the tenth
        // but not pushed, so the list inside it lands at the top level.
        QString json = R"({"entries": [)";
        for (int i = 1; i <= 11; ++i)
            json += QStringLiteral(R"({"kind": "group", "id": %1, "title": "G%1", "children": [)")
                        .arg(i);
        json += R"({"kind": "list", "id": 100, "title": "L"})";
        for (int i = 1; i <= 11; ++i) json += "]}";
        json += "]}";
        QTemporaryDir d;
        st::tools::BuildDatabaseFromText(json.toUtf8(), d.filePath("g.db"));
        auto g = Database::open(d.filePath("g.db"));
        TfamTreeV t;
        t.SetDatabase(g.get());
        t.FillHeads();
        QWidget screen;
        screen.resize(300, 400);
        t.BuildRevisionScreen(&screen);
        // Heads 0 to 10 are the groups and head 11 is the list, so index 9 is the tenth group.
        QWidget* g10 = t.liHeads[9].chbAsker;
        QCOMPARE(t.liHeads[10].chbAsker->parentWidget(), g10);
        // The list's checkbox goes through its inner widget straight to the screen, not into any
        // group.
        QCOMPARE(t.liHeads[11].chbAsker->parentWidget()->parentWidget(), &screen);
    }

    // shabs points at patterns in comparison form; captionHits gives (start, length) pairs.
    // "Насоси та " takes 10 characters, so the second hit starts at 10, with length 5.
    void captionHitsAndDrawing() {
        auto t = frame();
        const QStringList patterns = {"HACOC"};  // comparison form of "насос"
        t->shabs = &patterns;
        QCOMPARE(t->captionHits(u"Насоси та насосні агрегати"_qs),
                 (QList<std::pair<int, int>>{{0, 5}, {10, 5}}));
        Query q;
        fill(*t, q, "where Entry_ID in (13,21)");
        t->FoundColor = QColor(255, 0, 128);
        t->resize(400, 300);
        t->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.get()));
        const QImage shot = t->grab().toImage();
        int found = 0, grey = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The ranges match FoundColor (255, 0, 128) while allowing for antialiasing; the
                // grey count takes equal-channel pixels between 90 and 160.
                if (c.red() > 200 && c.green() < 80 && c.blue() > 60 && c.blue() < 200) ++found;
                if (c.red() == c.green() && c.green() == c.blue() && c.red() > 90 && c.red() < 160)
                    ++grey;
            }
        QVERIFY(found > 20);  // the hit words in the found colour
        QVERIFY(grey > 20);   // the grey context nodes
        // Setting ST_SHOT saves the grabbed image to the path it names.
        if (qEnvironmentVariableIsSet("ST_SHOT")) shot.save(qEnvironmentVariable("ST_SHOT"));
    }

    void longCaptionsScrollSideways() {
        auto t = frame();
        Query q;
        fill(*t, q, "where Entry_ID=14");
        t->resize(160, 300);
        t->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.get()));
        // QTRY_VERIFY retries until a timeout, since the scroll range appears only after layout.
        QTRY_VERIFY(t->trList->horizontalScrollBar()->maximum() > 0);
        const QModelIndex deepest = t->model()->indexOfNode(t->GetNodeByID(14));
        const QString caption = deepest.data().toString();
        const int need = t->trList->fontMetrics().horizontalAdvance(caption);
        // The cell of the deepest node must be at least as wide as its whole caption, so the
        // caption is not cut but scrolled.
        QVERIFY2(t->trList->visualRect(deepest).width() >= need,
                 qPrintable(QString::number(t->trList->visualRect(deepest).width())));
        // Scrolled to the end, the caption ends inside the view.
        t->trList->horizontalScrollBar()->setValue(t->trList->horizontalScrollBar()->maximum());
        // The 1 pixel allows for rounding at the viewport edge.
        QVERIFY(t->trList->visualRect(deepest).right() <= t->trList->viewport()->width() + 1);
    }

    // A caption too long for its cell is cut with an ellipsis; the hit marks
    // go only over the characters shown, never over or past the ellipsis.
    void hitsStayOffTheEllipsis_data() {
        // The cell is as wide as the caption part given, with its ellipsis.
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("hitsShown");
        QTest::newRow("second hit hidden") << u"1.A.1 Насоси т…"_qs << 1;
        QTest::newRow("both hidden") << u"1.A.…"_qs << 0;
        QTest::newRow("room for all") << u"1.A.1 Насоси та насосні агрегати и так далі"_qs << 2;
    }
    void hitsStayOffTheEllipsis() {
        QFETCH(QString, part);
        QFETCH(int, hitsShown);
        auto t = frame();
        Query q;
        fill(*t, q, "where Entry_ID=13");
        t->FoundColor = QColor(255, 0, 128);
        const QModelIndex index = t->model()->indexOfNode(t->GetNodeByID(13));
        QCOMPARE(index.data().toString(), u"1.A.1 Насоси та насосні агрегати"_qs);
        // The picture marker and the text margins come before the text.
        const int width = QFontMetrics(t->trList->font()).horizontalAdvance(part) + 11 + 10;
        auto paint = [&](const QStringList& patterns) {
            t->shabs = &patterns;
            QStyleOptionViewItem opt;
            opt.initFrom(t->trList);
            opt.font = t->trList->font();
            opt.fontMetrics = QFontMetrics(opt.font);
            opt.rect = QRect(0, 0, width, 24);
            opt.widget = t->trList;
            opt.textElideMode = Qt::ElideRight;
            opt.state = QStyle::State_Enabled;
            // The image is 100 pixels wider than the cell, so any mark drawn past the cell would
            // still be caught.
            QImage img(width + 100, 24, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter painter(&img);
            t->trList->itemDelegate()->paint(&painter, opt, index);
            return img;
        };
        // Painting without patterns gives the bare caption; its ink marks where the hit colour may
        // appear.
        const QImage plain = paint({});
        const QImage marked = paint({"HACOC"});
        int found = 0, stray = 0, lastFound = -1;
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 0; x < marked.width(); ++x) {
                const QColor c = marked.pixelColor(x, y);
                // Only pixels in the found colour are counted.
                if (!(c.red() > 200 && c.green() < 80 && c.blue() > 60 && c.blue() < 200)) continue;
                ++found;
                lastFound = std::max(lastFound, x);
                if (QColor(plain.pixel(x, y)).lightness() > 200) ++stray;  // not ink of the caption
            }
        QCOMPARE(stray, 0);
        QCOMPARE(found > 0, hitsShown > 0);
        // The second hit starts after "1.A.1 Насоси та ".
        const int second =
            QFontMetrics(t->trList->font()).horizontalAdvance(u"1.A.1 Насоси та "_qs);
        // The bound is the advance of the text alone, without the 21 pixels before it, so only a
        // second hit's marks reach past it.
        QCOMPARE(lastFound > second, hitsShown == 2);
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots in declaration order, so
// initTestCase fills db and deep before any test.
QTEST_MAIN(TestTreeV)
#include "tst_treev.moc"
