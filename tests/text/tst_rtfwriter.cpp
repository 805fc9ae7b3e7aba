/*
 * Checks the RTF writer by building QTextDocuments, either through cursor calls or by reading RTF,
 * then writing them with WriteRtf and reading the result back with Read. The test compares text,
 * character runs, block, list and table descriptions, and checks that a second write gives the
 * same bytes. Local helpers turn a document into comparable strings (Runs, ListIds) and build
 * formats and lists (Font, List, NoList). Further slots cover symbol fonts, picture bytes read
 * from RTF, lists numbered by Qt, tables, hidden text, written ranges, ASCII-only output and
 * PlainToRtf. When unrtf or soffice is installed, one slot also checks that an outside reader sees
 * the same text.
 */
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <functional>

#include "rtftesthelp.h"
#include "text/rtfcommon.h"
#include "text/rtfreader.h"
#include "text/rtfwrite.h"
#include "text/rtfwriter.h"

using namespace st::text;
using namespace rtftest;

using Builder = std::function<void(QTextCursor&)>;
// Registers the builder type so a QTest data column can hold it and QFETCH can take it back out.
Q_DECLARE_METATYPE(Builder)

namespace {

// The text with each run's format: "[desc]text" wherever the format changes.
QString Runs(const QTextDocument& doc) {
    // last is seeded with "-", so the first fragment gets its tag unless its description is
    // exactly that seed.
    QString out, last = u"-"_qs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Blocks are joined by a newline, but last is not reset, so a run whose format carries on
        // into the next block gets no new tag there.
        if (b != doc.begin()) out += u'\n';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QString desc = DescribeChar(f.charFormat());
            // For an image the description becomes the resource's pixel size, the format's width
            // and height and the first pixel in hex, so a round trip must keep the image data and
            // not only its name. A name with no resource gives a null image: 0x0 and px=0.
            if (f.charFormat().isImageFormat()) {
                const QTextImageFormat img = f.charFormat().toImageFormat();
                const QImage image =
                    doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
                desc = u"image %1x%2 w=%3 h=%4 px=%5"_qs.arg(image.width())
                           .arg(image.height())
                           .arg(img.width())
                           .arg(img.height())
                           .arg(image.isNull() ? 0 : image.pixel(0, 0), 0, 16);
            }
            // A tag is written only where the description changes: two neighbouring fragments with
            // equal descriptions give one tag followed by both texts.
            if (desc != last) out += "[" + desc + "]";
            last = desc;
            out += f.text();
        }
    }
    return out;
}

// Which list each block is in, by order of first appearance; -1 for none.
QList<int> ListIds(const QTextDocument& doc) {
    // Ids are indexes into seen, so two documents compare equal when their blocks group into lists
    // the same way, whatever the QTextList pointers are. For example, blocks in list A, no list,
    // list B, list A give 0, -1, 1, 0.
    QList<QTextList*> seen;
    QList<int> ids;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextList* list = b.textList();
        if (list && !seen.contains(list)) seen << list;
        ids << (list ? int(seen.indexOf(list)) : -1);
    }
    return ids;
}

// Each argument is applied only when given: an empty family, a negative charset or a non-positive
// size leaves that property unset. This lets a row build a format with a charset only, or with no
// charset at all.
QTextCharFormat Font(const QString& family, int charset, qreal size = 0) {
    QTextCharFormat f;
    if (!family.isEmpty()) f.setFontFamilies({family});
    if (charset >= 0) SetCharset(f, charset);
    if (size > 0) f.setFontPointSize(size);
    return f;
}

// createList makes a new list on every call, so two calls with the same style still give two
// separate lists. The start number goes through SetListStart rather than a QTextListFormat setter.
void List(QTextCursor& c, QTextListFormat::Style style, int indent = 1, int start = 1,
          const QString& prefix = QString(), const QString& suffix = u"."_qs) {
    QTextListFormat lf;
    lf.setStyle(style);
    lf.setIndent(indent);
    lf.setNumberPrefix(prefix);
    lf.setNumberSuffix(suffix);
    SetListStart(lf, start);
    c.createList(lf);
}

void NoList(QTextCursor& c) {
    // The block is first taken out of its list, then its format is reset, so the indent the list
    // gave it is dropped as well.
    if (QTextList* list = c.currentList()) list->remove(c.block());
    c.setBlockFormat(QTextBlockFormat());
}

bool IsAscii(const QByteArray& b) {
    // The uchar cast is needed because char may be signed, and bytes of 0x80 and above would then
    // be negative and pass the test.
    return std::all_of(b.begin(), b.end(), [](char c) { return uchar(c) < 0x80; });
}

}  // namespace

// Each data row's builder fills an empty document. roundTrip then applies the same write, read and
// compare steps to every row.
class TestRtfWriter : public QObject {
    Q_OBJECT
  private slots:
    void roundTrip_data() {
        QTest::addColumn<Builder>("build");
        QTest::newRow("empty document") << Builder([](QTextCursor&) {});
        QTest::newRow("escapes and breaks") << Builder([](QTextCursor& c) {
            // Backslash, braces, tab, line separator, no-break space, soft hyphen and non-breaking
            // hyphen, mixed with digits that follow a minus and a letter.
            c.insertText(u"a\\b{c}d\te\u2028f\u00A0g\u00ADh\u2011i -1 x9"_qs);
        });
        QTest::newRow("characters of many scripts") << Builder([](QTextCursor& c) {
            // Mixes several scripts with an emoji outside the BMP (a surrogate pair in QString),
            // the C1 control U+0098 and U+FFFD.
            c.insertText(u"Лазер ҐЇЄІ ґїєі №€™ «»—– àéü αβγ 中文 한국 😀 \u0098 \uFFFD"_qs);
        });
        QTest::newRow("empty paragraphs")
            << Builder([](QTextCursor& c) { c.insertText(u"\n\na\n\n"_qs); });
        QTest::newRow("character formats") << Builder([](QTextCursor& c) {
            QTextCharFormat f;
            // f accumulates, so the third run is bold and italic. Each underline style below gets
            // a fresh format, so each "u" run carries only its own style.
            c.insertText("plain ", f);
            f.setFontWeight(QFont::Bold);
            c.insertText("bold ", f);
            f.setFontItalic(true);
            c.insertText("both ", f);
            for (auto style : {QTextCharFormat::SingleUnderline, QTextCharFormat::DashUnderline,
                               QTextCharFormat::DotLine, QTextCharFormat::DashDotLine,
                               QTextCharFormat::DashDotDotLine, QTextCharFormat::WaveUnderline}) {
                QTextCharFormat u;
                u.setUnderlineStyle(style);
                c.insertText("u", u);
            }
            QTextCharFormat s;
            s.setFontStrikeOut(true);
            c.insertText("strike", s);
            QTextCharFormat v;
            v.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            c.insertText("sup", v);
            v.setVerticalAlignment(QTextCharFormat::AlignSubScript);
            c.insertText("sub", v);
            QTextCharFormat caps;
            caps.setFontCapitalization(QFont::AllUppercase);
            c.insertText("caps", caps);
            caps.setFontCapitalization(QFont::SmallCaps);
            c.insertText("small", caps);
            QTextCharFormat col;
            col.setForeground(QColor(200, 10, 30));
            c.insertText("red", col);
            col.setBackground(QColor(0, 255, 0));
            c.insertText("on green", col);
            // clearForeground leaves the background, so the last run has a background and no
            // foreground.
            col.clearForeground();
            c.insertText("just green", col);
        });
        QTest::newRow("fonts sizes and charsets") << Builder([](QTextCursor& c) {
            // The same family with different charsets, a fractional size, a font with no charset,
            // a charset with no family, and a 72pt size.
            c.insertText(u"Кирилиця "_qs, Font("Arial", 204, 10));
            c.insertText(u"West Кир "_qs, Font("Times New Roman", 0, 10.5));
            c.insertText(u"Ελληνικά "_qs, Font("Greek Font", 161, 72));
            c.insertText(u"no charset Я "_qs, Font("Courier New", -1, 7));
            c.insertText(u"charset only Я "_qs, Font(QString(), 204));
            // remove(u';') leaves "Шрифт Mono": a non-ASCII family name that contains a space.
            c.insertText(u"Шрифт name "_qs, Font(u"Шрифт; Mono"_qs.remove(u';'), 204, 12));
        });
        QTest::newRow("paragraph formats") << Builder([](QTextCursor& c) {
            QTextBlockFormat f;
            f.setAlignment(Qt::AlignHCenter);
            c.setBlockFormat(f);
            c.insertText("center");
            f = QTextBlockFormat();
            f.setAlignment(Qt::AlignRight);
            f.setLeftMargin(96);
            f.setRightMargin(48);
            f.setTextIndent(-24);
            f.setTopMargin(8);
            // 400 / 15.0 is 400 twips on the /15 scale that tableRoundTrip checks (brdrw10 reads
            // back as 10 / 15.0).
            f.setBottomMargin(400 / 15.0);
            c.insertBlock(f);
            c.insertText("right with margins");
            f = QTextBlockFormat();
            f.setAlignment(Qt::AlignJustify);
            // Proportional, fixed and minimum line heights each get a block of their own.
            f.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
            c.insertBlock(f);
            c.insertText("justify 150%");
            f = QTextBlockFormat();
            f.setLineHeight(20, QTextBlockFormat::FixedHeight);
            f.setLeftMargin(-10);
            c.insertBlock(f);
            c.insertText("fixed");
            // f keeps its -10 left margin: setLineHeight replaces only the height and its type.
            f.setLineHeight(18, QTextBlockFormat::MinimumHeight);
            c.insertBlock(f);
            c.insertText("minimum");
            c.insertBlock(QTextBlockFormat());
            c.insertText("plain");
        });
        // labels read as text go back as labels, not twice
        QTest::newRow("list read from rich edit") << Builder([](QTextCursor& c) {
            // Old-style paragraph numbering: a \pntext label before each text, a bullet level then
            // a decimal level, and a closing \pard so "c" is outside the list.
            QVERIFY(InsertRtf(c,
                              "{\\rtf1{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}"
                              "\\fi-360\\li720 a\\par{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody"
                              "\\pndec{\\pntxta.}}\\fi-360\\li720 b\\par\\pard c}"));
        });
        QTest::newRow("list levels read from a list table") << Builder([](QTextCursor& c) {
            // One list with three \listlevel entries under \listid7, used through override \ls1 at
            // levels 0, 1, 2 and back to 0, followed by a paragraph outside the list.
            QVERIFY(
                InsertRtf(c,
                          "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
                          "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
                          "\\fi-360\\li720}{\\listlevel\\levelnfc4{\\leveltext\\'03(\\'01);}"
                          "\\fi-360\\li1440}{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}\\f1"
                          "\\fi-360\\li2160}\\listid7}}{\\*\\listoverridetable{\\listoverride"
                          "\\listid7\\ls1}}\\pard\\ls1 one\\par\\pard\\ls1\\ilvl1 sub\\par"
                          "\\pard\\ls1\\ilvl2 dot\\par\\pard\\ls1 two\\par\\pard after}"));
        });
        // a cell merged into the one above adds its label after the label
        // there: the first tab ends the label (fuzzing found both read as one)
        QTest::newRow("labels joined in a merged cell") << Builder([](QTextCursor& c) {
            QVERIFY(InsertRtf(c,
                              "{\\rtf1\\trowd\\clvmgf\\cellx900\\cellx1800\\pard\\intbl"
                              "{\\pntext 1.\\tab}a\\cell x\\cell\\row\\trowd\\clvmrg\\cellx900"
                              "\\cellx1800\\pard\\intbl{\\listtext 2.\\tab}b\\cell y\\cell\\row}"));
            // The empty block comes before the table. The merged first cell shows its own label
            // and text followed by the second row's label and text, x follows in the next cell,
            // and y sits on the row below.
            QCOMPARE(PlainText(*c.document()), u"\n1.\ta\t2.\tb\tx\ny\n"_qs);
        });
        QTest::newRow("hidden text and notes") << Builder([](QTextCursor& c) {
            // Hidden text with nested bold, a hidden escaped character, a footnote mark and the
            // footnote group itself.
            QVERIFY(InsertRtf(c,
                              "{\\rtf1 seen{\\v hidden {\\b bold}}x{\\v\\'e9}y{\\super\\chftn}"
                              "{\\footnote{\\super\\chftn} a note}\\par z}"));
        });
        QTest::newRow("tables") << Builder([](QTextCursor& c) {
            // A vertical merge, a horizontal \clmgf/\clmrg merge, a bottom border, centred text, a
            // cell holding two paragraphs, a paragraph between tables and a one-cell table.
            QVERIFY(InsertRtf(
                c,
                "{\\rtf1 before\\par\\trowd\\trgaph108\\trleft-108\\clvmgf"
                "\\clbrdrb\\brdrs\\brdrw10\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000"
                "\\pard\\intbl\\qc A\\cell\\cell\\cell\\row\\trowd\\trgaph108\\trleft-108"
                "\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl\\cell b\\par b2\\cell "
                "c\\cell\\row\\pard between\\par\\trowd\\cellx500\\pard\\intbl x\\cell\\row}"));
        });
        QTest::newRow("images") << Builder([](QTextCursor& c) {
            QImage image(5, 3, QImage::Format_ARGB32);
            image.fill(QColor(10, 20, 30));
            // The images live in the document's resources under mem: names. Image a is inserted
            // twice, and b is inserted with an explicit 40x30 size.
            c.document()->addResource(QTextDocument::ImageResource, QUrl("mem:a"), image);
            QImage other(2, 2, QImage::Format_RGB32);
            other.fill(Qt::yellow);
            c.document()->addResource(QTextDocument::ImageResource, QUrl("mem:b"), other);
            c.insertText("before ");
            QTextImageFormat f;
            f.setName("mem:a");
            c.insertImage(f);
            c.insertImage(f);
            f.setName("mem:b");
            f.setWidth(40);
            f.setHeight(30);
            c.insertImage(f);
            c.insertText(" after");
            // No resource has this name. roundTrip trims this last character and its run from what
            // it expects back.
            f.setName("mem:missing");
            c.insertImage(f);
        });
    }
    void roundTrip() {
        QFETCH(Builder, build);
        QTextDocument doc;
        QTextCursor c(&doc);
        build(c);
        // QVERIFY2 prints the whole RTF on failure, so the offending byte can be seen.
        const QByteArray rtf = WriteRtf(doc);
        QVERIFY2(IsAscii(rtf), rtf.constData());
        // Every row, the empty document included, must start with this same header.
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\deff0"));
        const auto back = Read(rtf);
        // an image the document cannot give is left out
        QString text = Text(doc);
        // The missing image is the last character of the text, a single object character, so
        // chop(1) removes it.
        if (QTest::currentDataTag() == QByteArray("images")) text.chop(1);
        QCOMPARE(Text(*back), text);
        QString runs = Runs(doc);
        if (QTest::currentDataTag() == QByteArray("images"))
            runs = runs.left(runs.lastIndexOf(u"[image"));
        QCOMPARE(Runs(*back), runs);
        // The block, list and table comparisons catch format losses that the text and the runs
        // cannot show.
        QCOMPARE(DescribeBlocks(*back), DescribeBlocks(doc));
        QCOMPARE(ListIds(*back), ListIds(doc));
        QCOMPARE(DescribeTables(*back), DescribeTables(doc));
        QString plain = PlainText(doc);
        if (QTest::currentDataTag() == QByteArray("images")) plain.chop(1);
        QCOMPARE(PlainText(*back), plain);
        // and once more: the second writing is the first
        QCOMPARE(WriteRtf(*back), rtf);
    }

    // Text in a symbol font goes as the characters it shows.
    void symbolFontText() {
        QTextDocument doc;
        QTextCursor c(&doc);
        // "≥" typed directly and the private-use U+F0B3 in the Symbol font, then U+F0FC in
        // Wingdings. All of them read back as the characters they show: "≥" and "✓".
        c.insertText(u"a≥b \uF0B3"_qs, Font("Symbol", 2));
        c.insertText(u"x\uF0FC"_qs, Font("Wingdings", 2));
        // A tab inside the family name keeps it from matching Symbol, so "D" comes back unchanged.
        c.insertText(u"D"_qs, Font("Symbo\tl", -1));  // not the Symbol font
        const QByteArray rtf = WriteRtf(doc);
        const auto back = Read(rtf);
        QCOMPARE(Text(*back), u"a≥b ≥x✓D"_qs);
        // Stability is checked between the second and third writings rather than the first and
        // second, because the first writing still holds the private-use characters.
        QCOMPARE(WriteRtf(*back), WriteRtf(*Read(WriteRtf(*back))));
    }

    // A picture read from RTF is written back with its own bytes and kind.
    void picturesKeepTheirBytes_data() {
        // Each row is a whole \pict group: control words for the picture kind and sizes, a space,
        // then hex data up to the closing brace.
        QTest::addColumn<QByteArray>("pict");
        QTest::newRow("windows metafile") << QByteArray(
            "{\\pict\\wmetafile8\\picw2000\\pich1000\\picwgoal1500\\pichgoal750 0100090000030a}");
        QTest::newRow("enhanced metafile")
            << QByteArray("{\\pict\\emfblip\\picwgoal600\\pichgoal300 01000000}");
        QTest::newRow("bitmap") << QByteArray(
            "{\\pict\\dibitmap0\\picw2\\pich1\\picwgoal300\\pichgoal150 "
            "280000000200000001000000010018000000000008000000000000000000000000000000000000"
            "000000ff00ff000000}");
    }
    void picturesKeepTheirBytes() {
        QFETCH(QByteArray, pict);
        const auto doc = Read("{\\rtf1 a" + pict + "b}");
        const QByteArray rtf = WriteRtf(*doc);
        // mid(1, indexOf(' ') - 1) drops the opening brace and keeps the control words, e.g.
        // "\pict\emfblip\picwgoal600\pichgoal300", which must appear verbatim in the output.
        QVERIFY2(rtf.contains(pict.mid(1, pict.indexOf(' ') - 1)), rtf.constData());
        // The hex bytes between the first space and the closing brace must also appear unchanged.
        QVERIFY(rtf.contains(pict.mid(pict.indexOf(' ') + 1).chopped(1)));
        const auto back = Read(rtf);
        // The picture reads as one U+FFFC object between "a" and "b", both the first time and
        // after the rewrite.
        QCOMPARE(Text(*back), u"a\uFFFCb"_qs);
        QCOMPARE(WriteRtf(*back), rtf);
    }

    // Lists Qt numbers (made in an editor) go with their markers as labels:
    // read back, the labels are text and the lists are the same.
    void qtListsComeBackLabelled() {
        QTextDocument doc;
        QTextCursor c(&doc);

        c.insertText("intro");
        c.insertBlock();
        // Disc, circle and square lists at indents 1, 2 and 3 each become a list of their own.
        List(c, QTextListFormat::ListDisc);
        c.insertText("disc 1");
        c.insertBlock();
        c.insertText("disc 2");
        c.insertBlock();
        List(c, QTextListFormat::ListCircle, 2);
        c.insertText("circle");
        c.insertBlock();
        List(c, QTextListFormat::ListSquare, 3);
        c.insertText("square");
        c.insertBlock();
        // A decimal list starting at 5 with "(" and ")" gives the labels "(5)" and "(6)".
        List(c, QTextListFormat::ListDecimal, 1, 5, u"("_qs, u")"_qs);
        c.insertText("decimal from 5");
        c.insertBlock();
        c.insertText("decimal 6");
        c.insertBlock();
        NoList(c);
        c.insertText("between");
        c.insertBlock();
        // A new list with the same style restarts at "(5)" rather than going on at "(7)", and it
        // keeps its own list id.
        List(c, QTextListFormat::ListDecimal, 1, 5, u"("_qs, u")"_qs);
        c.insertText("another list, same style");
        c.insertBlock();
        // An empty prefix and suffix give the bare label "a".
        List(c, QTextListFormat::ListLowerAlpha, 2, 1, QString(), QString());
        c.insertText("alpha");
        c.insertBlock();
        List(c, QTextListFormat::ListUpperAlpha);
        c.insertText("ALPHA");
        c.insertBlock();
        // Starting at 3 with the prefix "§" gives "§iii." as the label.
        List(c, QTextListFormat::ListLowerRoman, 1, 3, u"§"_qs);
        c.insertText("roman");
        c.insertBlock();
        List(c, QTextListFormat::ListUpperRoman);
        c.insertText("ROMAN");
        // Margins and indent set on a list block must not change the label that is written.
        QTextBlockFormat f = c.blockFormat();
        f.setLeftMargin(20);
        f.setTextIndent(6);
        c.setBlockFormat(f);
        c.insertBlock();
        NoList(c);
        c.insertText("end");
        const auto back = Read(WriteRtf(doc));
        // Disc, circle and square come back as U+2022, U+25E6 and U+25AA, each followed by a tab.
        QCOMPARE(Text(*back),
                 u"intro\n\u2022\tdisc 1\n\u2022\tdisc 2\n\u25E6\tcircle\n\u25AA\tsquare\n"
                 "(5)\tdecimal from 5\n(6)\tdecimal 6\nbetween\n(5)\tanother list, same style\n"
                 "a\talpha\nA.\tALPHA\n\u00A7iii.\troman\nI.\tROMAN\nend"_qs);
        QCOMPARE(ListIds(*back), ListIds(doc));
        // The two walks stay in step because the ListIds comparison above already required the
        // same block count.
        for (QTextBlock b = doc.begin(), r = back->begin(); b.isValid(); b = b.next(), r = r.next())
            if (b.textList())
                QCOMPARE(ListStyleOf(r.textList()->format()), b.textList()->format().style());
        // and from there on they stay as they are
        QCOMPARE(Text(*Read(WriteRtf(*back))), Text(*back));
    }

    // A label ends with its first tab: label text after it goes as text.
    void aLabelEndsWithItsTab() {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextListFormat lf;
        // The list's own Qt style is undefined, and its decimal style is held only in
        // kListStyleProperty.
        lf.setStyle(QTextListFormat::ListStyleUndefined);
        lf.setProperty(st::text::rtf::kListStyleProperty, int(QTextListFormat::ListDecimal));
        c.createList(lf);
        QTextCharFormat label;
        label.setProperty(st::text::rtf::kListLabelProperty, true);
        // The whole string is flagged as a label, but only "1.\t" is written as the label. "2.\t"
        // after that first tab goes as text, so the plain text stays the same and the block is
        // still in a list.
        c.insertText(u"1.\t2.\t"_qs, label);
        c.insertText(u"x"_qs, QTextCharFormat());
        const auto back = Read(WriteRtf(doc));
        QCOMPARE(PlainText(*back), u"1.\t2.\tx"_qs);
        QVERIFY(back->begin().textList());
    }

    // A 3x3 table with a merged cell: the same cells, widths, merges, borders
    // and text after writing and reading back, and the same RTF again.
    void tableRoundTrip() {
        const QByteArray rtf =
            "{\\rtf1\\trowd\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\brdrw10\\clmgf\\cellx1500"
            "\\clmrg\\cellx3000\\clbrdrr\\brdrdb\\brdrw30\\cellx4500\\pard\\intbl\\qc\\b Parameter"
            "\\cell\\cell\\b0 Unit\\cell\\row\\trowd\\trgaph108\\trleft-108\\cellx1500\\cellx3000"
            "\\cellx4500\\pard\\intbl Wavelength\\cell 1\\par 2\\cell "
            "nm\\cell\\row\\trowd\\trgaph108"
            "\\trleft-108\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl Power\\cell\\u8805? "
            "10\\cell W"
            "\\cell\\row\\pard after}";
        const auto doc = Read(rtf);
        // The first width is (1500 + 108) / 15 = 107.2, because \trleft-108 widens the first
        // column. The others are 1500 / 15 = 100. "h2" is the two-cell merge, and "1/2" is the
        // cell with two paragraphs.
        QCOMPARE(DescribeTables(*doc),
                 u"3x3 w=107.2,100,100 0,0h2=Parameter 0,2=Unit 1,0=Wavelength 1,1=1/2 1,2=nm "
                 "2,0=Power 2,1=\u2265 10 2,2=W"_qs);
        const QByteArray written = WriteRtf(*doc);
        QVERIFY2(IsAscii(written), written.constData());
        const auto back = Read(written);
        QCOMPARE(DescribeTables(*back), DescribeTables(*doc));
        QCOMPARE(PlainText(*back), PlainText(*doc));
        QCOMPARE(Runs(*back), Runs(*doc));
        QCOMPARE(DescribeBlocks(*back), DescribeBlocks(*doc));
        // The document starts with the table, so position 1 is inside it.
        const QTextTable* table = QTextCursor(back->findBlock(1)).currentTable();
        QVERIFY(table);
        const QTextTableCellFormat first = table->cellAt(0, 0).format().toTableCellFormat();
        // \brdrw10 reads back as 10 / 15.0, and \trgaph108 below as a cell padding of 108 / 15.0.
        QCOMPARE(first.topBorder(), 10 / 15.0);
        QCOMPARE(table->cellAt(0, 2).format().toTableCellFormat().rightBorderStyle(),
                 QTextFrameFormat::BorderStyle_Double);
        QCOMPARE(table->format().cellPadding(), 108 / 15.0);
        QCOMPARE(WriteRtf(*back), written);
    }

    // A table made with Qt's own calls: its cells and merges go as they are,
    // columns without a fixed width as shares of a page's width.
    void tableMadeInQt() {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText("x");
        QTextTable* t = c.insertTable(2, 3);
        // Merges the 2x2 block from row 0, column 1, which DescribeTables shows as "0,1v2h2".
        t->mergeCells(0, 1, 2, 2);
        t->cellAt(0, 0).firstCursorPosition().insertText("a");
        t->cellAt(0, 1).firstCursorPosition().insertText("big");
        t->cellAt(1, 0).firstCursorPosition().insertText("b");
        const auto back = Read(WriteRtf(doc));
        // None of the Qt columns has a fixed width, so each of the three comes back as an equal
        // share, 200.
        QCOMPARE(DescribeTables(*back), u"2x3 w=200,200,200 0,0=a 0,1v2h2=big 1,0=b"_qs);
        QCOMPARE(PlainText(*back), PlainText(doc));
    }

    // Hidden text goes back as {\v ...}: unseen, kept.
    void hiddenTextIsKept() {
        const auto doc = Read("{\\rtf1 a{\\v secret \\'e9}b}");
        const QByteArray rtf = WriteRtf(*doc);
        QVERIFY2(rtf.contains("\\v secret"), rtf.constData());
        const auto back = Read(rtf);
        // The hidden group reads back as a single object character whose property holds the hidden
        // text with \'e9 decoded.
        QCOMPARE(Text(*back), u"a\uFFFCb"_qs);
        QCOMPARE(FormatOf(*back, u"\uFFFC"_qs).stringProperty(st::text::rtf::kHiddenTextProperty),
                 u"secret \u00e9"_qs);
        QCOMPARE(WriteRtf(*back), rtf);
    }

    // Ranges read back to their plain text: a table wholly in the range as a
    // table, one cut by the range as its cells' text; a list label wholly in
    // it as a label, one cut as text.
    void ranges_data() {
        // A negative to means "up to the end". The text and the table cell positions are given in
        // the comment below.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("table");
        // "abc\ndef\n1.\tghi\nx\ty\nz\uFFFCw": the table's cells at 15 and 17
        QTest::newRow("whole") << 0 << -1 << true << true;
        QTest::newRow("inside a paragraph") << 1 << 2 << false << false;
        QTest::newRow("across paragraphs") << 1 << 6 << false << false;
        QTest::newRow("ending after a paragraph end") << 0 << 4 << false << false;
        QTest::newRow("a paragraph end only") << 3 << 4 << false << false;
        QTest::newRow("empty") << 5 << 5 << false << false;
        QTest::newRow("to the end") << 6 << -1 << true << true;
        // Position 9 is the "." of the label "1.\t" that starts at 8, so the label is cut and
        // comes back as text. 1000 is past the end, and mid clamps the expected text to match.
        QTest::newRow("a label cut") << 9 << 1000 << false << true;
        QTest::newRow("into a table") << 12 << 16 << false << false;
        QTest::newRow("out of a table") << 16 << 20 << false << false;
        QTest::newRow("between two cells of a row") << 15 << 18 << false << false;
        QTest::newRow("ending after a cell of a row") << 15 << 17 << false << false;
        // 13 to 19 is "i\nx\ty\n", which holds the whole table.
        QTest::newRow("a whole table") << 13 << 19 << false << true;
        QTest::newRow("hidden text") << 19 << 22 << false << false;
    }
    void ranges() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, listed);
        QFETCH(bool, table);
        const auto doc = Read(
            "{\\rtf1 abc\\par{\\b d}ef\\par{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta "
            ".}}"
            "ghi\\par\\pard\\trowd\\cellx1000\\cellx2000\\pard\\intbl x\\cell y\\cell\\row\\pard "
            "z{\\v h}w}");
        const QString all = PlainText(*doc);
        QCOMPARE(all, u"abc\ndef\n1.\tghi\nx\ty\nz\uFFFCw"_qs);
        const QString expected = all.mid(from, (to < 0 ? all.size() : to) - from);
        const auto back = Read(WriteRtf(*doc, from, to));
        QCOMPARE(PlainText(*back), expected);
        // Where the range holds the "d", it must still be bold after the range is written alone.
        if (expected.contains(u'd')) QCOMPARE(DescribeChar(FormatOf(*back, "d")), u"b"_qs);
        bool hasList = false;
        for (QTextBlock b = back->begin(); b.isValid(); b = b.next())
            hasList |= b.textList() != nullptr;
        QCOMPARE(hasList, listed);
        QCOMPARE(!DescribeTables(*back).isEmpty(), table);
    }

    void writesPureAscii() {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText(u"Аб ！😀"_qs, Font("Arial", 204));
        c.insertText(u"Абü"_qs, Font("Arial", 0));
        const QByteArray rtf = WriteRtf(doc);
        QVERIFY(IsAscii(rtf));
        QVERIFY(rtf.contains("\\uc1"));
        // The same family with two charsets gets two font table entries, f0 and f1.
        QVERIFY(rtf.contains("{\\f0\\fnil\\fcharset204 Arial;}{\\f1\\fnil\\fcharset0 Arial;}"));
        QVERIFY(rtf.contains("\\'c0\\'e1 \\u-255?\\u-10179?\\u-8704?"));  // code page, then \u
        // a western font: its code page, and \u for what it lacks
        QVERIFY(rtf.contains("\\u1040?\\u1073?\\'fc"));
    }

    void plainToRtf() {
        // "\r\n" comes back as a single paragraph break and "\n" at the end as another. The braces
        // must be escaped to survive.
        const QByteArray rtf = PlainToRtf(u"Перший {1}\r\nдругий\tтаб\n"_qs);
        QVERIFY(IsAscii(rtf));
        const auto doc = Read(rtf);
        QCOMPARE(Text(*doc), u"Перший {1}\nдругий\tтаб\n"_qs);
        // PlainToRtf gives all of its text one format: 10pt Arial with charset 204.
        QCOMPARE(DescribeChar(FormatOf(*doc, u"друг"_qs)), u"10pt f=Arial cs=204"_qs);
        QCOMPARE(Text(*Read(PlainToRtf(QString()))), QString());
    }

    // Other readers see the same text.
    void readsElsewhere() {
        const QString unrtf = QStandardPaths::findExecutable("unrtf");
        const QString soffice = QStandardPaths::findExecutable("soffice");
        // QSKIP ends the slot here, so the rest needs at least one of the two tools.
        if (unrtf.isEmpty() && soffice.isEmpty()) QSKIP("neither unrtf nor soffice is installed");
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText(u"Лазерні прилади, "_qs, Font("Arial", 204, 10));
        QTextCharFormat bold = Font("Arial", 204, 10);
        bold.setFontWeight(QFont::Bold);
        c.insertText(u"жирний {текст} \\ "_qs, bold);
        // The "\n" in this text starts a second paragraph, which both outside readers must show.
        c.insertText(u"Zürich — “quoted”\n"_qs, Font("Times New Roman", 0, 12));
        c.insertText(u"Second paragraph 3.5\tend"_qs, Font("Arial", 204, 10));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("doc.rtf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(WriteRtf(doc));
        file.close();
        QString text;
        QProcess p;
        if (!unrtf.isEmpty()) {
            // its HTML has every character; its plain text only Latin-1
            p.start(unrtf, {"--html", file.fileName()});
            // waitForFinished returns false on timeout, so a hung unrtf fails after 20 seconds
            // rather than blocking.
            QVERIFY(p.waitForFinished(20000));
            QTextDocument html;
            html.setHtml(QString::fromUtf8(p.readAllStandardOutput()));
            text = html.toPlainText();
        } else {
            // A profile of its own: another soffice running must not take the job.
            p.start(soffice, {"-env:UserInstallation=" +
                                  QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                              "--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir",
                              dir.path(), file.fileName()});
            QVERIFY(p.waitForFinished(120000));
            QFile out(dir.filePath("doc.txt"));
            // soffice without its Writer part (Draw alone) cannot load RTF at all.
            if (!out.exists())
                QSKIP("soffice cannot read RTF here (LibreOffice Writer is missing)");
            QVERIFY(out.open(QIODevice::ReadOnly));
            text = QString::fromUtf8(out.readAll());
        }
        // simplified() collapses whitespace, so tabs, paragraph breaks and line endings may differ
        // from tool to tool.
        QCOMPARE(text.simplified(), doc.toPlainText().simplified());
    }
};

QTEST_MAIN(TestRtfWriter)
#include "tst_rtfwriter.moc"
