#pragma once
#include <QString>
#include <QTextFormat>
#include <QTextListFormat>
#include <QtGlobal>

// Shared by the RTF reader and writer: units and our own format properties.
namespace st::text::rtf {

// Qt lays text out in pixels of a 96 dpi screen, RTF measures in twips
// (1/1440 inch): 15 twips make a pixel. The writer rounds back, so integer
// twips survive a round trip exactly.
inline qreal TwipsToPx(int twips) {
    return twips / 15.0;
}
inline int PxToTwips(qreal px) {
    return int(qBound<qreal>(-1e9, px * 15.0, 1e9) + (px < 0 ? -0.5 : 0.5));
}

// The \fcharset of a run's font (on QTextCharFormat).
constexpr int kCharsetProperty = QTextFormat::UserProperty + 0x5201;
// A list's first number (on QTextListFormat; Qt 6.4 has no property for it).
constexpr int kListStartProperty = QTextFormat::UserProperty + 0x5202;
// The numbering style of a list whose labels are text (on QTextListFormat,
// whose own style is then ListStyleUndefined: Qt draws no marker).
constexpr int kListStyleProperty = QTextFormat::UserProperty + 0x5203;
// Marks a list label read as text at the start of its paragraph, its tab
// included (on QTextCharFormat): the writer writes it as the label.
constexpr int kListLabelProperty = QTextFormat::UserProperty + 0x5208;

// Hidden text (\v): an object character of no size whose format holds the
// text, so that it is neither seen nor searched but written back.
constexpr int kHiddenTextObject = QTextFormat::UserObject + 0x52;
constexpr int kHiddenTextProperty = QTextFormat::UserProperty + 0x5209;

// A table's \trleft and \trgaph in twips (on QTextTableFormat), as they came.
constexpr int kTableLeftProperty = QTextFormat::UserProperty + 0x520A;
constexpr int kTableGapProperty = QTextFormat::UserProperty + 0x520B;

// Qt's cell border properties by RTF side: top, left, bottom, right.
constexpr int kCellBorderProperty[4] = {
    QTextFormat::TableCellTopBorder, QTextFormat::TableCellLeftBorder,
    QTextFormat::TableCellBottomBorder, QTextFormat::TableCellRightBorder};
constexpr int kCellBorderStyleProperty[4] = {
    QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellLeftBorderStyle,
    QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellRightBorderStyle};
constexpr int kCellBorderBrushProperty[4] = {
    QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellLeftBorderBrush,
    QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellRightBorderBrush};

// List numbers by a list level's number format (\levelnfc): decimal,
// Roman, letters as a word processor counts them (z, aa, bb), none.
QString ListNumberText(int number, int nfc);
QTextListFormat::Style StyleOfNfc(int nfc);
int NfcOfStyle(QTextListFormat::Style style);

// A picture's own bytes (the name of a QTextDocument::UserResource holding
// them), its kind (PictKind) and its \picw/\pich, on the QTextImageFormat.
constexpr int kPictDataProperty = QTextFormat::UserProperty + 0x5204;
constexpr int kPictKindProperty = QTextFormat::UserProperty + 0x5205;
constexpr int kPictWProperty = QTextFormat::UserProperty + 0x5206;
constexpr int kPictHProperty = QTextFormat::UserProperty + 0x5207;

// The characters of a single-byte code page's 256 bytes; empty for code
// pages with more than one byte to some characters.
const QString& SingleByteTable(int codePage);

// Fonts whose bytes are glyph numbers, not characters of a code page
// (rtfreadersymbols.cpp). The reader turns their glyphs into the Unicode
// characters they show, in the text's own font.
enum class SymbolFont : quint8 { None, Symbol, Wingdings };
SymbolFont SymbolFontOf(const QString& name, int charset);
// The character a symbol font shows for a byte or its private-use alias U+F0xx.
char32_t SymbolChar(SymbolFont font, uint b);
// Bytes (as U+0020..U+00FF) and aliases of a text in a symbol font as Unicode.
QString SymbolText(SymbolFont font, QStringView s);

}  // namespace st::text::rtf
