/*
 * Tests TRichView and the free helpers around it: positions where a paragraph end counts as one
 * character, RTF round trips of colour, charset, paragraph and font attributes, and RTF insertion
 * at the caret from bytes, streams and database fields. It also covers a pluggable word-break rule
 * and how it survives edits, plus layout, scrolling, clipboard, printing and page-range rendering.
 * Most tests build a fresh view, fill it with replaceSelection or insertRtf, and compare
 * plainText, selStart/selLength or formats read through a QTextCursor. The word-break tests
 * compare a view's raw text with keptAfresh, a new view given the same text and rule, so results
 * after any edit must equal those from scratch. cleanup clears the charset override after each
 * test so that it cannot leak.
 */
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "db/database.h"
#include "db/query.h"
#include "text/richcharset.h"
#include "text/richfields.h"
#include "text/richview.h"

using namespace st::text;

namespace {

// A rule that keeps a customs code together: a blank is a delimiter only at
// the start or after ';', ',' or '-'.
int codeRule(const QString& text, int pos, int code) {
    const int n = int(text.size());
    // Any position outside the text gives 0 whatever the code asks.
    if (pos < 0 || pos >= n) return 0;
    // A blank or tab is a delimiter only at index 0 or right after ';', ',' or '-'. In "x; 8401
    // 10" the blank at 2 follows ';' and is a delimiter; the blank at 7 follows '1' and is kept.
    auto delim = [&](int i) {
        const QChar c = text[i];
        if (c != u' ' && c != u'\t') return false;
        return i == 0 || QStringLiteral(";,-").contains(text[i - 1]);
    };
    // Classification queries get wbWhiteSpace for delimiter blanks and 0 for everything else.
    if (code == wbIsDelimiter || code == wbClassify) return delim(pos) ? wbWhiteSpace : 0;
    // Leftward scans start at pos-1 for wbLeftBreak and at pos-2 otherwise, so a caret already at
    // a word start moves to the previous word. A break returns the delimiter's index, the other
    // codes the index after it, and -1 when none is found. In "x; 8401 10 00 00; y", from 18 the
    // scan runs down from 16 to the delimiter at 2 and returns 3.
    if (code == wbLeft || code == wbMoveWordLeft || code == wbLeftBreak) {
        for (int i = pos - (code == wbLeftBreak ? 1 : 2); i >= 0; --i)
            if (delim(i)) return code == wbLeftBreak ? i : i + 1;
        return -1;
    }
    // Rightward scans work the same way and return n when no delimiter follows. From 3 in the same
    // text the first delimiter is the blank at 17, so a word move lands on 18.
    for (int i = pos + (code == wbRightBreak ? 1 : 0); i < n; ++i)
        if (delim(i)) return code == wbRightBreak ? i : i + 1;
    return n;
}

// The text as a new view with the code rule shows it: kept blanks as no-break
// spaces.
QString keptAfresh(const QString& text) {
    // The text goes in before the rule is set, so the raw text shows what the rule does to
    // existing content; kept blanks appear there as no-break spaces.
    TRichView w;
    w.replaceSelection(text);
    w.setWordBreakRule(codeRule);
    return w.document()->toRawText();
}

// Reads chunk bytes at a time until read returns 0 or less, appending '|' after each chunk; chunk
// must stay within the 64-byte buffer.
QString drain(RichStreamReader& r, qint64 chunk) {
    QString out;
    char buf[64];
    for (qint64 n; (n = r.read(buf, chunk)) > 0;) out += QString::fromLatin1(buf, int(n)) + u'|';
    return out;
}

}  // namespace

class TestRichView : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

  private slots:
    // Runs after every test function; -1 clears the override that charsetOverride sets.
    void cleanup() { SetCharsetOverride(-1); }

    void positionsCountAParagraphEndAsOne() {
        TRichView v;
        v.replaceSelection("ab\ncd\nef");
        // Three characters, two paragraph ends and three characters give 8 positions, with each
        // end counting as one.
        QCOMPARE(v.textLength(), 8);
        QCOMPARE(v.plainText(), QString("ab\ncd\nef"));
        // The arguments are start and length: 4 characters from position 1 span "b", the paragraph
        // end, "c" and "d".
        v.setSelection(1, 4);
        QCOMPARE(v.selectedPlainText(), QString("b\ncd"));
        QCOMPARE(v.selStart(), 1);
        QCOMPARE(v.selLength(), 4);
        // Only one character remains after position 7, so a length of 10 becomes 1.
        v.setSelection(7, 10);  // clamped to the end
        QCOMPARE(v.selLength(), 1);
        v.setSelection(3, 2);
        v.replaceSelection("XY\nZ");
        QCOMPARE(v.plainText(), QString("ab\nXY\nZ\nef"));
        // After replacement the caret sits at the end of the inserted text: 3 + 4 = 7.
        QCOMPARE(v.selStart(), 7);
    }

    void colourAndCharsetSurviveSaving() {
        TRichView v;
        v.replaceSelection(u"Лазери та lasers"_qs);
        // Colour goes on the first word (6 characters) and charset 204 on "lasers" at 10; "та" in
        // between keeps neither, which the read-back at 7 checks.
        v.setSelection(0, 6);
        v.setSelColor(QColor(255, 0, 128));
        v.setSelection(10, 6);
        v.setSelCharset(204);
        TRichView w;
        w.loadContent(v.saveRtf());
        QCOMPARE(w.plainText(), u"Лазери та lasers"_qs);
        w.setSelection(0, 6);
        QCOMPARE(w.selColor(), QColor(255, 0, 128));
        w.setSelection(7, 2);
        QVERIFY(w.selColor() != QColor(255, 0, 128));
        w.setSelection(10, 6);
        QCOMPARE(w.selCharset(), 204);
    }

    void insertedRtfKeepsItsFormatsButTheColour() {
        TRichView v;
        v.replaceSelection("[]");
        v.setSelection(1, 0);
        // The inserted RTF's bold and italic survive, but its text takes the given colour; "bold
        // it" is 7 characters, so the caret ends at 1 + 7 = 8.
        QVERIFY(InsertRtfAtCaret(&v, "{\\rtf1\\ansi {\\b bold} {\\i it}}", QColor(0, 0, 128)));
        QCOMPARE(v.plainText(), QString("[bold it]"));
        QCOMPARE(v.selStart(), 8);  // caret after the insertion
        QTextCursor c(v.document());
        // Position 2 reads the character before it, the 'b' of "bold"; position 7 reads the 'i' of
        // "it"; position 1 reads the opening bracket.
        c.setPosition(2);
        QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
        QCOMPARE(c.charFormat().foreground().color(), QColor(0, 0, 128));
        c.setPosition(7);
        QVERIFY(c.charFormat().fontItalic());
        c.setPosition(1);  // the bracket before keeps its own colour
        QVERIFY(c.charFormat().foreground().color() != QColor(0, 0, 128));
    }

    void streamedInChunks() {
        // The text is written with hex escapes under codepage 1251; only the decoded result
        // checked below matters here.
        const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251 \\'cb\\'e0\\'e7\\'e5\\'f0}";
        // Chunk sizes of 1 and 3 split the escapes across reads, yet every size must decode to the
        // same text.
        for (qint64 chunk : {1, 3, 4096}) {
            TRichView v;
            qint64 pos = 0;
            QVERIFY(v.insertRtfStream(
                [&](char* buf, qint64 max) {
                    // Once all bytes are delivered, n is 0, which ends the stream.
                    const qint64 n = std::min(max, qint64(rtf.size()) - pos);
                    memcpy(buf, rtf.constData() + pos, size_t(n));
                    pos += n;
                    return n;
                },
                chunk));
            QCOMPARE(v.plainText(), u"Лазер"_qs);
        }
        TRichView failing;
        failing.replaceSelection("keep");
        // A reader that fails at once makes the insertion return false and leaves the existing
        // text as it was.
        QVERIFY(!failing.insertRtfStream([](char*, qint64) { return qint64(-1); }));
        QCOMPARE(failing.plainText(), QString("keep"));
    }

    void streamReaderDropsTheClosingNul_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<QString>("chunks");
        // A single trailing NUL is dropped; with chunk 2 the NUL would have been the only byte of
        // the last read, and that read never appears.
        QTest::newRow("nul at the end, one chunk") << QByteArray("abc\0", 4) << 8 << "abc|";
        QTest::newRow("nul ends the value exactly") << QByteArray("abc\0", 4) << 2 << "ab|c|";
        // A NUL inside the value is real data and comes through.
        QTest::newRow("nul inside stays")
            << QByteArray("a\0b", 3) << 2 << QString("a") + QChar(0) + "|b|";
        QTest::newRow("no nul") << QByteArray("abcd") << 3 << "abc|d|";
    }
    void streamReaderDropsTheClosingNul() {
        QFETCH(QByteArray, value);
        QFETCH(int, chunk);
        QFETCH(QString, chunks);
        RichStreamReader r(value);
        QCOMPARE(drain(r, chunk), chunks);
    }

    void insertAtCaret_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inserted");
        // An empty value inserts nothing and reports false; the caret stays at 0.
        QTest::newRow("empty") << QByteArray() << "" << false;
        // Two trailing paragraph ends collapse to one, so the inserted text ends with exactly one
        // break.
        QTest::newRow("two paragraph ends keep one") << QByteArray("{\\rtf1 a\\par\\par}") << "a\n"
                                                     << true;
        QTest::newRow("one paragraph end stays") << QByteArray("{\\rtf1 a\\par}") << "a\n" << true;
        // Bytes that are not RTF are inserted as plain text, followed by a break.
        QTest::newRow("plain text falls back with a break") << QByteArray("not rtf") << "not rtf\n"
                                                            << true;
        QTest::newRow("nul-terminated value") << QByteArray("{\\rtf1 x}\0", 10) << "x" << true;
        QTest::newRow("cp1251 plain text")
            << QByteArray("\xcb\xe0\xe7\xe5\xf0") << u"Лазер\n"_qs << true;
        // a table's end is a paragraph end: the paragraph after it adds none
        QTest::newRow("a table and the paragraph a word processor puts after it")
            << QByteArray(
                   "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
                   "\\pard\\par}")
            << u"\na\tb\n"_qs << true;
        // The table's own end serves as the paragraph end before the text after it, so no empty
        // paragraph is added between them.
        QTest::newRow("a table, then text")
            << QByteArray("{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\pard z\\par}")
            << u"\na\nz\n"_qs << true;
    }
    void insertAtCaret() {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFETCH(bool, inserted);
        TRichView v;
        QCOMPARE(InsertRtfAtCaret(&v, value, Qt::black), inserted);
        QCOMPARE(v.plainText(), text);
        // In every row the caret ends after the inserted text, which is position 0 when nothing
        // was inserted.
        QCOMPARE(v.selStart(), int(text.size()));
    }

    // The paragraph ends before the insertion count too: an empty paragraph
    // after a paragraph end adds nothing and is not placed.
    void insertAfterText_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inserted");
        // The host ends in "\r", which the view turns into a paragraph end, so a lone empty
        // paragraph adds nothing and the call returns false.
        QTest::newRow("empty paragraph after a paragraph end")
            << "a\r" << QByteArray("{\\rtf1 \\par}") << "a\n"
            << false;
        QTest::newRow("empty paragraph after text") << "a" << QByteArray("{\\rtf1 \\par}") << "a\n"
                                                    << true;
        QTest::newRow("text after a paragraph end")
            << "a\r" << QByteArray("{\\rtf1 b\\par}") << "a\nb\n"
            << true;
    }
    void insertAfterText() {
        QFETCH(QString, host);
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFETCH(bool, inserted);
        TRichView v;
        v.replaceSelection(host);
        // The caret position before the insertion is kept for rows where nothing is inserted.
        const int s = v.selStart();
        QCOMPARE(InsertRtfAtCaret(&v, value, Qt::black), inserted);
        QCOMPARE(v.plainText(), text);
        QCOMPARE(v.selStart(), inserted ? int(text.size()) : s);
    }

    void fieldHelpers() {
        auto db = st::db::Database::create(dir.filePath("f.db"));
        st::db::Query q(db.get(), "select NULL as blank, '{\\rtf1 word}' as rich");
        q.open();
        TRichView v;
        // A NULL field inserts nothing and returns false; the name is matched case-insensitively
        // here, as "BLANK" and "Rich" show.
        QVERIFY(!InsertFieldRtf(&v, q, "BLANK", Qt::black));
        QVERIFY(InsertFieldRtf(&v, q, "Rich", Qt::black));
        QCOMPARE(v.plainText(), QString("word"));
        // An unknown field name throws DbError instead of returning false.
        QVERIFY_THROWS_EXCEPTION(st::db::DbError, InsertFieldRtf(&v, q, "missing", Qt::black));

        QVERIFY(RichFieldValue(&v).toByteArray().startsWith("{\\rtf1"));
        TRichView empty;
        // An empty view yields a null value, so saving it stores NULL, not an empty RTF document.
        QVERIFY(RichFieldValue(&empty).isNull());  // NULL, not an empty document

        TRichView w;
        // The trailing NUL is dropped before parsing; GetRichPlainText gives the two paragraphs
        // without a final break.
        LoadRichFromField(&w, QVariant(QByteArray("{\\rtf1 a\\par b}\0", 16)));
        QCOMPARE(GetRichPlainText(&w), QString("a\nb"));
        LoadRichFromField(&w, QVariant());
        QCOMPARE(w.plainText(), QString());
        // A text value, not bytes, is loaded as plain text.
        LoadRichFromField(&w, QVariant(u"Старий текст"_qs));  // older data: plain text
        QCOMPARE(w.plainText(), u"Старий текст"_qs);
    }

    void charsetOverride() {
        // The override takes effect for everything loaded or inserted afterwards, whatever charset
        // the RTF's font table names.
        SetCharsetOverride(204);
        TRichView v;
        LoadRichFromField(&v, QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 abc}"));
        v.setSelection(1, 1);
        QCOMPARE(v.selCharset(), 204);
        QCOMPARE(v.selStart(), 1);
        // Text inserted after loading must keep reporting the override as well.
        InsertRtfAtCaret(&v, "{\\rtf1 x}", Qt::black);
        v.setSelection(1, 1);
        QCOMPARE(v.selCharset(), 204);
    }

    void breakBeforeCaret_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        // At the start of the document no break is needed; after a break none is added.
        QTest::newRow("at the start") << "ab" << 0 << "ab" << 0;
        QTest::newRow("after text") << "ab" << 2 << "ab\n" << 3;
        QTest::newRow("after a break") << "ab\n" << 3 << "ab\n" << 3;
        // Inside a word the paragraph is split and the caret moves past the new break: "a", break,
        // "b", caret at 2.
        QTest::newRow("inside a word") << "ab" << 1 << "a\nb" << 2;
        // The table's plain text is a leading paragraph end, the two cells and a trailing end;
        // neither after the table nor inside its first cell is a break added.
        QTest::newRow("after a table") << "{table}" << 5 << "\na\tb\n" << 5;
        QTest::newRow("in a table's first cell") << "{table}" << 1 << "\na\tb\n" << 1;
    }
    void breakBeforeCaret() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        TRichView v;
        if (text == u"{table}")
            v.insertRtf("{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row}");
        else
            v.replaceSelection(text);
        v.setSelection(caret, 0);
        EnsureBreakBeforeCaret(&v);
        QCOMPARE(v.plainText(), after);
        QCOMPARE(v.selStart(), caretAfter);
    }

    void paragraphAndFontAttributes() {
        TRichView v;
        v.replaceSelection("one\ntwo\nthree");
        // Two characters from 2 span "e", the paragraph end and "t", so the attributes reach both
        // paragraphs.
        v.setSelection(2, 3);  // paragraphs one and two
        const ParaAttributes a{Qt::AlignHCenter, 360, 720, 180, true, 240};
        v.setParaAttributes(a);
        v.setSelFontSize(14);
        QCOMPARE(v.paraAttributes(), a);
        // Size 14 reads back as 280, twenty units per point.
        QCOMPARE(v.selFontHeight(), 280);
        v.setSelection(9, 0);
        // Position 9 is in "three", which keeps the default attributes.
        QCOMPARE(v.paraAttributes(), ParaAttributes{});
        TRichView w;
        w.loadContent(v.saveRtf());
        // read back, the bullets are labels at the paragraphs' starts, as text
        QCOMPARE(w.plainText(), u"\u2022\tone\n\u2022\ttwo\nthree"_qs);
        // With the labels counted, position 7 falls inside the second paragraph and 4 on the "e"
        // of "one".
        w.setSelection(7, 0);
        QCOMPARE(w.paraAttributes(), a);
        w.setSelection(4, 1);
        QCOMPARE(w.selFontHeight(), 280);
        w.setSelection(0, 0);
        ParaAttributes plain = a;
        plain.numbered = false;
        // Clearing numbered on the first paragraph removes its label text too, while the second
        // paragraph keeps its own.
        w.setParaAttributes(plain);
        QCOMPARE(w.paraAttributes(), plain);
        QCOMPARE(w.plainText(), u"one\n\u2022\ttwo\nthree"_qs);  // the label went with it
    }

    void geometryAndScrolling() {
        TRichView v;
        v.resize(300, 120);
        v.show();
        QString text;
        // Sixty lines overflow the 120-pixel view, so there is a scroll range to test.
        for (int i = 0; i < 60; ++i) text += QStringLiteral("line %1\n").arg(i);
        v.replaceSelection(text);
        v.setSelection(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCoreApplication::processEvents();
        QVERIFY(v.visibleHeight() > 0 && v.visibleHeight() <= 120);
        QVERIFY(v.scrollRange() > 0);
        v.setScrollPosition(0);
        const QPoint first = v.charPosition(0);
        const QPoint tenth = v.charPosition(text.indexOf("line 10"));
        QVERIFY(tenth.y() > first.y());
        // charPosition is relative to the viewport: scrolling by 50 moves every character up by
        // exactly 50.
        v.setScrollPosition(50);
        QCOMPARE(v.scrollPosition(), 50);
        QCOMPARE(v.charPosition(text.indexOf("line 10")).y(), tenth.y() - 50);
        QCOMPARE(v.charPosition(0).y(), first.y() - 50);
    }

    void wordBreakRule() {
        const QString text = "x; 8401 10 00 00; y";
        TRichView v;
        v.resize(400, 100);
        v.show();
        v.replaceSelection(text);
        const int inCode = text.indexOf("10");
        // The default rule takes "10" alone; with codeRule the word runs from 3, after "; ", to
        // 17, the delimiter blank after the second ';'.
        QCOMPARE(v.wordAt(inCode), (std::pair<int, int>{inCode, inCode + 2}));  // own rule
        v.setWordBreakRule(codeRule);
        QCOMPARE(v.wordAt(inCode), (std::pair<int, int>{3, 17}));
        // The rule changes only raw text (blanks become no-break spaces); plainText still reports
        // blanks.
        QCOMPARE(v.plainText(), text);  // the content is unchanged
        // Double click selects the code whole.
        QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, v.charPosition(inCode) + QPoint(2, 4));
        QCOMPARE(v.selectedPlainText(), QString("8401 10 00 00;"));
        // Word-wise caret moves follow the rule.
        v.setSelection(3, 0);
        QTest::keyClick(&v, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(v.selStart(), 18);
        QTest::keyClick(&v, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(v.selStart(), 3);
        // Saving writes blanks, not no-break spaces.
        TRichView w;
        w.loadContent(v.saveRtf());
        QCOMPARE(w.document()->toRawText(), text);
        // Restoring the default rule turns the kept blanks back into blanks and brings back the
        // default word bounds.
        v.restoreWordBreakRule();
        QCOMPARE(v.document()->toRawText(), text);
        QCOMPARE(v.wordAt(inCode), (std::pair<int, int>{inCode, inCode + 2}));
    }

    // After an edit, the blanks the rule keeps together are exactly those a
    // view given the edited text afresh keeps: an edit re-judges what it
    // touched, whether it adds, removes or only colours.
    void wordBreaksFollowEdits_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("added");
        // Each row is replaced as selection (at, removed) with added, covering inserts, deletes,
        // replacements and paragraph splits and joins.
        QTest::newRow("code typed on") << "x; 8401 10" << 10 << 0 << " 00 00; y";
        QTest::newRow("separator removed") << "8401 10; 8402 11" << 7 << 1 << "";
        QTest::newRow("separator typed") << "8401 10 00 00" << 7 << 0 << ";";
        QTest::newRow("separator replaced") << "8401 10; 8402 11" << 7 << 1 << "0";
        QTest::newRow("paragraph end removed") << "8401 10;\n 8402 11" << 8 << 1 << "";
        QTest::newRow("paragraph split") << "8401 10 00 00, 8402" << 13 << 0 << "\n";
        QTest::newRow("paragraph joined by a blank") << "8401;\n8402 11" << 5 << 1 << " ";
        QTest::newRow("whole text replaced") << "8401 10; 8402" << 0 << 13 << "9013 10 00";
        QTest::newRow("second paragraph edited") << "a b; c\n8401 10" << 11 << 0 << ";";
    }
    void wordBreaksFollowEdits() {
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, added);
        TRichView v;
        v.replaceSelection(before);
        v.setWordBreakRule(codeRule);
        v.setSelection(at, removed);
        // The expected text is built by the same QString replace, so the first comparison checks
        // the edit itself before the rule's result is checked.
        v.replaceSelection(added);
        QString after = before;
        after.replace(at, removed, added);
        QCOMPARE(v.plainText(), after);
        QCOMPARE(v.document()->toRawText(), keptAfresh(after));
    }

    // A long run of mixed edits: typing, deleting, colouring, inserted RTF,
    // undo and clearing, each checked against a fresh view.
    void wordBreaksAfterManyEdits() {
        TRichView v;
        // The rule is set on the empty view, so every blank it keeps comes from the edits below.
        v.setWordBreakRule(codeRule);
        quint32 seed = 7;
        auto next = [&](int n) {
            // A fixed-seed linear congruential generator makes the 300 steps the same on every
            // run; the upper bits are used because the low bits of such a generator repeat
            // quickly.
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        const QStringList pieces = {"8401 10 00 00", "; ", ", ", " ", "-", "\n", "x", "00 ", "9"};
        for (int step = 0; step < 300; ++step) {
            const int n = v.textLength();
            // next(n + 1) allows the caret at the very end as well.
            const int at = next(n + 1);
            // Kinds 0 and 1 insert a piece, 2 deletes up to 5 characters, 3 colours up to 7, 4
            // inserts RTF with a bold run and a paragraph end, and 5 clears the view one time in
            // ten and undoes otherwise.
            switch (next(6)) {
                case 0:
                case 1:
                    v.setSelection(at, 0);
                    v.replaceSelection(pieces[next(int(pieces.size()))]);
                    break;
                case 2:
                    v.setSelection(at, next(6));
                    v.replaceSelection(QString());
                    break;
                case 3:
                    v.setSelection(at, next(8));
                    v.setSelColor(QColor(255, 0, 128));
                    break;
                case 4:
                    v.setSelection(at, 0);
                    QVERIFY(v.insertRtf(R"({\rtf1 7{\b 1 0} 20 30;\par 84})"));
                    break;
                default:
                    if (next(10) == 0)
                        v.clear();
                    else
                        v.undo();
                    break;
            }
            QCOMPARE(v.document()->toRawText(), keptAfresh(v.plainText()));
        }
        // The final length guards against a run that stayed almost empty and so tested little.
        QVERIFY(v.textLength() > 20);
    }

    void aCodeNeverWraps() {
        TRichView v;
        // A fixed pixel width lets the loop choose the wrap width exactly.
        v.setLineWrapMode(QTextEdit::FixedPixelWidth);
        v.replaceSelection("8401 10 00 00, 8402 11 00 00, 8403 10 90 00");
        auto oneLine = [&](int from, int to) {
            return v.charPosition(from).y() == v.charPosition(to).y();
        };
        // Find a width at which the own rule breaks the second code.
        int width = 0;
        // Widths grow from 40 in steps of 4 until the default rule splits the second code,
        // positions 15 to 27, across two lines.
        for (int w = 40; w < 400 && !width; w += 4) {
            v.setLineWrapColumnOrWidth(w);
            if (!oneLine(15, 27)) width = w;
        }
        QVERIFY(width);
        v.setWordBreakRule(codeRule);
        // At least 160 pixels leaves room for a whole code on one line; with the rule both codes
        // must then stay unbroken.
        v.setLineWrapColumnOrWidth(std::max(width, 160));
        QVERIFY(oneLine(15, 27));
        QVERIFY(oneLine(0, 12));
    }

    void copyToClipboard() {
        TRichView v;
        v.replaceSelection("copy me\nplease");
        // Four characters from 5 are "me", the paragraph end and "p"; the clipboard gets the end
        // as "\n".
        v.setSelection(5, 4);
        v.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("me\np"));
    }

    void printsAsOneJob() {
        TRichView v;
        QString text;
        for (int i = 0; i < 200; ++i) text += QStringLiteral("Рядок тексту номер %1\n").arg(i);
        v.replaceSelection(text);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("out.pdf"));
        v.printContent(&printer, "Entry 1A001");
        QFile pdf(dir.filePath("out.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // PDF writers spell a page object's type with a newline, a blank or a closing bracket
        // after it; counting all three needs at least two pages for 200 lines.
        QVERIFY(bytes.count("/Type /Page\n") + bytes.count("/Type /Page ") +
                    bytes.count("/Type /Page>") >=
                2);
        // The job title is the document's title, written in UTF-16.
        QByteArray title = "\xFE\xFF";
        // Builds the title as big-endian UTF-16 after a byte-order mark; the check also accepts it
        // hex-encoded or written as a plain literal.
        for (QChar c : QString("Entry 1A001"))
            title += char(c.unicode() >> 8), title += char(c.unicode() & 0xFF);
        QVERIFY(bytes.contains(title) || bytes.contains(title.toHex().toUpper()) ||
                bytes.contains("(Entry 1A001)"));
    }

    // A table taller than the page: what fits is measured and drawn, the
    // rest starts at the first cell line that did not fit.
    void renderRangeThroughATable() {
        TRichView v;
        // Forty two-cell rows sit between a paragraph before the table and one after it.
        QByteArray rtf = "{\\rtf1 before\\par";
        for (int i = 0; i < 40; ++i)
            rtf += "\\trowd\\cellx2000\\cellx4000\\pard\\intbl row " + QByteArray::number(i) +
                   "\\cell cell\\cell\\row";
        rtf += "\\pard after}";
        v.insertRtf(rtf);
        const QString plain = v.plainText();
        const int to = v.textLength();
        const QRect small(0, 0, 4 * 1440, 1440);  // one inch high
        // A null painter only measures; firstNotFit must fall past the second row but before the
        // last, so the table is cut between rows.
        const RenderResult measured = v.renderRange(0, to, small, nullptr);
        QVERIFY2(measured.firstNotFit > plain.indexOf(u"row 1\t") &&
                     measured.firstNotFit < plain.indexOf(u"row 39"),
                 qPrintable(QString::number(measured.firstNotFit)));
        QVERIFY(measured.bottom > 0 && measured.bottom <= small.height());
        // A page 100 inches high holds everything, so firstNotFit equals the end position.
        QCOMPARE(v.renderRange(0, to, QRect(0, 0, 8 * 1440, 100 * 1440), nullptr).firstNotFit, to);
        // the next page goes on from there
        const RenderResult next = v.renderRange(measured.firstNotFit, to, small, nullptr);
        QVERIFY(next.firstNotFit > measured.firstNotFit);
    }

    void renderRangeMeasuresAndDraws() {
        TRichView v;
        QString text;
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("Paragraph %1 with some words in it\n").arg(i);
        v.replaceSelection(text);
        const int from = 10, to = int(text.size());
        const QRect small(720, 720, 4 * 1440, 1440);  // one inch high
        // The rectangle is offset by half an inch on both sides, so bottom is checked against its
        // own top and height.
        const RenderResult measured = v.renderRange(from, to, small, nullptr);
        QVERIFY(measured.firstNotFit > from && measured.firstNotFit < to);
        QVERIFY(measured.bottom > small.top() && measured.bottom <= small.top() + small.height());
        const RenderResult all =
            v.renderRange(from, to, QRect(0, 0, 8 * 1440, 100 * 1440), nullptr);
        QCOMPARE(all.firstNotFit, to);

        QImage page(800, 800, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.setDotsPerMeterX(3780);  // 96 dpi, as the measuring pass assumes
        page.setDotsPerMeterY(3780);
        QPainter painter(&page);
        const RenderResult drawn = v.renderRange(from, to, small, &painter);
        painter.end();
        // Drawing must stop at the same place as measuring, so measured page breaks match printed
        // ones.
        QCOMPARE(drawn.firstNotFit, measured.firstNotFit);
        bool inked = false;
        for (int y = 0; y < page.height() && !inked; ++y)
            for (int x = 0; x < page.width() && !inked; ++x)
                inked = page.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY(inked);
        // Nothing is drawn below the rectangle.
        const int limit = (small.top() + small.height()) * 96 / 1440 + 1;
        for (int y = limit; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) QCOMPARE(page.pixel(x, y), qRgb(255, 255, 255));
    }
};

// QTEST_MAIN creates the application object that the views, the clipboard and the printer need.
QTEST_MAIN(TestRichView)
#include "tst_richview.moc"
