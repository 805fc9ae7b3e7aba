/*
 * Exercises the comments frame TfamComments on a fixture of four nested entries. It checks which
 * notes and comments the frame shows for an entry and in which colours, the step row over search
 * hits, creating, cancelling and deleting notes, rights checked when a row is written, that a
 * saved comment is found by the advanced search, and that saves from two connections never share a
 * key. initTestCase builds and opens the database, fills a tree frame that every comments frame
 * takes as its parent value, and routes app messages into a list that init clears before each
 * test. All tests share one database, so rows they write stay for later tests unless they are
 * deleted or put back.
 */
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "app/ui/messages.h"
#include "db/database.h"
#include "db/query.h"
#include "detail/comments.h"
#include "search/advanced.h"
#include "text/arshower.h"
#include "text/richview.h"
#include "tools/builder.h"
#include "tree/treev.h"

using st::db::Database;
using st::detail::CommentRights;
using st::detail::TfamComments;

namespace {

// 20 > 21 > 22 > 23: a note for sub-entries on 20, one that is not on 21,
// nothing on 22, the entry's own note on 23 and two experts' comments on 23
// (one with no date).
const char* kFixture = R"({
  "experts": [{"id": 1, "login": "olena", "password": "a", "name": "O"},
              {"id": 2, "login": "petro", "password": "b", "name": "P"}],
  "entries": [{"kind": "list", "id": 10, "title": "Перелік", "children": [
    {"id": 20, "title": "Група",
     "comments": [{"expert": 0, "text": "Grand note about pumps", "date": "2024-01-01 10:00:00",
                   "showInKids": true}],
     "children": [
      {"id": 21, "title": "Підгрупа",
       "comments": [{"expert": 0, "text": "Parent note", "date": "2024-01-01 10:00:00"}],
       "children": [
        {"id": 22, "title": "Позиція", "children": [
          {"id": 23, "title": "Підпозиція",
           "comments": [
             {"expert": 0, "text": "Own note on pumps", "date": "2024-02-01 10:00:00"},
             {"expert": 1, "text": "Olena says pumps", "date": "2025-01-01 10:00:00"},
             {"expert": 2, "text": "Petro without a date", "date": ""}]}]}]}]}]}]
})";

// The cursor goes to pos + 1 because a Qt cursor reports the format of the character before it,
// which is the one at pos.
QColor colourAt(st::text::TRichView* v, int pos) {
    QTextCursor c(v->document());
    c.setPosition(pos + 1);
    return c.charFormat().foreground().color();
}

}  // namespace

class TestComments : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<st::tree::TfamTreeV> tree;
    // The frames highlight these patterns, and "PUMP" matches "pumps" in any case.
    QStringList patterns{"PUMP"};
    // Texts passed to the message hook; an empty list means no error was shown.
    QStringList messages;

    // The rights callback returns the given rights each time it is asked. The edit panel and
    // window are shown so that visibility checks on its controls hold.
    std::unique_ptr<TfamComments> frame(int expert, CommentRights rights) {
        auto f = std::make_unique<TfamComments>();
        f->SetPapaValue(tree.get());
        f->setPatterns(&patterns);
        f->expert_id = expert;
        f->rights = [rights] { return rights; };
        f->pnlEdit->show();  // as a window shows it to those who may edit
        f->resize(500, 300);
        f->show();
        return f;
    }
    QString text(TfamComments& f) { return f.redData->toPlainText(); }
    int rows(const QString& where) {
        st::db::Query q(db.get(), "select count(*) from Comments where " + where);
        q.open();
        return q.field(0).toInt();
    }
    QVariant value(const QString& sql) {
        st::db::Query q(db.get(), sql);
        q.open();
        return q.eof() ? QVariant() : q.field(0);
    }

  private slots:
    void initTestCase() {
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("c.db"));
        db = Database::open(dir.filePath("c.db"));
        // The dateless comment is built with an empty date, so it is set to NULL to test a NULL
        // mk_date.
        db->exec("update Comments set mk_date=NULL where mk_date=''");
        tree = std::make_unique<st::tree::TfamTreeV>();
        tree->SetDatabase(db.get());
        tree->FillHeads();
        // The hook captures this and collects every message shown during the run.
        st::app::SetMessageHook([this](const QString& m) { messages << m; });
    }
    void init() { messages.clear(); }
    void cleanupTestCase() { tree.reset(); }

    // Own note, then the ancestors' notes for sub-entries, then the other
    // experts' comments (a NULL date among them), each in its colours.
    void ownInheritedAndOthers() {
        // Expert 0 writes the entry notes in this fixture. Hits in the own note use hitOwn and
        // hits in the inherited note use hitOther. eidShown holds the id of the own note shown.
        auto f = frame(0, {});
        f->FillBox(23, false);
        const QString t = text(*f);
        const qsizetype own = t.indexOf("Own note"), grand = t.indexOf("Grand note"),
                        olena = t.indexOf("Olena says"), petro = t.indexOf("Petro without");
        QVERIFY2(own >= 0 && grand > own && olena > grand && petro > grand, qPrintable(t));
        QVERIFY(!t.contains("Parent note"));  // not marked for sub-entries
        QCOMPARE(colourAt(f->redData, int(own)), st::text::colours::own);
        QCOMPARE(colourAt(f->redData, int(grand)), st::text::colours::context);
        QCOMPARE(colourAt(f->redData, int(olena)), st::text::colours::own);
        QCOMPARE(colourAt(f->redData, int(t.indexOf("pumps", own))), st::text::colours::hitOwn);
        QCOMPARE(colourAt(f->redData, int(t.indexOf("pumps", grand))), st::text::colours::hitOther);
        QVERIFY(f->eidShown > 0);
        // The note for sub-entries reaches a great-grandchild; an entry
        // without its own note shows only that.
        f->FillBox(22, false);
        QCOMPARE(text(*f).trimmed(), QString("Grand note about pumps"));
        // On 22 only the inherited note shows, and eidShown -1 means no own note is on screen.
        QCOMPARE(f->eidShown, -1);
    }

    // The notes pages' step row walks the hits of the frame's own text.
    void stepRowWalksTheHits() {
        // The second constructor argument gives the frame its step row. "pump" occurs in the grand
        // note, the own note and Olena's comment, so at least three hits are found.
        TfamComments f(nullptr, true);
        f.SetPapaValue(tree.get());
        f.setPatterns(&patterns);
        f.resize(500, 300);
        f.show();
        f.FillBox(23, true);
        QVERIFY(f.thlFound.founkvo >= 3);
        f.btnComLast->click();
        const int last = f.redData->selStart();
        f.btnComFirst->click();
        QVERIFY(f.redData->selStart() < last);
        QCOMPARE(f.redData->textCursor().selectedText().toUpper(), QString("PUMP"));
        QVERIFY(!TfamComments().btnComFirst);  // the comments page's frame has none
    }

    // Editing where only an ancestor's note shows starts a new, empty note.
    void newNoteUnderAnInheritedOne() {
        // Login -2 with the edit-all right may write notes. On a new note under an inherited one,
        // chbKids starts checked and is visible.
        auto f = frame(0, {-2, true});
        f->FillBox(22, true);
        f->btnEditClick();
        QVERIFY(text(*f).isEmpty());
        QVERIFY(f->chbKids->isChecked() && f->chbKids->isVisible());
        QTest::keyClicks(f->redData, "First line\tof the note");
        f->redData->textCursor().insertText("\nsecond line " + QString(200, u'x'));
        f->chbKids->setChecked(false);
        f->btnSaveClick();
        QVERIFY(messages.isEmpty());
        QCOMPARE(rows("entry_id=22 and expert_id=0"), 1);
        const QString head = value("select plain_head from Comments where entry_id=22").toString();
        // The 200 x's make the text longer than 140 characters, so the cut shows. The tab and the
        // newline become single spaces in the head.
        QCOMPARE(head.size(), 140);
        QVERIFY(head.startsWith("First line of the note second line xx"));
        // plain_text is stored upper-cased with a leading space, and unchecking chbKids stores
        // show_in_kids as 0.
        QCOMPARE(value("select plain_text from Comments where entry_id=22").toString().left(13),
                 QString(" FIRST LINE O"));
        QVERIFY(!value("select mk_date from Comments where entry_id=22").isNull());
        QCOMPARE(value("select show_in_kids from Comments where entry_id=22").toInt(), 0);
        QVERIFY(text(*f).startsWith("First line"));
        QVERIFY(f->redData->isReadOnly());
        // Delete takes it away again.
        f->btnDeleteClick();
        QCOMPARE(rows("entry_id=22"), 0);
    }

    void cancelAndEmptySaveStoreNothing() {
        // Cancel must leave rich_text as it was and show the stored note again.
        auto f = frame(0, {-2, true});
        f->FillBox(23, true);
        const QVariant before = value(
            "select rich_text from Comments where entry_id=23 and "
            "expert_id=0");
        f->btnEditClick();
        f->redData->textCursor().insertText("changed");
        f->btnCancelClick();
        QCOMPARE(value("select rich_text from Comments where entry_id=23 and expert_id=0"), before);
        QVERIFY(text(*f).contains("Own note"));
        // A new note left empty stores no row.
        f->FillBox(21, true);
        // Setting eidShown to -1 makes the edit start a new note on 21. Left empty, its save adds
        // no row, so the only row on 21 is still "Parent note".
        f->eidShown = -1;
        f->btnEditClick();
        f->btnSaveClick();
        QCOMPARE(rows("entry_id=21"), 1);
    }

    // Who may write what is checked when the row is written.
    void rightsAtTheWrite_data() {
        QTest::addColumn<int>("frameExpert");
        QTest::addColumn<int>("loginId");
        QTest::addColumn<bool>("editAll");
        QTest::addColumn<int>("targetExpert");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("note without the right") << 0 << 1 << false << 0 << false;
        QTest::newRow("note with the right") << 0 << -2 << true << 0 << true;
        QTest::newRow("own comment") << 1 << 1 << false << 1 << true;
        QTest::newRow("another expert's comment") << 1 << 1 << false << 2 << false;
        QTest::newRow("another's, with the right") << 1 << 1 << true << 2 << true;
        QTest::newRow("anonymous") << 1 << -2 << false << 1 << false;
    }
    // Login -2 with the right may write the note, and login 1 may write its own comment or, with
    // the right, another expert's. A refused save keeps the edit on screen and shows a message,
    // and delete follows the same rule. An allowed row deletes the comment and reinserts it with
    // the same id, so the next row still finds one.
    void rightsAtTheWrite() {
        QFETCH(int, frameExpert);
        QFETCH(int, loginId);
        QFETCH(bool, editAll);
        QFETCH(int, targetExpert);
        QFETCH(bool, allowed);
        auto f = frame(frameExpert, {loginId, editAll});
        f->stand_alone = false;
        const int target =
            value(
                QStringLiteral("select comment_id from Comments where entry_id=23 and expert_id=%1")
                    .arg(targetExpert))
                .toInt();
        f->idShown = 23;
        f->ShowCommentByID(target);
        f->btnEditClick();
        f->redData->selectAll();
        f->redData->textCursor().insertText("rewritten");
        f->btnSaveClick();
        const QString stored =
            value(QStringLiteral("select plain_text from Comments where comment_id=%1").arg(target))
                .toString();
        // An allowed save stores the text upper-cased with a space on each side.
        QCOMPARE(stored == " REWRITTEN ", allowed);
        QCOMPARE(messages.isEmpty(), allowed);
        if (!allowed) QVERIFY(text(*f).contains("rewritten"));  // the edit stays on screen
        messages.clear();
        f->ShowCommentByID(target);
        f->btnDeleteClick();
        QCOMPARE(rows(QStringLiteral("comment_id=%1").arg(target)) == 0, allowed);
        // Put the fixture back for the next row.
        if (allowed) {
            st::db::Statement st(db->handle(),
                                 "insert into Comments (comment_id, entry_id, expert_id, "
                                 "plain_text) values (?, 23, ?, 'x')");
            st.bind(1, target);
            st.bind(2, targetExpert);
            st.step();
        }
    }

    // What a save writes is what the advanced search's comments zone finds.
    void savedCommentIsFound() {
        // Expert 1, logged in as 1, writes a new comment on 21.
        auto f = frame(1, {1, false});
        f->stand_alone = false;
        f->idShown = 21;
        f->eidShown = -1;
        f->btnEditClick();
        f->redData->textCursor().insertText("Хвилевід «особливий»");
        f->btnSaveClick();
        st::search::AdvancedSearch s;
        s.zones = {false, false, false, false, true};
        s.patterns[0] = "хвилевід";
        QStringList sql;
        QVERIFY(s.MakeSQL(sql));
        // Each -153 in the generated text is replaced by 10, the fixture list's id, before the
        // query runs. The lower-case pattern must find the stored capital "Хвилевід".
        st::db::Query q(db.get(), sql.join(u'\n').replace("-153", "10"));
        QList<int> ids;
        for (q.open(); !q.eof(); q.next()) ids << q.field(0).toInt();
        QCOMPARE(ids, QList<int>{21});
    }

    // Two instances saving at once: every row kept, no key taken twice.
    void twoConnectionsSave() {
        // Saves alternate between db and a second connection to the same file. Every id must be
        // positive and distinct, and entry 22 had no rows of expert 1 before, so exactly 20
        // remain.
        auto other = Database::open(dir.filePath("c.db"));
        QSet<int> keys;
        for (int i = 0; i < 20; ++i) {
            st::detail::CommentWrite w;
            w.entryId = 22;
            w.expertId = 1;
            w.plainText = QStringLiteral("c%1").arg(i);
            const int id = st::detail::SaveComment(i % 2 ? *db : *other, w, {1, false});
            QVERIFY(id > 0);
            keys.insert(id);
        }
        QCOMPARE(keys.size(), 20);
        QCOMPARE(rows("entry_id=22 and expert_id=1"), 20);
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets these tests show need.
QTEST_MAIN(TestComments)
#include "tst_comments.moc"
