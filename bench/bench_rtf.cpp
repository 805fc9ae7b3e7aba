// RTF reading and writing: a typical 2 KB entry value and 1 MB documents,
// parse-and-insert and save. The reader as it was before tables, list
// labels, hidden text and footnotes (taken from the history at configure time) reads the same
// bytes in the same run: the figures are ratios against it.
// usage: QT_QPA_PLATFORM=offscreen bench_rtf
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <algorithm>
#include <functional>

#include "bench/benchutil.h"
#include "bench/rtfbaseline/rtfreader.h"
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
// A document of what control-list texts hold: symbol-font characters,
// numbered and bulleted lists, tables with merged cells, hidden text and
// footnotes, and (when asked) pictures; size bytes or a little more.
QByteArray mixedDocument(qsizetype size, bool pictures) {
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
        "\\pard\\ls1{\\listtext a.\\tab}\\'ef\\'e5\\'f0\\'f8\\'e8\\'e9 item{\\v hidden}"
        "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} a note}\\par\n"
        "\\pard\\ls1\\ilvl1{\\listtext\\f1\\'b7\\tab}bullet \\f2\\'fc\\f0\\par\n"
        "\\trowd\\cellx2000\\clmgf\\cellx4000\\clmrg\\cellx6000\\pard\\intbl A\\cell "
        "B\\cell\\cell\\row\n"
        "\\trowd\\clvmgf\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl 1\\cell 2\\cell "
        "3\\cell\\row\n"
        "\\trowd\\clvmrg\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl\\cell 5\\cell "
        "6\\cell\\row\n";
    const QByteArray pictureChunk =
        "\\pard{\\pict\\pngblip\\picwgoal240\\pichgoal240 " + png.toHex() +
        "}{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 010009000003}\\par\n";
    while (rtf.size() < size) {
        rtf += chunk;
        if (pictures) rtf += pictureChunk;
    }
    return rtf + "}";
}

using Insert = bool (*)(QTextCursor&, const QByteArray&, QString*, st::text::RtfInsert);

bool InsertNow(QTextCursor& c, const QByteArray& rtf, QString* error, st::text::RtfInsert mode) {
    return st::text::InsertRtf(c, rtf, error, mode);
}
bool InsertBefore(QTextCursor& c, const QByteArray& rtf, QString* error, st::text::RtfInsert mode) {
    return st::bench::rtf0::InsertRtf(c, rtf, error, st::bench::rtf0::RtfInsert(mode));
}

// Milliseconds per insertion of a value at the end of a host document, as
// the composer adds values.
double InsertValue(Insert insert, const QByteArray& rtf, int rounds) {
    QTextDocument host;
    host.setUndoRedoEnabled(false);
    return ms([&] {
               for (int i = 0; i < rounds; ++i) {
                   QTextCursor c(&host);
                   c.movePosition(QTextCursor::End);
                   insert(c, rtf, nullptr, st::text::RtfInsert::KeepFinalBreak);
                   if (i % 100 == 99) host.clear();
               }
           }) /
           rounds;
}

// Milliseconds to read a whole document into an empty one.
double ReadDocument(Insert insert, const QByteArray& rtf) {
    QTextDocument doc;
    return ms([&] {
        QTextCursor c(&doc);
        insert(c, rtf, nullptr, st::text::RtfInsert::Document);
    });
}

// The best of five runs of each reader, taken in turns so that both see the
// same load of the machine.
std::pair<double, double> Compare(const std::function<double(Insert)>& run) {
    double now = 1e300, before = 1e300;
    for (int i = 0; i < 5; ++i) {
        now = std::min(now, run(InsertNow));
        before = std::min(before, run(InsertBefore));
    }
    return {now, before};
}

void Row(QTextStream& out, const char* what, qsizetype bytes, double now, double before,
         const char* unit, double scale) {
    out << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(0) << " " << bytes
        << " bytes: " << now * scale << " " << unit << " (before: " << before * scale << " " << unit
        << ", ratio " << now / before << ")\n";
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const QByteArray small = st::text::PlainToRtf(entryText(6));
    const QByteArray big = st::text::PlainToRtf(entryText(7000));
    const QByteArray mixed = mixedDocument(1 << 20, true);
    const QByteArray mixedSmall = mixedDocument(2000, false);
    const int rounds = 2000;
    out << "parse+insert, now and before (the reader before tables, labels, hidden text):\n";
    for (const auto& [what, rtf] : {std::pair{"2 KB value", small},
                                    {"2 KB value: tables, lists, hidden, notes", mixedSmall}}) {
        const auto [now, before] =
            Compare([&](Insert insert) { return InsertValue(insert, rtf, rounds); });
        Row(out, what, rtf.size(), now, before, "us", 1000);
    }
    for (const auto& [what, rtf] :
         {std::pair{"1 MB document", big}, {"1 MB: tables, lists, pictures", mixed}}) {
        const auto [now, before] =
            Compare([&](Insert insert) { return ReadDocument(insert, rtf); });
        Row(out, what, rtf.size(), now, before, "ms", 1);
    }

    QTextDocument smallDoc, bigDoc, mixedDoc;
    for (auto [doc, rtf] : {std::pair{&smallDoc, &small}, {&bigDoc, &big}, {&mixedDoc, &mixed}}) {
        QTextCursor c(doc);
        st::text::InsertRtf(c, *rtf);
    }
    const double saveSmall = ms([&] {
                                 for (int i = 0; i < rounds; ++i) st::text::WriteRtf(smallDoc);
                             }) /
                             rounds;
    const double saveBig = ms([&] { st::text::WriteRtf(bigDoc); });
    const double saveMixed = ms([&] { st::text::WriteRtf(mixedDoc); });
    out << "save: 2 KB value " << saveSmall * 1000 << " us, 1 MB document " << saveBig
        << " ms, 1 MB with tables, lists and pictures " << saveMixed << " ms\n";
    return 0;
}
