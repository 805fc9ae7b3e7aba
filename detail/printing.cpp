/*
 * Builds the documents that the detail window prints and saves, and prints the pictures page. Text
 * documents are either cloned into a hidden view by CopyDocument or assembled there by
 * MakeTermPreprint; PreparePrinting or InsertHeading then puts lines in front and returns how many
 * characters they added. Pixel-sized fonts are turned into point sizes by DocumentFont wherever a
 * font enters a document. PrintPicturePage measures header, caption and reasons in twips, lets
 * ComputePicturePage place the picture in device pixels, then draws the picture and caption and
 * flows the reasons over further pages.
 */
#include "detail/printing.h"

#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <cmath>

#include "pictures/picture.h"
#include "text/richfields.h"
#include "text/richview.h"

namespace st::detail {

using st::text::RenderResult;
using st::text::TRichView;

namespace {

// Rich views render and measure in twips; dividing by this and multiplying by the printer's DPI
// turns twips into device pixels.
constexpr int kTwipsPerInch = 1440;

// A paragraph format with the given alignment, no indents, no numbering.
QTextBlockFormat PlainParagraph(Qt::Alignment alignment) {
    QTextBlockFormat f;
    f.setAlignment(alignment);
    f.setTextIndent(0);
    f.setLeftMargin(0);
    f.setRightMargin(0);
    f.setIndent(0);
    return f;
}

// Gives the cursor's block the format, out of any list.
void SetParagraph(QTextCursor& c, const QTextBlockFormat& f) {
    c.setBlockFormat(f);
    // The block also leaves any list it was in, which a line copied from the first paragraph's
    // format could otherwise inherit.
    if (QTextList* list = c.block().textList()) list->remove(c.block());
}

QTextCharFormat FontFormat(const QFont& font) {
    QTextCharFormat f;
    f.setFont(DocumentFont(font));
    return f;
}

// Inserts empty paragraphs at the start of the document, each in the
// format of the paragraph that was first, and leaves the cursor at 0.
QTextCursor OpenLinesAtStart(QTextDocument* doc, int count) {
    QTextCursor c(doc);
    const QTextBlock first = doc->begin();
    // Each new line copies the first paragraph's formats, so the text below keeps its look;
    // PreparePrinting asks for 3 lines and InsertHeading for 1.
    for (int i = 0; i < count; ++i) c.insertBlock(first.blockFormat(), first.charFormat());
    c.setPosition(0);
    return c;
}

}  // namespace

void SetPrintMargins(QPrinter* printer) {
    // 15 mm on every side of the page.
    printer->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

QString PrintJobTitle(PrintDoc doc, int languageNumber) {
    // Language number 5 selects the Slovak titles; every other number gets the English ones.
    const bool slovak = languageNumber == 5;
    switch (doc) {
        case PrintDoc::Text:
            return slovak ? QStringLiteral("Fragment zo seznamu kontrol")
                          : QStringLiteral("Fragment from Control List");
        case PrintDoc::Terms:
            return slovak ? QStringLiteral("Fragment z kontrolnйho soznamu")
                          : QStringLiteral("Fragment from Control List");
        case PrintDoc::Law:
            return slovak ? QStringLiteral("Zбkon z kontrolnйho soznamu")
                          : QStringLiteral("Law from Control List");
        case PrintDoc::Notes:
            return slovak ? QStringLiteral("Komentбre ke kontrolnйmu soznamu")
                          : QStringLiteral("Comments to Control List");
        case PrintDoc::Picture:
            break;
    }
    // The picture page gets this title in every language.
    return QStringLiteral("Image");
}

QFont DocumentFont(const QFont& font) {
    QFont f = font;
    // Pixel sizes are read at 96 px per inch: 16 px becomes 12 pt. A font sized in points reports
    // a pixel size of -1 and is returned unchanged.
    if (font.pixelSize() > 0) f.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return f;
}

int PreparePrinting(TRichView* view, const PrintHeader& header) {
    QTextDocument* doc = view->document();
    const QString program = header.program + header.userLabel + header.login;
    // The three opened lines become date, program line and an empty line that separates the header
    // from the text.
    QTextCursor c = OpenLinesAtStart(doc, 3);
    // The header goes in as one edit step.
    c.beginEditBlock();
    SetParagraph(c, PlainParagraph(Qt::AlignLeft));
    c.setBlockCharFormat(FontFormat(header.dateFont));
    c.insertText(header.date, FontFormat(header.dateFont));
    // The second pass formats the empty separator line in the program font, right-aligned, without
    // text.
    for (int line = 0; line < 2; ++line) {
        c.movePosition(QTextCursor::NextBlock);
        SetParagraph(c, PlainParagraph(Qt::AlignRight));
        c.setBlockCharFormat(FontFormat(header.programFont));
        if (line == 0) c.insertText(program, FontFormat(header.programFont));
    }
    c.endEditBlock();
    // Characters added: both texts plus the three paragraph breaks, so a 10-character date and a
    // 20-character program line give 33.
    return int(header.date.size() + program.size()) + 3;
}

void CopyDocument(const TRichView* source, TRichView* target) {
    QTextDocument* copy = source->document()->clone(target);
    copy->setDefaultFont(DocumentFont(copy->defaultFont()));
    // The view deletes its previous document, which it owns.
    target->setDocument(copy);
}

void MakeTermPreprint(TRichView* target, const QFont& font, const QString& heading,
                      const QString& termsHeading, const QList<QVariant>& richTitles) {
    target->clear();
    QTextDocument* doc = target->document();
    const QFont plain = DocumentFont(font);
    doc->setDefaultFont(plain);
    QTextCursor c(doc);
    SetParagraph(c, PlainParagraph(Qt::AlignLeft));
    QFont larger = plain;
    // The heading is one point larger: a 16 px font becomes 12 pt, so the heading gets 13 pt.
    larger.setPointSizeF(plain.pointSizeF() + 1);
    QTextCharFormat big;
    big.setFont(larger);
    c.insertText(heading, big);
    c.insertBlock();
    QTextCharFormat normal;
    normal.setFont(plain);
    c.setBlockCharFormat(normal);
    c.insertText(termsHeading, normal);
    // Two breaks end the terms heading and leave an empty line before the first title.
    c.insertBlock();
    c.insertBlock();
    // InsertRtfAtCaret inserts at the view's own caret, so the cursor built here must be handed to
    // the view first.
    target->setTextCursor(c);
    for (const QVariant& rich : richTitles) {
        st::text::InsertRtfAtCaret(target, st::text::FieldBytes(rich), Qt::black);
        // The next position is taken from the view's caret after the insert; the two breaks end
        // the title and leave an empty line before the next one.
        QTextCursor end = target->textCursor();
        end.insertBlock();
        end.insertBlock();
        target->setTextCursor(end);
    }
}

int InsertHeading(TRichView* view, const QString& text, const QFont& font,
                  Qt::Alignment alignment) {
    QTextCursor c = OpenLinesAtStart(view->document(), 1);
    c.beginEditBlock();
    SetParagraph(c, PlainParagraph(alignment));
    c.setBlockCharFormat(FontFormat(font));
    c.insertText(text, FontFormat(font));
    c.endEditBlock();
    // One is added for the paragraph break, so a 5-character heading returns 6.
    return int(text.size()) + 1;
}

PicturePageLayout ComputePicturePage(const PicturePageInput& in) {
    PicturePageLayout out;
    // h1, h2 and h3 are heights in twips of header, reasons and caption; p is where the picture
    // starts, in device pixels.
    const int p = in.h1 * in.dy / kTwipsPerInch;
    // Hp is the device height left for the picture once header, reasons and caption are taken off
    // the page.
    const int Hp = in.H - (in.h1 + in.h2 + in.h3) * in.dy / kTwipsPerInch;
    int left = 0, right = in.W, bottom = p;
    // With no room left or a zero size, the picture rectangle keeps zero height and nothing is
    // drawn.
    if (Hp > 0 && in.w > 0 && in.h > 0 && in.W > 0) {
        // Example: dx = dy = 600, W = 4800, Hp = 5700 and a 400 × 300 picture give 31 against 50,
        // so the width limits: bottom = p + 3600 and the picture spans the full width.
        if (in.h * in.dy / Hp > in.w * in.dx / in.W) {
            // The height limits: centred.
            const int width = int(std::lround(double(Hp) / in.dy / in.h * in.w * in.dx));
            left = (in.W - width) / 2;
            right = left + width;
            bottom = p + Hp;
        } else {
            bottom = p + int(std::lround(double(in.W) / in.dx / in.w * in.h * in.dy));
        }
    }
    out.picture = QRect(left, p, right - left, bottom - p);
    // The caption top goes back to twips for rendering: a bottom of 4200 px at 600 DPI is 10080
    // twips.
    out.captionTop = in.dy > 0 ? bottom * kTwipsPerInch / in.dy : 0;
    return out;
}

void PrintPicturePage(QPrinter* printer, const PicturePrint& page) {
    QPainter painter(printer);
    const int dx = printer->logicalDpiX(), dy = printer->logicalDpiY();
    const QRect area = printer->pageRect(QPrinter::DevicePixel).toRect();
    const int W = area.width(), H = area.height();
    // The printable area in twips, e.g. 4800 px at 600 DPI is 11520 twips.
    const int Wt = W * kTwipsPerInch / dx, Ht = H * kTwipsPerInch / dy;

    PicturePageInput in{dx, dy, W, H};
    // The header is drawn at once while its height is measured, within the top tenth of the page.
    in.h1 = page.header->renderRange(0, -1, QRect(0, 0, Wt, Ht / 10), &painter).bottom;
    if (page.reasons) {
        // The reasons are measured in the lower third only, so they take at most a third of the
        // first page's height from the picture.
        const int top = 2 * Ht / 3;
        in.h2 = page.reasons->renderRange(0, -1, QRect(0, top, Wt, Ht - top), nullptr).bottom - top;
    }
    // Measured only, with no painter; the caption is drawn below the picture once its place is
    // known.
    in.h3 = page.caption->renderRange(0, -1, QRect(0, 0, Wt, Ht / 10), nullptr).bottom;
    if (page.picture && !page.picture->isNull()) {
        in.w = page.picture->naturalSize().width();
        in.h = page.picture->naturalSize().height();
    }
    const PicturePageLayout layout = ComputePicturePage(in);
    if (page.picture && !page.picture->isNull() && !layout.picture.isEmpty())
        page.picture->draw(painter, QRectF(layout.picture));
    const int t =
        page.caption->renderRange(0, -1, QRect(0, layout.captionTop, Wt, in.h3), &painter).bottom;
    if (!page.reasons || !page.reasonsShown) return;
    const int end = page.reasons->textLength();
    QRect rect(0, t, Wt, Ht - t);
    // Each pass prints what fits from `from` and continues on a new full page at the first
    // character that did not fit.
    for (int from = 0; from < end;) {
        const RenderResult r = page.reasons->renderRange(from, -1, rect, &painter);
        // A line taller than a whole page cannot go on: the rest is left out
        // rather than printing empty pages for ever.
        if (r.firstNotFit >= end || (r.firstNotFit <= from && rect.top() == 0)) break;
        // The start never moves backwards, so a pass that fit nothing on the first page retries
        // the same text on a fresh page.
        from = std::max(r.firstNotFit, from);
        printer->newPage();
        rect = QRect(0, 0, Wt, Ht);
    }
}

}  // namespace st::detail
