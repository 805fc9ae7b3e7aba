// Printing and saving the detail window's pages: the print header, the
// terms and notes documents, the picture page's geometry, PDF output read
// back, and RTF files as another word processor reads them.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextList>

#include "app/searchresults.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "detail/comments.h"
#include "detail/detail.h"
#include "detail/detailtext.h"
#include "detail/nameshower.h"
#include "detail/printing.h"
#include "detail/synonshow.h"
#include "detail/terms.h"
#include "pictures/picturesframe.h"
#include "tests/app/programtesthelp.h"
#include "tests/detail/windowpair.h"
#include "text/arshower.h"
#include "text/richview.h"
#include "tools/builder.h"
#include "tree/treev.h"

using namespace st::detail;
using st::text::TRichView;

namespace {

// Builds 2500 numbered words between two markers, as in "REASONSTART reason0 reason1 … reason2499
// REASONEND". The text is long enough that the reasons on the picture page run past one page. The
// numbers let pictureReasonsContinue check that words on either side of each page break survive.
QString LongReasons() {
    QStringList words;
    for (int i = 0; i < 2500; ++i) words << QStringLiteral("reason%1").arg(i);
    return QStringLiteral("REASONSTART ") + words.join(u' ') + QStringLiteral(" REASONEND");
}

// Entry 11 carries every printable part: text whose words "diode" and "laser" link to term-b and
// term-a, a note, the picture tall.bmp with a padded title and caption, and a kind-0 synonym
// filled with LongReasons through %1. Its terms are listed b before a, so the terms document's
// order is tested. Entries 17 and 18 carry those term keys. Entry 12 has no terms.
QByteArray Fixture() {
    return QStringLiteral(R"({
 "experts": [{"id": 1, "login": "olena", "password": "a", "name": "O"}],
 "entries": [
  {"kind": "list", "id": 10, "title": "Перелік", "law": "LAW TEXT of the list",
   "synonymKinds": [{"number": 0, "name": "Reasons", "inherit": 0}],
   "children": [
    {"id": 11, "short": "1A001", "title": "Pumps", "text": "pump with laser and diode",
     "synonyms": [{"kind": 0, "text": "%1"}],
     "terms": [{"term": "term-b", "word": "diode"}, {"term": "term-a", "word": "laser"}],
     "comments": [{"expert": 0, "text": "Note for pumps", "date": "2024-01-01 10:00:00"}],
     "pictures": [{"file": "tall.bmp", "title": " Tall ", "caption": " a tall one "}]},
    {"id": 12, "short": "1A002", "title": "Valves", "text": "valves"},
    {"id": 17, "key": "term-b", "title": "Бета", "type": 2},
    {"id": 18, "key": "term-a", "title": "Альфа", "type": 2}]}]})")
        .arg(LongReasons())
        .toUtf8();
}

// The text of a PDF by pdftotext, pages separated by form feeds; empty
// when the tool is missing.
QString PdfText(const QString& path) {
    // An empty result means the tool is missing, so callers can QSKIP rather than fail. "-layout"
    // keeps the page layout and "-" writes the text to standard output, which is read after
    // waiting at most 30 seconds.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) return {};
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Lets two texts be compared regardless of wrapping. Non-breaking spaces become spaces, then every
// run of whitespace, including line breaks and form feeds, collapses to one space. So
// "reason699\nreason700" and "reason699 reason700" compare equal.
QString Squeezed(QString s) {
    return s.replace(QChar::Nbsp, u' ').simplified();
}

}  // namespace

// All slots share one WindowPair, opened once in initTestCase with entry 11 selected, and the
// three members below are aliases into it. A test that selects another entry selects 11 again
// before it ends, because the later tests read entry 11's pages.
class TestPrinting : public QObject {
    Q_OBJECT
    WindowPair pair;
    QTemporaryDir& dir = pair.dir;
    QStringList& messages = pair.messages;
    std::unique_ptr<TfrmDetail>& w = pair.w;

    void select(int id) { pair.select(id); }
    // Polls until the text page's view no longer reports composing, within QTRY_VERIFY's default
    // timeout, so that the test reads a finished view.
    void showPage(QWidget* page) {
        w->pgMain->setCurrentWidget(page);
        QTRY_VERIFY(!w->tsText->ashText->isComposing());
    }
    // Prints a page to a PDF file and returns its text.
    QString printToPdf(PrintDoc doc, const QString& name,
                       QPageLayout::Orientation o = QPageLayout::Portrait) {
        // Prints at high resolution to an A4 PDF in the temporary folder, with the margins
        // SetPrintMargins sets.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(name));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(o);
        SetPrintMargins(&printer);
        // When PrintDocument reports nothing printed, a marker is returned and the file is not
        // read. The marker cannot be mistaken for the empty string that means pdftotext is
        // missing.
        if (!w->PrintDocument(doc, &printer)) return QStringLiteral("<nothing printed>");
        return PdfText(dir.filePath(name));
    }

  private slots:
    // Writes a 60 × 240 image, four times taller than wide, as the fixture's tall.bmp before the
    // window opens. The settings text remembers the login olena, which viewsUnchangedByPrinting
    // expects in the header as ", User: olena".
    void initTestCase() {
        QImage tall(60, 240, QImage::Format_RGB32);
        tall.fill(Qt::darkBlue);
        QVERIFY(tall.save(dir.filePath("tall.bmp"), "BMP"));
        pair.open(Fixture(), "login_name=olena\n");
        select(11);
    }
    // Clears the messages before each test, so dialogsCancelled's check for none sees only its
    // own.
    void init() { messages.clear(); }

    // In these rows language 5 gives the non-English titles. Every other number tried, including
    // -1, gives the English one. The picture's title is the same for both languages.
    void jobTitles_data() {
        QTest::addColumn<int>("doc");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("text, 5") << int(PrintDoc::Text) << 5 << "Fragment zo seznamu kontrol";
        QTest::newRow("text, 4") << int(PrintDoc::Text) << 4 << "Fragment from Control List";
        QTest::newRow("terms, 5") << int(PrintDoc::Terms) << 5 << "Fragment z kontrolnйho soznamu";
        QTest::newRow("terms, -1") << int(PrintDoc::Terms) << -1 << "Fragment from Control List";
        QTest::newRow("law, 5") << int(PrintDoc::Law) << 5 << "Zбkon z kontrolnйho soznamu";
        QTest::newRow("law, 0") << int(PrintDoc::Law) << 0 << "Law from Control List";
        QTest::newRow("notes, 5") << int(PrintDoc::Notes) << 5
                                  << "Komentбre ke kontrolnйmu soznamu";
        QTest::newRow("notes, 1") << int(PrintDoc::Notes) << 1 << "Comments to Control List";
        QTest::newRow("picture, 5") << int(PrintDoc::Picture) << 5 << "Image";
        QTest::newRow("picture, 2") << int(PrintDoc::Picture) << 2 << "Image";
    }
    void jobTitles() {
        QFETCH(int, doc);
        QFETCH(int, language);
        QFETCH(QString, title);
        // The document kind is kept as int in the data table and cast back to PrintDoc here.
        QCOMPARE(PrintJobTitle(PrintDoc(doc), language), title);
    }

    // The header comes first; the document's own first paragraph keeps its
    // format and its list.
    void printHeader_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("programLine");
        QTest::newRow("remembered login") << "olena"
                                          << "Prog, User: olena";
        QTest::newRow("anonymous without a remembered login") << ""
                                                              << "Prog, User: ";
    }
    // The document's first block is centred and in a lower-alpha list, so the test shows the
    // header going in front without taking those formats. The returned length counts date, line
    // break, program line and an empty line. For example "12 December 2026\nProg, User: olena\n\n"
    // is 16 + 1 + 17 + 2 = 36 characters, and 31 with no login.
    void printHeader() {
        QFETCH(QString, login);
        QFETCH(QString, programLine);
        TRichView v;
        {
            QTextCursor c(v.document());
            QTextBlockFormat centred;
            centred.setAlignment(Qt::AlignHCenter);
            c.setBlockFormat(centred);
            c.insertText("first");
            c.createList(QTextListFormat::ListLowerAlpha);
            c.insertBlock(QTextBlockFormat());
            c.insertText("second");
        }
        const QString before = v.plainText();
        QVERIFY(v.document()->begin().textList());
        PrintHeader h;
        h.date = "12 December 2026";
        h.program = "Prog";
        h.userLabel = ", User: ";
        h.login = login;
        // A pixel-sized font; the check below expects 6.75 points, which is 9 × 72 / 96.
        QFont small("Arial Unicode MS");
        small.setPixelSize(9);
        h.dateFont = small;
        h.programFont = small;
        const int length = PreparePrinting(&v, h);
        const QString expected = h.date + "\n" + programLine + "\n\n";
        QCOMPARE(length, expected.size());
        QCOMPARE(v.plainText(), expected + before);
        // Blocks in order: the date (left, no list, small font), the program line (right), an
        // empty line skipped by next().next(), then the document's own "first".
        QTextBlock b = v.document()->begin();
        QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QVERIFY(!b.textList());
        QCOMPARE(b.begin().fragment().charFormat().font().pointSizeF(), 6.75);  // 9 screen pixels
        b = b.next();
        QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QVERIFY(!b.textList());
        b = b.next().next();
        QCOMPARE(b.text(), QString("first"));
        QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(b.textList());
    }

    // Printing works on copies: every page's view is as it was.
    void viewsUnchangedByPrinting_data() {
        QTest::addColumn<int>("doc");
        QTest::newRow("text") << int(PrintDoc::Text);
        QTest::newRow("law") << int(PrintDoc::Law);
        QTest::newRow("terms") << int(PrintDoc::Terms);
        QTest::newRow("notes") << int(PrintDoc::Notes);
        QTest::newRow("picture") << int(PrintDoc::Picture);
    }
    void viewsUnchangedByPrinting() {
        QFETCH(int, doc);
        // Both arrays are indexed by the PrintDoc value, so their order has to follow that enum's
        // numbering.
        QWidget* pages[] = {w->tsText, w->tsTerms, w->tsLaws, w->tshDodat, w->tsPictu};
        showPage(pages[doc]);
        const TRichView* views[] = {w->tsText->ashText->redText, w->tsTerms->dbredTerms,
                                    w->tnsFullLaw->redData, w->cshGeneral->redData,
                                    w->sshPicture->redData};
        // Snapshots the view's RTF before printing; any text or format the printing left behind
        // would change it. The non-empty check keeps the comparison from passing on an empty view.
        // The RTF is compared before the QSKIP, so it runs without pdftotext too.
        const QByteArray before = views[doc]->saveRtf();
        QVERIFY(!views[doc]->plainText().trimmed().isEmpty());
        const QString text = printToPdf(PrintDoc(doc), QStringLiteral("unchanged%1.pdf").arg(doc));
        QCOMPARE(views[doc]->saveRtf(), before);
        if (text.isEmpty()) QSKIP("pdftotext is not installed");
        QVERIFY2(text.contains(", User: olena"), qPrintable(text.left(300)));
        // The header carries today's date in the current locale's long format.
        QVERIFY(text.contains(QLocale().toString(QDate::currentDate(), QLocale::LongFormat)));
    }

    void termsDocument() {
        showPage(w->tsTerms);
        TRichView back;
        // Reads the saved RTF back through a fresh view. The terms come out with Альфа (term-a)
        // first, although the fixture lists term-b first. The heading is one point larger than the
        // line after it and is left aligned or has no alignment.
        back.loadContent(w->DocumentRtf(PrintDoc::Terms));
        const QStringList lines = back.plainText().split(u'\n');
        QCOMPARE(lines.mid(0, 4),
                 (QStringList{w->lbCaption->text(), "Definition of terms:", "", "Альфа"}));
        QVERIFY(lines.contains("Бета"));
        const QTextBlock heading = back.document()->begin();
        const qreal headingSize = heading.begin().fragment().charFormat().font().pointSizeF();
        const qreal plainSize = heading.next().begin().fragment().charFormat().font().pointSizeF();
        QCOMPARE(headingSize, plainSize + 1);
        QVERIFY(!heading.blockFormat().hasProperty(QTextFormat::BlockAlignment) ||
                (heading.blockFormat().alignment() & Qt::AlignLeft));
        // No entry without terms prints or saves.
        select(12);
        QVERIFY(w->DocumentRtf(PrintDoc::Terms).isEmpty());
        QCOMPARE(printToPdf(PrintDoc::Terms, "noterms.pdf"), QString("<nothing printed>"));
        QVERIFY(!QFile::exists(dir.filePath("noterms.pdf")));
        select(11);
    }

    void notesHeading() {
        showPage(w->tshDodat);
        TRichView back;
        back.loadContent(w->DocumentRtf(PrintDoc::Notes));
        const QTextBlock heading = back.document()->begin();
        // The heading is the caption with "Comments to " in front, centred, and the note's text
        // follows.
        QCOMPARE(heading.text(), "Comments to " + w->lbCaption->text());
        QCOMPARE(heading.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(back.plainText().contains("Note for pumps"));
        QVERIFY(!back.plainText().contains(", User: "));  // saved files carry no print header
    }

    // The geometry on a fixed page: 8 x 11 inches at 600 dots per inch, the
    // bands 720, 1440 and 360 twips high.
    void picturePageGeometry_data() {
        // The page is 4800 × 6600 dots. At 600 dots per inch and 1440 twips per inch, one dot is
        // 2.4 twips, so the bands are 300, 600 and 150 dots. The picture starts below the 300-dot
        // header. Its height is limited to 6600 − 300 − 600 − 150 = 5550. captionTop is given in
        // twips.
        QTest::addColumn<qreal>("w");
        QTest::addColumn<qreal>("h");
        QTest::addColumn<QRect>("picture");
        QTest::addColumn<int>("captionTop");
        // Height limits: 5550 pixels high, 1387.5 rounded up, centred.
        QTest::newRow("portrait") << 100.0 << 400.0 << QRect(1706, 300, 1388, 5550) << 14040;
        // Width limits: the full page width, below the header band.
        QTest::newRow("landscape") << 400.0 << 100.0 << QRect(0, 300, 4800, 1200) << 3600;
        // With no picture the rectangle is empty but full width, and the caption starts at the
        // header band's bottom: 300 dots = 720 twips.
        QTest::newRow("no picture") << 0.0 << 0.0 << QRect(0, 300, 4800, 0) << 720;
    }
    void picturePageGeometry() {
        QFETCH(qreal, w);
        QFETCH(qreal, h);
        QFETCH(QRect, picture);
        QFETCH(int, captionTop);
        // Portrait traced: a width of 100 / 400 × 5550 = 1387.5 rounds to 1388, centred at (4800 −
        // 1388) / 2 = 1706. captionTop is (300 + 5550) × 2.4 = 14040. Landscape gives a height of
        // 4800 × 100 / 400 = 1200 and captionTop (300 + 1200) × 2.4 = 3600.
        const PicturePageLayout l =
            ComputePicturePage({600, 600, 4800, 6600, 720, 1440, 360, w, h});
        QCOMPARE(l.picture, picture);
        QCOMPARE(l.captionTop, captionTop);
    }

    // The reasons go on over further pages, from the top of each.
    void pictureReasonsContinue_data() {
        QTest::addColumn<int>("orientation");
        QTest::newRow("portrait") << int(QPageLayout::Portrait);
        QTest::newRow("landscape") << int(QPageLayout::Landscape);
    }
    // The first page must hold the caption and the trimmed title and caption joined as "Tall. a
    // tall one". It must also hold the kind's name as "Reasons :" and the start marker, and the
    // end marker must reach the last page.
    void pictureReasonsContinue() {
        QFETCH(int, orientation);
        showPage(w->tsPictu);
        QCOMPARE(w->famPictures->tcoImages->count(), 1);
        const QString text =
            printToPdf(PrintDoc::Picture, "picture.pdf", QPageLayout::Orientation(orientation));
        if (text.isEmpty()) QSKIP("pdftotext is not installed");
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        QVERIFY(pages[0].contains(w->lbCaption->text()));
        QVERIFY(pages[0].contains("Tall. a tall one"));
        QVERIFY(pages[0].contains("Reasons :"));
        QVERIFY(pages[0].contains("REASONSTART"));
        QVERIFY(pages.last().contains("REASONEND"));
        // No word is lost between the pages.
        const QString all = Squeezed(text);
        // Each lookup ends in a space so it matches one whole word: "reason70 " is not found
        // inside "reason700 ". reason2499 is followed by " REASONEND", so it keeps its space.
        for (int i : {0, 700, 1500, 2499})
            QVERIFY2(all.contains(QStringLiteral("reason%1 ").arg(i)),
                     qPrintable(QString::number(i)));
    }

    // The saved file must hold exactly the bytes of the view's own saveRtf.
    void saveWritesWholeFilesOnly() {
        showPage(w->tsText);
        const QString path = dir.filePath("text.rtf");
        QString error;
        QVERIFY2(w->SaveDocument(PrintDoc::Text, path, &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), w->tsText->ashText->redText->saveRtf());
        // A folder that cannot be made: a message, the old file untouched.
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!w->SaveDocument(PrintDoc::Text, dir.filePath("blocker/x.rtf"), &error));
        QVERIFY2(error.contains("blocker"), qPrintable(error));
        // A save that fails onto an existing path must leave that file with its content. The final
        // listing shows no leftover temporary or backup file next to it.
        QVERIFY(!w->SaveDocument(PrintDoc::Picture, path, &error));
        QVERIFY(f.size() > 0);
        QCOMPARE(QDir(dir.path()).entryList({"*.rtf*", "*~*"}, QDir::Files),
                 QStringList{"text.rtf"});
    }

    // The saved RTF as another word processor reads it.
    void rtfOpensElsewhere() {
        // LibreOffice runs headless with its profile inside the temporary folder, so the user's
        // own profile is not used. The RTF is converted to UTF-8 text, with any byte-order mark
        // removed, and compared after Squeezed.
        const QString soffice = QStandardPaths::findExecutable("soffice");
        if (soffice.isEmpty()) QSKIP("LibreOffice is not installed");
        showPage(w->tsText);
        QString error;
        QVERIFY(w->SaveDocument(PrintDoc::Text, dir.filePath("lo.rtf"), &error));
        QProcess p;
        p.start(soffice,
                {"--headless", "-env:UserInstallation=file://" + dir.filePath("lo-profile"),
                 "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(),
                 dir.filePath("lo.rtf")});
        QVERIFY(p.waitForFinished(120000));
        QFile txt(dir.filePath("lo.txt"));
        QVERIFY2(txt.open(QIODevice::ReadOnly), qPrintable(p.readAllStandardError()));
        QString got = QString::fromUtf8(txt.readAll());
        if (got.startsWith(QChar(0xFEFF))) got.remove(0, 1);
        QCOMPARE(Squeezed(got), Squeezed(w->tsText->ashText->redText->plainText()));
        // Every colour of the text (context grey, own text, hits) comes through.
        QSet<QString> colours;
        // Gathers each distinct foreground colour set on the view's fragments, as #rrggbb from
        // QColor::name. At least two must exist, or the HTML check below would prove little.
        for (QTextBlock b = w->tsText->ashText->redText->document()->begin(); b.isValid();
             b = b.next())
            for (auto f = b.begin(); !f.atEnd(); ++f)
                if (f.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush))
                    colours << f.fragment().charFormat().foreground().color().name();
        QVERIFY(colours.size() >= 2);
        // Converts the same RTF to HTML with the same process object. The page is lowercased so it
        // matches the lowercase names from QColor::name.
        p.start(soffice,
                {"--headless", "-env:UserInstallation=file://" + dir.filePath("lo-profile"),
                 "--convert-to", "html", "--outdir", dir.path(), dir.filePath("lo.rtf")});
        QVERIFY(p.waitForFinished(120000));
        QFile html(dir.filePath("lo.html"));
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(html.readAll()).toLower();
        for (const QString& c : colours)
            QVERIFY2(page.contains("color=\"" + c + "\""), qPrintable(c));
    }

    // The buttons open the preview (the printer choice is in it) and the
    // save dialog; cancelling changes nothing.
    void dialogsCancelled() {
        showPage(w->tsText);
        const QByteArray before = w->tsText->ashText->redText->saveRtf();
        // Rejects every modal dialog that opens and records its name, so the test sees the print
        // preview and then the save dialog. The test also checks that the view's RTF and the
        // messages stay as they were.
        ModalAnswerer answer([](QWidget* m) {
            if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
        });
        w->tsText->btnPrint->click();
        w->tsText->btnSaveAsRTF->click();
        QCOMPARE(answer.seen, (QStringList{"PrintDialog1", "SaveDialog1"}));
        QCOMPARE(w->tsText->ashText->redText->saveRtf(), before);
        QCOMPARE(messages, QStringList());
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
