#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/searchresults.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "db/query.h"
#include "text/arshower.h"
#include "tools/builder.h"
#include "tree/treev.h"

using namespace st::app;

namespace {
// Entry 11 refers to entries of list 30 by short codes written in lower case,
// one of them with a blank inside.
const char* kFixture = R"({"entries": [
  {"kind": "list", "id": 10, "title": "Перелік",
   "synonymKinds": [{"number": 5, "name": "Refs", "inherit": 0, "referList": 30}],
   "children": [
    {"id": 11, "short": "1A001", "title": "Насоси", "synonyms": [{"kind": 5, "text": "x1a; 2b c"}]}]},
  {"kind": "list", "id": 30, "title": "Other", "children": [
    {"id": 31, "short": "x1a", "title": "x1a pumps", "text": "see x1a"},
    {"id": 32, "short": "2bc", "title": "2b c valves"},
    {"id": 33, "short": "X3", "title": "Third"}]}
]})";
}  // namespace

class TestCrossRef : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString oldCwd;

  private slots:
    void initTestCase() {
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("x.db"));
        QFile ini(dir.filePath("SearchTool.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Names]\nDB_Name=x.db\n[ParamSet01]\ntop_max=0\ntext_step_0=0\n");
        ini.close();
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        SetMessageHook([](const QString& m) { QFAIL(qPrintable(m)); });
    }
    void cleanupTestCase() { QDir::setCurrent(oldCwd); }

    // The referred entries are found and their short codes marked, in the
    // tree captions and in the composed text, though typed in lower case.
    void lowerCaseCodesAreMarked() {
        TdmMain dm;
        TfrmSearchResults w;
        dm.addBaseOpener([&] { w.OpenBases(); });
        dm.OpenBases();
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        st::db::Query q(dm.connection(), "select SYNONYM_ID from SYNONYM where ENTRY_ID=11");
        q.open();
        const int syid = q.field(0).toInt();
        q.close();
        w.ShowReferal(syid, false);
        QTRY_VERIFY(!w.ashPrevi->isComposing());
        st::tree::TfamTreeV* t = w.trView;
        auto hitsOf = [&](int id) {
            return t->captionHits(t->model()->node(t->GetNodeByID(id)).caption);
        };
        QCOMPARE(hitsOf(31), (QList<std::pair<int, int>>{{0, 3}}));
        QCOMPARE(hitsOf(32), (QList<std::pair<int, int>>{{0, 4}}));
        t->selectNode(t->GetNodeByID(31));
        QTRY_VERIFY(!w.ashPrevi->isComposing());
        QCOMPARE(w.ashPrevi->id_shown, 31);
        QVERIFY(w.ashPrevi->thlFound.founkvo >= 2);  // in the title and in the text
    }
};

QTEST_MAIN(TestCrossRef)
#include "tst_crossref.moc"
