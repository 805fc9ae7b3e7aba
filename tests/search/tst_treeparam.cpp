/*
 * Drives the advanced-search dialog, both on its own and wired into the search-results window over
 * a database built from kFixture. initTestCase builds m.db in a temporary directory, writes an ini
 * naming it and makes that directory current. It then creates the data module, the window and the
 * shared dialog, and cleanupTestCase destroys them in reverse order before restoring the
 * directory. fill sets the shared dialog's patterns and mode, and runFromButton opens it from the
 * window and confirms it. Any message the application would show fails the test at once.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/searchresults.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "search/treeparam.h"
#include "text/arshower.h"
#include "tools/builder.h"
#include "tree/treev.h"

using namespace st::app;
using st::search::TfrmTreeParam;

namespace {
// Entry 11 has "pump" in its title, 12 "valve" in its title, and 13 "pump" only in an expert
// comment. Entry 14 matches neither, so which ids come back shows which fields were searched.
const char* kFixture = R"({
  "experts": [ {"id": 1, "login": "e", "password": "p", "name": "E"} ],
  "entries": [
  {"kind": "list", "id": 10, "title": "Перелік",
   "synonymKinds": [{"number": 0, "name": "Reasons"}, {"number": 2, "name": "UKT"}],
   "children": [
    {"id": 11, "short": "1A001", "title": "Pumps", "text": "centrifugal"},
    {"id": 12, "short": "1A002", "title": "Valves", "synonyms": [{"kind": 0, "text": "nuclear"}]},
    {"id": 13, "short": "1A003", "title": "Seals",
     "comments": [{"expert": 1, "text": "used in pumps", "date": "2026-01-02 10:00:00"}]},
    {"id": 14, "short": "1A004", "title": "Other"}]}
]})";
}  // namespace

class TestTreeParam : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString oldCwd;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmSearchResults> w;
    std::unique_ptr<TfrmTreeParam> dlg;

    // Node ids in tree order, with nodes whose data is not positive left out.
    QString hits() const {
        QStringList out;
        for (int i = 0; i < w->trView->model()->count(); ++i)
            if (w->trView->model()->node(i).data > 0)
                out << QString::number(w->trView->model()->node(i).data);
        return out.join(u' ');
    }
    void fill(const QString& p1, const QString& p2, const QString& p3, bool anyOf) {
        dlg->txtSearch1->setText(p1);
        dlg->txtSearch2->setText(p2);
        dlg->txtSearch3->setText(p3);
        (anyOf ? dlg->rbuOR : dlg->rbuAND)->setChecked(true);
    }
    // Runs the dialog as the user does: the button, then "Пошук".
    void runFromButton() {
        // The zero-delay timer fires only once the button has shown the dialog, which the lambda
        // checks before pressing OK.
        QTimer::singleShot(0, this, [this] {
            QVERIFY(dlg->isVisible());
            QVERIFY(dlg->btnOk->isEnabled());
            dlg->btnOk->click();
        });
        w->btnAdvancedSearch->click();
        // Results are compared only after the previewer has finished composing.
        QTRY_VERIFY(!w->ashPrevi->isComposing());
    }

  private slots:
    void initTestCase() {
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("m.db"));
        QFile ini(dir.filePath("SearchTool.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Names]\nDB_Name=m.db\n");
        ini.close();
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // A message box would block the test, so any message becomes a failure instead.
        SetMessageHook([](const QString& m) { QFAIL(qPrintable(m)); });
        dm = std::make_unique<TdmMain>();
        w = std::make_unique<TfrmSearchResults>();
        dlg = std::make_unique<TfrmTreeParam>();
        // The window uses this shared dialog, so fill's settings reach the searches it runs.
        w->setTreeParamDialog(dlg.get());
        // Registered before OpenBases so that the window opens its bases together with the data
        // module.
        dm->addBaseOpener([this] { w->OpenBases(); });
        dm->OpenBases();
        w->resize(1000, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void cleanupTestCase() {
        dlg.reset();
        w.reset();
        dm.reset();
        QDir::setCurrent(oldCwd);
    }

    // A fresh dialog, independent of the shared one. All five boxes start ticked with the comment
    // box hidden, AND is chosen, and OK stays disabled until a pattern is typed.
    void startState() {
        TfrmTreeParam d;
        for (QCheckBox* c :
             {d.chkEccnTitle, d.chkEccnText, d.chkSynonReason, d.chkSynonCode, d.chkNotes})
            QVERIFY(c->isChecked());
        QVERIFY(d.chkNotes->isHidden());
        QVERIFY(d.rbuAND->isChecked());
        QVERIFY(!d.btnOk->isEnabled());
        QVERIFY(d.btnOk->isDefault());
        QCOMPARE(d.windowTitle(), dm->prgName + ": Advanced Search");
        QCOMPARE(d.chkEccnTitle->text(), u"Назва"_qs);
        QCOMPARE(d.btnOk->text(), u"Пошук"_qs);
    }

    // OK needs at least one non-empty pattern, where blanks count, and at least one ticked box,
    // the hidden one included.
    void enabling() {
        TfrmTreeParam d;
        d.txtSearch2->setText("  ");
        QVERIFY(d.btnOk->isEnabled());  // blanks count
        for (QCheckBox* c : {d.chkEccnTitle, d.chkEccnText, d.chkSynonReason, d.chkSynonCode})
            c->setChecked(false);
        QVERIFY(d.btnOk->isEnabled());  // the hidden comments box stays ticked
        d.chkNotes->setChecked(false);
        QVERIFY(!d.btnOk->isEnabled());
        d.chkSynonCode->setChecked(true);
        QVERIFY(d.btnOk->isEnabled());
        d.txtSearch2->clear();
        QVERIFY(!d.btnOk->isEnabled());
    }

    void typingGoesToTheFirstPattern() {
        TfrmTreeParam d;
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTest::keyClicks(QApplication::focusWidget(), "pump");
        QCOMPARE(d.txtSearch1->text(), QString("pump"));
    }

    // With OR, "pump" finds 11 by title and 13 by comment, and "valve" finds 12. Highlight
    // patterns are upper-cased and leave out the empty second field.
    void searchLandsInTreeAndHistory() {
        fill("pump", "", "valve", true);
        const int items = w->LeftHistory->count();
        runFromButton();
        QCOMPARE(hits(), QString("11 12 13"));
        QCOMPARE(w->HiliShabs, (QStringList{"PUMP", "VALVE"}));
        QCOMPARE(w->Edit1->text(), QString("<<Entries with 'pump' or 'valve'>>"));
        QVERIFY(w->windowTitle().endsWith(" - Entries with 'pump' or 'valve'"));
        QCOMPARE(w->LeftHistory->count(), items + 1);
        QCOMPARE(w->LeftHistory->itemText(0), QString("Entries with 'pump' or 'valve'"));

        // With AND and a single pattern, only "pump" must match.
        fill("pump", "", "", false);
        runFromButton();
        QCOMPARE(hits(), QString("11 13"));  // title and comment

        // Recalling the first search runs its own query again.
        w->LeftHistory->setCurrentIndex(1);
        w->LeftHistoryChange(1);
        QTRY_VERIFY(!w->ashPrevi->isComposing());
        QCOMPARE(hits(), QString("11 12 13"));
        QCOMPARE(w->HiliShabs, (QStringList{"PUMP", "VALVE"}));
        QCOMPARE(w->Edit1->text(), QString("<<Entries with 'pump' or 'valve'>>"));
    }

    void cancelSearchesNothing() {
        fill("other", "", "", false);
        const int items = w->LeftHistory->count();
        // Cancel is pressed once the dialog shows, and nothing is added to history.
        QTimer::singleShot(0, this, [this] { dlg->btnCancel->click(); });
        w->btnAdvancedSearch->click();
        QCOMPARE(w->LeftHistory->count(), items);
    }

    // A 30001-character pattern yields every node, the list 10 included, while history and
    // highlighting still keep the whole pattern.
    void overlongPatternLoadsTheWholeList() {
        const QString huge(30001, u'x');
        fill(huge, "", "", false);
        runFromButton();
        QCOMPARE(hits(), QString("10 11 12 13 14"));
        QCOMPARE(w->LeftHistory->itemText(0), "Entries with '" + huge + "'");
        QVERIFY(w->HiliShabs.size() == 1);
    }
};

// Creates a full application, since the dialog and window are real widgets.
QTEST_MAIN(TestTreeParam)
#include "tst_treeparam.moc"
