// RTF reading and writing: a typical 2 KB entry value and a 1 MB document,
// parse-and-insert and save. usage: QT_QPA_PLATFORM=offscreen bench_rtf
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

#include "bench/benchutil.h"
#include "text/rtfreader.h"
#include "text/rtfwrite.h"
#include "text/rtfwriter.h"

using st::bench::ms;

namespace {
QString entryText(int paragraphs) {
    QString s;
    for (int i = 0; i < paragraphs; ++i)
        s += QStringLiteral(
                 "Насоси відцентрові з герметичним електродвигуном (canned motor pumps), "
                 "спеціально призначені для циркуляції теплоносія %1.\n")
                 .arg(i);
    return s;
}
// A 1 MB document of what control-list texts hold: symbol-font
// characters, numbered and bulleted lists, tables with merged cells and
// pictures.
QByteArray mixedDocument() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}"
        "{\\f1\\ftech\\fcharset2 Symbol;}{\\f2\\fnil\\fcharset2 Wingdings;}}"
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc4{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 "
        "?;}"
        "{\\levelnumbers;}\\f1\\fi-360\\li1440}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\n";
    const QByteArray chunk =
        "\\pard\\f0\\fs20 \\'cd\\'e0\\'f1\\'ee\\'f1\\'e8 \\f1\\'b3\\f0  10 \\f1\\'6d\\f0 m, "
        "\\f1\\'b1\\f0 5 %\\par\n"
        "\\pard\\ls1{\\listtext a.\\tab}\\'ef\\'e5\\'f0\\'f8\\'e8\\'e9 item\\par\n"
        "\\pard\\ls1\\ilvl1{\\listtext\\f1\\'b7\\tab}bullet \\f2\\'fc\\f0\\par\n"
        "\\trowd\\cellx2000\\clmgf\\cellx4000\\clmrg\\cellx6000\\pard\\intbl A\\cell "
        "B\\cell\\cell\\row\n"
        "\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl 1\\cell 2\\cell 3\\cell\\row\n"
        "\\pard{\\pict\\pngblip\\picwgoal240\\pichgoal240 " +
        png.toHex() + "}{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 010009000003}\\par\n";
    while (rtf.size() < (1 << 20)) rtf += chunk;
    return rtf + "}";
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const QByteArray small = st::text::PlainToRtf(entryText(6));
    const QByteArray big = st::text::PlainToRtf(entryText(7000));
    const int rounds = 2000;
    QTextDocument host;
    const double insertSmall = ms([&] {
                                   for (int i = 0; i < rounds; ++i) {
                                       QTextCursor c(&host);
                                       c.movePosition(QTextCursor::End);
                                       st::text::InsertRtf(c, small);
                                       if (i % 100 == 99) host.clear();
                                   }
                               }) /
                               rounds;
    QTextDocument bigDoc;
    const double insertBig = ms([&] {
        QTextCursor c(&bigDoc);
        st::text::InsertRtf(c, big);
    });
    const QByteArray mixed = mixedDocument();
    QTextDocument mixedDoc;
    const double insertMixed = ms([&] {
        QTextCursor c(&mixedDoc);
        st::text::InsertRtf(c, mixed);
    });
    QTextDocument smallDoc;
    QTextCursor sc(&smallDoc);
    st::text::InsertRtf(sc, small);
    const double saveSmall = ms([&] {
                                 for (int i = 0; i < rounds; ++i) st::text::WriteRtf(smallDoc);
                             }) /
                             rounds;
    const double saveBig = ms([&] { st::text::WriteRtf(bigDoc); });
    out << "2 KB value (" << small.size() << " bytes): insert " << insertSmall * 1000
        << " us, save " << saveSmall * 1000 << " us\n";
    out << "1 MB document (" << big.size() << " bytes): insert " << insertBig << " ms, save "
        << saveBig << " ms\n";
    out << "1 MB with tables, lists and pictures (" << mixed.size() << " bytes): insert "
        << insertMixed << " ms\n";
    return 0;
}
