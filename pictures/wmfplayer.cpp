/*
 * Plays Windows metafile records on a GdiPlayer. PlayWmfRecords walks the byte stream, takes each
 * record's length from its leading size word, and hands each slice to play, which switches on the
 * function number and reads parameters through Rec. State, drawing, clipping and text records map
 * onto GdiPlayer calls. Object-creating records build a GdiPlayer::Object and store it with
 * putObject(-1, …); later records select, delete or use those objects by index. Bitmap records
 * decode their DIB with DecodeDib and draw it through GdiPlayer::bitmap. Function numbers with no
 * case are skipped.
 */
#include "dib.h"
#include "gdiplayer.h"
#include "players.h"

namespace st::pictures {
namespace {

using Obj = GdiPlayer::Object;

// Parameter i (16-bit words after the function number).
struct Rec {
    // The record from its 32-bit size word onward, so the 16-bit function number sits at byte 4
    // and parameter 0 at byte 6.
    ByteView r;
    // For example, p(2) is the signed word at byte 10.
    qint16 p(int i) const { return r.i16(6 + 2 * qint64(i)); }
    // Points are stored y first: yx(0) takes x from parameter 1 and y from parameter 0.
    QPointF yx(int i) const { return QPointF(p(i + 1), p(i)); }
    // Most rectangles are stored bottom, right, top, left.
    QRectF brtl(int i) const {
        // Left and top come from the higher parameters and right and bottom from the lower ones;
        // the corners are not normalised, so a right below left gives a negative width.
        return QRectF(QPointF(p(i + 3), p(i + 2)), QPointF(p(i + 1), p(i)));
    }
};

// Reads count (x, y) pairs of signed words from byte at, with count clamped to the whole pairs
// left in the slice. For example, a 20-byte slice read from byte 8 yields at most 3 points,
// whatever the stored count; a negative count yields none.
QPolygonF points(ByteView r, qint64 at, qint64 count) {
    count = std::clamp<qint64>(count, 0, std::max<qint64>(0, (r.size() - at) / 4));
    QPolygonF poly;
    poly.reserve(count);
    for (qint64 i = 0; i < count; ++i) poly << QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2));
    return poly;
}

// Copies count raw bytes from at, clamped to what the slice still holds, so an oversized stored
// length gives only the bytes present and an offset past the end gives an empty array.
QByteArray bytes8(ByteView r, qint64 at, qint64 count) {
    count = std::clamp<qint64>(count, 0, std::max<qint64>(0, r.size() - at));
    return QByteArray(reinterpret_cast<const char*>(r.data() + at), count);
}

// Tells whether a bitmap header starts at at: the 32-bit value there must equal one of the listed
// sizes, and any other value means there is no bitmap.
bool isDibHeader(ByteView r, qint64 at) {
    switch (r.u32(at)) {
        case 12:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124:
            return true;
        default:
            return false;
    }
}

// Source rows are counted from the bottom of a bottom-up DIB, so the source is flipped unless the
// header is larger than 12 bytes and its signed height at byte 8 is negative. For example, image
// height 100 with source top 10 and height 20 gives a new top of 70.
void stretchDib(const QImage& image, ByteView info, QRectF src, const QRectF& dest, quint32 rop,
                GdiPlayer& g) {
    const bool topDown = info.u32(0) > 12 && info.i32(8) < 0;
    if (!topDown) src.moveTop(image.height() - src.top() - src.height());
    g.bitmap(image, src, dest, rop);
}

// Builds a region from the record's scan list: the scan count is at byte 16 and scans start at
// byte 28. Each scan adds one rectangle per left/right pair between its top and bottom. The path
// is mapped through toDevice, so it keeps the mapping in force when it is created.
QPainterPath region(const Rec& rec, const QTransform& toDevice) {
    // Scans: count, top, bottom, count/2 (left, right) pairs, count again.
    ByteView r = rec.r;
    const int scans = r.u16(16);
    QPainterPath path;
    qint64 at = 28;
    // Stops as soon as fewer than the 6 header bytes of a scan remain.
    for (int s = 0; s < scans && r.has(at, 6); ++s) {
        const int count = r.u16(at);
        const qreal top = r.i16(at + 2), bottom = r.i16(at + 4);
        // i + 1 < count drops an odd trailing word, and each pair must lie wholly inside the
        // record.
        for (int i = 0; i + 1 < count && r.has(at + 6 + 2 * i, 4); i += 2)
            path.addRect(QRectF(QPointF(r.i16(at + 6 + 2 * i), top),
                                QPointF(r.i16(at + 8 + 2 * i), bottom)));
        // Skips the scan's three header words, its count words and the trailing repeated count;
        // for example, count 4 advances 6 + 8 + 2 = 16 bytes.
        at += 6 + 2 * qint64(count) + 2;
    }
    // Winding fill makes rectangles from neighbouring scans that overlap add together instead of
    // cancelling.
    path.setFillRule(Qt::WindingFill);
    return toDevice.map(path);
}

// Handles both text records. The plain form holds a length, the string padded to an even size,
// then y and x. The extended form holds y, x, length, options, an optional rectangle, the string,
// then optional per-character advances.
void textOut(const Rec& rec, GdiPlayer& g, bool ext) {
    const ByteView r = rec.r;
    if (!ext) {
        const int len = rec.p(0);
        // Strings take a whole number of words: a length of 5 takes 6 bytes, so y is read at byte
        // 14 and x at byte 16.
        const qint64 padded = len + (len & 1);
        const QByteArray s = bytes8(r, 8, len);
        const QPointF at(r.i16(8 + padded + 2), r.i16(8 + padded));
        g.text(at, g.decode8bit(s), {}, 0, {}, false);
        return;
    }
    const QPointF at = rec.yx(0);
    // A negative stored length becomes 0.
    const int len = std::max<int>(0, rec.p(2));
    const quint16 options = r.u16(12);
    qint64 offset = 14;
    QRectF rect;
    // When either bit 0x2 or 0x4 is set, an 8-byte rectangle comes before the string, which moves
    // the string from byte 14 to byte 22.
    if (options & 0x6) {
        rect = QRectF(QPointF(r.i16(14), r.i16(16)), QPointF(r.i16(18), r.i16(20)));
        offset += 8;
    }
    const QString s = g.decode8bit(bytes8(r, offset, len));
    std::vector<qreal> dx;
    const qint64 dxAt = offset + len + (len & 1);
    // Advances are used only when all len of them fit in the record; otherwise dx stays empty.
    if (r.has(dxAt, 2 * qint64(len)))
        for (int i = 0; i < len; ++i) dx.push_back(r.i16(dxAt + 2 * i));
    g.text(at, s, dx, options, rect, false);
}

// Fills a font object: height, escapement and weight from parameters 0, 2 and 4, four style bytes
// at 16–19, and a face of up to 32 bytes from byte 24, cut at the first NUL and read as Latin-1.
Obj font(const Rec& rec, const GdiPlayer& g) {
    Q_UNUSED(g);
    Obj o;
    o.kind = Obj::Font;
    const ByteView r = rec.r;
    o.font.height = rec.p(0);
    o.font.escapement = rec.p(2);
    o.font.weight = rec.p(4);
    o.font.italic = r.u8(16);
    o.font.underline = r.u8(17);
    o.font.strikeOut = r.u8(18);
    o.font.charset = r.u8(19);
    QByteArray face = bytes8(r, 24, 32);
    const qsizetype nul = face.indexOf('\0');
    if (nul >= 0) face.truncate(nul);
    o.font.face = QString::fromLatin1(face);
    return o;
}

// Dispatches one record by function number. Creating records always append through putObject(-1,
// …). Palette records store an empty Object, and the device-dependent pattern brush stores an
// empty pattern, so the object slots that later selects and deletes refer to stay in step.
void play(const Rec& rec, quint16 func, GdiPlayer& g) {
    const ByteView r = rec.r;
    switch (func) {
        case 0x001E:
            g.save();
            break;
        case 0x0127:
            g.restore(rec.p(0));
            break;
        case 0x0102:
            g.setBkMode(rec.p(0));
            break;
        case 0x0103:
            g.setMapMode(rec.p(0));
            break;
        case 0x0104:
            g.setRop2(rec.p(0));
            break;
        case 0x0106:
            g.setPolyFillMode(rec.p(0));
            break;
        case 0x012E:
            g.setTextAlign(r.u16(6));
            break;
        case 0x0201:
            g.setBkColour(GdiPlayer::colour(r.u32(6)));
            break;
        case 0x0209:
            g.setTextColour(GdiPlayer::colour(r.u32(6)));
            break;
        case 0x020B:
            g.setWindowOrg(rec.yx(0));
            break;
        case 0x020C:
            // Extents are stored height first, so the width comes from parameter 1.
            g.setWindowExt(QSizeF(rec.p(1), rec.p(0)));
            break;
        case 0x020D:
            g.setViewportOrg(rec.yx(0));
            break;
        case 0x020E:
            g.setViewportExt(QSizeF(rec.p(1), rec.p(0)));
            break;
        case 0x020F:
            g.offsetWindowOrg(rec.yx(0));
            break;
        case 0x0211:
            g.offsetViewportOrg(rec.yx(0));
            break;
        case 0x0410:
            g.scaleWindowExt(rec.p(3), rec.p(2), rec.p(1), rec.p(0));
            break;
        case 0x0412:
            g.scaleViewportExt(rec.p(3), rec.p(2), rec.p(1), rec.p(0));
            break;
        case 0x0213:
            g.lineTo(rec.yx(0));
            break;
        case 0x0214:
            g.moveTo(rec.yx(0));
            break;
        case 0x0324:
            // The point count is at byte 6 and the points start at byte 8.
            g.polygon(points(r, 8, r.u16(6)));
            break;
        case 0x0325:
            g.polyline(points(r, 8, r.u16(6)));
            break;
        case 0x0538: {  // POLYPOLYGON
            const int polys = r.u16(6);
            std::vector<QPolygonF> all;
            // Per-polygon counts take polys words from byte 8, and the points follow them. A
            // polygon whose points do not all fit ends the list, and the polygons read so far are
            // still drawn.
            qint64 at = 8 + 2 * qint64(polys);
            for (int i = 0; i < polys && r.has(at, 0); ++i) {
                const int n = r.u16(8 + 2 * i);
                if (!r.has(at, 4 * qint64(n))) break;
                all.push_back(points(r, at, n));
                at += 4 * qint64(n);
            }
            g.polyPolygon(all);
            break;
        }
        case 0x041B:
            g.rectangle(rec.brtl(0));
            break;
        case 0x0418:
            g.ellipse(rec.brtl(0));
            break;
        case 0x061C:
            // The corner size comes first, height then width, and the rectangle follows at
            // parameter 2.
            g.roundRect(rec.brtl(2), QSizeF(rec.p(1), rec.p(0)));
            break;
        case 0x0817:
        case 0x081A:
        case 0x0830: {
            const auto kind = func == 0x0817   ? GdiPlayer::ArcKind::Arc
                              : func == 0x081A ? GdiPlayer::ArcKind::Pie
                                               : GdiPlayer::ArcKind::Chord;
            // The rectangle lies after the two points, at parameters 4–7; the point at parameters
            // 2–3 is passed before the one at 0–1.
            g.arc(rec.brtl(4), rec.yx(2), rec.yx(0), kind);
            break;
        }
        case 0x0415:
            g.excludeClipRect(rec.brtl(0));
            break;
        case 0x0416:
            g.intersectClipRect(rec.brtl(0));
            break;
        case 0x0220:
            g.offsetClip(rec.yx(0));
            break;
        case 0x012D:
            g.selectObject(r.u16(6));
            break;
        case 0x012C:  // SELECTCLIPREGION
            // A missing object, or one that is not a region, resets the clip instead.
            if (const Obj* o = g.object(r.u16(6)); o && o->kind == Obj::Region)
                g.combineClip(o->region, GdiPlayer::Copy);
            else
                g.resetClip();
            break;
        case 0x01F0:
            g.deleteObject(r.u16(6));
            break;
        case 0x02FA:  // CREATEPENINDIRECT
            g.putObject(-1,
                        GdiPlayer::makePen(r.u16(6), r.i16(8), GdiPlayer::colour(r.u32(12)), true));
            break;
        case 0x02FC:  // CREATEBRUSHINDIRECT
            g.putObject(-1, GdiPlayer::makeBrush(r.u16(6), GdiPlayer::colour(r.u32(8)), r.u16(12)));
            break;
        case 0x02FB:
            g.putObject(-1, font(rec, g));
            break;
        case 0x0142:  // DIBCREATEPATTERNBRUSH
            g.putObject(-1, GdiPlayer::makePatternBrush(
                                DecodeDib(r.mid(10), {}, DibAlpha::Ignore, nullptr)));
            break;
        case 0x01F9:  // CREATEPATTERNBRUSH (a device-dependent bitmap)
            g.putObject(-1, GdiPlayer::makePatternBrush({}));
            break;
        case 0x00F7:  // CREATEPALETTE
            g.putObject(-1, Obj{});
            break;
        case 0x06FF: {  // CREATEREGION
            Obj o;
            o.kind = Obj::Region;
            // The region is converted to device space with the mapping current when the region is
            // created.
            o.region = region(rec, g.logicalToDevice());
            g.putObject(-1, o);
            break;
        }
        case 0x0228:    // FILLREGION
        case 0x0429: {  // FRAMEREGION
            const Obj* rgn = g.object(r.u16(6));
            const Obj* brush = g.object(r.u16(8));
            if (rgn && rgn->kind == Obj::Region)
                g.fillRegion(rgn->region,
                             brush && brush->kind == Obj::Brush ? &brush->brush : nullptr,
                             func == 0x0429);
            break;
        }
        case 0x012B: {  // PAINTREGION
            const Obj* rgn = g.object(r.u16(6));
            if (rgn && rgn->kind == Obj::Region) g.fillRegion(rgn->region, nullptr, false);
            break;
        }
        case 0x0521:
            textOut(rec, g, false);
            break;
        case 0x0A32:
            textOut(rec, g, true);
            break;
        case 0x061D:  // PATBLT
            // The position comes from parameters 4–5 and the size from 2–3, width first; the
            // raster operation is the 32-bit value at byte 6.
            g.patBlt(QRectF(rec.yx(4), QSizeF(rec.p(3), rec.p(2))), r.u32(6));
            break;
        case 0x041F:
            // The 32-bit colour takes parameters 0–1, so y is at parameter 2 and x at parameter 3.
            g.setPixel(QPointF(rec.p(3), rec.p(2)), GdiPlayer::colour(r.u32(6)));
            break;
        case 0x0F43: {  // STRETCHDIB
            // The bitmap info starts at byte 28, after eleven parameter words.
            const ByteView info = r.mid(28);
            const QImage image = DecodeDib(info, {}, DibAlpha::Ignore, nullptr);
            const QRectF dest(rec.yx(9), QSizeF(rec.p(8), rec.p(7)));
            // An undecodable bitmap draws nothing.
            if (image.isNull()) break;
            stretchDib(image, info, QRectF(rec.yx(5), QSizeF(rec.p(4), rec.p(3))), dest, r.u32(6),
                       g);
            break;
        }
        case 0x0B41:    // DIBSTRETCHBLT
        case 0x0940: {  // DIBBITBLT
            const bool stretch = func == 0x0B41;
            const int n = stretch ? 8 : 6;  // parameters after the raster operation
            // For the stretch form this checks byte 10 + 16 = 26.
            const bool withBitmap = isDibHeader(r, 10 + 2 * n);
            const int first = withBitmap ? 2 : 3;  // without a bitmap a reserved word comes first
            auto p = [&](int i) { return rec.p(first + i); };
            const QRectF dest = stretch ? QRectF(QPointF(p(7), p(6)), QSizeF(p(5), p(4)))
                                        : QRectF(QPointF(p(5), p(4)), QSizeF(p(3), p(2)));
            if (!withBitmap) {
                // Without a bitmap the record only fills the destination with its raster
                // operation.
                g.patBlt(dest, r.u32(6));
                break;
            }
            // A plain blit copies a source the same size as its destination.
            const QSizeF srcSize = stretch ? QSizeF(p(1), p(0)) : dest.size();
            const QPointF srcAt = stretch ? QPointF(p(3), p(2)) : QPointF(p(1), p(0));
            const ByteView info = r.mid(10 + 2 * n);
            const QImage image = DecodeDib(info, {}, DibAlpha::Ignore, nullptr);
            if (!image.isNull()) g.bitmap(image, QRectF(srcAt, srcSize), dest, r.u32(6));
            break;
        }
        case 0x0D33: {  // SETDIBTODEV
            // The bitmap info starts at byte 24, after nine parameter words.
            const ByteView info = r.mid(24);
            const QImage image = DecodeDib(info, {}, DibAlpha::Ignore, nullptr);
            if (image.isNull()) break;
            const QSizeF size(rec.p(6), rec.p(5));
            // Source and destination share one size, so the bitmap is copied without scaling.
            stretchDib(image, info, QRectF(rec.yx(3), size), QRectF(rec.yx(7), size), 0x00CC0020,
                       g);
            break;
        }
        default:
            break;  // escapes, palettes, device-dependent bitmaps
    }
}

}  // namespace

// Each record's size is its first 32-bit value counted in 16-bit words, so a stored 5 means a
// 10-byte record.
void PlayWmfRecords(ByteView records, GdiPlayer& g) {
    qint64 pos = 0;
    // kMaxRecords bounds the loop even when every record parses.
    for (qint64 count = 0; records.has(pos, 6) && count < kMaxRecords; ++count) {
        const qint64 size = qint64(records.u32(pos)) * 2;
        const quint16 func = records.u16(pos + 4);
        // A record shorter than its 6-byte header, or one running past the data, ends playback.
        if (size < 6 || !records.has(pos, size)) break;
        if (func == 0) break;  // EOF
        play(Rec{records.mid(pos, size)}, func, g);
        pos += size;
    }
}

}  // namespace st::pictures
