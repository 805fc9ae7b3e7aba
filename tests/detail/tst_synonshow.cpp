/*
 * Tests the synonym panel TfrmSynonShow against a database built from a small JSON fixture. One
 * tree over that database serves all tests, and each test makes fresh panels showing entry 11. A
 * subclass counts FillBox calls, so a test can see that a tab change refills the panel once,
 * whichever way the tab changes. A second test checks that a plain value shown after a rich one
 * takes the panel's own character format.
 */
#include <QApplication>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>

#include "db/database.h"
#include "detail/synonshow.h"
#include "text/richview.h"
#include "tools/builder.h"
#include "tree/treev.h"

using st::db::Database;
using st::detail::TfrmSynonShow;

namespace {

// One list with a plain kind (customs codes) and a rich kind (reasons); entry
// 11 has both.
const char* kFixture = R"({"entries": [
  {"kind": "list", "id": 10, "title": "Перелік",
   "synonymKinds": [{"number": 2, "name": "UKT", "inherit": 1},
                    {"number": 0, "name": "Reasons", "inherit": 0}],
   "children": [
    {"id": 11, "title": "Насоси",
     "synonyms": [{"kind": 2, "text": "8413 70 30 00"}, {"kind": 0, "text": "Reason words"}]}]}
]})";

// Counts the fills, so that a tab change that fills twice shows.
struct Panel : TfrmSynonShow {
    int fills = 0;
    // Counts each fill and then fills as the base class does. panel() resets the count after its
    // first fill, so only fills from tab changes are counted.
    void FillBox(int nid, bool freget) override {
        ++fills;
        TfrmSynonShow::FillBox(nid, freget);
    }
};

}  // namespace

class TestSynonShow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<st::tree::TfamTreeV> tree;
    QStringList patterns;

    // A panel showing entry 11 on its first kind, the codes.
    std::unique_ptr<Panel> panel() {
        // The tree and patterns are set before the first fill. The panel is sized and shown so
        // that tab rectangles and mouse clicks land on laid-out tabs.
        auto p = std::make_unique<Panel>();
        p->SetPapaValue(tree.get());
        p->setPatterns(&patterns);
        p->resize(400, 200);
        p->show();
        p->FillBox(11, true);
        p->fills = 0;
        return p;
    }
    // Matches the kind with the 10000 removed, so tab data 10002 and 2 both give kind 2. Returns
    // -1 when no tab has the kind.
    static int tabOf(const TfrmSynonShow& p, int kind) {
        // An inherited kind is told by 10000 added.
        for (int i = 0; i < p.tbcNames->count(); ++i)
            if (p.tbcNames->tabData(i).toInt() % 10000 == kind) return i;
        return -1;
    }
    static QString shown(const TfrmSynonShow& p) { return p.redData->plainText().trimmed(); }

  private slots:
    void initTestCase() {
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("s.db"));
        db = Database::open(dir.filePath("s.db"));
        tree = std::make_unique<st::tree::TfamTreeV>();
        tree->SetDatabase(db.get());
        tree->FillHeads();
    }
    void cleanupTestCase() { tree.reset(); }

    // However the tab changes, the panel shows the new kind, filled once.
    void followsEveryTabChange_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("arrow key") << "key";
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("program") << "program";
        QTest::newRow("handler") << "handler";
    }
    void followsEveryTabChange() {
        QFETCH(QString, how);
        auto p = panel();
        QCOMPARE(shown(*p), QString("8413 70 30 00"));
        const int codes = p->tbcNames->currentIndex();
        QCOMPARE(codes, tabOf(*p, 2));
        const int reasons = tabOf(*p, 0);
        // right tells on which side of the codes the reasons tab lies. The arrow key and the wheel
        // move one tab in that direction; a wheel delta of -120 steps toward the next tab and +120
        // toward the previous one.
        const bool right = reasons > codes;
        if (how == "click") {
            QTest::mouseClick(p->tbcNames, Qt::LeftButton, {},
                              p->tbcNames->tabRect(reasons).center());
        } else if (how == "key") {
            QTest::keyClick(p->tbcNames, right ? Qt::Key_Right : Qt::Key_Left);
        } else if (how == "wheel") {
            const QPointF at = p->tbcNames->tabRect(0).center();
            QWheelEvent wheel(at, p->tbcNames->mapToGlobal(at), {}, {0, right ? -120 : 120},
                              Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(p->tbcNames, &wheel);
        } else if (how == "program") {
            p->tbcNames->setCurrentIndex(reasons);
        } else {
            p->tbcNamesChange(reasons);
        }
        QCOMPARE(p->tbcNames->currentIndex(), reasons);
        QCOMPARE(shown(*p), QString("Reason words"));
        QCOMPARE(p->fills, 1);
        QCOMPARE(p->naidReal, 0);
        QVERIFY(p->redData->hasOwnWordBreakRule());  // the codes' rule went with them
    }

    // A plain value is written in the panel's own format, not in the format
    // of the rich value shown before it.
    void plainValuesKeepThePanelsFormat() {
        // fresh is never switched and is the reference. p goes from codes to reasons and back, and
        // the character format at position 2 inside the code text is compared in font family,
        // size, weight and colour.
        auto fresh = panel();
        auto p = panel();
        p->tbcNamesChange(tabOf(*p, 0));
        QCOMPARE(shown(*p), QString("Reason words"));
        p->tbcNamesChange(tabOf(*p, 2));
        QCOMPARE(shown(*p), shown(*fresh));
        auto formatOfCode = [](const TfrmSynonShow& v) {
            QTextCursor c(v.redData->document());
            c.setPosition(2);
            return c.charFormat();
        };
        const QTextCharFormat want = formatOfCode(*fresh);
        const QTextCharFormat got = formatOfCode(*p);
        QCOMPARE(got.font().families(), want.font().families());
        QCOMPARE(got.font().pointSizeF(), want.font().pointSizeF());
        QCOMPARE(got.fontWeight(), want.fontWeight());
        QCOMPARE(got.foreground().color(), want.foreground().color());
    }
};

QTEST_MAIN(TestSynonShow)
#include "tst_synonshow.moc"
