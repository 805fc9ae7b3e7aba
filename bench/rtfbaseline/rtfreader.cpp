// The RTF reader's entry points. The reader itself is in its parts:
// rtfreadertokens.cpp, rtfreadertables.cpp and rtfreaderdocument.cpp.
#include "bench/rtfbaseline/rtfreader.h"

#include <QTextCursor>
#include <QTextDocument>

#include "bench/rtfbaseline/rtfcommon.h"
#include "bench/rtfbaseline/rtfreaderimpl.h"
#include "text/codepage.h"

namespace st::bench::rtf0 {

using namespace rtf;

// A format without the property yields -1, so "no \fcharset" stays distinct from charset 0.
int CharsetOf(const QTextCharFormat& f) {
    return f.hasProperty(kCharsetProperty) ? f.intProperty(kCharsetProperty) : -1;
}

// Any negative value clears the property instead of storing it, so CharsetOf reports -1
// afterwards, not the value passed.
void SetCharset(QTextCharFormat& f, int charset) {
    if (charset < 0)
        f.clearProperty(kCharsetProperty);
    else
        f.setProperty(kCharsetProperty, charset);
}

// Falls back to 1 when the property is absent.
int ListStartOf(const QTextListFormat& f) {
    return f.hasProperty(kListStartProperty) ? f.intProperty(kListStartProperty) : 1;
}

// A start of 1 is never stored: the property is cleared, so formats starting at 1 carry no extra
// property and match formats where it was never set.
void SetListStart(QTextListFormat& f, int start) {
    if (start == 1)
        f.clearProperty(kListStartProperty);
    else
        f.setProperty(kListStartProperty, start);
}

// Charset 2 maps to 42, the reader's own kSymbolCp, so those bytes are handled as glyph numbers
// rather than code-page characters. Any charset not listed, negative ones included, falls back to
// 1252, as charset 0 does.
int CodePageOfCharset(int charset) {
    switch (charset) {
        case 0:
            return 1252;
        case 2:
            return 42;  // symbol: bytes are glyph numbers
        case 77:
            return 10000;
        case 78:
            return 10001;
        case 79:
            return 10003;
        case 80:
            return 10008;
        case 81:
            return 10002;
        case 85:
            return 10006;
        case 86:
            return 10081;
        case 88:
            return 10029;
        case 89:
            return 10007;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        case 255:
            return 850;
        default:
            return 1252;
    }
}

// Replaces any decoder set before; every later read goes through the shared slot and uses the new
// one.
void SetRtfPictureDecoder(RtfPictureDecoder decoder) {
    rtf::reader::PictureDecoderSlot() = std::move(decoder);
}

bool LooksLikeRtf(const QByteArray& bytes) {
    // Skips a UTF-8 byte order mark and then spaces, tabs, CR and LF. For example "\xEF\xBB\xBF
    // \r\n{\rtf1" leaves i at 6. When fewer than five bytes remain, mid returns a shorter array
    // and the comparison fails.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

namespace {

// Checks each lead byte's range and its continuation bytes. *hasHigh reports whether any byte at
// or above 0x80 was met. A stray continuation byte, C0, C1 or F5 and above fails at once.
bool IsValidUtf8(const uchar* p, const uchar* end, bool* hasHigh) {
    *hasHigh = false;
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        *hasHigh = true;
        int n;
        if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3;
        else
            return false;
        // The lead byte needs n more bytes after it. For example, E0 with only two bytes left
        // gives end - p = 2 <= 2, so the check fails.
        if (end - p <= n) return false;
        for (int i = 1; i <= n; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += n + 1;
    }
    return true;
}

}  // namespace

using rtf::reader::Reader;

bool InsertRtf(QTextCursor& cursor, const QByteArray& rtf, QString* error, RtfInsert mode) {
    if (error) error->clear();
    if (cursor.isNull() || !cursor.document()) {
        if (error) *error = QStringLiteral("no document to insert into");
        return false;
    }
    if (!LooksLikeRtf(rtf)) {
        if (error) *error = QStringLiteral("not RTF: the text does not start with {\\rtf");
        return false;
    }
    // LooksLikeRtf has already found "{\rtf", so indexOf cannot return -1. The reader starts just
    // inside the outermost group.
    const char* begin = rtf.constData() + rtf.indexOf('{') + 1;
    const char* end = rtf.constData() + rtf.size();
    bool hasHigh = false;
    // UTF-8 is chosen only when the bytes are valid and contain at least one high byte. Pure ASCII
    // input stays false, so its escapes go through the code pages.
    const bool utf8 = IsValidUtf8(reinterpret_cast<const uchar*>(begin),
                                  reinterpret_cast<const uchar*>(end), &hasHigh) &&
                      hasHigh;
    cursor.clearSelection();
    // The edit block makes the whole insertion a single undo step.
    cursor.beginEditBlock();
    Reader reader(cursor, begin, end, utf8, mode == RtfInsert::KeepFinalBreak);
    reader.Run();
    cursor.endEditBlock();
    // Once reading starts, the result is always true; only the two checks above set an error.
    return true;
}

// The result of InsertRtf is not checked, so whatever text was read before a failure is still
// returned.
QString RtfPlainText(const QByteArray& value) {
    if (!LooksLikeRtf(value)) return decodeText(value, true);
    QTextDocument doc;
    QTextCursor c(&doc);
    InsertRtf(c, value);
    return doc.toPlainText();
}

// toUtf8 turns characters beyond ASCII into valid multi-byte sequences, which IsValidUtf8 then
// accepts, so they read as text rather than code-page bytes.
bool InsertRtfText(QTextCursor& cursor, const QString& rtf, QString* error, RtfInsert mode) {
    return InsertRtf(cursor, rtf.toUtf8(), error, mode);
}

}  // namespace st::bench::rtf0
