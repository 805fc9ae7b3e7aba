/*
 * Replays an enhanced metafile's records onto a GdiPlayer. PlayEmfRecords sizes the player's
 * object table from the header, then walks the records in order. It sends EMF+ comment payloads to
 * an EmfPlusPlayer when the file draws with EMF+, and every other record to play, which reads
 * fields at fixed byte offsets and calls the matching GdiPlayer operation. Pens, brushes, fonts
 * and palettes go into numbered slots through putObject and are later picked by selectObject. The
 * reading helpers clamp counts to the record, so a large count yields fewer items.
 */
#include <QtEndian>

#include "dib.h"
#include "gdiplayer.h"
#include "players.h"

namespace st::pictures {
namespace {

using Obj = GdiPlayer::Object;

QPointF pointL(ByteView r, qint64 at) {
    return QPointF(r.i32(at), r.i32(at + 4));
}
QRectF rectL(ByteView r, qint64 at) {
    return QRectF(pointL(r, at), pointL(r, at + 8));
}
QTransform xform(ByteView r, qint64 at) {
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16),
                      r.f32(at + 20));
}

// `count` points from `at`, 32-bit or 16-bit; clipped to the record.
QPolygonF points(ByteView r, qint64 at, qint64 count, bool small) {
    // A point takes two 16-bit values in the small record forms and two 32-bit values otherwise.
    const int step = small ? 4 : 8;
    // For example, with a record of 100 bytes, at = 28 and 32-bit points, (100 - 28) / 8 = 9, so a
    // count of 1000 becomes 9. An offset past the end gives 0.
    count = std::clamp<qint64>(count, 0, std::max<qint64>(0, (r.size() - at) / step));
    QPolygonF poly;
    poly.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 p = at + i * step;
        poly << (small ? QPointF(r.i16(p), r.i16(p + 2)) : pointL(r, p));
    }
    return poly;
}

std::vector<QPolygonF> polyPoints(ByteView r, bool small) {
    // The polygon count is at 24 and the total point count at 28, followed by one 32-bit count per
    // polygon, and after those the points.
    const qint64 polys = r.u32(24), total = r.u32(28);
    std::vector<QPolygonF> out;
    if (!r.has(32, polys * 4)) return out;
    const int step = small ? 4 : 8;
    // With polys = 2 the points start at 32 + 8 = 40; per-polygon counts of 3 and 2 take points 0
    // to 2 and 3 to 4.
    qint64 at = 32 + polys * 4;
    const QPolygonF all = points(r, at, total, small);
    qint64 used = 0;
    for (qint64 i = 0; i < polys; ++i) {
        const qint64 n = r.u32(32 + 4 * i);
        // A count larger than the points left ends the split, and the polygons already taken are
        // kept.
        if (n > all.size() - used) break;
        out.push_back(all.mid(used, n));
        used += n;
    }
    Q_UNUSED(step);
    return out;
}

QImage dib(ByteView r, qint64 offBmi, qint64 cbBmi, qint64 offBits, qint64 cbBits) {
    // A zero-sized or out-of-record header gives a null image, and the callers take a null image
    // as "no bitmap".
    if (cbBmi == 0 || !r.has(offBmi, cbBmi)) return {};
    return DecodeDib(r.mid(offBmi, cbBmi), r.mid(offBits, cbBits), DibAlpha::UseIfAny, nullptr);
}

bool dibTopDown(ByteView r, qint64 offBmi) {
    // Only headers longer than the 12-byte core form hold a 32-bit height at offset 8; a negative
    // height marks a top-down bitmap.
    return r.u32(offBmi) > 12 && r.i32(offBmi + 8) < 0;
}

// Source rectangles of StretchDIBits count rows from the bottom of a
// bottom-up bitmap.
QRectF dibSource(const QImage& image, bool topDown, qreal x, qreal y, qreal w, qreal h) {
    // For example, with an image 100 rows high, a bottom-up source at y = 10 and h = 20 becomes y
    // = 100 - 10 - 20 = 70.
    if (!topDown) y = image.height() - y - h;
    return QRectF(x, y, w, h);
}

QString utf16(ByteView r, qint64 at, qint64 count) {
    // Each character takes 2 bytes, so the count is clamped to the whole characters left after
    // `at`.
    count = std::clamp<qint64>(count, 0, std::max<qint64>(0, (r.size() - at) / 2));
    QString s(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i) s[i] = QChar(r.u16(at + 2 * i));
    return s;
}

QByteArray bytes8(ByteView r, qint64 at, qint64 count) {
    count = std::clamp<qint64>(count, 0, std::max<qint64>(0, r.size() - at));
    return QByteArray(reinterpret_cast<const char*>(r.data() + at), count);
}

void extTextOut(ByteView r, GdiPlayer& g, bool wide) {
    // The text block starts at 36: reference point, character count at 44, string offset at 48,
    // options at 52, clip rectangle at 56 and spacing offset at 72, all offsets counted from the
    // record's start.
    const QPointF at = pointL(r, 36);
    const qint64 n = std::min<qint64>(r.u32(44), r.size());
    const qint64 offString = r.u32(48);
    const quint32 options = r.u32(52);
    const QRectF rect = rectL(r, 56);
    const qint64 offDx = r.u32(72);
    // Wide records hold UTF-16; the others hand their bytes to the player's 8-bit decoding.
    const QString s = wide ? utf16(r, offString, n) : g.decode8bit(bytes8(r, offString, n));
    std::vector<qreal> dx;
    if (offDx && r.has(offDx, n * 4)) {
        const int step = (options & 0x2000) ? 8 : 4;  // ETO_PDY: x and y pairs
        // One advance is read per character, and the loop stops at the first entry that would run
        // past the record.
        for (qint64 i = 0; i < s.size() && r.has(offDx + i * step, 4); ++i)
            dx.push_back(r.i32(offDx + i * step));
    }
    g.text(at, s, dx, options, rect, false);
}

void smallTextOut(ByteView r, GdiPlayer& g) {
    const QPointF at = pointL(r, 8);
    const qint64 n = std::min<qint64>(r.u32(16), r.size());
    const quint32 options = r.u32(20);
    // The optional rectangle starts at 36; without it the text begins there, otherwise at 52.
    qint64 offset = 36;
    QRectF rect;
    if (!(options & 0x100)) {  // ETO_NO_RECT
        rect = rectL(r, 36);
        offset += 16;
    }
    // Option 0x200 selects one byte per character; without it the text is UTF-16.
    const QString s = (options & 0x200) ? g.decode8bit(bytes8(r, offset, n)) : utf16(r, offset, n);
    g.text(at, s, {}, options, rect, false);
}

GdiPlayer::FontSpec logFontW(ByteView r, qint64 at) {
    GdiPlayer::FontSpec f;
    f.height = r.i32(at);
    f.escapement = r.i32(at + 8);
    f.weight = r.i32(at + 16);
    f.italic = r.u8(at + 20);
    f.underline = r.u8(at + 21);
    f.strikeOut = r.u8(at + 22);
    f.charset = r.u8(at + 23);
    // The face name is a fixed block of 32 UTF-16 units, cut at the first NUL.
    QString face = utf16(r, at + 28, 32);
    const qsizetype nul = face.indexOf(QChar(0));
    f.face = nul >= 0 ? face.left(nul) : face;
    return f;
}

void blit(ByteView r, quint32 type, GdiPlayer& g) {
    // BITBLT, STRETCHBLT, ALPHABLEND and TRANSPARENTBLT share their start.
    const QRectF dest(pointL(r, 24), QSizeF(r.i32(32), r.i32(36)));
    const quint32 rop = r.u32(40);
    const QPointF srcAt = pointL(r, 44);
    const qint64 offBmi = r.u32(84), cbBmi = r.u32(88), offBits = r.u32(92), cbBits = r.u32(96);
    QImage image = dib(r, offBmi, cbBmi, offBits, cbBits);
    if (image.isNull()) {
        // Without a bitmap, the bit-block and stretch forms still paint the destination with the
        // raster operation; the alpha-blend and transparent forms draw nothing.
        if (type == 76 || type == 77) g.patBlt(dest, rop);
        return;
    }
    // The bit-block form has no source extent of its own, so the source is as large as the
    // destination; the other forms read it at 100.
    QSizeF srcSize = type == 76 ? dest.size() : QSizeF(r.i32(100), r.i32(104));
    const QRectF src(srcAt, srcSize);
    if (type == 114) {  // ALPHABLEND: rop holds the blend function
        // Byte 2 of the blend value is the constant alpha and bit 0 of byte 3 says the source
        // carries per-pixel alpha, which is then taken as premultiplied. The image is drawn with
        // SRCCOPY.
        const int constant = (rop >> 16) & 0xFF;
        if ((rop >> 24) & 1) image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        g.bitmap(image, src, dest, 0x00CC0020, true, constant);
    } else if (type == 116) {  // TRANSPARENTBLT: rop holds the transparent colour
        const QRgb key = GdiPlayer::colour(rop);
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
        }
        g.bitmap(image, src, dest, 0x00CC0020, true, 255);
    } else {
        g.bitmap(image, src, dest, rop);
    }
}

void play(ByteView r, quint32 type, GdiPlayer& g) {
    switch (type) {
        case 2:  // POLYBEZIER
        case 85:
            // Bounds fill bytes 8 to 23, so the point count is at 24 and the points start at 28;
            // types 85 to 92 are the 16-bit-point forms of types 2 to 8 and 56.
            g.polyBezier(points(r, 28, r.u32(24), type == 85), false);
            break;
        case 3:  // POLYGON
        case 86:
            g.polygon(points(r, 28, r.u32(24), type == 86));
            break;
        case 4:  // POLYLINE
        case 87:
            g.polyline(points(r, 28, r.u32(24), type == 87));
            break;
        case 5:  // POLYBEZIERTO
        case 88:
            g.polyBezier(points(r, 28, r.u32(24), type == 88), true);
            break;
        case 6:  // POLYLINETO
        case 89:
            g.polylineTo(points(r, 28, r.u32(24), type == 89));
            break;
        case 7:  // POLYPOLYLINE
        case 90:
            g.polyPolyline(polyPoints(r, type == 90));
            break;
        case 8:  // POLYPOLYGON
        case 91:
            g.polyPolygon(polyPoints(r, type == 91));
            break;
        case 56:  // POLYDRAW
        case 92: {
            const bool small = type == 92;
            const qint64 n = r.u32(24);
            const QPolygonF pts = points(r, 28, n, small);
            // One type byte per point follows right after the points, placed by the number of
            // points that were actually read.
            g.polyDraw(pts, bytes8(r, 28 + pts.size() * (small ? 4 : 8), pts.size()));
            break;
        }
        case 9:
            g.setWindowExt(QSizeF(r.i32(8), r.i32(12)));
            break;
        case 10:
            g.setWindowOrg(pointL(r, 8));
            break;
        case 11:
            g.setViewportExt(QSizeF(r.i32(8), r.i32(12)));
            break;
        case 12:
            g.setViewportOrg(pointL(r, 8));
            break;
        case 15:
            g.setPixel(pointL(r, 8), GdiPlayer::colour(r.u32(16)));
            break;
        case 17:
            g.setMapMode(r.i32(8));
            break;
        case 18:
            g.setBkMode(r.i32(8));
            break;
        case 19:
            g.setPolyFillMode(r.i32(8));
            break;
        case 20:
            g.setRop2(r.i32(8));
            break;
        case 22:
            g.setTextAlign(r.u32(8));
            break;
        case 24:
            g.setTextColour(GdiPlayer::colour(r.u32(8)));
            break;
        case 25:
            g.setBkColour(GdiPlayer::colour(r.u32(8)));
            break;
        case 26:
            g.offsetClip(pointL(r, 8));
            break;
        case 27:
            g.moveTo(pointL(r, 8));
            break;
        case 29:
            g.excludeClipRect(rectL(r, 8));
            break;
        case 30:
            g.intersectClipRect(rectL(r, 8));
            break;
        case 31:
            g.scaleViewportExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
            break;
        case 32:
            g.scaleWindowExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
            break;
        case 33:
            g.save();
            break;
        case 34:
            g.restore(r.i32(8));
            break;
        case 35:
            g.setWorldTransform(xform(r, 8));
            break;
        case 36:
            // The transform takes 24 bytes from 8, so the combining mode is at 32.
            g.modifyWorldTransform(xform(r, 8), r.i32(32));
            break;
        case 37:
            g.selectObject(r.u32(8));
            break;
        case 38:  // CREATEPEN
            g.putObject(r.u32(8), GdiPlayer::makePen(r.u32(12), r.i32(16),
                                                     GdiPlayer::colour(r.u32(24)), true));
            break;
        case 39:  // CREATEBRUSHINDIRECT
            g.putObject(r.u32(8),
                        GdiPlayer::makeBrush(r.u32(12), GdiPlayer::colour(r.u32(16)), r.u32(20)));
            break;
        case 40:
            g.deleteObject(r.u32(8));
            break;
        case 41:
            g.angleArc(pointL(r, 8), r.u32(16), r.f32(20), r.f32(24));
            break;
        case 42:
            g.ellipse(rectL(r, 8));
            break;
        case 43:
            g.rectangle(rectL(r, 8));
            break;
        case 44:
            g.roundRect(rectL(r, 8), QSizeF(r.i32(24), r.i32(28)));
            break;
        case 45:
        case 46:
        case 47:
        case 55: {
            const auto kind = type == 45   ? GdiPlayer::ArcKind::Arc
                              : type == 46 ? GdiPlayer::ArcKind::Chord
                              : type == 47 ? GdiPlayer::ArcKind::Pie
                                           : GdiPlayer::ArcKind::ArcTo;
            g.arc(rectL(r, 8), pointL(r, 24), pointL(r, 32), kind);
            break;
        }
        case 49:  // CREATEPALETTE: takes its slot
            // An empty object fills the slot so that later records using that index find an entry.
            g.putObject(r.u32(8), Obj{});
            break;
        case 54:
            g.lineTo(pointL(r, 8));
            break;
        case 57:
            g.setArcDirection(r.i32(8));
            break;
        case 58:
            g.setMiterLimit(r.u32(8));
            break;
        case 59:
            g.beginPath();
            break;
        case 60:
            g.endPath();
            break;
        case 61:
            g.closeFigure();
            break;
        case 62:
            g.fillPath();
            break;
        case 63:
            g.strokeAndFillPath();
            break;
        case 64:
            g.strokePath();
            break;
        case 66:
            g.widenPath();
            break;
        case 67:
            g.selectClipPath(r.i32(8));
            break;
        case 68:
            g.abortPath();
            break;
        case 71:    // FILLRGN
        case 72: {  // FRAMERGN
            const Obj* brush = g.object(r.u32(28));
            // The brush is passed only when the slot at 28 holds a brush; otherwise the region is
            // filled without one.
            const QBrush* b = brush && brush->kind == Obj::Brush ? &brush->brush : nullptr;
            // The frame form has 8 extra bytes (the frame size) before its region data, so its
            // rectangles start at 40 instead of 32.
            const qint64 at = type == 71 ? 32 : 40;
            g.fillRegion(g.regionFromRects(r.mid(at, r.u32(24)), false), b, type == 72);
            break;
        }
        case 74:  // PAINTRGN
            g.fillRegion(g.regionFromRects(r.mid(28, r.u32(24)), false), nullptr, false);
            break;
        case 75: {  // EXTSELECTCLIPRGN
            const qint64 size = r.u32(8);
            const int mode = r.i32(12);
            // Zero bytes of region data reset the clip only in Copy mode; in any other mode the
            // record changes nothing.
            if (size == 0 && mode == GdiPlayer::Copy)
                g.resetClip();
            else if (size)
                g.combineClip(g.regionFromRects(r.mid(16, size), false), mode);
            break;
        }
        case 76:
        case 77:
        case 114:
        case 116:
            blit(r, type, g);
            break;
        case 80: {  // SETDIBITSTODEVICE
            const qint64 offBmi = r.u32(48);
            const QImage image = dib(r, offBmi, r.u32(52), r.u32(56), r.u32(60));
            const qreal w = r.i32(40), h = r.i32(44);
            // This record has no separate destination size, so the source width and height at 40
            // and 44 also size the destination.
            g.bitmap(image, dibSource(image, dibTopDown(r, offBmi), r.i32(32), r.i32(36), w, h),
                     QRectF(pointL(r, 24), QSizeF(w, h)), 0x00CC0020);
            break;
        }
        case 81: {  // STRETCHDIBITS
            const qint64 offBmi = r.u32(48);
            const QImage image = dib(r, offBmi, r.u32(52), r.u32(56), r.u32(60));
            const QRectF dest(pointL(r, 24), QSizeF(r.i32(72), r.i32(76)));
            // As with the blits, a missing bitmap still fills the destination with the raster
            // operation at 68.
            if (image.isNull()) {
                g.patBlt(dest, r.u32(68));
                break;
            }
            g.bitmap(
                image,
                dibSource(image, dibTopDown(r, offBmi), r.i32(32), r.i32(36), r.i32(40), r.i32(44)),
                dest, r.u32(68));
            break;
        }
        case 82: {  // EXTCREATEFONTINDIRECTW
            Obj o;
            o.kind = Obj::Font;
            o.font = logFontW(r, 12);
            g.putObject(r.u32(8), o);
            break;
        }
        case 83:
        case 84:
            extTextOut(r, g, type == 84);
            break;
        case 93:  // CREATEMONOBRUSH
        case 94:  // CREATEDIBPATTERNBRUSHPT
            g.putObject(r.u32(8), GdiPlayer::makePatternBrush(
                                      dib(r, r.u32(16), r.u32(20), r.u32(24), r.u32(28))));
            break;
        case 95: {  // EXTCREATEPEN
            const quint32 style = r.u32(28);
            const quint32 brushStyle = r.u32(36);
            Obj pen =
                GdiPlayer::makePen(style, r.u32(32), GdiPlayer::colour(r.u32(40)), style & 0x10000);
            // A brush style of 1 makes the pen draw nothing.
            if (brushStyle == 1) pen.pen.setStyle(Qt::NoPen);
            g.putObject(r.u32(8), pen);
            break;
        }
        case 108:
            smallTextOut(r, g);
            break;
        case 118: {  // GRADIENTFILL
            const qint64 nVer = r.u32(24), nTri = r.u32(28);
            const quint32 mode = r.u32(32);
            if (!r.has(36, nVer * 16)) break;
            // Each vertex is 16 bytes: 32-bit x and y, then red, green, blue and alpha as 16-bit
            // values.
            auto vertex = [&](qint64 i) { return QPointF(r.i32(36 + 16 * i), r.i32(40 + 16 * i)); };
            auto colourAt = [&](qint64 i) {
                const qint64 at = 44 + 16 * i;
                // Shifting right by 8 keeps the high byte of each 16-bit colour; for example
                // 0xFF00 gives 255.
                return qRgb(r.u16(at) >> 8, r.u16(at + 2) >> 8, r.u16(at + 4) >> 8);
            };
            const qint64 meshAt = 36 + nVer * 16;
            if (mode == 2) {
                for (qint64 t = 0; t < nTri && r.has(meshAt + 12 * t, 12); ++t) {
                    const quint32 a = r.u32(meshAt + 12 * t), b = r.u32(meshAt + 12 * t + 4),
                                  c = r.u32(meshAt + 12 * t + 8);
                    // Triangles naming a vertex past nVer are skipped rather than ending the fill.
                    if (a >= nVer || b >= nVer || c >= nVer) continue;
                    const QRgb ca = colourAt(a), cb = colourAt(b), cc = colourAt(c);
                    // Each triangle is filled with the plain average of its three corner colours;
                    // for example reds of 255, 0 and 0 give 85.
                    g.gradientTriangle(QPolygonF{vertex(a), vertex(b), vertex(c)},
                                       qRgb((qRed(ca) + qRed(cb) + qRed(cc)) / 3,
                                            (qGreen(ca) + qGreen(cb) + qGreen(cc)) / 3,
                                            (qBlue(ca) + qBlue(cb) + qBlue(cc)) / 3));
                }
            } else {
                for (qint64 t = 0; t < nTri && r.has(meshAt + 8 * t, 8); ++t) {
                    const quint32 a = r.u32(meshAt + 8 * t), b = r.u32(meshAt + 8 * t + 4);
                    if (a >= nVer || b >= nVer) continue;
                    // Rectangle entries are two vertex indices in 8 bytes; mode 1 is passed as
                    // true and any other mode as false.
                    g.gradientRect(QRectF(vertex(a), vertex(b)), colourAt(a), colourAt(b),
                                   mode == 1);
                }
            }
            break;
        }
        default:
            break;  // comments, palettes, colour management
    }
}

}  // namespace

void PlayEmfRecords(ByteView file, GdiPlayer& g) {
    // The slot count is read before any record, so objects created by later records have slots to
    // go into.
    g.setObjectCount(file.u16(56));
    std::unique_ptr<EmfPlusPlayer> plus;
    if (EmfPlusDraws(file)) {
        // EMF+ device pixels are the reference device's, like ours.
        const qreal device = file.i32(72), mm = file.i32(80);
        // The ratio is reference-device pixels per millimetre, for example 1024 / 320 = 3.2; 0 is
        // passed when either value is not positive.
        plus = std::make_unique<EmfPlusPlayer>(g, device > 0 && mm > 0 ? device / mm : 0);
    }
    qint64 pos = 0;
    for (qint64 count = 0; file.has(pos, 8) && count < kMaxRecords; ++count) {
        const quint32 type = file.u32(pos), size = file.u32(pos + 4);
        // A record under 8 bytes, not a multiple of 4 or running past the file ends playback, as
        // does reaching kMaxRecords.
        if (size < 8 || size % 4 != 0 || !file.has(pos, size)) break;
        if (type == 14) break;  // EOF
        const ByteView r = file.mid(pos, size);
        // Comment records carry their data size at 8 and an identifier at 12; the EMF+ payload
        // starts at 16 and is the data size less that 4-byte identifier. Without an EMF+ player,
        // comment records reach play's default case and are skipped.
        if (type == 70 && plus && r.u32(8) >= 4 && r.u32(12) == 0x2B464D45)  // "EMF+"
            plus->play(r.mid(16, qint64(r.u32(8)) - 4));
        else
            play(r, type, g);
        pos += size;
    }
}

}  // namespace st::pictures
