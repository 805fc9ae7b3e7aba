#pragma once
// The RTF reader as it stood before it read tables into QTextTables, list
// labels as text, hidden text and footnotes: kept only as bench_rtf's
// baseline, measured in the same run. Not part of the program.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

#include "text/codepage.h"

class QTextCursor;
class QTextCharFormat;
class QTextListFormat;

namespace st::bench::rtf0 {

using st::text::decodeCp1251;
using st::text::decodeText;

// True when the bytes start (after blanks) with the RTF header "{\rtf".
bool LooksLikeRtf(const QByteArray& bytes);

// Reads an RTF document and inserts its content at the cursor (which must
// have no selection), keeping the document's own formatting. The cursor ends
// after the inserted text. Returns false, with a reason, when the bytes are
// not RTF or reading failed; what could be read stays inserted.
// Paragraph ends become block boundaries, so positions count a paragraph end
// as one character. Never crashes, hangs or grows without bound on bad input.
// Tables come in as their cells' text, a tab between cells and a paragraph per
// row; lists become QTextList formatting without their marker text (past
// 1000 items a list goes on in a new QTextList that numbers on). A final
// \par ends the last paragraph without opening an empty one, as when a rich
// edit control loads a file, and a single paragraph inserted inside another
// keeps the host paragraph's format. KeepFinalBreak keeps that last paragraph
// end instead, as a value inserted among others at the caret needs.
enum class RtfInsert { Document, KeepFinalBreak };
bool InsertRtf(QTextCursor& cursor, const QByteArray& rtf, QString* error = nullptr,
               RtfInsert mode = RtfInsert::Document);

// The same for RTF held as decoded text (values that were imported with their
// bytes already turned into characters): characters beyond ASCII are text.
bool InsertRtfText(QTextCursor& cursor, const QString& rtf, QString* error = nullptr,
                   RtfInsert mode = RtfInsert::Document);

// The plain text of a value: RTF read into a scratch document, anything
// else decoded as text.
QString RtfPlainText(const QByteArray& value);

// The character set (\fcharset) carried by a character format, -1 if none.
int CharsetOf(const QTextCharFormat& f);
void SetCharset(QTextCharFormat& f, int charset);

// Pictures inside RTF. PNG, JPEG and device-independent bitmaps are decoded
// here; metafiles by the decoder registered below. Every picture keeps its
// bytes in the document, so the writer writes them back as they came.
enum class PictKind { Png, Jpeg, Dib, Wmf, Emf };
// Draws a picture's bytes (a WMF from its METAHEADER on, without a placeable
// header; an EMF from its first record) as an image for a display of `goal`
// pixels (96 dpi; empty when the document gives no size). A null image says
// it cannot: the reader then shows an empty frame of the picture's size.
// Called on the thread that reads, for every picture of a kind the reader
// does not decode itself.
using RtfPictureDecoder = std::function<QImage(const QByteArray&, PictKind, QSize goal)>;
void SetRtfPictureDecoder(RtfPictureDecoder decoder);

// The first number of a list (1 unless set).
int ListStartOf(const QTextListFormat& f);
void SetListStart(QTextListFormat& f, int start);

// The Windows code page of an RTF \fcharset value (1252 for unknown ones).
int CodePageOfCharset(int charset);

}  // namespace st::bench::rtf0
