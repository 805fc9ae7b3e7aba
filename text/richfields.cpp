/*
 * Moves rich text between database field values and TRichView: values load into a view, save back
 * as RTF or null, and insert at the caret of a view being composed, coloured and with an optional
 * charset override applied. A trailing NUL byte on a stored value is dropped on every path, and
 * RichStreamReader hands a value to the view's chunked RTF reader.
 */
#include "text/richfields.h"

#include <QTextCursor>
#include <QTextDocument>

#include "db/query.h"
#include "db/tablecursor.h"
#include "text/codepage.h"
#include "text/richcharset.h"
#include "text/richview.h"
#include "text/rtfreader.h"

namespace st::text {

// Serves the value in chunks of at most max and drops a trailing NUL when a chunk reaches the
// value's end. Example: a 3-byte value ending in NUL, read with max 10, gives its first 2 bytes,
// then 0 once the lone NUL is skipped.
qint64 RichStreamReader::read(char* buffer, qint64 max) {
    const qint64 left = value_.size() - pos_;
    qint64 n = std::min(max, left);
    if (n <= 0) return 0;
    const bool shortOrLast = n < max || n == left;
    if (shortOrLast && value_[pos_ + n - 1] == '\0') --n;
    memcpy(buffer, value_.constData() + pos_, size_t(n));
    pos_ += n;
    if (n == 0) pos_ = value_.size();  // the NUL alone: the end
    return n;
}

// Byte arrays go as they are; any other value as the UTF-8 of its string form.
QByteArray FieldBytes(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
    return value.toString().toUtf8();
}

// A null value loads as empty content. With a charset override set, the whole content takes that
// charset and the caret returns to the start.
void LoadRichFromField(TRichView* view, const QVariant& value) {
    QByteArray bytes = value.isNull() ? QByteArray() : FieldBytes(value);
    if (!bytes.isEmpty() && bytes.back() == '\0') bytes.chop(1);
    view->loadContent(bytes);
    if (CharsetOverride() >= 0) {
        view->selectAll();
        view->setSelCharset(CharsetOverride());
        view->setSelection(0, 0);
    }
}

// An empty view stores null, not an empty RTF document.
QVariant RichFieldValue(const TRichView* view) {
    if (view->plainText().isEmpty()) return QVariant();
    return view->saveRtf();
}

void SaveRichToField(const TRichView* view, st::db::TableCursor& table, const QString& column) {
    table.setField(column, RichFieldValue(view));
}

QString GetRichPlainText(const TRichView* view) {
    return view->plainText();
}

// Returns true only when at least one character went in, leaving the caret after them; the
// inserted range takes color. When the stream fails, the value goes in as decoded plain text
// closed by a paragraph end.
bool InsertRtfAtCaret(TRichView* view, const QByteArray& rtf, const QColor& color) {
    const int s = view->selStart();
    RichStreamReader reader(rtf);
    const bool ok = view->insertRtfStream(
        [&reader](char* buffer, qint64 max) { return reader.read(buffer, max); });
    if (!ok) {
        QByteArray text = rtf;
        if (!text.isEmpty() && text.back() == '\0') text.chop(1);
        // In the view's own format: the caret may still hold the format of
        // a rich value shown before.
        QTextCursor c = view->textCursor();
        c.insertText(decodeText(text, true) + u'\r', QTextCharFormat());
        view->setTextCursor(c);
    }
    int e = view->selStart();
    // Nothing inserted, as for an empty value: the caret goes back to s.
    if (e <= s) {
        view->setSelection(s, 0);
        return false;
    }
    view->setSelection(s, e - s);
    view->setSelColor(color);
    if (CharsetOverride() >= 0) view->setSelCharset(CharsetOverride());
    // Two paragraph ends before e keep one, the first of them possibly the
    // host's or a table's end: an empty paragraph after a paragraph end adds
    // nothing. (Read
    // where they stand, not through the whole text: composition inserts
    // hundreds of values.)
    const QTextDocument* doc = view->document();
    if (e >= 2 && doc->characterAt(e - 1) == QChar::ParagraphSeparator &&
        IsParagraphEnd(doc->characterAt(e - 2))) {
        view->setSelection(e - 1, 1);
        view->replaceSelection(QString());
        --e;
    }
    view->setSelection(e, 0);
    return e > s;
}

namespace {
template <class Data>
bool insertField(TRichView* view, const Data& data, const QString& column, const QColor& color) {
    const QVariant v = data.field(column);  // throws for a missing column
    if (v.isNull()) return false;
    return InsertRtfAtCaret(view, FieldBytes(v), color);
}
}  // namespace

bool InsertFieldRtf(TRichView* view, const st::db::Query& data, const QString& column,
                    const QColor& color) {
    return insertField(view, data, column, color);
}

bool InsertFieldRtf(TRichView* view, const st::db::TableCursor& data, const QString& column,
                    const QColor& color) {
    return insertField(view, data, column, color);
}

// Starts a new paragraph at the caret unless it is at the start or already follows a paragraph
// end; a selection collapses to its start, and the caret ends after any break added.
void EnsureBreakBeforeCaret(TRichView* view) {
    const int s = view->selStart();
    if (s > 0 && !IsParagraphEnd(view->document()->characterAt(s - 1))) {
        view->setSelection(s, 0);
        view->replaceSelection(QStringLiteral("\r"));
        view->setSelection(s + 1, 0);
    } else {
        view->setSelection(s, 0);
    }
}

}  // namespace st::text
