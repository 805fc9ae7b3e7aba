/*
 * Tests the RTF reader from bytes to QTextDocument: what it accepts, the text it decodes, and the
 * character, paragraph, list, table, picture and footnote formats it builds. Most checks come in
 * pairs, where a `_data` slot adds rows of RTF and expected strings and its slot reads each row
 * and compares. The comparisons go through the rtftest helpers (Read, Text, PlainText and the
 * Describe functions), which turn a document into plain strings. `picturesByKind` installs a
 * global picture decoder and clears it again before it ends. `corpus` compares with the text other
 * tools give for the same files, and several slots bound their run time to catch reading that is
 * not linear.
 */
#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

#include "rtftesthelp.h"
#include "text/rtfcommon.h"
#include "text/rtfreader.h"

using namespace st::text;
namespace rtf = st::text::rtf;
using namespace rtftest;

namespace {

// The header the rich edit control writes for Cyrillic text.
const QByteArray kRichEdit =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1058{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}"
    "{\\f1\\fnil\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n";

// Appends the body and a closing brace to the rich edit header, which leaves its top group open,
// so the body reads with \f0 Arial at charset 204. Colour 1 is red (#ff0000) and colour 2 is green
// (#008000); colour 0 is the empty entry.
QByteArray RichEdit(const QByteArray& body) {
    return kRichEdit + body + "}\r\n";
}

// Gives an empty array when the file cannot be opened. `lists` checks for that, so a missing
// fixture fails instead of passing as an empty document.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes ours and another tool's text comparable. Object characters are dropped, no-break spaces
// count as spaces, and `simplified` trims the ends and folds every run of white space into one
// space, so line layout differences vanish.
QString Normalised(QString s) {
    s.remove(QChar(0xFFFC));  // pictures are no text
    s.replace(QChar(0x00A0), u' ');
    return s.simplified();
}

// Gives hex text so it can go straight into \pict data; `fromHex` of the result gives the raw PNG
// for a \bin payload.
QByteArray PngHex(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

}  // namespace

// Each private slot is a Qt Test case; a slot named X_data supplies the rows that X fetches with
// QFETCH.
class TestRtfReader : public QObject {
    Q_OBJECT
  private slots:
    // Every row lacks a top group that opens with \rtf: an empty input, text before the group, a
    // group with nothing or another word in it, or \rtf1 with no brace.
    void rejectsWhatIsNotRtf_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("hello {\\rtf1 x}");
        QTest::newRow("empty group") << QByteArray("{}");
        QTest::newRow("other control word") << QByteArray("{\\foobar}");
        QTest::newRow("no brace") << QByteArray("\\rtf1 hello");
    }
    // A rejected insert must leave the host document as it was ("host") and must fill in the error
    // text; `LooksLikeRtf` must agree with `InsertRtf`.
    void rejectsWhatIsNotRtf() {
        QFETCH(QByteArray, bytes);
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText("host");
        QString error;
        QVERIFY(!LooksLikeRtf(bytes));
        QVERIFY(!InsertRtf(c, bytes, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(doc.toPlainText(), u"host"_qs);
    }

    // Each row pairs RTF bytes with the text the Text helper gives for the document that Read
    // builds.
    void text_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        // The hex bytes decode through the header's \ansicpg1251 and the Arial entry's
        // \fcharset204 into the Cyrillic text on the next line.
        QTest::newRow("rich edit cyrillic")
            << RichEdit(
                   "\\pard\\f0\\fs20\\'cf\\'f0\\'e8\\'ef\\'e0\\'e4 \\'b2\\'bf\\'ba\\'a5\\par\r\n")
            << u"Припад ІїєҐ"_qs;
        // The same two bytes read differently under \f1 (\fcharset0, giving àé) and \f0
        // (\fcharset204), so a font's charset takes priority over the document's \ansicpg.
        QTest::newRow("font charset decides over ansicpg")
            << RichEdit("\\f1 \\'e0\\'e9 \\f0\\'e0\\'e9\\par") << u"àé ай"_qs;
        // \f0 has no \fcharset, so \ansicpg1251 decides how its bytes read.
        QTest::newRow("ansicpg for a font without charset")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0\\'c0\\'e1}")
            << u"Аб"_qs;
        QTest::newRow("greek and turkish fonts")
            << QByteArray(
                   "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset161 G;}{\\f1\\fcharset162 T;}}"
                   "\\f0\\'e1\\'e2\\f1\\'f0\\'fe}")
            << u"αβğş"_qs;
        // A \cpg on a font entry wins over that entry's \fcharset0.
        QTest::newRow("cpg of a font")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0\\cpg1251 A;}}\\f0\\'c0}")
            << u"А"_qs;
        QTest::newRow("uc1 skips one byte fallback")
            << QByteArray("{\\rtf1\\ansi\\uc1\\u1071?\\u1103\\'ff!}") << u"Яя!"_qs;
        QTest::newRow("uc0 skips nothing") << QByteArray("{\\rtf1\\uc0\\u1071 ?}") << u"Я?"_qs;
        QTest::newRow("uc2 counts hex bytes and control words")
            << QByteArray("{\\rtf1\\uc2\\u20013\\'d6\\'d0x\\u8212\\emdash-y}") << u"中x—y"_qs;
        QTest::newRow("a brace ends the fallback")
            << QByteArray("{\\rtf1\\uc3{\\u1071}ab}") << u"Яab"_qs;
        QTest::newRow("uc is scoped by groups")
            << QByteArray("{\\rtf1\\uc1{\\uc2\\u1071??}\\u1071?!}") << u"ЯЯ!"_qs;
        // A negative N adds 65536: -3913 gives 61623 (U+F0B7, read as a bullet here), and -10179
        // and -8704 give 55357 and 56832, a high and a low surrogate that join into one emoji.
        QTest::newRow("negative N and surrogate pairs")
            << QByteArray("{\\rtf1\\u-3913?\\u-10179?\\u-8704?}") << u"\u2022\U0001F600"_qs;
        // The same surrogates apart from each other, or in the wrong order, each give U+FFFD.
        QTest::newRow("lone surrogates become replacement characters")
            << QByteArray("{\\rtf1\\u-10179?x\\u-8704?}") << u"\uFFFDx\uFFFD"_qs;
        // The hex lead byte \'83 pairs with the literal 'e' that follows it, so a two-byte
        // character can be split across hex and plain text.
        QTest::newRow("shift-jis pairs and a literal trail byte")
            << QByteArray(
                   "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS;}}"
                   "\\f0\\'82\\'a0\\'83e\\'87\\'40}")
            << u"あテ①"_qs;
        // Each font's charset picks a different double-byte code page, and every hex pair gives
        // one character.
        QTest::newRow("gbk big5 and korean")
            << QByteArray(
                   "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 A;}{\\f1\\fcharset136 B;}"
                   "{\\f2\\fcharset129 C;}}\\f0\\'d6\\'d0\\f1\\'a4\\'a4\\f2\\'b0\\'a1}")
            << u"中中가"_qs;
        // Literal non-ASCII bytes read as UTF-8. The \'e0 under plain \ansi gives à, while in
        // `decodedTextApi` the same escape under \ansicpg1251 gives a Cyrillic letter.
        QTest::newRow("literal utf-8")
            << QByteArray("{\\rtf1\\ansi Привіт \\'e0}") << u"Привіт à"_qs;
        QTest::newRow("literal bytes of the code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}") << u"При"_qs;
        // \~ gives U+00A0, \- gives U+00AD, \_ gives U+2011, \tab gives a tab and \line gives
        // U+2028; escaped braces and backslash stay literal.
        QTest::newRow("special characters")
            << QByteArray(
                   "{\\rtf1 \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet"
                   "\\~\\-\\_\\{\\}\\\\\\tab x\\line y}")
            << u"—–‘’“”•\u00A0\u00AD\u2011{}\\\tx\u2028y"_qs;
        // Every table, info, header, footer, annotation and \* destination is dropped with its
        // text. The unknown word without \* in the last group is ignored, but its group's "e" is
        // still text.
        QTest::newRow("destinations without text")
            << QByteArray(
                   "{\\rtf1{\\fonttbl{\\f0 A;}}{\\colortbl;\\red1\\green1\\blue1;}"
                   "{\\stylesheet{\\s1 Heading;}}{\\info{\\title T}{\\author A}}"
                   "{\\header H}{\\footer F}a{\\annotation N}b{\\*\\bkmkstart k}c"
                   "{\\*\\unknowndest zzz}d{\\unknownword e}}")
            << u"abcde"_qs;
        // The field's instruction is dropped and only its result text shows.
        QTest::newRow("field shows its result")
            << QByteArray(
                   "{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}"
                   "{\\fldrslt{\\ul link}}} now}")
            << u"see link now"_qs;
        // {\v hidden} and the run from \v to \v0 each become one object character, so "c" is
        // hidden and only a, b and d remain visible.
        QTest::newRow("hidden text is an object of no size")
            << QByteArray("{\\rtf1 a{\\v hidden}b\\v c\\v0 d}") << u"a\uFFFCb\uFFFCd"_qs;
        // Labels given by \pntext and \listtext stay as text, with the Symbol byte mapped to a
        // bullet; the \*\pn description adds no text of its own.
        QTest::newRow("list labels are text")
            << RichEdit(
                   "{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2{\\pntxtb\\'B7}}a\\par"
                   "{\\listtext 1.\\tab}b")
            << u"\u2022\ta\n1.\tb"_qs;
        // A \par followed only by a line end and the closing brace opens no empty last paragraph.
        QTest::newRow("a final par opens no paragraph")
            << QByteArray("{\\rtf1 a\\par b\\par\r\n}") << u"a\nb"_qs;
        // Two closing \par leave one empty paragraph after "a", shown as the trailing newline.
        QTest::newRow("two final pars leave an empty one")
            << QByteArray("{\\rtf1 a\\par\\par}") << u"a\n"_qs;
        // \page and \sect each end a paragraph, but \par directly followed by \page breaks once,
        // not twice.
        QTest::newRow("page and sect end a paragraph once")
            << QByteArray("{\\rtf1 a\\page b\\par\\page c\\sect}") << u"a\nb\nc"_qs;
        // A backslash followed by a line feed acts as \par.
        QTest::newRow("backslash before a line end is par")
            << QByteArray("{\\rtf1 a\\\nb}") << u"a\nb"_qs;
        // Raw CR and LF bytes are not text, including the CRLF that ends \b.
        QTest::newRow("line ends in the file are no text")
            << QByteArray("{\\rtf1 a\r\nb\n\\b\r\nc}") << u"abc"_qs;
        QTest::newRow("unicode version of upr")
            << QByteArray(
                   "{\\rtf1{\\upr{\\fonttbl{\\f0 A;}}{\\*\\ud{\\fonttbl{\\f0 \\u1040?;}}}}"
                   "{\\upr{ansi}{\\*\\ud{\\u1071?}}}}")
            << u"Я"_qs;
        // After \bin4 and its space, the next four bytes (including braces and a backslash) are
        // skipped as data, and \bin3 likewise swallows "{}}", so no brace in binary data counts.
        QTest::newRow("bin data is skipped by its count")
            << QByteArray("{\\rtf1 a{\\*\\blob\\bin4 }{\\}}b\\bin3 {}}c}") << u"abc"_qs;
        // Reading stops once the first top group closes: "b" and the second document are ignored.
        QTest::newRow("text after the document is not read")
            << QByteArray("{\\rtf1 a}b{\\rtf1 c}") << u"a"_qs;
    }
    // Read must report success through `ok` before the text is compared.
    void text() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        bool ok = false;
        const auto doc = Read(rtf, &ok);
        QVERIFY(ok);
        QCOMPARE(Text(*doc), text);
    }

    // Takes already decoded QString input rather than bytes; \'e0 still decodes through
    // \ansicpg1251, unlike the literal Cyrillic.
    void decodedTextApi() {
        QTextDocument doc;
        QTextCursor c(&doc);
        QVERIFY(InsertRtfText(c, u"{\\rtf1\\ansi\\ansicpg1251 Привіт \\'e0}"_qs));
        QCOMPARE(doc.toPlainText(), u"Привіт а"_qs);
    }

    // Symbol and Wingdings bytes are glyph numbers: they come in as the
    // Unicode characters they show, in the text's own font.
    void symbolFonts_data() {
        // Each row appends its body to the font table below, so fonts 0 to 6 are fixed: Arial, two
        // Symbol entries (one charset 2, one by name only), Wingdings with charset 2, Wingdings 2,
        // SymbolMT and Wingdings by name only.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        const QByteArray fonts =
            "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}"
            "{\\f1\\ftech\\fcharset2 Symbol;}{\\f2\\fnil Symbol;}{\\f3\\fnil\\fcharset2 Wingdings;}"
            "{\\f4\\fcharset2 Wingdings 2;}{\\f5\\fcharset2 SymbolMT;}{\\f6\\fnil Wingdings;}}";
        // Adds the closing brace of the document that `fonts` opens.
        auto row = [&](const char* name, const char* body, const QString& text) {
            QTest::newRow(name) << fonts + body + "}" << text;
        };
        // Switching between \f0 and \f1 mid-sentence: only the bytes in \f1 (charset 2) map to
        // symbols, and the Arial text between them is untouched.
        row("by character set", "\\f0 x \\f1\\'b3\\f0  10 \\f1\\'6d\\f0 m \\f1\\'b1\\f0 1",
            u"x ≥ 10 μm ±1"_qs);
        // \f2 has no charset but is named Symbol, which is enough to map its bytes; plain letters
        // like "a" and "b" map too.
        row("by name", "\\f2 a\\'b4b\\'b9\\'a5", u"α×β≠∞"_qs);
        row("character set 2, another name", "\\f5\\'d6\\'b8", u"√÷"_qs);
        row("letters are glyphs", "\\f1 abgdDW", u"αβγδΔΩ"_qs);
        row("private use alias in the symbol font", "\\f1\\u-3917?\\u-3913?", u"≥•"_qs);
        row("private use alias elsewhere", "\\f0\\u-3917?\\u-3920?", u"≥°"_qs);
        row("wingdings bytes", "\\f3\\'fc\\'a7l\\'d8\\'fe", u"✓▪●➢☑"_qs);
        row("wingdings by name", "\\f6\\'fb\\'6f", u"✗□"_qs);
        // A Wingdings byte can stand for a character outside the basic plane, so one byte may give
        // two UTF-16 units.
        row("wingdings beyond the basic plane", "\\f3\\'22\\'3a", u"✂💻"_qs);
        // -3844 is U+F0FC and -3988 is U+F06C, the aliases of the Wingdings bytes \'fc and 'l' in
        // row "wingdings bytes", and they give the same characters.
        row("wingdings private use alias", "\\f3\\u-3844?\\u-3988?", u"✓●"_qs);
        // A private-use alias written as literal UTF-8, with no font selected, still maps, while
        // an ordinary accented letter is left as it is.
        row("private use alias as UTF-8 text", "\xef\x82\xb3 \xc3\xa9", u"≥ é"_qs);
        // A byte the Symbol table has no character for becomes U+FFFD.
        row("a byte without a glyph", "\\f1\\'80", u"\uFFFD"_qs);
        // Wingdings 2 is not mapped: its "P" stays a P.
        row("other picture fonts keep their bytes", "\\f4 P", u"P"_qs);
        // as the writer writes them (a symbol font read back as another: fuzzing found it)
        QTest::newRow("control characters in a font's name are blanks")
            << QByteArray("{\\rtf1{\\fonttbl{\\f2 Wingdings\\'02;}{\\f3 Symbo\tl;}}\\f2 b\\f3 b}")
            << u"\u264Cb"_qs;
        // A symbol-font bullet in both \pntxtb and \pntext ends up as one bullet label followed by
        // a tab.
        row("list label in a symbol font",
            "{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}{\\pntext\\f1\\'b7\\tab}\\f0 item",
            u"\u2022\titem"_qs);
    }
    // Besides the text, no fragment may keep Symbol, SymbolMT or Wingdings as its family, because
    // the mapped characters have to show in the surrounding text's font.
    void symbolFonts() {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        const auto doc = Read(body);
        QCOMPARE(Text(*doc), text);
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QStringList families =
                    it.fragment().charFormat().property(QTextFormat::FontFamilies).toStringList();
                // Only these three names are checked; Wingdings 2 keeps its family, since its
                // bytes are not mapped.
                for (const char* glyphFont : {"Symbol", "SymbolMT", "Wingdings"})
                    QVERIFY2(!families.contains(QLatin1StringView(glyphFont)),
                             qPrintable(families.join(u',')));
            }
    }

    // A list level's bullet in a symbol font, given after its text.
    void symbolBulletOfAListLevel() {
        // Each \listlevel sets its font (\f1 Symbol, \f2 Wingdings) after its \leveltext, so the
        // level's bullet byte has to be mapped with a font that is only known later.
        const auto doc = Read(
            "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}{\\f2\\fcharset2 Wingdings;}}"
            "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}"
            "{\\levelnumbers;}\\f1\\fi-360\\li720}{\\listlevel\\levelnfc23{\\leveltext\\'01\\'a7;}"
            "{\\levelnumbers;}\\f2\\fi-360\\li1440}\\listid1}}"
            "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
            "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par}");
        // The Symbol bullet gives a disc list style and the Wingdings \'a7 a square, and the
        // labels are U+2022 and U+25AA.
        QCOMPARE(ListStyleOf(doc->findBlockByNumber(0).textList()->format()),
                 QTextListFormat::ListDisc);
        QCOMPARE(ListStyleOf(doc->findBlockByNumber(1).textList()->format()),
                 QTextListFormat::ListSquare);
        QCOMPARE(Text(*doc), u"\u2022\ta\n\u25aa\tb"_qs);
    }

    void charFormats_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("format");
        // One document holds every probe: each row names a run of text and the description
        // expected for its character format.
        const QByteArray base = RichEdit(
            "\\pard\\f0\\fs20 plain {\\b bold {\\i both}} {\\ul U1}{\\uld D2}{\\uldash H3}"
            "{\\uldb W4}{\\ulw W5}{\\ulwave V6}{\\ul\\ulnone N7}{\\ul\\ul0 Z8} {\\strike S9}"
            "{\\super P1}{\\sub B2}{\\super\\nosupersub X3} {\\caps C4}{\\scaps K5}"
            "{\\f1 T6}{\\fs31 Q7}{\\cf1 R8}{\\highlight2 G9}{\\cb1 E1}{\\chcbpat2 F2}"
            "{\\b\\plain L3}{\\f2 Y4} after\\par");
        QTest::newRow("plain") << base << "plain" << u"10pt f=Arial cs=204"_qs;
        QTest::newRow("bold") << base << "bold" << u"b 10pt f=Arial cs=204"_qs;
        QTest::newRow("nested group") << base << "both" << u"b i 10pt f=Arial cs=204"_qs;
        QTest::newRow("group ends bold") << base << "after" << u"10pt f=Arial cs=204"_qs;
        QTest::newRow("underline") << base << "U1" << u"u1 10pt f=Arial cs=204"_qs;
        QTest::newRow("dotted") << base << "D2" << u"u3 10pt f=Arial cs=204"_qs;
        QTest::newRow("dashed") << base << "H3" << u"u2 10pt f=Arial cs=204"_qs;
        QTest::newRow("double as single") << base << "W4" << u"u1 10pt f=Arial cs=204"_qs;
        QTest::newRow("words as single") << base << "W5" << u"u1 10pt f=Arial cs=204"_qs;
        QTest::newRow("wave") << base << "V6" << u"u6 10pt f=Arial cs=204"_qs;
        QTest::newRow("ulnone") << base << "N7" << u"10pt f=Arial cs=204"_qs;
        QTest::newRow("ul0") << base << "Z8" << u"10pt f=Arial cs=204"_qs;
        QTest::newRow("strike") << base << "S9" << u"s 10pt f=Arial cs=204"_qs;
        QTest::newRow("super") << base << "P1" << u"sup 10pt f=Arial cs=204"_qs;
        QTest::newRow("sub") << base << "B2" << u"sub 10pt f=Arial cs=204"_qs;
        QTest::newRow("nosupersub") << base << "X3" << u"10pt f=Arial cs=204"_qs;
        QTest::newRow("caps") << base << "C4" << u"caps 10pt f=Arial cs=204"_qs;
        QTest::newRow("small caps") << base << "K5" << u"scaps 10pt f=Arial cs=204"_qs;
        QTest::newRow("font") << base << "T6" << u"10pt f=Times New Roman cs=0"_qs;
        // \fs counts half points: 31 gives 15.5pt, as the header's \fs20 gives 10pt.
        QTest::newRow("half points") << base << "Q7" << u"15.5pt f=Arial cs=204"_qs;
        QTest::newRow("colour") << base << "R8" << u"10pt f=Arial cs=204 fg=#ff0000"_qs;
        // \highlight2 picks colour table entry 2 (#008000) as the background, just as \chcbpat2
        // does in F2. \cb1 picks entry 1.
        QTest::newRow("highlight") << base << "G9" << u"10pt f=Arial cs=204 bg=#008000"_qs;
        QTest::newRow("cb") << base << "E1" << u"10pt f=Arial cs=204 bg=#ff0000"_qs;
        QTest::newRow("chcbpat") << base << "F2" << u"10pt f=Arial cs=204 bg=#008000"_qs;
        // \plain drops \b and the \fs20 size but keeps the document's default font, \deff0 Arial.
        QTest::newRow("plain keeps the default font") << base << "L3" << u"f=Arial cs=204"_qs;
        // "Y" in the Symbol font \f2 reads as Ψ, and the format keeps only the size, with no font
        // family.
        QTest::newRow("symbol font: its glyphs in the text's font")
            << base << u"Ψ4"_qs << u"10pt"_qs;
        // \cf0 sets no foreground colour, so "b" describes as empty; "a" and "c" are not probed.
        QTest::newRow("colour 0 is automatic")
            << QByteArray("{\\rtf1{\\colortbl;\\red9\\green9\\blue9;}\\cf1 a\\cf0 b\\cf7 c}") << "b"
            << QString();
        // Two thousand nested groups exceed the depth limit, so the \b inside is not applied to
        // "deep", though the text is still read.
        QTest::newRow("formatting beyond the depth cap is not kept")
            << QByteArray("{\\rtf1 ") + QByteArray(2000, '{') + "\\b deep" + QByteArray(2000, '}') +
                   " top}"
            << "deep" << QString();
    }
    void charFormats() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, probe);
        QFETCH(QString, format);
        const auto doc = Read(rtf);
        QVERIFY2(!doc->find(probe, 0, QTextDocument::FindCaseSensitively).isNull(),
                 qPrintable(Text(*doc)));
        QCOMPARE(DescribeChar(FormatOf(*doc, probe)), format);
    }

    void paragraphFormats_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("blocks");
        // 15 twips make a pixel
        QTest::newRow("alignment") << QByteArray(
                                          "{\\rtf1\\pard\\qc c\\par\\pard\\qr r\\par\\pard\\qj "
                                          "j\\par\\pard\\ql l\\par\\qc x}")
                                   << u"center | right | justify |  | center"_qs;
        // 15 twips to a pixel: \li1440 gives 96, \ri720 gives 48, \fi-360 gives -24, \sb120 gives
        // 8 and \sa240 gives 16; "b" after \pard has none of them.
        QTest::newRow("indents and spacing in twips")
            << QByteArray("{\\rtf1\\pard\\li1440\\ri720\\fi-360\\sb120\\sa240 a\\par\\pard b}")
            << u"lm=96 rm=48 ti=-24 tm=8 bm=16 | "_qs;
        // \sl360\slmult1 is 360/240 = 1.5 lines, shown as 150. \sl-300 and \sl300 are both 300/15
        // = 20 pixels but with different height kinds (exact and at least). \sl0 sets nothing.
        QTest::newRow("line spacing")
            << QByteArray(
                   "{\\rtf1\\pard\\sl360\\slmult1 a\\par\\pard\\sl-300\\slmult0 b\\par"
                   "\\pard\\sl300 c\\par\\pard\\sl0 d}")
            << u"lh1=150 | lh2=20 | lh3=20 | "_qs;
        // \li300 gives 300/15 = 20 for "a"; \pard clears both alignment and indent for "b".
        QTest::newRow("pard resets")
            << QByteArray("{\\rtf1\\qc\\li300 a\\par\\pard b}") << u"center lm=20 | "_qs;
        // The \pard\qc inside a group ends with it, so "b" after the group is not centred.
        QTest::newRow("groups scope paragraph formatting")
            << QByteArray("{\\rtf1{\\pard\\qc a\\par}b}") << u"center | "_qs;
        // The last paragraph, with no closing \par, keeps the \qr set in its group.
        QTest::newRow("last paragraph keeps its format")
            << QByteArray("{\\rtf1 a\\par{\\pard\\qr b}}") << u" | right"_qs;
        // Both values are clamped so the margins come out at about 69905.1 pixels, which is
        // 1048576 twips / 15 (69905.07); the negative indent is clamped to the same size.
        QTest::newRow("absurd numbers are clamped")
            << QByteArray("{\\rtf1\\li99999999999999\\fi-99999999999 a}")
            << u"lm=69905.1 ti=-69905.1"_qs;
    }
    void paragraphFormats() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, blocks);
        const auto doc = Read(rtf);
        QCOMPARE(DescribeBlocks(*doc), blocks);
    }

    void lists_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("blocks");
        // The last column numbers lists in order of first appearance, so a new QTextList object
        // gets the next number even if it looks the same as an earlier one.
        QTest::addColumn<QList<int>>("lists");  // which list each block is in, -1 for none
        QTest::newRow("rich edit bullets and numbers")
            << ReadFile(ST_SOURCE_DIR "/tests/text/rtf/richedit_list.rtf")
            << u"\u2022\tПривіт\n\u2022\tсвіт\n1.\tї😀\nend"_qs
            << u"lm=8 ti=-24 list1 ind=1 | lm=8 ti=-24 list1 ind=1 | lm=8 ti=-24 list4 ind=1 '#.' | "_qs
            << QList<int>{0, 0, 1, -1};
        // \pnstart4 with upper roman gives "(IV)" between \pntxtb and \pntxta. Each \pn starts its
        // own list, so the four blocks are in four lists. A level without \pnstart starts at 1,
        // giving "a" and "A".
        QTest::newRow("pn styles and start")
            << QByteArray(
                   "{\\rtf1{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4{\\pntxtb (}{\\pntxta )}}a\\par"
                   "{\\*\\pn\\pnlvlbody\\pnlcltr}b\\par{\\*\\pn\\pnlvl2\\pnucltr}c\\par"
                   "{\\*\\pn\\pnlvlblt{\\pntxtb o}}d}")
            << u"(IV)\ta\na\tb\nA\tc\no\td"_qs
            << u"lm=-40 list8 ind=1 start=4 '(#)' | lm=-40 list5 ind=1 '#' | "
               "lm=-80 list6 ind=2 '#' | lm=-40 list2 ind=1"_qs
            << QList<int>{0, 1, 2, 3};
        // A plain paragraph ends a \pn list, so "c" starts a new list, again at 1.
        QTest::newRow("pn list ends at a plain paragraph")
            << QByteArray(
                   "{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pndec}a\\par\\pard b\\par"
                   "\\pard{\\*\\pn\\pnlvlbody\\pndec}c}")
            << u"1\ta\nb\n1\tc"_qs << u"lm=-40 list4 ind=1 '#' |  | lm=-40 list4 ind=1 '#'"_qs
            << QList<int>{0, -1, 1};
        // The left margin is \li/15 minus 40 per indent level: 720 gives 48 - 40 = 8, 1440 gives
        // 96 - 80 = 16, and \li1000 gives 66.67 - 40 = 26.67. \ls9 has no override, so "e" is in
        // no list.
        QTest::newRow("list table levels")
            << QByteArray(
                   "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1"
                   "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
                   "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\fi-360\\li1440}"
                   "\\listid5}{\\list{\\listlevel\\levelnfc2\\levelstartat3{\\leveltext\\'02\\'00);"
                   "}}"
                   "\\listid6}}{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}"
                   "{\\listoverride\\listid6\\ls2}}"
                   "\\pard\\ls1\\ilvl0{\\listtext 1.\\tab}a\\par\\pard\\ls1\\ilvl1 b\\par"
                   "\\pard\\ls1\\ilvl0\\li1000 c\\par\\pard\\ls2 d\\par\\pard\\ls9 e}")
            << u"1.\ta\n\u00b7\tb\n2.\tc\niii)\td\ne"_qs
            << u"lm=8 ti=-24 list4 ind=1 '#.' | lm=16 ti=-24 list1 ind=2 | "
               "lm=26.6667 ti=-24 list4 ind=1 '#.' | lm=-40 list7 ind=1 start=3 '#)' | "_qs
            << QList<int>{0, 1, 0, 2, -1};
        QTest::newRow("list without a table takes its marker")
            << ReadFile(ST_SHARED_DIR "/rtf-corpus/striprtf/rtf/issue_63.rtf")
            << u"10.\tTrade and other receivables\t\t"_qs
            << u"justify lm=8 rm=2.86667 ti=-48 list4 ind=1 start=10 '#.'"_qs << QList<int>{0};
        // A level with \levelnfc255 has no number, so the paragraph joins no list and has no
        // label.
        QTest::newRow("level without number")
            << QByteArray(
                   "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc255}\\listid1}}"
                   "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 a}")
            << u"a"_qs << u""_qs << QList<int>{-1};
    }
    void lists() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(QString, blocks);
        QFETCH(QList<int>, lists);
        // Catches a fixture file that could not be read, instead of testing an empty input.
        QVERIFY(!rtf.isEmpty());
        const auto doc = Read(rtf);
        QCOMPARE(Text(*doc), text);
        QCOMPARE(DescribeBlocks(*doc), blocks);
        QList<QTextList*> seen;
        QList<int> ids;
        // Builds one index per block: -1 outside a list, otherwise the position of its QTextList
        // among those seen so far, which tells sharing lists apart from separate ones.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            QTextList* list = b.textList();
            if (list && !seen.contains(list)) seen << list;
            ids << (list ? int(seen.indexOf(list)) : -1);
        }
        QCOMPARE(ids, lists);
    }

    // Tables come in as QTextTables: columns from the cells' right
    // boundaries, merged cells, cell paragraphs; the plain text has a tab
    // between cells and a line break between rows.
    void tables_data() {
        // `plain` is the PlainText helper's text, which RtfPlainText must also give; `tables` is
        // DescribeTables' output, checked only when the row gives one.
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("tables");
        // cells 1440 twips (96 pixels) wide, the first starting at -108
        const QByteArray def = "\\trowd\\trgaph108\\trleft-108\\cellx1332\\cellx2772\\cellx4212";
        // Builds one row's paragraphs: three cells, each ended by \cell, then \row.
        auto row = [](const char* a, const char* b, const char* c) {
            return QByteArray("\\pard\\intbl ") + a + "\\cell " + b + "\\cell " + c +
                   "\\cell\\row\n";
        };
        // \trleft-108 puts the first cell's left edge at -108, so each \cellx step of 1440 twips
        // is a 96-pixel column.
        QTest::newRow("three by three")
            << "{\\rtf1 " + def + row("a", "b", "c") + def + row("d", "e", "f") + def +
                   row("g", "h", "i") + "}"
            << u"\na\tb\tc\nd\te\tf\ng\th\ti\n"_qs
            << u"3x3 w=96,96,96 0,0=a 0,1=b 0,2=c 1,0=d 1,1=e 1,2=f 2,0=g 2,1=h 2,2=i"_qs;
        // \clmgf starts a horizontal merge and \clmrg joins the next cell into it, so "Head" spans
        // two columns (h2) and the joined cell's empty text adds no tab.
        QTest::newRow("horizontally merged cells")
            << QByteArray(
                   "{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000"
                   "\\pard\\intbl Head\\cell\\cell x\\cell\\row"
                   "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl 1\\cell 2\\cell "
                   "3\\cell\\row}")
            << u"\nHead\tx\n1\t2\t3\n"_qs
            << u"2x3 w=66.6667,66.6667,66.6667 0,0h2=Head 0,2=x 1,0=1 1,1=2 1,2=3"_qs;
        // \clvmgf starts a vertical merge and each \clvmrg below joins it, so "A" spans three rows
        // (v3) and rows 1 and 2 show only their second cell.
        QTest::newRow("vertically merged cells")
            << QByteArray(
                   "{\\rtf1\\trowd\\clvmgf\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"
                   "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl\\cell C\\cell\\row"
                   "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl\\cell D\\cell\\row}")
            << u"\nA\tB\nC\nD\n"_qs << u"3x2 w=66.6667,66.6667 0,0v3=A 0,1=B 1,1=C 2,1=D"_qs;
        // The first cell starts both merges, so "AB" spans two rows and two columns, and row 1
        // shows only "f".
        QTest::newRow("a cell merged both ways")
            << QByteArray(
                   "{\\rtf1\\trowd\\clvmgf\\clmgf\\cellx1000\\clvmgf\\clmrg\\cellx2000\\cellx3000"
                   "\\pard\\intbl AB\\cell\\cell c\\cell\\row"
                   "\\trowd\\clvmrg\\clmgf\\cellx1000\\clvmrg\\clmrg\\cellx2000\\cellx3000"
                   "\\pard\\intbl\\cell\\cell f\\cell\\row"
                   "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl g\\cell h\\cell "
                   "i\\cell\\row}")
            << u"\nAB\tc\nf\ng\th\ti\n"_qs
            << u"3x3 w=66.6667,66.6667,66.6667 0,0v2h2=AB 0,2=c 1,2=f 2,0=g 2,1=h 2,2=i"_qs;
        // A \par inside a cell makes a second paragraph in that cell, shown as "/" in the
        // description; the \qc on the first does not carry over after \pard.
        QTest::newRow("paragraphs in a cell")
            << QByteArray(
                   "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\qc a\\par\\pard\\intbl "
                   "b\\cell "
                   "c\\par\\cell\\row}")
            << u"\na\nb\tc\n\n"_qs << u"1x2 w=66.6667,66.6667 0,0=a/b 0,1=c/"_qs;
        // The third cell has no \cellx, so it repeats the last declared width: 2000 twips, or
        // 133.33 pixels.
        QTest::newRow("more cells than the row declares")
            << QByteArray(
                   "{\\rtf1\\trowd\\cellx1000\\cellx3000\\pard\\intbl a\\cell b\\cell "
                   "c\\cell\\row}")
            << u"\na\tb\tc\n"_qs << u"1x3 w=66.6667,133.333,133.333 0,0=a 0,1=b 0,2=c"_qs;
        // With no \cellx at all, the widest row (3 cells) sets the column count and shorter rows
        // are padded with empty cells, which still show their tabs.
        QTest::newRow("rows of different cell counts, undeclared")
            << QByteArray(
                   "{\\rtf1\\pard\\intbl a\\cell b\\cell\\row\\pard\\intbl c\\cell\\row"
                   "\\pard\\intbl d\\cell e\\cell f\\cell\\row}")
            << u"\na\tb\t\nc\t\t\nd\te\tf\n"_qs
            << u"3x3 0,0=a 0,1=b 0,2= 1,0=c 1,1= 1,2= 2,0=d 2,1=e 2,2=f"_qs;
        // The column edges are the union of every row's \cellx values (1000, 2000, 3000, 4000), so
        // "a" and "b" each span two columns and "d" spans three.
        QTest::newRow("rows of different boundaries")
            << QByteArray(
                   "{\\rtf1\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
                   "\\trowd\\cellx1000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row"
                   "\\trowd\\cellx1000\\cellx2000\\cellx3000\\cellx4000\\pard\\intbl 1\\cell "
                   "2\\cell "
                   "3\\cell 4\\cell\\row}")
            << u"\na\tb\nc\td\n1\t2\t3\t4\n"_qs
            << u"3x4 w=66.6667,66.6667,66.6667,66.6667 0,0h2=a 0,2h2=b 1,0=c 1,1h3=d 2,0=1 2,1=2 "
               "2,2=3 2,3=4"_qs;
        // \row inside a group after its own \trowd still ends the row begun before it. Widths are
        // 1500/15 = 100.
        QTest::newRow("row properties again after the cells")
            << QByteArray(
                   "{\\rtf1\\trowd\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell"
                   "\\pard\\intbl{\\trowd\\cellx1500\\cellx3000\\row}\\pard after\\par}")
            << u"\na\tb\nafter"_qs << u"1x2 w=100,100 0,0=a 0,1=b"_qs;
        // Each table is one QTextTable; the description separates them with "||", and the text
        // between them stays ordinary paragraphs.
        QTest::newRow("text before, between and after tables")
            << QByteArray(
                   "{\\rtf1 before\\par\\trowd\\cellx1500\\pard\\intbl a\\cell\\row"
                   "\\pard between\\par\\trowd\\cellx1500\\pard\\intbl b\\cell\\row\\pard after}")
            << u"before\na\nbetween\nb\nafter"_qs << u"1x1 w=100 0,0=a || 1x1 w=100 0,0=b"_qs;
        // A table at \itap2 is flattened into the outer cell: its cells are joined by tabs and its
        // rows by paragraphs ("x\ty/z"), and the \nonesttables text is dropped.
        QTest::newRow("nested tables are read into their cell")
            << QByteArray(
                   "{\\rtf1\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell"
                   "\\pard\\intbl\\itap2 x\\nestcell y\\nestcell"
                   "{\\*\\nesttableprops\\trowd\\nestrow}{\\nonesttables\\par}z\\nestcell"
                   "{\\*\\nesttableprops\\nestrow}\\pard\\intbl\\cell b\\cell\\row}")
            << u"\na\tx\ty\nz\tb\n"_qs
            << u"1x3 w=66.6667,66.6667,66.6667 0,0=a 0,1=x\ty/z 0,2=b"_qs;
        // Qt's column insertion writes past its cell list in a table with a
        // cell spanning rows (fuzzing found it): once it has one, a table
        // keeps its columns and new boundaries go to the nearest
        QTest::newRow("a cell spanning rows keeps the columns as they are")
            << QByteArray(
                   "{\\rtf1\\trowd\\clvmgf\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
                   "\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl\\cell c\\cell "
                   "d\\cell"
                   "\\row\\trowd\\cellx500\\cellx2000\\pard\\intbl e\\cell f\\cell\\row}")
            << u"\na\tb\t\nc\td\ne\tf\t\n"_qs
            << u"3x3 w=66.6667,66.6667,66.6667 0,0v2=a 0,1=b 0,2= 1,1=c 1,2=d 2,0=e 2,1=f 2,2="_qs;
        // a tab owed to a joined cell is shown, hidden text or not (hidden
        // text on both sides became one object when read back: fuzzing found it)
        QTest::newRow("hidden text joining a cell with hidden text")
            << QByteArray("{\\rtf1\\cell\\row\\clvmrg\\cellx\\v h\\cell i}")
            << u"\n\uFFFC\t\uFFFC\n"_qs << QString();
        // "a" has no \intbl, so it stays before the table and the first cell is empty.
        QTest::newRow("a cell end without intbl")
            << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row}")
            << u"a\n\tb\n"_qs << u"1x2 w=66.6667,66.6667 0,0= 0,1=b"_qs;
        // A list label, a picture object, a hidden-text object and a footnote in a cell all stay
        // inside that cell.
        QTest::newRow("labels, pictures, hidden text and notes in cells")
            << QByteArray(
                   "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl{\\listtext 1.\\tab}x\\cell "
                   "y{\\v h}{\\pict\\emfblip 0100}z{\\super\\chftn}{\\footnote {\\super\\chftn} "
                   "n}\\cell\\row}")
            << u"\n1.\tx\ty\uFFFC\uFFFCz1 [1 n]\n"_qs
            << u"1x2 w=66.6667,66.6667 0,0=1.\tx 0,1=y\uFFFC\uFFFCz1 [1 n]"_qs;
        // Seventy columns, each 100 twips wide, in a single row.
        QByteArray wide = "{\\rtf1\\trowd";
        for (int i = 1; i <= 70; ++i) wide += "\\cellx" + QByteArray::number(i * 100);
        wide += "\\pard\\intbl ";
        for (int i = 1; i <= 70; ++i) wide += QByteArray::number(i) + "\\cell ";
        wide += "\\row}";
        QString widePlain = u"\n"_qs;
        // The null QChar after the 64th number only lets both branches of the ?: have one type; it
        // is removed on the next line, leaving 63 tabs between the 64 numbers.
        for (int i = 1; i <= 64; ++i) widePlain += QString::number(i) + (i < 64 ? u'\t' : QChar());
        widePlain.remove(QChar());
        // Cells 65 to 70 share the 64th column, so each adds a tab and its number there.
        for (int i = 65; i <= 70; ++i) widePlain += u'\t' + QString::number(i);
        QTest::newRow("past 64 columns the cells share the last")
            << wide << widePlain + u'\n' << QString();
    }
    // Checks the document's plain text, RtfPlainText's text of the same bytes and the table
    // description, and that the document has one position per character of that plain text, apart
    // from the final paragraph separator.
    void tables() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, plain);
        QFETCH(QString, tables);
        const auto doc = Read(rtf);
        QCOMPARE(PlainText(*doc), plain);
        QCOMPARE(RtfPlainText(rtf), plain);
        if (!tables.isEmpty()) QCOMPARE(DescribeTables(*doc), tables);
        // characterCount counts the document's closing paragraph separator, which the plain text
        // omits.
        QCOMPARE(doc->characterCount() - 1, int(plain.size()));
    }

    // Borders of the cells (their own, else the row's), shading, vertical
    // alignment; \trgaph as the cells' padding, \trleft as the table's indent.
    void tableFormats() {
        // \trgaph150 gives 150/15 = 10 padding and \trleft300 gives a 20 indent. The widths
        // \brdrw15, 30 and 45 give 1, 2 and 3 pixels. Colour entry 1 is red and entry 2 blue.
        const auto doc = Read(
            "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
            "\\trowd\\trgaph150\\trleft300\\trqc\\trbrdrt\\brdrs\\brdrw30\\trbrdrh\\brdrdot\\brdrw1"
            "5"
            "\\trbrdrl\\brdrs\\brdrw15\\trbrdrr\\brdrs\\brdrw15"
            "\\clbrdrb\\brdrdb\\brdrw45\\brdrcf1\\clcbpat2\\clvertalc\\cellx2000"
            "\\clbrdrl\\brdrnone\\clvertalb\\cellx4000"
            "\\pard\\intbl a\\cell b\\cell\\row}");
        // Position 1 is taken to be in the table's first cell, which `QVERIFY(table)` checks.
        const QTextTable* table = QTextCursor(doc->findBlock(1)).currentTable();
        QVERIFY(table);
        const QTextTableFormat tf = table->format();
        QCOMPARE(tf.cellPadding(), 10.0);
        QCOMPARE(tf.leftMargin(), 20.0);
        QCOMPARE(tf.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // The table frame itself has no border; every line is drawn per cell, with collapsed
        // borders.
        QCOMPARE(tf.border(), 0.0);
        QVERIFY(tf.borderCollapse());
        const QTextTableCellFormat a = table->cellAt(0, 0).format().toTableCellFormat();
        const QTextTableCellFormat b = table->cellAt(0, 1).format().toTableCellFormat();
        QCOMPARE(a.topBorder(), 2.0);  // the row's outer top
        QCOMPARE(a.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
        QCOMPARE(a.bottomBorder(), 3.0);  // its own
        QCOMPARE(a.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Double);
        QCOMPARE(a.bottomBorderBrush().color(), QColor(Qt::red));
        QCOMPARE(a.leftBorder(), 1.0);                                    // the row's outer left
        QVERIFY(!a.hasProperty(QTextFormat::TableCellRightBorderStyle));  // no inner vertical
        QCOMPARE(a.background().color(), QColor(Qt::blue));
        QCOMPARE(a.verticalAlignment(), QTextCharFormat::AlignMiddle);
        // The second cell's own \clbrdrl\brdrnone replaces the row's inner vertical border with no
        // border.
        QCOMPARE(b.leftBorder(), 0.0);
        QCOMPARE(b.leftBorderStyle(), QTextFrameFormat::BorderStyle_None);
        QCOMPARE(b.rightBorder(), 1.0);  // the row's outer right
        QCOMPARE(b.verticalAlignment(), QTextCharFormat::AlignBottom);
    }

    // A table value inserted in the middle of a paragraph splits it: the
    // host's text after it stays in its own format after the table.
    void tableInsertedAtTheCursor() {
        // The host paragraph is right aligned and the cursor sits after "host", in the middle of
        // "hostend".
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextBlockFormat host;
        host.setAlignment(Qt::AlignRight);
        c.setBlockFormat(host);
        c.insertText("hostend");
        c.setPosition(4);
        // KeepFinalBreak keeps the break after the table, so "end" goes on in its own paragraph
        // after it.
        QVERIFY(InsertRtf(
            c, "{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\qc a\\cell b\\cell\\row}",
            nullptr, RtfInsert::KeepFinalBreak));
        QCOMPARE(PlainText(doc), u"host\na\tb\nend"_qs);
        QCOMPARE(c.position(), 9);  // after the table, before the host's "end"
        QVERIFY(!c.currentTable());
        // "host" and "end" keep the host's right alignment, and both table cells take the value's
        // \qc.
        QCOMPARE(DescribeBlocks(doc), u"right | center | center | right"_qs);
    }

    // Qt revisits every cell when a row joins: a long table goes on in a new
    // one, in time.
    void longTableGoesOnInANewTable() {
        // 1500 rows of three cells each.
        QByteArray rtf = "{\\rtf1";
        for (int i = 0; i < 1500; ++i)
            rtf +=
                "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell "
                "c\\cell\\row";
        rtf += "}";
        QElapsedTimer timer;
        timer.start();
        const auto doc = Read(rtf);
        // The time limit catches a reader that joins every row to one table, whose cost grows with
        // the table's size.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        const QStringList tables = DescribeTables(*doc).split(u" || "_qs);
        // The rows split at 1000: one table of 1000 rows and one of 500.
        QCOMPARE(tables.size(), 2);
        QVERIFY(tables[0].startsWith(u"1000x3 "));
        QVERIFY(tables[1].startsWith(u"500x3 "));
    }

    // List labels as text at the paragraph's start, then a tab: the one the
    // author's application showed (\listtext, \pntext) when given, else the
    // list level's number format with its prefix and suffix.
    void listLabels_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // a list of one level: its number format, start and level text
        auto list = [](int nfc, int start, const QByteArray& levelText) {
            // Builds a one-level list table with override \ls1. \leveltext starts with a byte
            // giving its length, and \'00 marks where the level's number goes.
            return "{\\*\\listtable{\\list{\\listlevel\\levelnfc" + QByteArray::number(nfc) +
                   "\\levelstartat" + QByteArray::number(start) + "{\\leveltext" + levelText +
                   ";}\\fi-360\\li720}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1"
                   "\\ls1}}";
        };
        // Two items and a plain paragraph after them.
        const QByteArray items = "\\pard\\ls1 one\\par\\pard\\ls1 two\\par\\pard after";
        QTest::newRow("decimal") << list(0, 1, "\\'02\\'00.") + items
                                 << u"1.\tone\n2.\ttwo\nafter"_qs;
        QTest::newRow("upper roman from 4")
            << list(1, 4, "\\'02\\'00.") + items << u"IV.\tone\nV.\ttwo\nafter"_qs;
        QTest::newRow("lower roman in parentheses")
            << list(2, 1, "\\'03(\\'00)") + items << u"(i)\tone\n(ii)\ttwo\nafter"_qs;
        QTest::newRow("upper letter")
            << list(3, 1, "\\'02\\'00)") + items << u"A)\tone\nB)\ttwo\nafter"_qs;
        QTest::newRow("lower letter")
            << list(4, 1, "\\'02\\'00.") + items << u"a.\tone\nb.\ttwo\nafter"_qs;
        // Letters go on past z: 26 is z, and 27 is aa.
        QTest::newRow("lower letter past z")
            << list(4, 26, "\\'02\\'00.") + items << u"z.\tone\naa.\ttwo\nafter"_qs;
        // \levelnfc22 pads to two digits: 9 gives 09, then 10.
        QTest::newRow("leading zero")
            << list(22, 9, "\\'02\\'00.") + items << u"09.\tone\n10.\ttwo\nafter"_qs;
        QTest::newRow("bullet") << list(23, 1, "\\'01\\u8226 ?") + items
                                << u"\u2022\tone\n\u2022\ttwo\nafter"_qs;
        // \levelnfc255 with an empty level text gives no label and no tab.
        QTest::newRow("no number") << list(255, 1, "\\'00") + items << u"one\ntwo\nafter"_qs;
        // A paragraph outside the list does not restart it, so "two" is numbered 2.
        QTest::newRow("numbering goes on after other paragraphs")
            << list(0, 1, "\\'02\\'00.") +
                   "\\pard\\ls1 one\\par\\pard between\\par\\pard\\ls1 two\\par\\pard\\ls1 three"
            << u"1.\tone\nbetween\n2.\ttwo\n3.\tthree"_qs;
        // A given \listtext label replaces the computed "1." but still counts, so the next item is
        // 2.
        QTest::newRow("the given label wins")
            << list(0, 1, "\\'02\\'00.") + "\\pard\\ls1{\\listtext 7)\\tab}one\\par\\pard\\ls1 two"
            << u"7)\tone\n2.\ttwo"_qs;
        // An empty list paragraph still gets and counts a label.
        QTest::newRow("an empty list paragraph keeps its label")
            << list(0, 1, "\\'02\\'00.") + "\\pard\\ls1\\par\\pard\\ls1 two" << u"1.\t\n2.\ttwo"_qs;
        // Level 2 uses both level numbers (\'00 and \'01), and the third level counts in letters.
        // Going back up to level 1 restarts the deeper levels: after "1.2." the next level-0 item
        // is 2, and "g" is 2.1.
        QTest::newRow("levels, their numbers in the label, a level restarting")
            << QByteArray(
                   "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}"
                   "{\\listlevel\\levelnfc0{\\leveltext\\'04\\'00.\\'01.;}}{\\listlevel\\levelnfc4"
                   "{\\leveltext\\'02\\'02);}}\\listid3}}{\\*\\listoverridetable{\\listoverride"
                   "\\listid3\\ls2}}\\pard\\ls2 a\\par\\pard\\ls2\\ilvl1 b\\par\\pard\\ls2\\ilvl2 "
                   "c\\par"
                   "\\pard\\ls2\\ilvl2 d\\par\\pard\\ls2\\ilvl1 e\\par\\pard\\ls2 "
                   "f\\par\\pard\\ls2\\ilvl1 g")
            << u"1.\ta\n1.1.\tb\na)\tc\nb)\td\n1.2.\te\n2.\tf\n2.1.\tg"_qs;
        // Without \pntext the \pn start, number style and before and after text give the label:
        // lower roman from 2, in parentheses.
        QTest::newRow("old-style numbering without its text")
            << QByteArray(
                   "{\\*\\pn\\pnlvlbody\\pnlcrm\\pnstart2{\\pntxtb (}{\\pntxta )}}a\\par"
                   "{\\*\\pn\\pnlvlbody\\pnlcrm\\pnstart2{\\pntxtb (}{\\pntxta )}}b")
            << u"(ii)\ta\n(iii)\tb"_qs;
        // A \pntext label with no list definition is still text, but it makes no list.
        QTest::newRow("pntext alone")
            << QByteArray("{\\pntext\\pard a)\\tab}x\\par y") << u"a)\tx\ny"_qs;
        // 3888 in roman numerals runs past 64 characters after 60 x's, so the label is cut at 64:
        // 60 x's plus "MMMD".
        QTest::newRow("a label made longer than a given one can be")
            << list(1, 3888, "\\'3d" + QByteArray(60, 'x') + "\\'00") + "\\pard\\ls1 one"
            << QString(60, u'x') + u"MMMD\tone"_qs;
        // a level's length counts characters, glyphs beyond the basic plane
        // included (fuzzing found half a glyph)
        QTest::newRow("a glyph beyond the basic plane in a level's text")
            << QByteArray(
                   "{\\fonttbl{\\f2 Wingdings;}}{\\*\\listtable{\\list{\\listlevel\\levelnfc0"
                   "{\\leveltext\\'03\\'00\\'3a.;}\\f2}\\listid1}}{\\*\\listoverridetable{"
                   "\\listoverride"
                   "\\listid1\\ls1}}\\pard\\ls1 one")
            << u"1\U0001F4BB\U0001F4EC\tone"_qs;
        // 63 x's plus a surrogate pair would be 65 units; the pair is dropped whole rather than
        // split, leaving 63 x's.
        QTest::newRow("a label cut inside a glyph")
            << QByteArray("{\\listtext ") + QByteArray(63, 'x') + "\\u-10179?\\u-8704?\\tab}a"
            << QString(63, u'x') + u"\ta"_qs;
        // however its text comes in pieces, a label keeps its first 64 characters
        QTest::newRow("a long label")
            << QByteArray("{\\listtext ") + QByteArray(60, 'x') + "{\\b yyyyyyyy}z\\tab}a"
            << QString(60, u'x') + u"yyyy\ta"_qs;
    }
    // Every row's body sits in a document with a one-font table, and the text is checked through
    // both Read and RtfPlainText.
    void listLabels() {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}" + body + "}";
        const auto doc = Read(rtf);
        QCOMPARE(Text(*doc), text);
        QCOMPARE(RtfPlainText(rtf), text);  // in the plain text, as shown
        // a label is marked as one; a paragraph with a label is a list item
        // unless only its text gave it
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            // A tab in a block's text is taken to mean it has a label, since every labelled row
            // puts a tab after the label.
            const bool labelled = b.text().contains(u'\t');
            // An empty block has no fragment to check, so it counts as unlabelled.
            QCOMPARE(b.begin().atEnd()
                         ? false
                         : b.begin().fragment().charFormat().boolProperty(rtf::kListLabelProperty),
                     labelled);
            // Only rows with a real list definition expect the labelled paragraphs to be list
            // items; a \pntext-only row must not make one.
            if (body.contains("\\pn\\") || body.contains("\\ls"))  // a label alone makes no list
                QCOMPARE(b.textList() != nullptr, labelled);
        }
    }

    // A label takes the format it came in, in its own font's glyphs.
    void labelFormat() {
        // The label is in \f2 Symbol at \fs28, and the item's text is in \f0 at \fs20.
        const auto doc =
            Read(RichEdit("{\\pntext\\f2\\fs28\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf2{\\pntxtb\\'b7}}"
                          "\\f0\\fs20 item\\par"));
        QCOMPARE(Text(*doc), u"\u2022\titem"_qs);
        // The mapped bullet keeps the label's 14pt size but no font family.
        QCOMPARE(DescribeChar(FormatOf(*doc, u"\u2022"_qs)), u"14pt"_qs);
        QCOMPARE(DescribeChar(FormatOf(*doc, u"item"_qs)), u"10pt f=Arial cs=204"_qs);
    }

    // Hidden text is an object of no size holding the text, one for all of
    // it however its format changes (a run each would merge when written and
    // read again: fuzzing found it): not seen, not in the plain text, kept.
    void hiddenText() {
        // The hidden group changes to bold and back to \f0 inside, yet still becomes one object.
        const auto doc = Read("{\\rtf1 see{\\v hidden {\\b words}\\f0 !}here}");
        QCOMPARE(PlainText(*doc), u"see\uFFFChere"_qs);
        const QTextCharFormat f = FormatOf(*doc, u"\uFFFC"_qs);
        QCOMPARE(f.objectType(), int(rtf::kHiddenTextObject));
        QCOMPARE(f.stringProperty(rtf::kHiddenTextProperty), u"hidden words!"_qs);
        // The object's own format stays normal weight; the bold of "words" survives only inside
        // its stored text.
        QCOMPARE(f.fontWeight(), int(QFont::Normal));
        doc->setTextWidth(500);
        doc->size();
        const QTextLine line = doc->begin().layout()->lineAt(0);
        // "see" takes positions 0 to 2 and the object is position 3, so the advance from 3 to 4 is
        // its width, which must be almost zero.
        QVERIFY(qAbs(line.cursorToX(4) - line.cursorToX(3)) < 1.5);
    }

    // Footnotes are shown at the end of their paragraph, in brackets after
    // their number in superscript.
    void footnotes_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The note text is moved to the end of its paragraph: its \chftn mark is numbered 1 both
        // in place and in the brackets.
        QTest::newRow("a numbered note")
            << QByteArray(
                   "Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Note "
                   "text.} more.\\par next")
            << u"Text1 more. [1 Note text.]\nnext"_qs;
        // Both notes collect at the end of the paragraph they belong to, in order, and the \par
        // inside the second note is flattened into a space.
        QTest::newRow("two notes, the second its own paragraphs")
            << QByteArray(
                   "a{\\super\\chftn}{\\footnote{\\super\\chftn} one} b{\\super\\chftn}"
                   "{\\footnote{\\super\\chftn} two\\par  lines}\\par")
            << u"a1 b2 [1 one] [2 two lines]"_qs;
        // A note without \chftn keeps its literal mark "*".
        QTest::newRow("a note with its own mark")
            << QByteArray("A*{\\footnote * Star note} b") << u"A* b [* Star note]"_qs;
        QTest::newRow("symbol font in a note")
            << QByteArray("x{\\footnote{\\f1\\'b3} 10 {\\f1\\'6d}m}")
            << u"x [\u2265 10 \u03BCm]"_qs;
    }
    void footnotes() {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        const auto doc =
            Read("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}" + body + "}");
        QCOMPARE(Text(*doc), text);
        // Positions the cursor after "[1"; charFormat gives the format of the character before the
        // cursor, which is the note number that must be superscript.
        if (text.contains(u"[1")) {
            QTextCursor c(doc.get());
            c.setPosition(int(text.indexOf(u"[1")) + 2);
            QCOMPARE(c.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
        }
    }

    // 2500 one-item \pn paragraphs with the same definition would all join one list; the reader
    // splits them into lists of 1000, 1000 and 500.
    void longListGoesOnInANewList() {
        QByteArray rtf = "{\\rtf1";
        for (int i = 0; i < 2500; ++i) rtf += "{\\*\\pn\\pnlvlbody\\pndec}x\\par";
        rtf += "}";
        QElapsedTimer timer;
        timer.start();
        const auto doc = Read(rtf);
        QVERIFY(timer.elapsed() < 2000);
        const QTextList* first = doc->findBlockByNumber(0).textList();
        const QTextList* next = doc->findBlockByNumber(1000).textList();
        QVERIFY(first && next && first != next);
        QCOMPARE(first->count(), 1000);
        // The second list starts at 1001 and goes on from the first.
        QCOMPARE(ListStartOf(next->format()), 1001);
        QCOMPARE(doc->lastBlock().textList()->count(), 500);
    }

    // The label hangs in the first-line indent and its tab reaches the left
    // indent, where the item's text and its wrapped lines begin.
    void labelHangsInTheIndent() {
        // \fi-360 gives a -24 first-line indent and \li720 gives 48 pixels.
        const auto doc = Read(
            "{\\rtf1{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li720 a text long enough to "
            "wrap onto a second line and more}");
        const QTextBlockFormat f = doc->begin().blockFormat();
        QCOMPARE(f.textIndent(), -24.0);
        // The left margin plus one indent step comes to 48, the 720 twips, so the list's indent is
        // counted within \li.
        QCOMPARE(f.leftMargin() + doc->indentWidth(), 48.0);
        doc->setTextWidth(200);
        doc->size();
        const QTextLayout* layout = doc->begin().layout();
        QVERIFY(layout->lineCount() > 1);
        const QString text = doc->begin().text();
        QVERIFY(text.startsWith(u"\u00b7\ta "));
        // Position 2 follows the bullet and its tab; the second line's first character must start
        // at that same x.
        QCOMPARE(layout->lineAt(0).cursorToX(2),
                 layout->lineAt(1).cursorToX(layout->lineAt(1).textStart()));
        // The label starts at least 20 pixels to the left of the text, in the hanging indent.
        QVERIFY(layout->lineAt(0).cursorToX(0) < layout->lineAt(0).cursorToX(2) - 20);
    }

    void pictures() {
        const QByteArray hex = PngHex(3, 2);
        const QByteArray png = QByteArray::fromHex(hex);
        QImage jpegImage(4, 4, QImage::Format_RGB32);
        jpegImage.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(jpegImage.save(&buffer, "JPEG"));
        // A \shppict PNG whose \nonshppict alternative must be skipped; the same PNG as raw \bin
        // bytes; an EMF; a JPEG in hex; and a \pict whose bytes are no valid PNG.
        const QByteArray rtf =
            "{\\rtf1 "
            "a{\\*\\shppict{\\pict\\pngblip\\picw3\\pich2\\picwgoal90\\pichgoal30\\picscalex200 " +
            hex + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b{\\pict\\pngblip\\bin" +
            QByteArray::number(png.size()) + " " + png +
            "}c{\\pict\\emfblip 0102}"
            "{\\pict\\jpegblip " +
            jpeg.toHex() + "}d{\\pict\\pngblip 00ff}e}";
        const auto doc = Read(rtf);
        // the metafile without a decoder holds its place as an empty frame
        QCOMPARE(Text(*doc), u"a\uFFFCb\uFFFCc\uFFFC\uFFFCde"_qs);
        const QTextImageFormat first = FormatOf(*doc, u"\uFFFC"_qs).toImageFormat();
        QVERIFY(first.isValid());
        // \picwgoal90 at \picscalex200 is 180 twips, or 12 pixels. \pichgoal30 is 2 pixels, the
        // PNG's own height.
        QCOMPARE(first.width(), 12.0);                          // 90 twips at 200 %
        QVERIFY(!first.hasProperty(QTextFormat::ImageHeight));  // its own height
        const QImage image =
            doc->resource(QTextDocument::ImageResource, QUrl(first.name())).value<QImage>();
        QCOMPARE(image.size(), QSize(3, 2));
        QTextCursor c(doc.get());
        // Two positions past the end of "c" is just after the JPEG object (the EMF comes first),
        // so charFormat gives the JPEG's format.
        c.setPosition(doc->find("c").selectionEnd() + 2);
        const QTextImageFormat third = c.charFormat().toImageFormat();
        QCOMPARE(
            doc->resource(QTextDocument::ImageResource, QUrl(third.name())).value<QImage>().size(),
            QSize(4, 4));
    }

    // Each kind of picture drawn at the size the document asks for, its own
    // bytes kept; metafiles through the registered decoder.
    void picturesByKind_data() {
        QTest::addColumn<QByteArray>("pict");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("pixels");  // the image the document holds
        // The PNG row's 90 and 60 twips at 200% width give 12 by 4; the DIB's 300 by 150 give 20
        // by 10.
        QTest::addColumn<QSizeF>("shown");  // its display size, 0 for its own
        const QByteArray png = QByteArray::fromHex(PngHex(3, 2));
        QImage jpegImage(4, 4, QImage::Format_RGB32);
        jpegImage.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        jpegImage.save(&buffer, "JPEG");
        // a 2x1 24-bit DIB: BITMAPINFOHEADER and one padded row
        QByteArray dib = QByteArray::fromHex(
            "28000000020000000100000001001800000000000800000000000000000000000000000000000000"
            "0000ff00ff000000");
        // A few bytes only: the stub decoder below never looks at them, it only records them.
        const QByteArray wmf = QByteArray::fromHex("010009000003");
        const QByteArray emf = QByteArray::fromHex("0100000084000000");
        QTest::newRow("png")
            << QByteArray("\\pngblip\\picw3\\pich2\\picwgoal90\\pichgoal60\\picscalex200 ") << png
            << int(PictKind::Png) << QSize(3, 2) << QSizeF(12, 4);
        QTest::newRow("jpeg") << QByteArray("\\jpegblip ") << jpeg << int(PictKind::Jpeg)
                              << QSize(4, 4) << QSizeF(0, 0);
        QTest::newRow("device-independent bitmap")
            << QByteArray("\\dibitmap0\\picw2\\pich1\\picwgoal300\\pichgoal150 ") << dib
            << int(PictKind::Dib) << QSize(2, 1) << QSizeF(20, 10);
        // With a decoder set, a metafile is drawn at its goal size, 1500/15 by 750/15 = 100 by 50
        // pixels, and shown at that size.
        QTest::newRow("windows metafile")
            << QByteArray("\\wmetafile8\\picw2000\\pich1000\\picwgoal1500\\pichgoal750 ") << wmf
            << int(PictKind::Wmf) << QSize(100, 50) << QSizeF(0, 0);
        // \picscaley50 halves the goal height: 750 twips is 50 pixels, and at 50% that is 25.
        QTest::newRow("enhanced metafile, scaled")
            << QByteArray("\\emfblip\\picwgoal1500\\pichgoal750\\picscaley50 ") << emf
            << int(PictKind::Emf) << QSize(100, 25) << QSizeF(0, 0);
    }
    void picturesByKind() {
        QFETCH(QByteArray, pict);
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, shown);
        QList<std::tuple<QByteArray, int, QSize>> calls;
        // Records each call and returns a green image of the requested size, so the image's size
        // shows the goal the reader asked for.
        SetRtfPictureDecoder([&](const QByteArray& b, PictKind k, QSize goal) {
            calls.append({b, int(k), goal});
            QImage drawn(goal, QImage::Format_RGB32);
            drawn.fill(Qt::green);
            return drawn;
        });
        const auto doc = Read("{\\rtf1 a{\\pict" + pict + bytes.toHex() + "}b}");
        // Cleared before any check can fail, so the next rows and tests read without this decoder.
        SetRtfPictureDecoder({});
        QCOMPARE(Text(*doc), u"a\uFFFCb"_qs);
        const QTextImageFormat f = FormatOf(*doc, u"\uFFFC"_qs).toImageFormat();
        const QImage image =
            doc->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
        QCOMPARE(image.size(), pixels);
        QCOMPARE(QSizeF(f.width(), f.height()), shown);
        const bool metafile = kind == int(PictKind::Wmf) || kind == int(PictKind::Emf);
        // Only metafiles reach the decoder; PNG, JPEG and DIB are decoded without it.
        QCOMPARE(calls.size(), metafile ? 1 : 0);
        if (metafile) {
            QCOMPARE(std::get<0>(calls[0]), bytes);
            QCOMPARE(std::get<1>(calls[0]), kind);
            QCOMPARE(std::get<2>(calls[0]), pixels);
        }
        if (kind == int(PictKind::Dib)) {  // blue, green, red in the file
            QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
            QCOMPARE(image.pixelColor(1, 0), QColor(Qt::green));
        }
        // without a decoder a metafile is an empty frame of its size
        if (metafile) {
            // Read again after the decoder is cleared: the frame still has the pixel size the
            // decoder would have been asked for.
            const auto bare = Read("{\\rtf1 a{\\pict" + pict + bytes.toHex() + "}b}");
            const QTextImageFormat g = FormatOf(*bare, u"\uFFFC"_qs).toImageFormat();
            QCOMPARE(QSizeF(g.width(), g.height()), QSizeF(pixels));
        }
    }

    void insertsAtTheCursor() {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextBlockFormat host;
        host.setAlignment(Qt::AlignRight);
        c.setBlockFormat(host);
        c.insertText("hostend");
        c.setPosition(4);
        // one paragraph inside another keeps the host's format
        QVERIFY(InsertRtf(c, RichEdit("\\pard\\qc\\b one\\par")));
        QCOMPARE(doc.toPlainText(), u"hostoneend"_qs);
        // Inserting "one" at 4 moves the cursor to 4 + 3 = 7, still inside the host paragraph.
        QCOMPARE(c.position(), 7);
        QCOMPARE(DescribeBlocks(doc), u"right"_qs);
        // The inserted run keeps its \b and the header's font, and the host's "end" keeps its own
        // empty format.
        QCOMPARE(DescribeChar(FormatOf(doc, "one")), u"b f=Arial cs=204"_qs);
        QCOMPARE(DescribeChar(FormatOf(doc, "end")), QString());
        // several paragraphs split it: the paragraph the value ends is the
        // value's, the one holding the host's text after it stays the host's
        QVERIFY(InsertRtf(c, "{\\rtf1\\pard\\qc x\\par y}"));
        QCOMPARE(doc.toPlainText(), u"hostonex\nyend"_qs);
        // "hostonex" is 8 characters and its separator is position 8, so after "y" the cursor is
        // at 10.
        QCOMPARE(c.position(), 10);
        QCOMPARE(DescribeBlocks(doc), u"center | right"_qs);
    }

    // A value inserted in front of a paragraph, as the composer puts
    // sub-entries before their parent's after-text: each keeps its format.
    void insertsInFrontOfAParagraph_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("blocks");
        // KeepFinalBreak keeps the value's closing \par, so "one" is a paragraph of its own with
        // \li600 = 40, and "after" keeps the host's format.
        QTest::newRow("value ending with a paragraph, kept")
            << QByteArray("{\\rtf1\\pard\\qc\\li600 one\\par}") << int(RtfInsert::KeepFinalBreak)
            << u"one\nafter"_qs << u"center lm=40 | right lm=20"_qs;
        QTest::newRow("two paragraphs, kept")
            << QByteArray("{\\rtf1\\pard\\qc one\\par\\pard\\qj two\\par}")
            << int(RtfInsert::KeepFinalBreak) << u"one\ntwo\nafter"_qs
            << u"center | justify | right lm=20"_qs;
        // In Document mode the final paragraph is merged into the host's, so "one" runs into
        // "after" and takes the host's format.
        QTest::newRow("one paragraph without its end")
            << QByteArray("{\\rtf1\\pard\\qc one}") << int(RtfInsert::Document) << u"oneafter"_qs
            << u"right lm=20"_qs;
    }
    void insertsInFrontOfAParagraph() {
        QFETCH(QByteArray, value);
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, blocks);
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextBlockFormat host;
        host.setAlignment(Qt::AlignRight);
        host.setLeftMargin(20);
        c.setBlockFormat(host);
        c.insertText("after");
        c.setPosition(0);
        QVERIFY(InsertRtf(c, value, nullptr, RtfInsert(mode)));
        QCOMPARE(doc.toPlainText(), text);
        QCOMPARE(DescribeBlocks(doc), blocks);
    }

    // The whole insert, several paragraphs and a format change, must come undone with a single
    // undo.
    void undoesInOneStep() {
        QTextDocument doc;
        QTextCursor c(&doc);
        QVERIFY(InsertRtf(c, "{\\rtf1 a\\par b\\par {\\b c}}"));
        doc.undo();
        QCOMPARE(doc.toPlainText(), QString());
    }

    void malformed_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        // Each row here must still read successfully, with the text it shows up to where the input
        // breaks off.
        QTest::newRow("truncated")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 A;}}\\f0 abc{\\b de") << u"abcde"_qs;
        // Text after the top group closes is ignored, including stray closing braces.
        QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}b") << u"a"_qs;
        QTest::newRow("unclosed destination") << QByteArray("{\\rtf1 a{\\*\\foo b{c") << u"a"_qs;
        QTest::newRow("ends inside a control word") << QByteArray("{\\rtf1 a\\") << u"a"_qs;
        QTest::newRow("ends inside hex") << QByteArray("{\\rtf1\\ansicpg1251 a\\'c") << u"a"_qs;
        // A bad hex escape keeps the letters after \' as text.
        QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zzb}") << u"azzb"_qs;
        QTest::newRow("absurd parameters")
            << QByteArray(
                   "{\\rtf1{\\uc99999999999\\u99999999999 abcdefghijklmnopq}r"
                   "\\fs-99999999999 s\\f99999999999 t\\u-99999999999?u\\ansicpg-5\\'e9}")
            << u"\uFFFDqrst\uFFFDué"_qs;
        // A 5000-letter control word is skipped as one word.
        QTest::newRow("long control word")
            << QByteArray("{\\rtf1 ") + QByteArray(5000, 'x').prepend('\\') + " a}" << u"a"_qs;
        // A \bin count past the end of the input consumes the rest, and the text read so far is
        // kept.
        QTest::newRow("bin beyond the end") << QByteArray("{\\rtf1 a\\bin999999999 bc") << u"a"_qs;
        QTest::newRow("control bytes")
            << QByteArray("{\\rtf1 a\0b\x01\\'0a\\u13?c\\u8233?d}", 30) << u"abc\u2028d"_qs;
        // -560, -559 and -4 give U+FDD0, U+FDD1 and U+FFFC, none of which may enter as text, so
        // each becomes U+FFFD.
        QTest::newRow("frame characters")
            << QByteArray("{\\rtf1 a\\u-560?\\u-559?\\u-4?b}") << u"a\uFFFD\uFFFD\uFFFDb"_qs;
        QTest::newRow("rows spanned and widened without a definition")
            << QByteArray("{\\rtf\\clvmrg\\cell\\cellx\\row\\row r\\cellx1581\\row r")
            << u"\nr\tr\n"_qs;
        // Far past the depth limit the text is still read and the group count still balances, so
        // "top" follows.
        QTest::newRow("100000 nested groups keep their text")
            << QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "deep\\par x" +
                   QByteArray(100000, '}') + "top}"
            << u"deep\nxtop"_qs;
        // The \* destination and the font table, both past the depth limit, add no text, while "v"
        // is still read.
        QTest::newRow("destination beyond the depth cap")
            << QByteArray("{\\rtf1 ") + QByteArray(1500, '{') +
                   "{\\*\\x hidden}{\\fonttbl{\\f0 A;}}v" + QByteArray(1500, '}') + "w}"
            << u"vw"_qs;
        QByteArray fonts = "{\\rtf1{\\fonttbl";
        for (int i = 0; i < 30000; ++i)
            fonts += "{\\f" + QByteArray::number(i) + "\\fcharset204 Font" + QByteArray::number(i) +
                     ";}";
        // The last of 30000 font entries is still found, and its charset 204 decodes \'c0.
        fonts += "}\\f29999\\'c0}";
        QTest::newRow("30000 fonts") << fonts << u"А"_qs;
    }
    void malformed() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QElapsedTimer timer;
        timer.start();
        bool ok = false;
        const auto doc = Read(rtf, &ok);
        QVERIFY(ok);
        QCOMPARE(Text(*doc), text);
        // Every malformed row must read within two seconds, the guard against reading that grows
        // worse than linear.
        QVERIFY2(timer.elapsed() < 2000, "reading must stay linear");
    }

    // Every file of the corpus loads; where the tool that owns it gives its
    // text, ours is the same but for the known differences below.
    void corpus() {
        // Every file under the corpus directory is read. Only files with a text file from the tool
        // that owns them are compared.
        const QString root = QStringLiteral(ST_SHARED_DIR "/rtf-corpus");
        // File -> why our text differs from the tool's.
        const QHash<QString, QString> known = {
            {"striprtf/rtf/BVWGT_20241227_W258_2227269_1_00_01.rtf",
             "that tool writes | after each table cell"},
            {"striprtf/rtf/calcium_score.rtf", "that tool writes | after each table cell"},
            {"striprtf/rtf/issue_29_bad.rtf", "that tool writes | after each table cell"},
            {"striprtf/rtf/issue_29_good.rtf", "that tool writes | after each table cell"},
            {"striprtf/rtf/issue_38.rtf", "that tool writes | after each table cell"},
            {"striprtf/rtf/nested_table.rtf", "that tool writes | after each table cell"},
            {"striprtf/rtf/simple_table.rtf", "that tool writes | after each table cell"},
            {"striprtf/rtf/Speiseplan_KW_32-33_Eybl.rtf",
             "that tool writes | after each table cell"},
            {"striprtf/rtf/hyperlink.rtf", "that tool adds (\"url\") after a link's text"},
            {"striprtf/rtf/hyperlinks.rtf", "that tool adds (\"url\") after a link's text"},
            {"striprtf/rtf/mac_textedit_hyperlink.rtf",
             "that tool adds (\"url\") after a link's text"},
            {"striprtf/rtf/encoding.rtf",
             "two documents in one file: we stop at the first one's end"},
        };
        // `files` counts all files read and `compared` those checked against another tool's text,
        // so the minimums below catch a missing or moved corpus.
        int files = 0, compared = 0;
        QStringList failures;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(root.size() + 1);
            const QByteArray bytes = ReadFile(path);
            bool ok = false;
            const auto doc = Read(bytes, &ok);
            // A file must read successfully exactly when LooksLikeRtf accepts it.
            QCOMPARE(ok, LooksLikeRtf(bytes));
            ++files;
            QString expectedPath;
            if (name.startsWith(u"striprtf/rtf/"))
                expectedPath = root + "/striprtf/text/" + it.fileInfo().completeBaseName() + ".txt";
            else if (name.startsWith(u"rtfparserkit/converter/") && name.endsWith(u".rtf"))
                expectedPath = path.chopped(4) + ".txt";
            if (expectedPath.isEmpty() || !QFile::exists(expectedPath)) continue;
            const QString ours = Normalised(doc->toPlainText());
            const QString theirs = Normalised(QString::fromUtf8(ReadFile(expectedPath)));
            // A listed file must still differ, so a file that starts to match fails until it is
            // taken off the list.
            if (known.contains(name)) {
                QVERIFY2(ours != theirs, qPrintable(name + " matches now: drop it from the list"));
                continue;
            }
            ++compared;
            if (ours != theirs) failures << name;
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u", ")));
        QVERIFY(files > 200);
        QVERIFY(compared > 20);
    }

    // A typical entry and a long document, as a guard against slow paths.
    void speed() {
        QByteArray entry = kRichEdit + "\\pard\\f0\\fs20 ";
        while (entry.size() < 2000)
            entry +=
                "\\b\\'cb\\'e0\\'e7\\'e5\\'f0\\'ed\\'b3 \\b0\\'ef\\'f0\\'e8\\'eb\\'e0\\'e4\\'e8 "
                "\\u1169?\\'e4\\'eb\\'ff Laser 1.2.3 \\par\r\n";
        entry += "}";
        QByteArray big = kRichEdit;
        // About one megabyte of justified paragraphs, more than 5000 of them.
        while (big.size() < (1 << 20))
            big +=
                "\\pard\\qj\\f0\\fs20 Text of a paragraph {\\b with} \\'ea\\'e8\\'f0\\'e8\\'eb"
                "\\'e8\\'f6\\'e5\\'fe {\\i and} \\u8212? more text here\\par\r\n";
        big += "}";
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 100; ++i) Read(entry);
        // The average time for one entry over 100 reads, in nanoseconds.
        const qint64 entryNs = timer.nsecsElapsed() / 100;
        timer.restart();
        const auto doc = Read(big);
        const qint64 bigMs = timer.elapsed();
        qInfo("2 KB entry: %lld us, 1 MB document: %lld ms", entryNs / 1000, bigMs);
        QVERIFY(doc->blockCount() > 5000);
        // Only the long document has a hard limit; the entry's time is just logged.
        QVERIFY(bigMs < 5000);
    }
};

QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
