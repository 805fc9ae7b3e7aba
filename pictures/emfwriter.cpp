/*
 * Builds a small EMF picture in memory. Each drawing call appends a little-endian record to a
 * buffer and counts it. Pen, brush and font calls create an object under the next handle number
 * and select it at once, so later shapes use it. finish() appends the end record and prepends the
 * header, which needs the final record count, handle count and byte size, so it should follow all
 * drawing calls.
 */
#include "emfwriter.h"

#include <QtEndian>

namespace st::pictures {
namespace {

void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
// The right and bottom values are QRect's inclusive edges, left+width-1 and top+height-1.
void putRect(QByteArray& b, const QRect& r) {
    put32(b, r.left());
    put32(b, r.top());
    put32(b, r.right());
    put32(b, r.bottom());
}
// Packs the colour as 0x00BBGGRR and drops the alpha.
quint32 colorRef(QColor c) {
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

constexpr qreal kPixelsPerMm = 96 / 25.4;

}  // namespace

EmfWriter::EmfWriter(QSize size) : size_(size) {}

int EmfWriter::nextHandle() {
    return handles_++;
}

// The size field counts the 8-byte type and size header plus the body.
void EmfWriter::record(quint32 type, const QByteArray& body) {
    put32(records_, type);
    put32(records_, quint32(8 + body.size()));
    records_ += body;
    ++count_;
}

void EmfWriter::select(int handle) {
    QByteArray b;
    put32(b, handle);
    record(37, b);
}

void EmfWriter::pen(QColor colour, int width) {
    const int h = nextHandle();
    QByteArray b;
    put32(b, h);
    put32(b, 0);  // PS_SOLID
    put32(b, width);
    put32(b, 0);
    put32(b, colorRef(colour));
    record(38, b);
    select(h);
}

void EmfWriter::brush(QColor colour) {
    const int h = nextHandle();
    QByteArray b;
    put32(b, h);
    // An invalid QColor produces a null brush that fills nothing.
    put32(b, colour.isValid() ? 0 : 1);  // BS_SOLID or BS_NULL
    put32(b, colour.isValid() ? colorRef(colour) : 0);
    put32(b, 0);
    record(39, b);
    select(h);
}

void EmfWriter::font(const QString& face, int pixelHeight, int weight) {
    const int h = nextHandle();
    QByteArray b;
    put32(b, h);
    put32(b, quint32(-pixelHeight));  // negative: character height
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, weight);
    b.append(char(0)).append(char(0)).append(char(0)).append(
        char(1));  // italic, underline, strike, charset
    b.append(char(0)).append(char(0)).append(char(4)).append(
        char(0));  // precisions, quality, pitch
    // The face is written as exactly 32 UTF-16 units, truncated or zero-padded.
    for (int i = 0; i < 32; ++i) {
        const quint16 ch = i < face.size() ? face[i].unicode() : 0;
        b.append(char(ch & 0xFF)).append(char(ch >> 8));
    }
    record(82, b);
    select(h);
}

void EmfWriter::rectangle(const QRect& r) {
    QByteArray b;
    putRect(b, r);
    record(43, b);
}

void EmfWriter::roundRect(const QRect& r, QSize corner) {
    QByteArray b;
    putRect(b, r);
    put32(b, corner.width());
    put32(b, corner.height());
    record(44, b);
}

void EmfWriter::ellipse(const QRect& r) {
    QByteArray b;
    putRect(b, r);
    record(42, b);
}

void EmfWriter::polygon(const QPolygon& points) {
    QByteArray b;
    putRect(b, points.boundingRect());
    put32(b, points.size());
    for (const QPoint& p : points) {
        put32(b, p.x());
        put32(b, p.y());
    }
    record(3, b);
}

void EmfWriter::centredText(QPoint at, const QString& text, QColor colour) {
    QByteArray mode;
    put32(mode, 1);  // TRANSPARENT
    record(18, mode);
    QByteArray align;
    put32(align, 6 | 24);  // TA_CENTER | TA_BASELINE
    record(22, align);
    QByteArray c;
    put32(c, colorRef(colour));
    record(24, c);
    QByteArray b;
    putRect(b, QRect(0, 0, size_.width(), size_.height()));
    put32(b, 1);  // GM_COMPATIBLE
    put32(b, 0);  // scales
    put32(b, 0);
    put32(b, at.x());
    put32(b, at.y());
    put32(b, text.size());
    // The 68 fixed bytes are the bounds rect, mode, two scales, reference point, length, this
    // offset, options, clip rect and advance offset.
    const quint32 offString = 8 + 68;  // record header + fixed part
    put32(b, offString);
    put32(b, 0);  // options
    putRect(b, QRect());
    put32(b, 0);  // no advances
    for (QChar ch : text) b.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
    while (b.size() % 4) b.append(char(0));
    record(84, b);
}

QByteArray EmfWriter::finish() {
    QByteArray eof;
    put32(eof, 0);
    put32(eof, 0x10);
    put32(eof, 20);
    record(14, eof);
    // The end record is appended first so it is included in the count and size. For example, 960
    // pixels at 96 dpi give 254 mm.
    const QSize mm(qRound(size_.width() / kPixelsPerMm), qRound(size_.height() / kPixelsPerMm));
    QByteArray h;
    putRect(h, QRect(0, 0, size_.width(), size_.height()));
    // The frame in hundredths of a millimetre, inclusive.
    putRect(h, QRect(QPoint(0, 0), QPoint(qRound((size_.width() - 1) * 100 / kPixelsPerMm),
                                          qRound((size_.height() - 1) * 100 / kPixelsPerMm))));
    put32(h, 0x464D4520);
    put32(h, 0x10000);
    // The header record is 8 bytes plus the 80 bytes in h, and the record count adds 1 for the
    // header itself.
    put32(h, quint32(8 + 80 + records_.size()));
    put32(h, count_ + 1);
    put32(h, quint32(handles_));  // nHandles, reserved 0
    put32(h, 0);                  // description
    put32(h, 0);
    put32(h, 0);  // palette entries
    put32(h, size_.width());
    put32(h, size_.height());
    put32(h, mm.width());
    put32(h, mm.height());
    QByteArray out;
    put32(out, 1);
    put32(out, 8 + h.size());
    out += h + records_;
    return out;
}

}  // namespace st::pictures
