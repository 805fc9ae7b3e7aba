/*
 * Read runs st::text::InsertRtf on a fresh document and hands ownership of the result to the
 * caller. The Describe functions and Text then reduce that document to compact strings, and
 * FormatOf fetches the character format at a probe text. Each description lists only properties
 * that differ from the default, in a fixed order, so an empty string means default formatting and
 * a test row can compare descriptions directly.
 */
#pragma once
// Helpers shared by the RTF reader and writer tests: documents as text and
// formats as short descriptions, so a table row states what must come out.
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <functional>
#include <memory>

#include "text/rtfreader.h"

namespace rtftest {

// The blocks' own text joined by "\n": unlike toPlainText it keeps line
// separators and no-break spaces as they are.
inline QString Text(const QTextDocument& doc) {
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) blocks << b.text();
    return blocks.join(u'\n');
}

// The document is returned even when reading fails, so a test can still look at what was inserted,
// and ok is written only if given.
inline std::unique_ptr<QTextDocument> Read(const QByteArray& rtf, bool* ok = nullptr) {
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    const bool read = st::text::InsertRtf(cursor, rtf);
    if (ok) *ok = read;
    return doc;
}

// Six significant digits drop float noise: 12.0 prints as "12" and 1/3 as "0.333333".
inline QString Num(qreal v) {
    return QString::number(v, 'g', 6);
}

// Bold counts only above normal weight, and underline carries its style number. A point size
// appears only when set on this format, a charset only when CharsetOf is non-negative, and colors
// as QColor names such as "#ff0000".
inline QString DescribeChar(const QTextCharFormat& f) {
    QStringList d;
    if (f.fontWeight() > QFont::Normal) d << "b";
    if (f.fontItalic()) d << "i";
    if (f.underlineStyle() != QTextCharFormat::NoUnderline)
        d << "u" + QString::number(f.underlineStyle());
    if (f.fontStrikeOut()) d << "s";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) d << "sup";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) d << "sub";
    if (f.fontCapitalization() == QFont::AllUppercase) d << "caps";
    if (f.fontCapitalization() == QFont::SmallCaps) d << "scaps";
    if (f.hasProperty(QTextFormat::FontPointSize)) d << Num(f.fontPointSize()) + "pt";
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty()) d << "f=" + families.join(u',');
    if (st::text::CharsetOf(f) >= 0) d << "cs=" + QString::number(st::text::CharsetOf(f));
    if (f.foreground().style() != Qt::NoBrush) d << "fg=" + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush) d << "bg=" + f.background().color().name();
    return d.join(u' ');
}

// Paragraph format in Qt's own units (pixels), list membership included.
inline QString DescribeBlock(const QTextBlock& b) {
    const QTextBlockFormat f = b.blockFormat();
    QStringList d;
    // Alignment is tested bit by bit, so a block centered with Qt::AlignCenter still shows
    // "center".
    if (f.alignment() & Qt::AlignHCenter) d << "center";
    if (f.alignment() & Qt::AlignRight) d << "right";
    if (f.alignment() & Qt::AlignJustify) d << "justify";
    if (f.leftMargin() != 0) d << "lm=" + Num(f.leftMargin());
    if (f.rightMargin() != 0) d << "rm=" + Num(f.rightMargin());
    if (f.textIndent() != 0) d << "ti=" + Num(f.textIndent());
    if (f.topMargin() != 0) d << "tm=" + Num(f.topMargin());
    if (f.bottomMargin() != 0) d << "bm=" + Num(f.bottomMargin());
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        d << "lh" + QString::number(f.lineHeightType()) + "=" + Num(f.lineHeight());
    if (const QTextList* list = b.textList()) {
        const QTextListFormat lf = list->format();
        const QTextListFormat::Style style = st::text::ListStyleOf(lf);
        // Qt list styles are negative, so ListDisc (-1) shows as "list1" and ListDecimal (-4) as
        // "list4".
        d << "list" + QString::number(-style) + " ind=" + QString::number(lf.indent());
        if (st::text::ListStartOf(lf) != 1)
            d << "start=" + QString::number(st::text::ListStartOf(lf));
        // Numbered styles (decimal and beyond) also show their prefix and suffix around "#", for
        // example "'(#)'".
        if (style <= QTextListFormat::ListDecimal)
            d << "'" + lf.numberPrefix() + "#" + lf.numberSuffix() + "'";
    }
    return d.join(u' ');
}

// Every block described, joined by " | ".
inline QString DescribeBlocks(const QTextDocument& doc) {
    QStringList d;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) d << DescribeBlock(b);
    return d.join(u" | ");
}

// Every table of the document, outermost first: "rows x columns", the
// columns' fixed widths in pixels, then each cell "row,column" with its
// spans ("v2" rows, "h2" columns) and its plain text.
inline QString DescribeTables(const QTextDocument& doc) {
    QStringList tables;
    // A std::function so the lambda can call itself. Nested tables are child frames of their
    // table's frame, and they are reached after the table itself is described.
    std::function<void(QTextFrame*)> walk = [&](QTextFrame* frame) {
        for (QTextFrame* child : frame->childFrames()) {
            if (auto* t = qobject_cast<QTextTable*>(child)) {
                QStringList d;
                QStringList widths;
                for (const QTextLength& w : t->format().columnWidthConstraints())
                    widths << (w.type() == QTextLength::FixedLength ? Num(w.rawValue()) : "?");
                d << QString::number(t->rows()) + "x" + QString::number(t->columns()) +
                         (widths.isEmpty() ? QString() : " w=" + widths.join(u','));
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        // cellAt returns the spanning cell for every place it covers, so only the
                        // cell's own origin is described.
                        if (cell.row() != r || cell.column() != c) continue;
                        QString k = QString::number(r) + "," + QString::number(c);
                        if (cell.rowSpan() > 1) k += "v" + QString::number(cell.rowSpan());
                        if (cell.columnSpan() > 1) k += "h" + QString::number(cell.columnSpan());
                        // Paragraph breaks inside a cell become "/" so each cell stays one token.
                        d << k + "=" +
                                 st::text::PlainText(doc, cell.firstPosition(), cell.lastPosition())
                                     .replace(u'\n', u'/');
                    }
                tables << d.join(u' ');
            }
            walk(child);
        }
    };
    walk(doc.rootFrame());
    return tables.join(u" || ");
}

// The format of the first character of the first occurrence of probe.
inline QTextCharFormat FormatOf(const QTextDocument& doc, const QString& probe) {
    const QTextCursor found = doc.find(probe, 0, QTextDocument::FindCaseSensitively);
    // An absent probe gives a default format, which DescribeChar shows as an empty string.
    if (found.isNull()) return QTextCharFormat();
    // QTextCursor needs a non-const document, but this one is only read.
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // charFormat reports the character before the cursor, so one past the start selects the
    // probe's first character.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

}  // namespace rtftest
