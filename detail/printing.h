#pragma once
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

class QPrinter;

namespace st::pictures {
class Picture;
}
namespace st::text {
class TRichView;
}

namespace st::detail {

// The printer's page as the program prints on it: margins of 15 mm, which
// the page setup of the print dialog may change.
void SetPrintMargins(QPrinter* printer);

// The detail window's documents that print and save.
enum class PrintDoc { Text, Terms, Law, Notes, Picture };

// The document name given to the printer, by language number.
QString PrintJobTitle(PrintDoc doc, int languageNumber);

// A label's font as a document font: a size given in screen pixels becomes
// points, so it prints at the size it shows on screen.
QFont DocumentFont(const QFont& font);

// The print header: a date line, then the program line
// (program + user label + login) right-aligned.
struct PrintHeader {
    QString date;  // the long date in the user's locale
    QString program, userLabel, login;
    QFont dateFont, programFont;
};
// Inserts the header at the start of view; returns its length.
int PreparePrinting(st::text::TRichView* view, const PrintHeader& header);

// Replaces target's content with source's (formats, lists and default
// font included), so a document is printed or extended without touching
// the view the user sees.
void CopyDocument(const st::text::TRichView* source, st::text::TRichView* target);

// The terms document: the entry heading one point larger, the terms
// heading and an empty line, then every definition (RTF) and an empty line.
void MakeTermPreprint(st::text::TRichView* target, const QFont& font, const QString& heading,
                      const QString& termsHeading, const QList<QVariant>& richTitles);

// A heading line at the start of view; returns its length.
int InsertHeading(st::text::TRichView* view, const QString& text, const QFont& font,
                  Qt::Alignment alignment = Qt::AlignHCenter);

// The picture page's geometry. Inputs: printer resolution (dots per inch),
// page size in pixels, the heights of the header band, the reasons text and
// the caption band in twips, and the picture's own size.
struct PicturePageInput {
    int dx = 0, dy = 0;
    int W = 0, H = 0;
    int h1 = 0, h2 = 0, h3 = 0;
    qreal w = 0, h = 0;
};
struct PicturePageLayout {
    QRect picture;       // in pixels
    int captionTop = 0;  // twips
};
PicturePageLayout ComputePicturePage(const PicturePageInput& in);

// What the picture page shows: the header document (heading and print
// header), the picture, the caption band and the reasons text (null when
// the reasons panel is hidden).
struct PicturePrint {
    st::text::TRichView* header = nullptr;
    const st::pictures::Picture* picture = nullptr;
    st::text::TRichView* caption = nullptr;  // empty when no picture tab is selected
    st::text::TRichView* reasons = nullptr;  // measured always
    bool reasonsShown = false;
};
// Prints the picture page on an active printer; the reasons text goes on
// over further pages.
void PrintPicturePage(QPrinter* printer, const PicturePrint& page);

}  // namespace st::detail
