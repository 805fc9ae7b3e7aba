/*
 * Replays the EMF+ records embedded in an enhanced metafile onto the painter of a GdiPlayer, and
 * decides whether a file's EMF+ stream should be drawn at all. EmfPlusPlayer::play walks the
 * record stream, checks each record's sizes and hands the payload to State::play, which dispatches
 * by record type to object reading, fill and stroke helpers, text, transforms, save and restore,
 * and clipping. State keeps a 64-slot object table of brushes, pens, paths, fonts and string
 * formats. Object records fill these slots and later drawing records read them. The current
 * graphics state (world transform, page unit and scale, clip) is what save and container records
 * copy and restore. Every drawing goes through prepare(), which composes world, EMF+ device
 * pixels, EMF device units and target, and applies the clip; playback stops at the end-of-file
 * record.
 */
#include <QFont>
#include <QLinearGradient>
#include <QtMath>
#include <array>
#include <cmath>
#include <optional>

#include "gdiplayer.h"
#include "players.h"

namespace st::pictures {
namespace {

// Object ids are masked to 8 bits and then rejected at or above this count, so only slots 0 to 63
// exist.
constexpr int kPlusObjects = 64;
// Caps the points or rectangles taken from one record, so a huge count in the data cannot drive
// memory use.
constexpr qint64 kMaxPoints = 1'000'000;
constexpr int kFontPixels = 64;             // text is laid out at this size and scaled
constexpr quint32 kSignature = 0x2B464D45;  // "EMF+"

// Rejects transforms with non-finite entries, entries beyond 1e12 in magnitude, or no inverse.
// Callers then keep the previous transform or skip drawing, rather than handing a degenerate
// matrix to the painter.
bool finite(const QTransform& t) {
    const qreal v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (qreal x : v)
        if (!std::isfinite(x) || std::abs(x) > 1e12) return false;
    return t.isInvertible();
}

// Record colours are packed 32-bit ARGB with alpha in the top byte, which is the layout
// QColor::fromRgba reads.
QColor argb(quint32 v) {
    return QColor::fromRgba(v);
}

// Six consecutive 32-bit floats (24 bytes) in QTransform's m11, m12, m21, m22, dx, dy order.
QTransform matrix(ByteView r, qint64 at) {
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16),
                      r.f32(at + 20));
}

// Points as floats or, compressed, as 16-bit integers; clipped to the data.
QPolygonF points(ByteView r, qint64 at, qint64 count, bool compressed) {
    // Compressed points are two 16-bit integers (4 bytes), others two floats (8 bytes). The count
    // is clamped so every point lies inside the data: with 100 bytes after at and floats, at most
    // 12 points are read even if the record claims 1000. If at is past the end, the count becomes
    // 0.
    const int step = compressed ? 4 : 8;
    count = std::clamp<qint64>(count, 0, std::max<qint64>(0, (r.size() - at) / step));
    count = std::min(count, kMaxPoints);
    QPolygonF poly;
    poly.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 p = at + i * step;
        poly << (compressed ? QPointF(r.i16(p), r.i16(p + 2)) : QPointF(r.f32(p), r.f32(p + 4)));
    }
    return poly;
}

// The four values are x, y, width and height, not right and bottom.
QRectF rectAt(ByteView r, qint64 at, bool compressed) {
    if (compressed) return QRectF(r.i16(at), r.i16(at + 2), r.i16(at + 4), r.i16(at + 6));
    return QRectF(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12));
}

// Same clamping as points(), with rectangles of 8 or 16 bytes each.
std::vector<QRectF> rects(ByteView r, qint64 at, qint64 count, bool compressed) {
    const int step = compressed ? 8 : 16;
    count = std::clamp<qint64>(count, 0, std::max<qint64>(0, (r.size() - at) / step));
    std::vector<QRectF> out;
    for (qint64 i = 0; i < std::min(count, kMaxPoints); ++i)
        out.push_back(rectAt(r, at + i * step, compressed));
    return out;
}

// The count is in 16-bit code units, clamped to the bytes present. Each unit becomes one QChar, so
// surrogate pairs pass through unchanged.
QString utf16(ByteView r, qint64 at, qint64 count) {
    count = std::clamp<qint64>(count, 0, std::max<qint64>(0, (r.size() - at) / 2));
    QString s(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i) s[i] = QChar(r.u16(at + 2 * i));
    return s;
}

// A cardinal spline through the points as Béziers.
QPainterPath curve(const QPolygonF& p, qreal tension, bool closed) {
    QPainterPath path;
    const qsizetype n = p.size();
    if (n < 2) return path;
    // Each control point sits tension/3 times the chord between the previous and next points away
    // from its end point. For example, tension 0.5 with neighbours at (0,0) and (6,0) offsets c1
    // by (1,0).
    const qreal k = tension / 3;
    // Closed curves wrap indices, so -1 becomes n-1. Open curves repeat their end points, so the
    // first and last tangents are taken against the end point itself.
    auto at = [&](qsizetype i) {
        if (closed) return p[(i % n + n) % n];
        return p[std::clamp<qsizetype>(i, 0, n - 1)];
    };
    path.moveTo(p[0]);
    // A closed curve has one extra segment, running from the last point back to p[0].
    const qsizetype segments = closed ? n : n - 1;
    for (qsizetype i = 0; i < segments; ++i) {
        const QPointF c1 = at(i) + k * (at(i + 1) - at(i - 1));
        const QPointF c2 = at(i + 1) - k * (at(i + 2) - at(i));
        path.cubicTo(c1, c2, at(i + 1));
    }
    if (closed) path.closeSubpath();
    return path;
}

// Device pixels per unit of an EMF+ unit type at the reference resolution.
qreal unitPixels(quint32 unit, qreal dpi) {
    // Codes 0 to 2 and any unknown code give one device pixel per unit. Millimetres at 96 dpi give
    // about 3.78 pixels.
    switch (unit) {
        case 3:
            return dpi / 72;  // point
        case 4:
            return dpi;  // inch
        case 5:
            return dpi / 300;  // document
        case 6:
            return dpi / 25.4;  // millimetre
        default:
            return 1;  // world, display, pixel
    }
}

}  // namespace

// Holds all playback state between records. Within an Object only the fields that match its kind
// carry meaning.
struct EmfPlusPlayer::State {
    struct Object {
        enum Kind { None, Brush, Pen, Path, Font, Format } kind = None;
        QBrush brush;
        QPen pen;
        // Zero means the width is already in world units; pen() only rescales for a non-zero unit.
        quint32 penUnit = 0;
        QPainterPath path;
        QFont font;
        qreal emSize = 0;
        quint32 fontUnit = 0;
        // Raw alignment codes 0, 1 and 2, mapped to Qt flags in drawString.
        int align = 0, lineAlign = 0;
        bool noWrap = false;
    };
    // The part of the state that save, restore and container records copy as a whole. pageUnit
    // starts at 2, which unitPixels treats as one pixel per unit.
    struct Graphics {
        QTransform world;
        quint32 pageUnit = 2;
        qreal pageScale = 1;
        std::optional<QPainterPath> clip;  // EMF+ device units
    };

    GdiPlayer& gdi;
    // Output resolution. dpi is the reference resolution, taken from the header record when
    // present.
    qreal devicePixelsPerMm;
    qreal dpi = 96;
    QTransform plusToDevice;  // EMF+ device pixels to the EMF device units
    // Set by the end-of-file record; EmfPlusPlayer::play stops reading when it is set.
    bool ended = false;
    std::array<Object, kPlusObjects> objects;
    Graphics g;
    // Stack of (index, state) pairs; restore() looks an entry up by its index rather than by
    // position.
    std::vector<std::pair<quint32, Graphics>> saved;

    State(GdiPlayer& player, qreal ppm) : gdi(player), devicePixelsPerMm(ppm) {}

    // For example, page unit millimetre with scale 2 at 96 dpi gives about 7.56 device pixels per
    // page unit.
    qreal pagePixels() const { return unitPixels(g.pageUnit, dpi) * g.pageScale; }
    // World units to EMF+ device pixels.
    QTransform worldToPlus() const {
        // Qt applies the left matrix first, so the world transform acts before the page scale.
        return g.world * QTransform::fromScale(pagePixels(), pagePixels());
    }

    // The painter ready for world coordinates, or null when nothing can be
    // drawn under the current transform.
    QPainter* prepare() {
        // The whole chain is checked, so a transform that is fine in world space but collapses at
        // the target still draws nothing.
        const QTransform t = worldToPlus() * plusToDevice * gdi.deviceToTarget();
        if (!finite(t)) return nullptr;
        QPainter& p = gdi.deviceDrawing();
        // The clip is held in EMF+ device pixels, so only plusToDevice maps it before it is
        // intersected with the painter's existing clip.
        if (g.clip) p.setClipPath(plusToDevice.map(*g.clip), Qt::IntersectClip);
        p.setTransform(t);
        return &p;
    }

    const Object* object(quint32 id, Object::Kind kind) const {
        // Only the low byte counts, so a whole flags word can be passed as an id. A slot of
        // another kind yields null; for example, a path id whose slot holds a pen draws nothing.
        id &= 0xFF;
        if (id >= kPlusObjects || objects[id].kind != kind) return nullptr;
        return &objects[id];
    }

    // A brush given as an object id or, with the S flag, a colour.
    QBrush brush(quint32 flags, quint32 value) const {
        // Flag 0x8000 marks value as an ARGB colour. A missing brush object gives a default QBrush
        // with NoBrush style, which fill() skips.
        if (flags & 0x8000) return QBrush(argb(value));
        const Object* o = object(value, Object::Brush);
        return o ? o->brush : QBrush();
    }

    // The pen with its width turned into world units; 0 draws one pixel.
    std::optional<QPen> pen(quint32 id) const {
        const Object* o = object(id, Object::Pen);
        if (!o) return std::nullopt;
        QPen pen = o->pen;
        // The square root of the absolute determinant is the mean scale from world units to EMF+
        // pixels. A singular transform gives no pen.
        const qreal scale = std::sqrt(std::abs(worldToPlus().determinant()));
        if (scale <= 0) return std::nullopt;
        qreal width = pen.widthF();
        // Widths in other units are turned into device pixels and divided by the scale, so they
        // stay fixed on the device however the world zooms. For example, 1 mm at 96 dpi is about
        // 3.78 px, which becomes 1.89 world units under scale 2.
        if (o->penUnit != 0) width = width * unitPixels(o->penUnit, dpi) / scale;
        // Widths under one device pixel become 0, which Qt draws as a cosmetic one-pixel line.
        if (width * scale < 1) width = 0;
        pen.setWidthF(width);
        return pen;
    }

    void fill(const QPainterPath& path, const QBrush& b) {
        if (b.style() == Qt::NoBrush) return;
        if (QPainter* p = prepare()) p->fillPath(path, b);
    }
    void stroke(const QPainterPath& path, quint32 penId) {
        const std::optional<QPen> pn = pen(penId);
        if (!pn || pn->style() == Qt::NoPen) return;
        if (QPainter* p = prepare()) p->strokePath(path, *pn);
    }

    // The path is mapped to EMF+ pixels at the time of the call, so later transform changes do not
    // move the clip. Mode 0 replaces the clip. Modes 1 to 5 intersect, unite, keep the symmetric
    // difference, subtract the new path, or keep the new path minus the old clip.
    void setClip(const QPainterPath& world, int mode) {
        const QPainterPath device = worldToPlus().map(world);
        // With no clip yet, the new path becomes the clip, and for replace and intersect that is
        // already the result.
        if (!g.clip || mode == 0) {
            g.clip = device;
            if (mode == 0 || mode == 1) return;
        }
        switch (mode) {
            case 1:
                g.clip = g.clip->intersected(device);
                break;
            case 2:
                g.clip = g.clip->united(device);
                break;
            case 3:
                g.clip = g.clip->united(device).subtracted(g.clip->intersected(device));
                break;
            case 4:
                g.clip = g.clip->subtracted(device);
                break;
            case 5:
                g.clip = device.subtracted(*g.clip);
                break;
            default:
                break;
        }
    }

    void transform(quint32 flags, const QTransform& m) {
        // Flag 0x2000 applies the new matrix after the current world transform; otherwise it
        // applies before it. A non-finite result is dropped and the world is left as it was.
        const QTransform w = (flags & 0x2000) ? g.world * m : m * g.world;
        if (finite(w)) g.world = w;
    }

    void save(quint32 index) {
        // Depth is bounded by kMaxSaveDepth, and the oldest entry is dropped to make room.
        if (saved.size() >= size_t(kMaxSaveDepth)) saved.erase(saved.begin());
        saved.emplace_back(index, g);
    }
    void restore(quint32 index) {
        // Searches from the newest entry, restores the match and discards it along with everything
        // saved after it. An unknown index changes nothing.
        for (size_t i = saved.size(); i-- > 0;)
            if (saved[i].first == index) {
                g = saved[i].second;
                saved.resize(i);
                return;
            }
    }

    void putObject(quint32 flags, ByteView d);
    void drawString(quint32 flags, ByteView d);
    void play(quint16 type, quint32 flags, ByteView d);
};

namespace {

QBrush readBrush(ByteView d, qint64 at) {
    // The brush type is the second 32-bit word, and the type-specific data begins 8 bytes in. Only
    // linear gradients keep their shape; hatches and path gradients become one solid colour.
    const quint32 type = d.u32(at + 4);
    at += 8;
    switch (type) {
        case 0:  // solid
            return QBrush(argb(d.u32(at)));
        case 1:  // hatch: its foreground colour
            return QBrush(argb(d.u32(at + 4)));
        case 3:  // path gradient: its centre colour
            return QBrush(argb(d.u32(at + 8)));
        case 4: {  // linear gradient
            const quint32 flags = d.u32(at);
            const QRectF r = rectAt(d, at + 8, false);
            // The gradient runs horizontally from the left to the right edge of its rectangle,
            // with its two colours read at data offsets 24 and 28.
            QLinearGradient grad(r.topLeft(), r.topRight());
            grad.setColorAt(0, argb(d.u32(at + 24)));
            grad.setColorAt(1, argb(d.u32(at + 28)));
            // Wrap code 4 pads the end colours; any other code repeats the gradient.
            grad.setSpread(d.i32(at + 4) == 4 ? QGradient::PadSpread : QGradient::RepeatSpread);
            QBrush b(grad);
            // Flag 0x02 adds a transform after the fixed part, at data offset 40.
            if (flags & 0x02) {
                const QTransform m = matrix(d, at + 40);
                if (finite(m)) b.setTransform(m);
            }
            return b;
        }
        default:  // textures: a neutral grey
            return QBrush(Qt::gray);
    }
}

QPainterPath readPath(ByteView d) {
    // The point count is at offset 4 and the flags at 8. Points start at 12, followed by their
    // type bytes.
    const qint64 count = std::min<qint64>(d.u32(4), kMaxPoints);
    const quint32 flags = d.u32(8);
    QPainterPath path;
    if (flags & 0x0800) return path;  // relative points: not drawn
    const bool compressed = flags & 0x4000;
    const QPolygonF pts = points(d, 12, count, compressed);
    // Types start right after the points actually read, so a clamped point count also moves and
    // shortens the type table.
    qint64 at = 12 + pts.size() * (compressed ? 4 : 8);
    std::vector<quint8> types;
    types.reserve(pts.size());
    if (flags & 0x1000) {  // run-length encoded types
        while (qsizetype(types.size()) < pts.size() && d.has(at, 2)) {
            // Each pair is a run length in the low 6 bits followed by the type byte to repeat.
            // Runs beyond the point count are cut short.
            const int run = d.u8(at) & 0x3F;
            for (int i = 0; i < run && qsizetype(types.size()) < pts.size(); ++i)
                types.push_back(d.u8(at + 1));
            at += 2;
        }
    } else {
        for (qsizetype i = 0; i < pts.size() && d.has(at + i, 1); ++i)
            types.push_back(d.u8(at + i));
    }
    for (size_t i = 0; i < types.size(); ++i) {
        // The low 3 bits give the point type: 0 starts a figure, 3 begins a Bézier of three
        // points, and anything else is a line. A point with no current position becomes a moveTo.
        // Bit 0x80 closes the figure after the point, which for a Bézier is after the last of its
        // three points.
        const int kind = types[i] & 0x07;
        if (kind == 3 && i + 2 < types.size() && path.elementCount() > 0) {
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            i += 2;
        } else if (kind == 0 || path.elementCount() == 0) {
            path.moveTo(pts[i]);
        } else {
            path.lineTo(pts[i]);
        }
        if (types[i] & 0x80) path.closeSubpath();
    }
    return path;
}

// The unit is at offset 12 and the width at 16. Optional fields follow in flag order, and each
// skipped field must still advance at, because the brush comes after all of them. For example,
// flags 0x02|0x08 put the cap at 20, the join at 24 and the brush at 28.
QPen readPen(ByteView d, quint32* unit) {
    const quint32 flags = d.u32(8);
    *unit = d.u32(12);
    QPen pen;
    pen.setWidthF(std::isfinite(d.f32(16)) ? std::abs(d.f32(16)) : 0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    qint64 at = 20;
    if (flags & 0x01) at += 24;  // transform
    if (flags & 0x02) {
        const quint32 cap = d.u32(at);
        pen.setCapStyle(cap == 1 ? Qt::SquareCap : cap == 2 ? Qt::RoundCap : Qt::FlatCap);
        at += 4;
    }
    if (flags & 0x04) at += 4;  // end cap
    if (flags & 0x08) {
        const quint32 join = d.u32(at);
        pen.setJoinStyle(join == 1 ? Qt::BevelJoin : join == 2 ? Qt::RoundJoin : Qt::MiterJoin);
        at += 4;
    }
    if (flags & 0x10) {
        const float limit = d.f32(at);
        if (std::isfinite(limit) && limit > 0) pen.setMiterLimit(limit);
        at += 4;
    }
    if (flags & 0x20) {
        static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine};
        const quint32 style = d.u32(at);
        // Codes of 5 and above become DashLine.
        pen.setStyle(style < 5 ? styles[style] : Qt::DashLine);
        at += 4;
    }
    if (flags & 0x40) at += 4;                           // dashed line cap
    if (flags & 0x80) at += 4;                           // dash offset
    // Dash and compound arrays are a count followed by 4-byte entries. Custom caps are a byte size
    // followed by that many bytes.
    if (flags & 0x100) at += 4 + 4 * qint64(d.u32(at));  // dash lengths
    if (flags & 0x200) at += 4;                          // alignment
    if (flags & 0x400) at += 4 + 4 * qint64(d.u32(at));  // compound line
    if (flags & 0x800) at += 4 + qint64(d.u32(at));      // custom start cap
    if (flags & 0x1000) at += 4 + qint64(d.u32(at));     // custom end cap
    // The brush needs at least its 8-byte header and a first colour word; otherwise the pen is
    // black.
    pen.setBrush(d.has(at, 12) ? readBrush(d, at) : QBrush(Qt::black));
    return pen;
}

}  // namespace

void EmfPlusPlayer::State::putObject(quint32 flags, ByteView d) {
    // The object type sits in bits 8 to 14. Every accepted record replaces its slot, so an
    // unhandled type leaves the slot as None.
    const quint32 id = flags & 0xFF;
    if (id >= kPlusObjects || (flags & 0x8000)) return;  // continued objects (images) skipped
    Object o;
    switch ((flags >> 8) & 0x7F) {
        case 1:
            o.kind = Object::Brush;
            o.brush = readBrush(d, 0);
            break;
        case 2:
            o.kind = Object::Pen;
            o.pen = readPen(d, &o.penUnit);
            break;
        case 3:
            o.kind = Object::Path;
            o.path = readPath(d);
            break;
        case 6: {
            o.kind = Object::Font;
            // The font record holds the em size at 4, the unit at 8, style bits at 12, the family
            // length at 20 and its characters from 24. The font itself is laid out at kFontPixels;
            // drawString applies the real size.
            o.emSize = std::isfinite(d.f32(4)) ? std::abs(d.f32(4)) : 0;
            o.fontUnit = d.u32(8);
            const quint32 style = d.u32(12);
            o.font.setFamily(utf16(d, 24, d.u32(20)));
            o.font.setBold(style & 1);
            o.font.setItalic(style & 2);
            o.font.setUnderline(style & 4);
            o.font.setStrikeOut(style & 8);
            o.font.setPixelSize(kFontPixels);
            break;
        }
        case 7:
            o.kind = Object::Format;
            // The flags word is at 4, where bit 0x1000 turns off wrapping. Horizontal and line
            // alignment are at 12 and 16.
            o.noWrap = d.u32(4) & 0x1000;
            o.align = int(d.u32(12));
            o.lineAlign = int(d.u32(16));
            break;
        default:
            break;  // regions, images and the rest free the slot
    }
    objects[id] = std::move(o);
}

void EmfPlusPlayer::State::drawString(quint32 flags, ByteView d) {
    // The font id comes from flags. The data holds the brush word at 0, the format id at 4, the
    // text length at 8, the layout rect at 12 and the text from 28.
    const Object* font = object(flags, Object::Font);
    if (!font || font->emSize <= 0) return;
    const QBrush b = brush(flags, d.u32(0));
    const Object* format = object(d.u32(4), Object::Format);
    const QString text = utf16(d, 28, d.u32(8));
    const QRectF layout = rectAt(d, 12, false);
    // Sizes in units other than world are fixed in page space.
    qreal size = font->emSize;
    // Non-world units are turned into device pixels and divided by the page scale. For example, 12
    // pt at 96 dpi on a pixel page with scale 1 gives 16.
    if (font->fontUnit != 0 && pagePixels() > 0)
        size = size * unitPixels(font->fontUnit, dpi) / pagePixels();
    if (!std::isfinite(size) || size <= 0 || text.isEmpty()) return;
    // Text is drawn at 64 pixels with the world scaled by k, and the layout rect is divided by k
    // so it keeps its place. For example, size 16 gives k = 0.25, and a rect 100 wide becomes 400
    // in font space.
    const qreal k = size / kFontPixels;
    const QTransform scaled = QTransform::fromScale(k, k);
    // The world is changed only to build the painter transform, then restored so the graphics
    // state is unaffected.
    const QTransform saveWorld = g.world;
    g.world = scaled * g.world;
    QPainter* p = prepare();
    g.world = saveWorld;
    if (!p) return;
    int align = Qt::AlignLeft | Qt::AlignTop;
    QRectF r(layout.topLeft() / k, layout.size() / k);
    if (format) {
        align = (format->align == 1   ? Qt::AlignHCenter
                 : format->align == 2 ? Qt::AlignRight
                                      : Qt::AlignLeft) |
                (format->lineAlign == 1   ? Qt::AlignVCenter
                 : format->lineAlign == 2 ? Qt::AlignBottom
                                          : Qt::AlignTop);
    }
    int wrap = format && format->noWrap ? 0 : Qt::TextWordWrap;
    // An empty layout becomes a zero-size rect with no wrapping; with TextDontClip the text still
    // draws from that point.
    if (r.width() <= 0 || r.height() <= 0) {
        r = QRectF(r.topLeft(), QSizeF(0, 0));
        wrap = 0;
    }
    p->setFont(font->font);
    // Only solid brushes keep their colour; any other brush draws black text.
    p->setPen(QPen(b.style() == Qt::SolidPattern ? b.color() : QColor(Qt::black)));
    p->drawText(r, align | wrap | Qt::TextDontClip, text);
}

void EmfPlusPlayer::State::play(quint16 type, quint32 flags, ByteView d) {
    // Flag 0x4000 selects 16-bit integer coordinates for the records that read points or rects.
    const bool compressed = flags & 0x4000;
    switch (type) {
        case 0x4001: {  // header
            const qreal x = d.u32(8);
            // The reference dpi is taken from offset 8 only within (0, 100000), and plusToDevice
            // is recomputed. For example, 96/25.4 pixels per mm with dpi 96 gives scale 1, and dpi
            // 192 gives 0.5.
            if (x > 0 && x < 100000) dpi = x;
            const qreal scale = devicePixelsPerMm * 25.4 / dpi;
            plusToDevice = QTransform::fromScale(scale, scale);
            break;
        }
        case 0x4002:  // end of file
            ended = true;
            break;
        case 0x4008:
            putObject(flags, d);
            break;
        case 0x400A: {  // fill rects
            QPainterPath path;
            // Fill records carry the brush word at 0 and the count at 4. Draw records take the pen
            // id from flags and start with the count.
            for (const QRectF& r : rects(d, 8, d.u32(4), compressed)) path.addRect(r);
            fill(path, brush(flags, d.u32(0)));
            break;
        }
        case 0x400B: {  // draw rects
            QPainterPath path;
            for (const QRectF& r : rects(d, 4, d.u32(0), compressed)) path.addRect(r);
            stroke(path, flags);
            break;
        }
        case 0x400C: {                  // fill polygon
            // Flag 0x0800 marks relative points, and such records are not drawn.
            if (flags & 0x0800) break;  // relative points
            QPainterPath path;
            path.addPolygon(points(d, 8, d.u32(4), compressed));
            path.closeSubpath();
            fill(path, brush(flags, d.u32(0)));
            break;
        }
        case 0x400D:    // draw lines
        case 0x4019: {  // draw Béziers
            if (flags & 0x0800) break;
            const QPolygonF pts = points(d, 4, d.u32(0), compressed);
            if (pts.isEmpty()) break;
            QPainterPath path(pts[0]);
            if (type == 0x4019) {
                // After the start point, points are taken three at a time; an incomplete trailing
                // group is ignored.
                for (qsizetype i = 1; i + 2 < pts.size(); i += 3)
                    path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            } else {
                for (qsizetype i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
                if (flags & 0x2000) path.closeSubpath();
            }
            stroke(path, flags);
            break;
        }
        case 0x400E: {  // fill ellipse
            QPainterPath path;
            path.addEllipse(rectAt(d, 4, compressed));
            fill(path, brush(flags, d.u32(0)));
            break;
        }
        case 0x400F: {  // draw ellipse
            QPainterPath path;
            path.addEllipse(rectAt(d, 0, compressed));
            stroke(path, flags);
            break;
        }
        case 0x4010:    // fill pie
        case 0x4011:    // draw pie
        case 0x4012: {  // draw arc
            // A filled pie has a brush word first, so its angles and rect sit 4 bytes later.
            const qint64 at = type == 0x4010 ? 4 : 0;
            const qreal start = d.f32(at), sweep = d.f32(at + 4);
            const QRectF r = rectAt(d, at + 8, compressed);
            if (!std::isfinite(start) || !std::isfinite(sweep)) break;
            QPainterPath path;
            if (type == 0x4012) {
                // Angles are negated because Qt counts positive angles counter-clockwise.
                path.arcMoveTo(r, -start);
                path.arcTo(r, -start, -sweep);
                stroke(path, flags);
                break;
            }
            path.moveTo(r.center());
            path.arcTo(r, -start, -sweep);
            path.closeSubpath();
            if (type == 0x4010)
                fill(path, brush(flags, d.u32(0)));
            else
                stroke(path, flags);
            break;
        }
        case 0x4014:  // fill path
            if (const Object* o = object(flags, Object::Path))
                fill(o->path, brush(flags, d.u32(0)));
            break;
        case 0x4015:  // draw path
            // Here the path id comes from flags and the pen id from the data.
            if (const Object* o = object(flags, Object::Path)) stroke(o->path, d.u32(0));
            break;
        case 0x4016: {  // fill closed curve
            if (flags & 0x0800) break;
            QPainterPath path = curve(points(d, 12, d.u32(8), compressed), d.f32(4), true);
            // Flag 0x2000 selects winding fill; otherwise the fill is odd-even.
            path.setFillRule(flags & 0x2000 ? Qt::WindingFill : Qt::OddEvenFill);
            fill(path, brush(flags, d.u32(0)));
            break;
        }
        case 0x4017:  // draw closed curve
            if (!(flags & 0x0800))
                stroke(curve(points(d, 8, d.u32(4), compressed), d.f32(0), true), flags);
            break;
        case 0x4018: {  // draw curve: a part of the spline through all points
            // The tension is at 0, the offset at 4, the segment count at 8, the point count at 12
            // and the points from 16. With 6 points, offset 1 and 3 segments, points 1 to 4 are
            // used. The end tangents come from that sub-range, not from the points around it.
            const QPolygonF pts = points(d, 16, d.u32(12), compressed);
            const qint64 offset = d.u32(4), segments = d.u32(8);
            if (offset >= pts.size()) break;
            stroke(curve(pts.mid(offset, segments + 1), d.f32(0), false), flags);
            break;
        }
        case 0x401C:
            drawString(flags, d);
            break;
        // Saves and both container kinds push the same graphics state keyed by index, and restore
        // and end container return to it.
        case 0x4025:  // save
        case 0x4028:  // begin container (no parameters)
            save(d.u32(0));
            break;
        case 0x4026:  // restore
        case 0x4029:  // end container
            restore(d.u32(0));
            break;
        case 0x4027: {  // begin container: source rectangle onto destination
            // The rect mapping moves the source origin to 0, scales by destination over source
            // size, then moves to the destination. For example, source (0,0,100,100) onto
            // destination (10,10,50,50) sends (100,100) to (60,60). It is applied before the
            // existing world transform.
            save(d.u32(32));
            const QRectF dest = rectAt(d, 0, false), src = rectAt(d, 16, false);
            if (src.width() != 0 && src.height() != 0) {
                const QTransform m = QTransform::fromTranslate(-src.left(), -src.top()) *
                                     QTransform::fromScale(dest.width() / src.width(),
                                                           dest.height() / src.height()) *
                                     QTransform::fromTranslate(dest.left(), dest.top());
                transform(0, m);
            }
            break;
        }
        case 0x402A: {  // set world transform
            const QTransform m = matrix(d, 0);
            if (finite(m)) g.world = m;
            break;
        }
        case 0x402B:
            g.world = QTransform();
            break;
        case 0x402C:
            transform(flags, matrix(d, 0));
            break;
        case 0x402D:
            transform(flags, QTransform::fromTranslate(d.f32(0), d.f32(4)));
            break;
        case 0x402E:
            transform(flags, QTransform::fromScale(d.f32(0), d.f32(4)));
            break;
        case 0x402F:
            // The angle is in degrees, as QTransform::rotate takes it.
            if (std::isfinite(d.f32(0))) transform(flags, QTransform().rotate(d.f32(0)));
            break;
        case 0x4030: {  // set page transform
            const float scale = d.f32(0);
            // The page unit comes from the low byte of flags. A scale that is not finite and
            // positive falls back to 1.
            g.pageUnit = flags & 0xFF;
            g.pageScale = std::isfinite(scale) && scale > 0 ? scale : 1;
            break;
        }
        case 0x4031:
            g.clip.reset();
            break;
        case 0x4032: {  // set clip rect
            QPainterPath path;
            path.addRect(rectAt(d, 0, false));
            // The combine mode is in flag bits 8 to 11.
            setClip(path, (flags >> 8) & 0xF);
            break;
        }
        case 0x4033:  // set clip path
            if (const Object* o = object(flags, Object::Path)) setClip(o->path, (flags >> 8) & 0xF);
            break;
        case 0x4035:  // offset clip
            // The clip is stored in device pixels, so it is mapped back to world units, shifted by
            // the world offset, and mapped forward again.
            if (g.clip && std::isfinite(d.f32(0)) && std::isfinite(d.f32(4)))
                g.clip = worldToPlus().map(QTransform::fromTranslate(d.f32(0), d.f32(4))
                                               .map(worldToPlus().inverted().map(*g.clip)));
            break;
        default:
            break;  // regions, images, rendering hints, GetDC (GDI records draw anyway)
    }
}

// A non-positive resolution falls back to the equivalent of 96 dpi. plusToDevice starts from the
// default dpi until a header record replaces it.
EmfPlusPlayer::EmfPlusPlayer(GdiPlayer& gdi, qreal devicePixelsPerMm)
    : s_(std::make_unique<State>(gdi, devicePixelsPerMm > 0 ? devicePixelsPerMm : 96 / 25.4)) {
    const qreal scale = s_->devicePixelsPerMm * 25.4 / s_->dpi;
    s_->plusToDevice = QTransform::fromScale(scale, scale);
}

EmfPlusPlayer::~EmfPlusPlayer() = default;

// Each record has a 12-byte header: 16-bit type, 16-bit flags, 32-bit total size and 32-bit data
// size. A bad size ends playback of the whole stream. Advancing by size, at least 12, always moves
// forward, and skips any padding after the data.
void EmfPlusPlayer::play(ByteView records) {
    qint64 pos = 0;
    while (!s_->ended && records.has(pos, 12)) {
        const quint16 type = records.u16(pos), flags = records.u16(pos + 2);
        const qint64 size = records.u32(pos + 4), dataSize = records.u32(pos + 8);
        if (size < 12 || !records.has(pos, size) || dataSize > size - 12) return;
        s_->play(type, flags, records.mid(pos + 12, dataSize));
        pos += size;
    }
}

// Scans EMF records (32-bit type and size) up to kMaxRecords, stopping at type 14 or a malformed
// size. The first EMF+ comment whose first record is the header sets the dual flag from bit 0 at
// offset 18. Any record other than types 1 and 70 counts as GDI drawing. The result is true when a
// header was found and the file is either not dual or has no GDI records.
bool EmfPlusDraws(ByteView file) {
    bool header = false, dual = false, gdi = false;
    qint64 pos = 0;
    for (qint64 count = 0; file.has(pos, 8) && count < kMaxRecords; ++count) {
        const quint32 type = file.u32(pos), size = file.u32(pos + 4);
        if (size < 8 || size % 4 != 0 || !file.has(pos, size) || type == 14) break;
        if (type == 70 && size >= 28 && file.u32(pos + 12) == kSignature) {
            if (!header && file.u16(pos + 16) == 0x4001) {
                header = true;
                dual = file.u16(pos + 18) & 1;
            }
        } else if (type != 1 && type != 70) {
            gdi = true;
        }
        pos += size;
    }
    return header && (!dual || !gdi);
}

}  // namespace st::pictures
