/*
 * Tests the entry composer TfamArShower against a small database built from a JSON fixture and
 * against an ini file of rule sections. Each test gives a tree view the database, registers the
 * shower with that tree, reads one rules section and has the shower compose one entry by id. It
 * then checks the resulting document as a token string, as per-word colours, as placement records,
 * as hit records or as scroll geometry. Composition runs asynchronously: FillBox starts it and the
 * tests wait with QTRY_ macros until isComposing turns false. initTestCase must run first, because
 * it builds the shared database and writes every rules section the other tests read.
 */
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "db/database.h"
#include "text/arshower.h"
#include "text/richview.h"
#include "text/rtfwrite.h"
#include "tools/builder.h"
#include "tree/treev.h"

using namespace st::text;
using st::db::Database;

namespace {

// The worked example: P with S1, E, S2; E's child C1 has a child of its own.
// Words are Latin capitals so that their comparison form is themselves.
const char* kFixture = R"({"entries": [
  {"kind": "list", "id": 1, "title": "LIST", "children": [
    {"id": 2, "title": "PT", "text": "PX", "after": "PA", "children": [
      {"id": 3, "title": "SAT", "text": "SAX"},
      {"id": 4, "title": "ET", "text": "EX WORD LINK", "after": "EA",
       "terms": [{"term": "t", "word": "LINK"}, {"term": "t", "word": "WORD"}],
       "children": [
        {"id": 5, "title": "CAT", "text": "CAX", "after": "CAA", "children": [
          {"id": 6, "title": "CBT"}]},
        {"id": 7, "type": 1, "title": "HEADA"},
        {"id": 8, "type": 1, "title": "HEADB"},
        {"id": 9, "title": "CCT"}]},
      {"id": 10, "title": "SBT", "text": "SBX WORD"},
      {"id": 11, "type": 2, "title": "ALONE", "text": "ALONEX"}]},
    {"id": 20, "type": 1, "title": "HEADING", "text": "HTX", "after": "HTA", "children": [
      {"id": 21, "title": "UNDER", "text": "UX"}]},
    {"key": "t", "id": 30, "type": 2, "title": "TERM", "text": "definition"}]}
]})";

// Flattens the view into one comparable line. The bracketed marker must be replaced before bare
// dots; the other order would turn "< . . . >" into "< <D> >". simplified() then collapses the
// line breaks and blank runs between zones into single blanks.
QString tokens(const TfamArShower& a) {
    // The document as its words and dots, in order.
    QString t = a.redText->plainText();
    t.replace(QStringLiteral("< . . . >"), QStringLiteral("<E>"));
    t.replace(QStringLiteral(". . ."), QStringLiteral("<D>"));
    return t.simplified();
}

// Finds the nth match of word, counting from 0: each search starts one past the previous match, so
// nth = 1 gives the second occurrence.
QColor colourAt(const TfamArShower& a, const QString& word, int nth = 0) {
    const QString t = a.redText->plainText();
    int at = -1;
    for (int i = 0; i <= nth; ++i) at = t.indexOf(word, at + 1);
    QTextCursor c(a.redText->document());
    // A cursor's charFormat is the format of the character before its position, so stepping one
    // character in reads the colour of the word's first character.
    c.setPosition(at + 1);
    return c.charFormat().foreground().color();
}

}  // namespace

// Shares one database and one ini file across all test functions; several tests build their own
// copies of the database so that their changes stay local.
class TestArShower : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    QString ini;

    // QVERIFY inside this void helper returns from the helper only, so a failed open skips the
    // write but lets initTestCase go on.
    void writeIni(const QByteArray& text) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The pattern list is handed to the shower by address and filled later by hitsAndTermLinks.
    // The Rig is therefore returned by unique_ptr, so its members never move after setup.
    struct Rig {
        st::tree::TfamTreeV tree;
        TfamArShower shower;
        QStringList patterns;
    };
    // Setup order: the tree gets the database, the shower registers with the tree (false here;
    // separateTables passes true to read bodies from the separate table), then it gets the
    // patterns and the rules, and finally a fixed size so layout is repeatable.
    std::unique_ptr<Rig> rig(const QString& section) {
        auto r = std::make_unique<Rig>();
        r->tree.SetDatabase(db.get());
        r->shower.RegisterMe(&r->tree, false);
        r->shower.setPatterns(&r->patterns);
        r->shower.ReadRules(section, ini);
        r->shower.resize(500, 300);
        return r;
    }
    // The first check requires that FillBox returns while composition is still running, so these
    // tests also prove composition is asynchronous; QTRY_VERIFY then spins the event loop until it
    // finishes.
    void compose(Rig& r, int id) {
        r.shower.FillBox(id, true);
        QVERIFY(r.shower.isComposing());
        QTRY_VERIFY(!r.shower.isComposing());
    }

  private slots:
    void initTestCase() {
        // The database lives in the test's temporary directory, so each run starts from the
        // fixture.
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("c.db"));
        db = Database::open(dir.filePath("c.db"));
        ini = dir.filePath("SearchTool.ini");
        // Keys carry a per-level suffix _0, _1, _2. Worked sets levels 0 and 1, Zero sets level 0
        // with top_max=0, Deep has top_max=20 and three levels, and S sets only level 1.
        writeIni(
            "[Worked]\ntop_max=1\ndown_step_0=1\ntext_step_0=1\nafte_step_0=1\n"
            "down_step_1=1\ntext_step_1=0\nafte_step_1=0\n"
            "[Zero]\ntop_max=0\ndown_step_0=1\ntext_step_0=0\nafte_step_0=0\n"
            "[Deep]\ntop_max=20\ndown_step_0=2\ntext_step_0=2\nafte_step_0=2\n"
            "down_step_1=1\ntext_step_1=0\nafte_step_1=0\ndown_step_2=1\ntext_step_2=0\n"
            "[S]\ntop_max=1\ndown_step_1=1\ntext_step_1=0\n");
    }

    void workedExample() {
        auto r = rig("Worked");
        compose(*r, 4);
        // Traced for entry 4: the parent's title and text come first, then SAT as a title with a
        // marker, then ET in full. CAT shows its text, its child CBT folded to a marker, and its
        // after-text. The two headings fold into one marker, then CCT, EA, SBT with a marker, and
        // finally the parent's after-text PA. The list title and the type-2 ALONE do not appear.
        QCOMPARE(tokens(r->shower),
                 QString("PT PX SAT <E> ET EX WORD LINK CAT CAX <E> CAA <E> CCT EA SBT <E> PA"));
        // Own zones black, context dark grey, dots grey.
        QCOMPARE(colourAt(r->shower, "ET"), colours::own);
        QCOMPARE(colourAt(r->shower, "EA"), colours::own);
        QCOMPARE(colourAt(r->shower, "PX"), colours::context);
        QCOMPARE(colourAt(r->shower, "CAX"), colours::context);
        QCOMPARE(colourAt(r->shower, "< . . . >"), colours::context);
    }

    // Each Placement_Item has a flag and start/end offsets for each of its title, text and
    // after-text zones. Reading the zones back in record order gives the parent's three zones
    // first, PA included, although PA ends the document. So records follow the tree, not document
    // positions.
    void placementRecordsDescribeTheDocument() {
        auto r = rig("Worked");
        compose(*r, 4);
        const QString t = r->shower.redText->plainText();
        QStringList seen;
        for (const Placement_Item& it : r->shower.items) {
            if (it.isTitle) seen << t.mid(it.spTitle, it.epTitle - it.spTitle).trimmed();
            if (it.isText) seen << t.mid(it.spText, it.epText - it.spText).trimmed();
            if (it.isAfte) seen << t.mid(it.spAfte, it.epAfte - it.spAfte).trimmed();
        }
        QCOMPARE(seen.join(u' '), QString("PT PX PA SAT ET EX WORD LINK EA SBT CAT CAX CAA CCT"));
        // kvite is kept equal to the number of records.
        QCOMPARE(r->shower.kvite, int(r->shower.items.size()));
    }

    void levelZeroOnly() {
        auto r = rig("Zero");
        // With top_max=0 no parent or siblings show. CAT shows by title only, followed by a marker
        // because it holds more, and HEADA/HEADB become one marker.
        compose(*r, 4);
        // The entry, its ordinary children by title with dots where they
        // hold more, headings as one dots snippet, then its after-text.
        QCOMPARE(tokens(r->shower), QString("ET EX WORD LINK CAT <E> CCT EA"));
        QCOMPARE(colourAt(r->shower, "CAT"), colours::context);
        QCOMPARE(colourAt(r->shower, "ET"), colours::own);
    }

    // Sub-entries go in front of their parent's after-text: each keeps its
    // own paragraph format.
    void afterTextKeepsItsFormatWhenChildrenGoBeforeIt() {
        // Gives entry 4 a right-aligned after-text with \li300: 300 twips at 96 dpi is 300*96/1440
        // = 20 pixels, which is the leftMargin checked below. The last statement restores the
        // plain after-text so later tests see the fixture's text again.
        db->exec(
            "UPDATE List_Entries SET Rich_After = '{\\rtf1\\pard\\qr\\li300 EA\\par}' "
            "WHERE Entry_id = 4");
        auto r = rig("Zero");
        compose(*r, 4);
        QCOMPARE(tokens(r->shower), QString("ET EX WORD LINK CAT <E> CCT EA"));
        const QTextDocument* doc = r->shower.redText->document();
        // findBlock on the text offset of "EA" picks the paragraph that holds the after-text.
        const QTextBlock after = doc->findBlock(r->shower.redText->plainText().indexOf("EA"));
        QCOMPARE(after.text(), QString("EA"));
        QVERIFY(after.blockFormat().alignment() & Qt::AlignRight);
        QCOMPARE(after.blockFormat().leftMargin(), 20.0);
        const QTextBlock child = doc->findBlock(r->shower.redText->plainText().indexOf("CCT"));
        QCOMPARE(child.text(), QString("CCT"));
        // CCT is placed in front of the after-text, yet it must not take on the after-text's right
        // alignment.
        QVERIFY(!(child.blockFormat().alignment() & Qt::AlignRight));
        db->exec("UPDATE List_Entries SET Rich_After = '" +
                 QString::fromLatin1(st::text::PlainToRtf("EA")) + "' WHERE Entry_id = 4");
    }

    void standaloneEntry() {
        auto r = rig("Worked");
        // Entry 11 is type 2 in the fixture: only its text shows, with no title and no context.
        compose(*r, 11);
        QCOMPARE(tokens(r->shower), QString("ALONEX"));
        QCOMPARE(colourAt(r->shower, "ALONEX"), colours::own);
    }

    void headingAboveTheFirstHeading() {
        // Entry 21 under the type-1 heading 20: the heading is the first
        // heading of the ladder, so it shows as configured for its level.
        auto r = rig("Deep");
        // Deep allows up to 20 upward levels, so the heading above entry 21 appears with its text.
        compose(*r, 21);
        QVERIFY2(tokens(r->shower).contains("HEADING HTX"), qPrintable(tokens(r->shower)));
        QVERIFY(tokens(r->shower).contains("UNDER UX"));
    }

    void hitsAndTermLinks() {
        auto r = rig("Worked");
        // Patterns are set before composing; the shower reads them while composing.
        r->patterns = {"WORD", "CAX", "PX"};
        compose(*r, 4);
        QCOMPARE(colourAt(r->shower, "WORD"), colours::hitOwn);    // in the shown entry
        QCOMPARE(colourAt(r->shower, "CAX"), colours::hitOther);   // in a child
        QCOMPARE(colourAt(r->shower, "PX"), colours::hitOther);    // in the parent
        QCOMPARE(colourAt(r->shower, "LINK"), colours::termLink);  // a term link
        // WORD is a term link too, and the hit colour wins.
        QCOMPARE(r->shower.thlFound.founkvo, 3);
        // Hits are placed and sorted by document position.
        int last = -1;
        const QString t = r->shower.redText->plainText();
        // Positions must rise strictly, and each span of len characters at scrpos must be one of
        // the patterns.
        for (int i = 0; i < r->shower.thlFound.founkvo; ++i) {
            const HiliCoo& h = r->shower.thlFound.founHil[i];
            QVERIFY(h.scrpos > last);
            last = h.scrpos;
            QVERIFY(r->patterns.contains(t.mid(h.scrpos, h.len)));
        }
    }

    // Checks that a second FillBox arriving mid-composition abandons the first: only one post-show
    // callback fires, and it is for entry 10.
    void newSelectionRestarts() {
        auto r = rig("Worked");
        r->shower.show();
        int shows = 0;
        QStringList shown;
        r->shower.prcPostShow = [&](TfamArShower* a) {
            ++shows;
            shown << tokens(*a);
        };
        bool switched = false;
        // The switched flag makes only the first contents change react. Without it, the second
        // composition's own changes would schedule further FillBox calls.
        connect(r->shower.redText->document(), &QTextDocument::contentsChange, this, [&] {
            if (switched) return;
            switched = true;
            // Arrives while the first composition lets events run.
            QTimer::singleShot(0, this, [&] {
                QVERIFY(r->shower.isComposing());
                QVERIFY(!r->shower.redText->isVisible());  // the backdrop shows
                r->shower.FillBox(10, false);
            });
        });
        r->shower.FillBox(4, false);
        // A single call to prcPostShow shows that the abandoned composition for entry 4 never
        // reached its end.
        QTRY_COMPARE(shows, 1);
        QVERIFY(switched);
        QCOMPARE(r->shower.id_shown, 10);
        QVERIFY(shown.first().contains("SBT SBX WORD"));
        QCOMPARE(colourAt(r->shower, "SBT"), colours::own);
        QVERIFY(r->shower.redText->isVisible());
    }

    void rulesSectionSwitch() {
        auto r = rig("Worked");
        compose(*r, 4);
        const QString worked = tokens(r->shower);
        // Reading the section already in force keeps id_shown, so nothing is recomposed.
        r->shower.ReadRules("Worked", ini);  // in force: nothing
        QCOMPARE(r->shower.id_shown, 4);
        r->shower.ReadRules("Zero", ini);
        // A different section resets id_shown to -1, so the next FillBox for the same id composes
        // anew instead of being skipped.
        QCOMPARE(r->shower.id_shown, -1);
        r->shower.FillBox(4, false);  // the same entry is composed again
        // Waiting for the tokens to change, not only for composing to stop, ensures the second
        // composition has actually run.
        QTRY_VERIFY(!r->shower.isComposing() && tokens(r->shower) != worked);
        QCOMPARE(tokens(r->shower), QString("ET EX WORD LINK CAT <E> CCT EA"));
    }

    void scrollsToTheShownEntry() {
        // 60 siblings with ids 100 to 159, then 999, so the list is far taller than the 200-pixel
        // view.
        QString json = R"({"entries": [{"kind": "list", "id": 1, "title": "L", "children": [)";
        for (int i = 0; i < 60; ++i)
            json +=
                QStringLiteral(R"({"id": %1, "title": "SIB%1", "text": "TEXT %1"},)").arg(i + 100);
        json += R"({"id": 999, "title": "LAST"}]}]})";
        QTemporaryDir d;
        st::tools::BuildDatabaseFromText(json.toUtf8(), d.filePath("s.db"));
        auto sdb = Database::open(d.filePath("s.db"));
        st::tree::TfamTreeV tree;
        tree.SetDatabase(sdb.get());
        TfamArShower a;
        a.RegisterMe(&tree, false);
        a.ReadRules("S", ini);
        a.resize(400, 200);
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        // Entry 130 can be scrolled so its title sits 10 pixels below the top. Entry 999 is last,
        // and the scroll is capped at the range instead of going past the end.
        for (int target : {130, 999}) {
            a.FillBox(target, true);
            QTRY_VERIFY(!a.isComposing());
            const Placement_Item* item = nullptr;
            for (const Placement_Item& it : a.items)
                if (it.id == target) item = &it;
            QVERIFY(item);
            const int y = a.redText->charPosition(item->spTitle).y();
            if (target == 130)
                QCOMPARE(y, 10);  // 10 pixels below the top
            else
                QCOMPARE(a.redText->scrollPosition(),
                         a.redText->scrollRange());  // not past the end
        }
    }

    // Shown again after being hidden, the view is laid out in steps: the
    // main window's splitters first give the hidden panel its least width,
    // then its own. The shown entry's title still ends 10 pixels below the
    // top, as the composer placed it.
    void keepsTheShownEntryAcrossHideAndShow_data() {
        // Each row names a width the view is resized through before returning to 560.
        QTest::addColumn<int>("passing");  // the width the frame passes through
        QTest::newRow("through a sliver") << 52;
        QTest::newRow("through a narrower width") << 300;
        QTest::newRow("through a wider width") << 900;
    }
    void keepsTheShownEntryAcrossHideAndShow() {
        QFETCH(int, passing);
        // Titles long enough to wrap make the content height depend on the width, so a pass
        // through another width moves the lines.
        QString json = R"({"entries": [{"kind": "list", "id": 1, "title": "L", "children": [)";
        for (int i = 0; i < 60; ++i)
            json += QStringLiteral(R"({"id": %1, "title": "SIB%1 WITH WORDS ENOUGH TO WRAP )"
                                   R"(WHEN THE VIEW IS NARROW AND MORE WORDS STILL"},)")
                        .arg(i + 100);
        json += R"({"id": 999, "title": "LAST"}]}]})";
        QTemporaryDir d;
        st::tools::BuildDatabaseFromText(json.toUtf8(), d.filePath("h.db"));
        auto hdb = Database::open(d.filePath("h.db"));
        st::tree::TfamTreeV tree;
        tree.SetDatabase(hdb.get());
        TfamArShower a;
        a.RegisterMe(&tree, false);
        a.ReadRules("S", ini);
        a.resize(560, 300);
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        a.FillBox(130, true);
        QTRY_VERIFY(!a.isComposing());
        auto titleTop = [&] {
            for (const Placement_Item& it : a.items)
                if (it.id == 130) return a.redText->charPosition(it.spTitle).y();
            return -1;
        };
        QCOMPARE(titleTop(), 10);
        // Hiding, handling events, then showing and resizing through a second width reproduces the
        // stepwise relayout described above.
        a.hide();
        QCoreApplication::processEvents();
        a.show();
        a.resize(passing, 300);
        a.resize(560, 300);
        QCoreApplication::processEvents();
        QCOMPARE(titleTop(), 10);
    }

    void separateTables() {
        QTemporaryDir d;
        // A copy of the shared database keeps the extra row from reaching other tests.
        QFile::copy(dir.filePath("c.db"), d.filePath("p.db"));
        auto pdb = Database::open(d.filePath("p.db"));
        pdb->exec("insert into LIST_RICH_TEXT values (4, '{\\rtf1 APARTTEXT\\par}')");
        st::tree::TfamTreeV tree;
        tree.SetDatabase(pdb.get());
        TfamArShower a;
        // true selects the separate rich-text table, so entry 4's body comes from LIST_RICH_TEXT
        // instead of its own row.
        a.RegisterMe(&tree, true);
        a.ReadRules("Zero", ini);
        a.FillBox(4, true);
        QTRY_VERIFY(!a.isComposing());
        QVERIFY2(tokens(a).startsWith("ET APARTTEXT"), qPrintable(tokens(a)));
        // WORD is only in entry 4's own body, so its absence proves the main row's text was not
        // used.
        QVERIFY(!tokens(a).contains("WORD"));  // the body comes from the separate table
    }

    void databaseErrorLeavesTheFrameReady() {
        QTemporaryDir d;
        QFile::copy(dir.filePath("c.db"), d.filePath("e.db"));
        auto edb = Database::open(d.filePath("e.db"));
        st::tree::TfamTreeV tree;
        tree.SetDatabase(edb.get());
        TfamArShower a;
        a.RegisterMe(&tree, false);
        a.ReadRules("Worked", ini);
        // Dropping the term table makes the composition fail. The shower must still leave the
        // composing state and show an empty document.
        edb->exec("drop table Term_In_List");
        a.FillBox(4, true);
        QTRY_VERIFY(!a.isComposing());
        QVERIFY(a.redText->plainText().isEmpty());
        // An empty term table with three columns lets the next composition succeed, so one failure
        // does not wedge the frame.
        edb->exec("create table Term_In_List (Entry_ID integer, Term_ID integer, Position text)");
        a.FillBox(4, true);
        QTRY_VERIFY(!a.isComposing() && !a.redText->plainText().isEmpty());
    }

    void unknownEntryGivesAnEmptyDocument() {
        auto r = rig("Worked");
        // An unknown id, and -1, still go through the asynchronous path (compose checks that) and
        // end with an empty document.
        compose(*r, 4242);
        QVERIFY(r->shower.redText->plainText().isEmpty());
        compose(*r, -1);
        QVERIFY(r->shower.redText->plainText().isEmpty());
    }
};

// QTEST_MAIN creates the application object the widgets need; the moc include follows because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestArShower)
#include "tst_arshower.moc"
