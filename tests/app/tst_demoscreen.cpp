// The main window on the demo database, as a user drives it.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/application.h"
#include "app/searchresults.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "text/arshower.h"
#include "text/richview.h"
#include "tools/builder.h"
#include "tree/treev.h"

using namespace st::app;

// Builds the demo database once, then checks that the entry shown in the text preview starts at
// the top of the view on both text pages after a real search.
class TestDemoScreen : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString oldCwd;

    // Waits so queued work can start composing, polls until the preview stops composing, then
    // waits again so layout and scrolling can follow.
    void settle(TfrmSearchResults& w) {
        QTest::qWait(20);
        QTRY_VERIFY(!w.ashPrevi->isComposing());
        QTest::qWait(20);
    }
    // Pixels from the top of the view to the shown entry's first line.
    int shownTop(TfrmSearchResults& w) {
        // Finds the preview item whose id is the shown one and measures its title span if it is a
        // title, else its text span; -1 when no item matches.
        for (const auto& it : w.ashPrevi->items)
            if (it.id == w.ashPrevi->id_shown)
                return w.ashPrevi->redText->charPosition(it.isTitle ? it.spTitle : it.spText).y();
        return -1;
    }

  private slots:
    void initTestCase() {
        // The database and ini go into the temporary directory, which then becomes the working
        // directory; cleanupTestCase restores the old one.
        st::tools::BuildDatabaseFromFile(ST_SOURCE_DIR "/demo/demo.json", dir.filePath("demo.db"));
        QFile::copy(ST_SOURCE_DIR "/demo/SearchTool.ini", dir.filePath("SearchTool.ini"));
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Any message the window would show to the user fails the test.
        SetMessageHook([](const QString& m) { QFAIL(qPrintable(m)); });
    }
    void cleanupTestCase() { QDir::setCurrent(oldCwd); }

    void shownEntryStaysAtTheTopOnBothPages() {
        TdmMain dm;
        TfrmSearchResults w;
        dm.addBaseOpener([&] { w.OpenBases(); });
        dm.OpenBases();
        w.resize(1000, 650);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Edit1->setText(u"лазер%"_qs);
        w.btSearchClick();
        settle(w);
        w.TabControl2->setCurrentIndex(0);  // the full tree
        settle(w);
        st::text::TRichView* view = w.ashPrevi->redText;
        // Passes if the top is exactly 10 pixels, or the view is scrolled to its end and cannot
        // lift the entry further, or it is unscrolled and the entry starts above 10, e.g. top 4 at
        // scroll 0.
        auto placed = [&] {
            const int top = shownTop(w);
            // Unscrolled only when the title stands within 10 pixels of the
            // document's top.
            return top == 10 || view->scrollPosition() == view->scrollRange() ||
                   (view->scrollPosition() == 0 && top >= 0 && top < 10);
        };
        QVERIFY2(placed(), qPrintable(QString::number(shownTop(w))));
        w.pgcTextPict->setCurrentWidget(w.tshText2);
        settle(w);
        // The second text page composes with the ParamSet02 rules.
        QCOMPARE(w.ashPrevi->rulesGot, QString("ParamSet02"));
        QVERIFY2(placed(), qPrintable(QStringLiteral("top %1, scroll %2 of %3")
                                          .arg(shownTop(w))
                                          .arg(view->scrollPosition())
                                          .arg(view->scrollRange())));
    }
};

int main(int argc, char** argv) {
    st::app::Application app(argc, argv);
    TestDemoScreen t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_demoscreen.moc"
