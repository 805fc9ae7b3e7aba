/*
 * Extends QTextEdit with a caret-and-selection interface counted in document positions, RTF
 * loading and saving, paragraph attributes in twips, and rendering of a position range into a
 * twips rectangle. An optional word-break rule decides word selection, Ctrl+arrow moves and line
 * wrapping: blanks the rule keeps together become no-break spaces marked with a private format
 * property, which saveRtf turns back. followChange keeps rawText_ and ruleText_ in step with each
 * edit so the rule judges positions without rereading the document, and applyWrapRule swaps blanks
 * only inside the changed blocks.
 */
#include "text/richview.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <memory>

#include "text/codepage.h"
#include "text/rtfcommon.h"
#include "text/rtfreader.h"
#include "text/rtfwriter.h"

namespace st::text {

namespace {

// Block lengths are kept in the document's pixels at 96 dpi: 15 twips each.
constexpr double kTwipsPerPixel = 15.0;
// Example: 10 pixels are 150 twips, and toPixels(150) gives 10 back.
int toTwips(qreal px) {
    return qRound(px * kTwipsPerPixel);
}
qreal toPixels(int twips) {
    return twips / kTwipsPerPixel;
}

// Marks blanks the word-break rule keeps together, shown as no-break spaces
// so that line wrapping honours the rule.
constexpr int kKeptBlank = QTextFormat::UserProperty + 200;

// Paragraph and line separators count as blanks, so a word never runs across a line break.
bool isBlankDelimiter(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator ||
           c == QChar::LineSeparator;
}

// [from, from + n) of the document as it stands, character by character
// (a selection would take a table whole), the closing paragraph end included.
QString rawTextOf(const QTextDocument* doc, int from, int n) {
    const int count = doc->characterCount();
    from = std::clamp(from, 0, count);
    const int to = std::clamp(from + n, from, count);
    QString t;
    t.reserve(to - from);
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        const QString own = b.text() + doc->characterAt(b.position() + b.length() - 1);
        const int s = std::max(from - b.position(), 0);
        t += QStringView(own).mid(s, std::min<int>(to - b.position(), int(own.size())) - s);
    }
    return t;
}

// Same length as its input, so positions in ruleText_ match the document's: breaks become newlines
// and no-break spaces plain blanks, which lets the rule judge a kept blank as the blank it stands
// for.
QString viewText(const QString& s) {
    QString t = s;
    for (QChar& c : t) {
        if (IsParagraphEnd(c) || c == QChar::LineSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return t;
}

}  // namespace

// The rule used when none is set; a position out of range gives 0. Left codes return the index
// after the nearest blank before the word (wbLeftBreak the blank itself), or -1; right codes the
// index after the next blank (wbRightBreak the blank itself), or the text length. Example: in "ab
// cd", wbLeft at 4 scans from 2, finds the blank and returns 3.
int DefaultWordBreak(const QString& text, int position, int code) {
    const int n = int(text.size());
    if (position < 0 || position >= n) return 0;
    auto delim = [&](int i) { return isBlankDelimiter(text[i]); };
    switch (code) {
        case wbIsDelimiter:
        case wbClassify:
            return delim(position) ? wbWhiteSpace : 0;
        case wbLeft:
        case wbMoveWordLeft:
        case wbLeftBreak: {
            for (int i = position - (code == wbLeftBreak ? 1 : 2); i >= 0; --i)
                if (delim(i)) return code == wbLeftBreak ? i : i + 1;
            return -1;
        }
        default: {
            for (int i = position + (code == wbRightBreak ? 1 : 0); i < n; ++i)
                if (delim(i)) return code == wbRightBreak ? i : i + 1;
            return n;
        }
    }
}

TRichView::TRichView(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);  // pasted text comes as plain text
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Every content change reaches followChange, so a set word-break rule sees each edit.
    connect(document(), &QTextDocument::contentsChange, this, &TRichView::followChange);
}

int TRichView::selStart() const {
    return textCursor().selectionStart();
}

int TRichView::selLength() const {
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

int TRichView::textLength() const {
    // The document counts one final paragraph end beyond the last position a caret can take.
    return document()->characterCount() - 1;
}

// Out-of-range values are clamped: setSelection(-5, 3) selects 0 to 3, and a negative length gives
// a plain caret.
void TRichView::setSelection(int start, int length) {
    const int n = textLength();
    start = std::clamp(start, 0, n);
    const int end = std::clamp(start + std::max(length, 0), 0, n);
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString TRichView::plainText() const {
    return PlainText(*document());
}

QString TRichView::plainText(int from, int to) const {
    return PlainText(*document(), from, to);
}

QString TRichView::selectedPlainText() const {
    return PlainText(*document(), selStart(), selStart() + selLength());
}

void TRichView::replaceSelection(const QString& plain) {
    QTextCursor c = textCursor();
    c.insertText(plain);
    setTextCursor(c);
}

void TRichView::setSelColor(const QColor& color) {
    QTextCharFormat f;
    f.setForeground(color);
    QTextCursor c = textCursor();
    c.mergeCharFormat(f);
}

QTextCursor TRichView::rangeCursor(int from, int to) const {
    QTextCursor c(document());
    const int n = textLength();
    c.setPosition(std::clamp(from, 0, n));
    // A negative to means the end; both ends are clamped to the text.
    c.setPosition(std::clamp(to < 0 ? n : to, 0, n), QTextCursor::KeepAnchor);
    return c;
}

static QTextCharFormat formatAtSelection(const QTextEdit* view) {
    // The format of the first selected character (of the one before the caret).
    const QTextCursor sel = view->textCursor();
    QTextCursor c(view->document());
    // A cursor reports the format of the character before it, hence one past the selection start.
    c.setPosition(sel.hasSelection() ? sel.selectionStart() + 1 : sel.position());
    return c.charFormat();
}

QColor TRichView::selColor() const {
    return formatAtSelection(this).foreground().color();
}

void TRichView::setSelCharset(int charset) {
    QTextCharFormat f;
    SetCharset(f, charset);
    QTextCursor c = textCursor();
    c.mergeCharFormat(f);
}

int TRichView::selCharset() const {
    return CharsetOf(formatAtSelection(this));
}

// Reads chunks until source returns 0 and inserts the whole stream at once; a negative return
// fails with nothing inserted.
bool TRichView::insertRtfStream(const ChunkSource& source, qint64 chunkSize) {
    QByteArray all;
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    while (true) {
        const qint64 got = source(chunk.data(), chunkSize);
        if (got < 0) return false;
        if (got == 0) break;
        all.append(chunk.constData(), got);
    }
    return insertRtf(all);
}

// One edit block, so an insertion undoes in one step; any selection is replaced.
bool TRichView::insertRtf(const QByteArray& rtf) {
    if (rtf.isEmpty()) return true;  // an empty stream reads fine and adds nothing
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    const int start = c.position();
    // Inserted at the caret, a value keeps the paragraph end it closes with.
    const bool ok = InsertRtf(c, rtf, nullptr, RtfInsert::KeepFinalBreak);
    if (!ok) {
        // Nothing of a failed read stays: the caller falls back to plain text.
        c.setPosition(start, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    c.endEditBlock();
    setTextCursor(c);
    return ok;
}

// Text that isn't RTF, or RTF that fails to read, loads as decoded plain text; the caret ends at
// the start.
void TRichView::loadContent(const QByteArray& bytes) {
    clear();
    QTextCursor c(document());
    if (LooksLikeRtf(bytes)) {
        if (!InsertRtf(c, bytes)) {
            clear();
            c = QTextCursor(document());
            c.insertText(decodeText(bytes, true));
        }
    } else {
        c.insertText(decodeText(bytes, true));
    }
    setSelection(0, 0);
}

QByteArray TRichView::saveRtf() const {
    if (!custom_) return WriteRtf(*document());
    // Blanks shown as no-break spaces for the rule are blanks in the content.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    QTextCursor c(copy.get());
    const QString text = copy->toRawText();
    // Only no-break spaces carrying kKeptBlank are turned back; others belong to the content. Each
    // swap is one character for one, so indices into text stay valid.
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QChar::Nbsp) continue;
        c.setPosition(i + 1);
        if (!c.charFormat().boolProperty(kKeptBlank)) continue;
        c.setPosition(i);
        c.setPosition(i + 1, QTextCursor::KeepAnchor);
        QTextCharFormat f = c.charFormat();
        f.clearProperty(kKeptBlank);
        c.insertText(QStringLiteral(" "), f);
    }
    return WriteRtf(*copy);
}

// True only when every byte was written and flushed.
bool TRichView::saveRtfToFile(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray rtf = saveRtf();
    return f.write(rtf) == rtf.size() && f.flush();
}

// Lengths are turned into twips; a leading alignment is reported as left.
ParaAttributes TRichView::paraAttributes() const {
    const QTextBlock b = document()->findBlock(selStart());
    const QTextBlockFormat f = b.blockFormat();
    ParaAttributes a;
    a.alignment = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a.alignment == Qt::AlignLeading) a.alignment = Qt::AlignLeft;
    a.firstIndent = toTwips(f.textIndent());
    a.leftIndent = toTwips(f.leftMargin());
    a.rightIndent = toTwips(f.rightMargin());
    a.spaceBefore = toTwips(f.topMargin());
    a.numbered = b.textList() != nullptr;
    return a;
}

// Alignment, indents and spacing go to every block in the selection. Turning numbering on adds a
// disc list only when the caret's block has none; turning it off takes each block from its list,
// deletes label text that came in as text, and sets the indent to 0.
void TRichView::setParaAttributes(const ParaAttributes& a) {
    QTextCursor c = textCursor();
    c.beginEditBlock();
    QTextBlockFormat f;
    f.setAlignment(a.alignment);
    f.setTextIndent(toPixels(a.firstIndent));
    f.setLeftMargin(toPixels(a.leftIndent));
    f.setRightMargin(toPixels(a.rightIndent));
    f.setTopMargin(toPixels(a.spaceBefore));
    c.mergeBlockFormat(f);
    QTextList* list = c.currentList();
    if (a.numbered && !list) {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        c.createList(lf);
    } else if (!a.numbered && list) {
        for (QTextBlock b = document()->findBlock(c.selectionStart());
             b.isValid() && b.position() <= c.selectionEnd(); b = b.next()) {
            if (b.textList()) b.textList()->remove(b);
            // a label read as text goes with the numbering
            int label = 0;
            // Label fragments lead the block, so counting stops at the first ordinary fragment.
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (!it.fragment().charFormat().boolProperty(rtf::kListLabelProperty)) break;
                label += it.fragment().length();
            }
            if (label > 0) {
                QTextCursor l(b);
                l.setPosition(b.position() + label, QTextCursor::KeepAnchor);
                l.removeSelectedText();
            }
        }
        QTextBlockFormat indent;
        indent.setIndent(0);
        c.mergeBlockFormat(indent);
    }
    c.endEditBlock();
}

void TRichView::setSelFontSize(qreal points) {
    QTextCharFormat f;
    f.setFontPointSize(points);
    QTextCursor c = textCursor();
    c.mergeCharFormat(f);
}

// In twentieths of a point, from the character's own size or else the document's default font: 12
// points give 240.
int TRichView::selFontHeight() const {
    const QTextCharFormat f = formatAtSelection(this);
    const qreal pt = f.hasProperty(QTextFormat::FontPointSize)
                         ? f.fontPointSize()
                         : document()->defaultFont().pointSizeF();
    return qRound(pt * 20);
}

// Top left of the caret rectangle at position, in viewport coordinates.
QPoint TRichView::charPosition(int position) const {
    QTextCursor c(document());
    c.setPosition(std::clamp(position, 0, textLength()));
    return cursorRect(c).topLeft();
}

int TRichView::visibleHeight() const {
    return viewport()->height();
}

int TRichView::scrollPosition() const {
    return verticalScrollBar()->value();
}

void TRichView::setScrollPosition(int y) {
    verticalScrollBar()->setValue(y);
}

int TRichView::scrollRange() const {
    return verticalScrollBar()->maximum();
}

// Judges the whole document at once; later edits are judged by followChange only where they fall.
void TRichView::setWordBreakRule(WordBreakRule rule) {
    custom_ = std::move(rule);
    rawText_ = rawTextOf(document(), 0, document()->characterCount());
    ruleText_ = viewText(rawText_);
    applyWrapRule(0, document()->characterCount());
}

// With no rule, applyWrapRule turns every kept blank back into a plain space.
void TRichView::restoreWordBreakRule() {
    custom_ = nullptr;
    rawText_.clear();
    ruleText_.clear();
    applyWrapRule(0, document()->characterCount());
}

// Example: typing one character at 5 reports (5, 0, 1); both copies gain it at 5, and only the
// block around 5 is judged again.
void TRichView::followChange(int from, int removed, int added) {
    if (!custom_) return;
    const int count = document()->characterCount();
    const QString now = rawTextOf(document(), from, added);
    // Colouring a hit changes formats only: nothing for the rule to judge.
    if (removed == added && QStringView(rawText_).mid(from, added) == now) return;
    // A change reaching past the copy can't be spliced; the size check below then rereads the
    // whole text.
    if (from + removed <= rawText_.size()) {
        rawText_.replace(from, removed, now);
        ruleText_.replace(from, removed, viewText(now));
    }
    if (rawText_.size() != count) {
        // A change the document did not report exactly: judge everything.
        rawText_ = rawTextOf(document(), 0, count);
        ruleText_ = viewText(rawText_);
        from = 0;
        added = count;
    }
    applyWrapRule(from, from + added);
}

// Returns [start, end) of the word at position by the set rule or the default; a blank is a word
// of its own. Example: in "ab cd" at 3, wbLeft from 4 gives start 3 and wbRightBreak gives end 5,
// selecting "cd".
std::pair<int, int> TRichView::wordAt(int position) const {
    const QString text = plainText();
    const auto rule = custom_ ? custom_ : WordBreakRule(DefaultWordBreak);
    const int n = int(text.size());
    if (position < 0 || position >= n) return {position, position};
    if (rule(text, position, wbIsDelimiter)) return {position, position + 1};
    const int start = std::max(0, rule(text, position + 1, wbLeft));
    int end = rule(text, position, wbRightBreak);
    // A rule that finds no break after position runs the word to the end.
    if (end <= position) end = n;
    return {std::min(start, position), end};
}

// Right moves stop at the text's end; a left move from 0 stays there, and a position past the end
// is judged at the last character.
int TRichView::moveWord(int position, bool right) const {
    const QString text = plainText();
    const auto rule = custom_ ? custom_ : WordBreakRule(DefaultWordBreak);
    const int n = int(text.size());
    if (right) return position >= n ? n : std::clamp(rule(text, position, wbMoveWordRight), 0, n);
    if (position <= 0) return 0;
    return std::clamp(rule(text, std::min(position, n - 1), wbMoveWordLeft), 0, n);
}

void TRichView::resizeEvent(QResizeEvent* e) {
    QTextEdit::resizeEvent(e);
    // Emitted only after QTextEdit has handled the new size.
    emit resized();
}

// A left double-click selects by wordAt, so the set rule applies; other buttons keep QTextEdit's
// handling.
void TRichView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QTextEdit::mouseDoubleClickEvent(e);
    const auto [start, end] = wordAt(cursorForPosition(e->position().toPoint()).position());
    setSelection(start, end - start);
    e->accept();
}

// Ctrl+Left and Ctrl+Right move by moveWord, Shift extending the selection; every other key goes
// to QTextEdit.
void TRichView::keyPressEvent(QKeyEvent* e) {
    const bool word = e->modifiers() & Qt::ControlModifier;
    if (word && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        QTextCursor c = textCursor();
        const int to = moveWord(c.position(), e->key() == Qt::Key_Right);
        c.setPosition(to, (e->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor
                                                               : QTextCursor::MoveAnchor);
        setTextCursor(c);
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

// Within the blocks from from to to, blanks the rule joins become no-break spaces carrying
// kKeptBlank, and kept ones the rule now splits, or all of them when no rule is set, become spaces
// again. No-break spaces without the property are content and stay.
void TRichView::applyWrapRule(int from, int to) {
    // Swapping characters reports changes that reach followChange and call back here; the flag
    // ends that loop.
    if (wrapping_) return;
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(from);
    QTextBlock last = doc->findBlock(to);
    if (!last.isValid()) last = doc->lastBlock();
    auto delimiter = [this](int i) { return custom_(ruleText_, i, wbIsDelimiter) != 0; };
    // The blanks to turn: kept ones into no-break spaces, released ones back.
    QList<int> turns;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        const QString raw = b.text();
        for (int j = 0; j < raw.size(); ++j) {
            const int i = b.position() + j;
            if (raw[j] == u' ') {
                // Judged in ruleText_, where a kept blank already reads as a blank, so the verdict
                // doesn't depend on an earlier swap.
                if (custom_ && !delimiter(i)) turns << i;
            } else if (raw[j] == QChar::Nbsp && (!custom_ || delimiter(i))) {
                QTextCursor at(doc);
                at.setPosition(i + 1);
                if (at.charFormat().boolProperty(kKeptBlank)) turns << i;
            }
        }
        if (b == last) break;
    }
    if (turns.isEmpty()) return;
    wrapping_ = true;
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const int i : turns) {
        c.setPosition(i + 1);
        QTextCharFormat f = c.charFormat();
        // The character now at i decides the way: a space is being kept, a no-break space
        // released.
        const bool keep = doc->characterAt(i) == u' ';
        if (keep)
            f.setProperty(kKeptBlank, true);
        else
            f.clearProperty(kKeptBlank);
        c.setPosition(i);
        c.setPosition(i + 1, QTextCursor::KeepAnchor);
        const QChar now = keep ? QChar::Nbsp : QChar(u' ');
        c.insertText(QString(now), f);
        // Turned while the document reports a change, a blank goes unreported.
        if (i < rawText_.size()) rawText_[i] = now;
    }
    c.endEditBlock();
    wrapping_ = false;
}

void TRichView::printContent(QPrinter* printer, const QString& title) const {
    printer->setDocName(title);
    // Prints a clone, so the view's own layout and paint device stay as they are.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->documentLayout()->setPaintDevice(printer);
    // A document with a page size prints as it is, without page numbers.
    copy->setPageSize(printer->pageRect(QPrinter::DevicePixel).size());
    copy->print(printer);
}

// Lays [from, to) out at the width of a rectangle given in twips, 1440 to the inch, and paints,
// when a painter is given, the lines that fit its height. firstNotFit is the first position of the
// first line that doesn't fit, or to when all fit; bottom is the twips line under the last fitting
// line. Example: 2880 twips wide at 96 dpi lays out 192 pixels wide; without a painter 96 dpi is
// used.
RenderResult TRichView::renderRange(int from, int to, const QRect& twips, QPainter* painter) const {
    const int n = textLength();
    from = std::clamp(from, 0, n);
    to = std::clamp(to < 0 ? n : to, from, n);
    // A range that begins or ends inside a table is laid out with the whole
    // table, which lays out only as one; the range is then the band of lines
    // from the one holding `from` down.
    int copyFrom = from, copyTo = to;
    if (const QTextTable* t = outerTableAt(from); t && t->firstPosition() <= from)
        copyFrom = t->firstPosition() - 1;
    if (const QTextTable* t = outerTableAt(to); t && t->firstPosition() <= to)
        copyTo = std::min(t->lastPosition() + 1, n);
    QTextDocument doc;
    doc.setDefaultFont(document()->defaultFont());
    doc.setDocumentMargin(0);
    QTextCursor(&doc).insertFragment(rangeCursor(copyFrom, copyTo).selection());
    QPaintDevice* device = painter ? painter->device() : nullptr;
    const qreal dpiX = device ? device->logicalDpiX() : 96.0;
    const qreal dpiY = device ? device->logicalDpiY() : 96.0;
    if (device) doc.documentLayout()->setPaintDevice(device);
    doc.setTextWidth(twips.width() * dpiX / 1440.0);
    const qreal heightPx = twips.height() * dpiY / 1440.0;
    doc.size();  // lays the whole range out

    RenderResult r;
    r.firstNotFit = to;
    const int start = from - copyFrom, end = to - copyFrom;
    qreal top = -1, fitBottom = 0;
    bool stop = false;
    for (QTextBlock b = doc.begin(); b.isValid() && !stop; b = b.next()) {
        const QTextLayout* layout = b.layout();
        // lines in the document's coordinates, table cells' included
        const qreal origin =
            doc.documentLayout()->blockBoundingRect(b).top() - layout->boundingRect().top();
        for (int i = 0; i < layout->lineCount() && !stop; ++i) {
            const QTextLine line = layout->lineAt(i);
            const int ls = b.position() + line.textStart();
            const int le = ls + line.textLength();
            // A line ending at start lies before the range unless it is empty and starts there
            // too.
            if (le < start || (le == start && ls < start)) continue;  // before the range
            // A line starting at end lies past the range unless it is empty.
            if (ls > end || (ls == end && le > end)) {
                stop = true;  // past it
                break;
            }
            const qreal y = origin + line.y();
            if (top < 0) top = y;
            if (y + line.height() - top > heightPx) {
                // Given in the view's own positions, and never before from.
                r.firstNotFit = copyFrom + std::max(ls, start);
                stop = true;
                break;
            }
            fitBottom = std::max(fitBottom, y + line.height() - top);
        }
    }
    top = std::max<qreal>(top, 0);
    r.bottom = twips.top() + qRound(fitBottom * 1440.0 / dpiY);
    if (painter) {
        painter->save();
        // Shifted so the first line of the range, not the start of a copied table, lands at the
        // rectangle's top edge.
        painter->translate(twips.left() * dpiX / 1440.0, twips.top() * dpiY / 1440.0 - top);
        doc.drawContents(painter, QRectF(0, top, doc.textWidth(), fitBottom));
        painter->restore();
    }
    return r;
}

// The outermost table holding a position, if any.
const QTextTable* TRichView::outerTableAt(int position) const {
    const QTextTable* outer = nullptr;
    QTextCursor c(document());
    c.setPosition(std::clamp(position, 0, textLength()));
    for (QTextFrame* f = c.currentFrame(); f && f != document()->rootFrame(); f = f->parentFrame())
        if (auto* t = qobject_cast<const QTextTable*>(f)) outer = t;
    return outer;
}

// Copy is enabled only while text is selected, checked each time the menu opens; the menu belongs
// to owner and opens where the view was clicked.
CopyMenu MakeCopyMenu(TRichView* view, QWidget* owner) {
    CopyMenu m;
    m.menu = new QMenu(owner);
    m.copy = m.menu->addAction(QStringLiteral("Copy"), view, &QTextEdit::copy);
    m.selectAll = m.menu->addAction(QStringLiteral("Select all"), view, &QTextEdit::selectAll);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, owner, [view, m](const QPoint& p) {
        m.copy->setEnabled(view->selLength() > 0);
        m.menu->popup(view->viewport()->mapToGlobal(p));
    });
    return m;
}

}  // namespace st::text
