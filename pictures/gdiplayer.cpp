/*
 * Replays GDI drawing state and drawing calls onto a QPainter for the metafile players. Each call
 * takes logical coordinates; logicalToDevice maps them to the metafile's reference device through
 * the mapping mode, window, viewport and world transform, and base_ then maps that device onto the
 * target rectangle. The Dc struct holds the selected pen, brush and font, the mapping and the
 * clip, and save and restore copy it whole to and from saved_. Drawing calls build a logical
 * QPainterPath and pass it to draw, which either adds it to the device-unit path recorded since
 * beginPath or sets clip and transform through prepare and paints it. Clip changes only set
 * clipDirty_, and applyClip puts the clip on the painter again before the next drawing.
 */
#include "gdiplayer.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QtMath>
#include <cmath>

#include "text/codepage.h"

namespace st::pictures {
namespace {

// Rejects a transform with any NaN, infinite or huge component (beyond 1e12), so corrupt extents
// or world matrices never reach the painter.
bool finite(const QTransform& t) {
    const qreal v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (qreal x : v)
        if (!std::isfinite(x) || std::abs(x) > 1e12) return false;
    return true;
}

// Normalizing first turns a rectangle given with swapped corners, such as (10,10) to (0,0), into
// the 0..10 square, so its path is neither empty nor inverted.
QPainterPath rectPath(const QRectF& r) {
    QPainterPath p;
    p.addRect(r.normalized());
    return p;
}

// Text is laid out with a 64-pixel font, and the painter transform is scaled by em / 64, so
// metrics stay precise at tiny or huge logical heights; an em of 16 logical units gives a scale of
// 0.25.
constexpr int kFontPixels = 64;  // fonts are drawn at this size and scaled

}  // namespace

// With frame (0,0,100,50) and target (10,10,200,100), base_ sends the device point (50,25) to
// (50*2+10, 25*2+10) = (110,60). A zero-width or zero-height frame leaves base_ as the identity. A
// resolution of zero or less falls back to 96 dpi, which is 96/25.4 ≈ 3.78 pixels per millimetre.
GdiPlayer::GdiPlayer(QPainter& painter, const QRectF& frame, const QRectF& target,
                     qreal pixelsPerMm, bool viewportFollowsWindow)
    : painter_(painter),
      frame_(frame),
      pixelsPerMm_(pixelsPerMm > 0 ? pixelsPerMm : 96 / 25.4),
      viewportFollowsWindow_(viewportFollowsWindow) {
    if (frame.width() != 0 && frame.height() != 0) {
        base_ = QTransform::fromTranslate(-frame.left(), -frame.top()) *
                QTransform::fromScale(target.width() / frame.width(),
                                      target.height() / frame.height()) *
                QTransform::fromTranslate(target.left(), target.top());
    }
    // The painter's own transform is folded into base_ because the player later calls setTransform
    // with base_ or products of it, which would otherwise discard the caller's transform.
    base_ *= painter.transform();
    // Paired with restore in the destructor, so clip and transform changes made while playing do
    // not leak to the caller.
    painter_.save();
    // The first selections come from the stock table: index 7 is the black one-pixel solid pen, 0
    // the white solid brush and 13 the Arial font of height 12, as stock() builds them.
    dc_.pen = stock(0x80000007);
    dc_.brush = stock(0x80000000);
    dc_.font = stock(0x8000000D);
}

GdiPlayer::~GdiPlayer() {
    painter_.restore();
}

// A COLORREF keeps red in its low byte, so 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
// The top byte is dropped.
QRgb GdiPlayer::colour(quint32 c) {
    // Palette indices have no palette here: their colour bytes are used.
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The low four bits pick the dash style, bits 8..11 the cap and bits 12..15 the join. Values the
// switches do not list become solid, round cap and round join.
GdiPlayer::Object GdiPlayer::makePen(quint32 style, qreal width, QRgb colour, bool geometric) {
    Object o;
    o.kind = Object::Pen;
    QPen pen(QColor::fromRgb(colour));
    switch (style & 0xF) {
        case 1:
            pen.setStyle(Qt::DashLine);
            break;
        case 2:
            pen.setStyle(Qt::DotLine);
            break;
        case 3:
            pen.setStyle(Qt::DashDotLine);
            break;
        case 4:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        case 5:
            pen.setStyle(Qt::NoPen);
            break;
        default:
            pen.setStyle(Qt::SolidLine);
    }
    // Cosmetic pens and widths of zero or less become width 0, which Qt draws one pixel wide
    // whatever the scaling.
    if (!geometric || width <= 0) width = 0;  // one device pixel
    pen.setWidthF(std::abs(width));
    // A pen wider than 1 is drawn solid unless bit 0x10000 is set. With width 4 and style 1
    // (dashed), the dash is dropped when that bit is clear and kept when it is set.
    if (width > 1 && pen.style() != Qt::NoPen && !(style & 0x10000)) pen.setStyle(Qt::SolidLine);
    switch (style & 0xF00) {
        case 0x100:
            pen.setCapStyle(Qt::SquareCap);
            break;
        case 0x200:
            pen.setCapStyle(Qt::FlatCap);
            break;
        default:
            pen.setCapStyle(Qt::RoundCap);
    }
    switch (style & 0xF000) {
        case 0x1000:
            pen.setJoinStyle(Qt::BevelJoin);
            break;
        case 0x2000:
            pen.setJoinStyle(Qt::MiterJoin);
            break;
        default:
            pen.setJoinStyle(Qt::RoundJoin);
    }
    o.pen = pen;
    return o;
}

// Style 1 returns kind Brush with a default QBrush, whose NoBrush style every drawing call skips.
// Any style other than 1 or 2 gives a solid brush in the given colour.
GdiPlayer::Object GdiPlayer::makeBrush(quint32 style, QRgb colour, quint32 hatch) {
    Object o;
    o.kind = Object::Brush;
    if (style == 1) return o;  // BS_NULL: an empty brush
    // Hatches 0..5 map onto Qt's patterns, and the brush is marked hatched so deviceBrush keeps it
    // at device pixel size and draw can lay the background colour under it. A hatch of 6 or more
    // gives a plain solid brush that is not marked hatched.
    if (style == 2) {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                 Qt::FDiagPattern, Qt::BDiagPattern,
                                                 Qt::CrossPattern, Qt::DiagCrossPattern};
        o.brush = QBrush(QColor::fromRgb(colour), hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
        o.hatched = hatch < 6;
        return o;
    }
    o.brush = QBrush(QColor::fromRgb(colour));
    return o;
}

// An image brush is marked hatched so its texture is laid on device pixels. A null image gives a
// solid grey brush instead, not marked hatched, so it scales like any solid brush.
GdiPlayer::Object GdiPlayer::makePatternBrush(const QImage& image) {
    Object o;
    o.kind = Object::Brush;
    o.brush = image.isNull() ? QBrush(Qt::gray) : QBrush(image);
    o.hatched = !image.isNull();
    return o;
}

// The high bit is masked off, so 0x80000004 and 4 both give the black brush. Pens are built as
// cosmetic pens, and the fonts are Courier New or Arial at height 12 logical units. Indices not
// listed return an Object of kind None, which selectObject ignores.
GdiPlayer::Object GdiPlayer::stock(quint32 index) const {
    switch (index & 0x7FFFFFFF) {
        case 0:
            return makeBrush(0, qRgb(255, 255, 255), 0);
        case 1:
            return makeBrush(0, qRgb(192, 192, 192), 0);
        case 2:
            return makeBrush(0, qRgb(128, 128, 128), 0);
        case 3:
            return makeBrush(0, qRgb(64, 64, 64), 0);
        case 4:
        case 18:
            return makeBrush(0, qRgb(0, 0, 0), 0);
        case 5:
            return makeBrush(1, 0, 0);
        case 6:
            return makePen(0, 0, qRgb(255, 255, 255), false);
        case 7:
        case 19:
            return makePen(0, 0, qRgb(0, 0, 0), false);
        case 8:
            return makePen(5, 0, 0, false);
        case 10:
        case 11:
        case 16: {
            Object o;
            o.kind = Object::Font;
            o.font.face = QStringLiteral("Courier New");
            o.font.height = 12;
            return o;
        }
        case 12:
        case 13:
        case 14:
        case 17: {
            Object o;
            o.kind = Object::Font;
            o.font.face = QStringLiteral("Arial");
            o.font.height = 12;
            return o;
        }
        default:
            return {};
    }
}

void GdiPlayer::setObjectCount(int count) {
    // The count from a metafile header is clamped to 0..kMaxObjects, so a negative or huge count
    // cannot allocate without bound. Shrinking discards the objects above the new size.
    objects_.resize(std::clamp(count, 0, kMaxObjects));
}

// A negative index takes the first slot of kind None, or the slot just past the end when every
// slot is taken; with slots [Pen, None, Brush] it fills slot 1. Indices at or above kMaxObjects
// are dropped, and lower ones grow the table as needed.
void GdiPlayer::putObject(qint64 index, Object object) {
    if (index < 0) {
        index = 0;
        while (index < qint64(objects_.size()) && objects_[index].kind != Object::None) ++index;
    }
    if (index >= kMaxObjects) return;
    if (index >= qint64(objects_.size())) objects_.resize(index + 1);
    if (object.kind == Object::None) object.kind = Object::Other;  // still takes the slot
    objects_[index] = std::move(object);
}

// An index with bit 31 set is looked up in the stock table, any other in the object table. An
// out-of-range or empty slot leaves every selection unchanged. A region replaces the clip, while
// pens, brushes and fonts are copied into Dc, so later deleting or replacing the slot does not
// change what is selected.
void GdiPlayer::selectObject(qint64 index) {
    Object o;
    if (index & 0x80000000)
        o = stock(quint32(index));
    else if (index >= 0 && index < qint64(objects_.size()))
        o = objects_[index];
    switch (o.kind) {
        case Object::Pen:
            dc_.pen = o;
            break;
        case Object::Brush:
            dc_.brush = o;
            break;
        case Object::Font:
            dc_.font = o;
            break;
        case Object::Region:
            combineClip(o.region, Copy);
            break;
        default:
            break;
    }
}

// Returns null for an index outside the table. A deleted slot still yields a pointer, to an Object
// of kind None.
const GdiPlayer::Object* GdiPlayer::object(qint64 index) const {
    return index >= 0 && index < qint64(objects_.size()) ? &objects_[index] : nullptr;
}

void GdiPlayer::deleteObject(qint64 index) {
    // The slot is reset to kind None, so a later put with a negative index can reuse it. The table
    // does not shrink.
    if (index >= 0 && index < qint64(objects_.size())) objects_[index] = {};
}

// ---- mapping ----

void GdiPlayer::setMapMode(int mode) {
    // Modes outside 1..8 are ignored and the previous mode stays.
    if (mode >= 1 && mode <= 8) dc_.mapMode = mode;
}
void GdiPlayer::setWindowOrg(QPointF p) {
    dc_.windowOrg = p;
}
void GdiPlayer::setWindowExt(QSizeF s) {
    // A zero extent on either axis is ignored, because logicalToDevice divides by it. windowSet
    // records that an extent was given, which decides whether the frame may stand in for the
    // viewport.
    if (s.width() != 0 && s.height() != 0) dc_.windowExt = s, dc_.windowSet = true;
}
void GdiPlayer::setViewportOrg(QPointF p) {
    dc_.viewportOrg = p;
}
void GdiPlayer::setViewportExt(QSizeF s) {
    // Uses the same zero check as the window. viewportSet stops logicalToDevice from replacing the
    // viewport with the frame.
    if (s.width() != 0 && s.height() != 0) dc_.viewportExt = s, dc_.viewportSet = true;
}
void GdiPlayer::offsetWindowOrg(QPointF d) {
    dc_.windowOrg += d;
}
void GdiPlayer::offsetViewportOrg(QPointF d) {
    dc_.viewportOrg += d;
}
void GdiPlayer::scaleWindowExt(qreal xn, qreal xd, qreal yn, qreal yd) {
    // Scales the extent by xn/xd and yn/yd, so an extent of 1000 scaled by 1 over 2 becomes 500. A
    // zero denominator is ignored, and setWindowExt refuses a zero result.
    if (xd != 0 && yd != 0)
        setWindowExt(QSizeF(dc_.windowExt.width() * xn / xd, dc_.windowExt.height() * yn / yd));
}
void GdiPlayer::scaleViewportExt(qreal xn, qreal xd, qreal yn, qreal yd) {
    // Follows the same rules as scaleWindowExt, for the viewport extent.
    if (xd != 0 && yd != 0)
        setViewportExt(
            QSizeF(dc_.viewportExt.width() * xn / xd, dc_.viewportExt.height() * yn / yd));
}
void GdiPlayer::setWorldTransform(const QTransform& t) {
    // A transform with non-finite or huge entries or a zero determinant is ignored, and the
    // previous world transform stays.
    if (finite(t) && t.isInvertible()) dc_.world = t;
}
// Qt multiplies row vectors, so t * w applies t first and then w. A mode outside 1..4 changes
// nothing, and every result still passes setWorldTransform's checks.
void GdiPlayer::modifyWorldTransform(const QTransform& t, int mode) {
    QTransform w = dc_.world;
    switch (mode) {
        case 1:  // MWT_IDENTITY
            w = QTransform();
            break;
        case 2:  // MWT_LEFTMULTIPLY
            w = t * w;
            break;
        case 3:  // MWT_RIGHTMULTIPLY
            w = w * t;
            break;
        case 4:  // MWT_SET
            w = t;
            break;
        default:
            return;
    }
    setWorldTransform(w);
}

// The metric modes scale each logical unit by a fixed length times pixelsPerMm_ and negate y so it
// grows upward; in mode 2 a unit is 0.1 mm, so at 96 dpi 100 units span about 37.8 pixels. Modes 7
// and 8 scale by viewport over window extent. Mode 7 uses the smaller magnitude on both axes and
// keeps each sign, so a 100x200 window on a 400x400 viewport gives 2 on both axes instead of 4 and
// 2.
QTransform GdiPlayer::logicalToDevice() const {
    qreal sx = 1, sy = 1;
    QPointF vpOrg = dc_.viewportOrg;
    const qreal mm = pixelsPerMm_;
    switch (dc_.mapMode) {
        case 2:
            sx = 0.1 * mm, sy = -sx;
            break;
        case 3:
            sx = 0.01 * mm, sy = -sx;
            break;
        case 4:
            sx = 0.254 * mm, sy = -sx;
            break;
        case 5:
            sx = 0.0254 * mm, sy = -sx;
            break;
        case 6:
            sx = 25.4 / 1440 * mm, sy = -sx;
            break;
        case 7:
        case 8: {
            QSizeF vp = dc_.viewportExt;
            if (viewportFollowsWindow_ && !dc_.viewportSet && dc_.windowSet) {
                // A WMF with only a window: the window fills the picture.
                vp = frame_.size();
                vpOrg = frame_.topLeft();
            }
            sx = vp.width() / dc_.windowExt.width();
            sy = vp.height() / dc_.windowExt.height();
            if (dc_.mapMode == 7) {
                const qreal s = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(s, sx), sy = std::copysign(s, sy);
            }
            break;
        }
        default:
            // When the viewport follows the window and only a window extent was set, the frame
            // stands in for the viewport: a window 1000 units wide on a 500-pixel frame scales by
            // 0.5, and its origin lands on the frame's top-left.
            if (viewportFollowsWindow_ && dc_.windowSet && !dc_.viewportSet) {
                sx = frame_.width() / dc_.windowExt.width();
                sy = frame_.height() / dc_.windowExt.height();
                vpOrg = frame_.topLeft();
            }
    }
    // The page mapping sends windowOrg to vpOrg, so a logical x becomes vpOrg.x + (x −
    // windowOrg.x) * sx. The world transform is applied before it.
    const QTransform page(sx, 0, 0, sy, vpOrg.x() - dc_.windowOrg.x() * sx,
                          vpOrg.y() - dc_.windowOrg.y() * sy);
    return dc_.world * page;
}

void GdiPlayer::save() {
    // States beyond kMaxSaveDepth are not saved, so a later restore returns to an older state.
    if (saved_.size() < size_t(kMaxSaveDepth)) saved_.push_back(dc_);
}

void GdiPlayer::restore(int which) {
    if (saved_.empty()) return;
    // A negative which counts back from the top, so -1 is the last saved state; a positive one is
    // a 1-based position from the bottom. The chosen state and every state above it are removed:
    // with three saved, restore(-2) loads the second and leaves one.
    qint64 index = which < 0 ? qint64(saved_.size()) + which : qint64(which) - 1;
    if (index < 0 || index >= qint64(saved_.size())) return;
    dc_ = saved_[index];
    saved_.resize(index);
    // The restored state may carry a different clip, so the clip must go on the painter again
    // before the next drawing.
    clipDirty_ = true;
}

// ---- clipping ----

void GdiPlayer::combineClip(const QPainterPath& region, int mode) {
    // With no clip set, the current region counts as the whole frame, so And yields the region
    // itself and Diff cuts a hole in the frame. Or leaves an unset clip unset, because the whole
    // frame already holds any region. An unknown mode returns before marking the clip dirty.
    const QPainterPath whole = rectPath(frame_);
    const QPainterPath current = dc_.clip ? *dc_.clip : whole;
    switch (mode) {
        case And:
            dc_.clip = current.intersected(region);
            break;
        case Or:
            if (dc_.clip) dc_.clip = current.united(region);
            break;
        case Xor:
            // Xor keeps the union less the intersection.
            dc_.clip = current.united(region).subtracted(current.intersected(region));
            break;
        case Diff:
            dc_.clip = current.subtracted(region);
            break;
        case Copy:
            dc_.clip = region;
            break;
        default:
            return;
    }
    clipDirty_ = true;
}

void GdiPlayer::resetClip() {
    // Without a stored clip only the frame rectangle, which applyClip always sets, limits drawing.
    dc_.clip.reset();
    clipDirty_ = true;
}

void GdiPlayer::intersectClipRect(const QRectF& r) {
    // The logical rectangle goes through the current mapping, so a rotated world transform yields
    // a rotated clip region in device units.
    combineClip(logicalToDevice().map(rectPath(r)), And);
}
void GdiPlayer::excludeClipRect(const QRectF& r) {
    combineClip(logicalToDevice().map(rectPath(r)), Diff);
}

// The offset is logical, so its device size is the difference of two mapped points, which cancels
// the translation part; under a scale of 2, an offset of (5,0) moves the clip 10 device units.
// With no clip there is nothing to move.
void GdiPlayer::offsetClip(QPointF d) {
    if (!dc_.clip) return;
    const QTransform m = logicalToDevice();
    dc_.clip->translate(m.map(d) - m.map(QPointF()));
    clipDirty_ = true;
}

// Rectangles start at the header size read at offset 0, never before byte 32, and each takes 16
// bytes: left, top, right, bottom. The loop stops at the count from offset 8 or at the first
// rectangle that does not fit in the data. Winding fill makes overlapping rectangles unite rather
// than cancel. With logical set, the coordinates also go through logicalToDevice.
QPainterPath GdiPlayer::regionFromRects(ByteView rgn, bool logical) const {
    // RGNDATAHEADER: size, type, count, rgnSize, bounds; then the rectangles.
    QPainterPath path;
    const quint32 count = rgn.u32(8);
    const qint64 first = rgn.u32(0) >= 32 ? rgn.u32(0) : 32;
    for (quint32 i = 0; i < count && rgn.has(first + 16 * qint64(i), 16); ++i) {
        const qint64 at = first + 16 * qint64(i);
        path.addRect(QRectF(QPointF(rgn.i32(at), rgn.i32(at + 4)),
                            QPointF(rgn.i32(at + 8), rgn.i32(at + 12))));
    }
    path.setFillRule(Qt::WindingFill);
    return logical ? logicalToDevice().map(path) : path;
}

// The clip is set under base_ because regions are stored in device units. setClipRect with the
// frame replaces any older clip, and the stored clip is intersected with it.
void GdiPlayer::applyClip() {
    if (!clipDirty_) return;
    clipDirty_ = false;
    painter_.setTransform(base_);
    painter_.setClipRect(frame_);
    if (dc_.clip) painter_.setClipPath(*dc_.clip, Qt::IntersectClip);
}

QPainter& GdiPlayer::deviceDrawing() {
    // Marks the clip dirty because the caller draws with only the frame clip, so the player's own
    // clip goes back on before its next drawing.
    clipDirty_ = true;
    painter_.setTransform(base_);
    painter_.setClipRect(frame_);
    return painter_;
}

// The clip goes on under base_ before the painter switches to the full logical-to-target
// transform. A non-finite or singular mapping stops the drawing. Mix mode 11 returns false only
// after the transform is set.
bool GdiPlayer::prepare() {
    applyClip();
    const QTransform t = logicalToDevice() * base_;
    if (!finite(t) || !t.isInvertible()) return false;
    painter_.setTransform(t);
    return dc_.rop2 != 11;  // R2_NOP draws nothing
}

// ---- paths ----

void GdiPlayer::beginPath() {
    // Starts an empty device-unit path. Drawing calls now add to it instead of painting, until a
    // fill, stroke, clip selection or abort ends it.
    recording_ = true;
    path_ = QPainterPath();
}
void GdiPlayer::abortPath() {
    recording_ = false;
    path_ = QPainterPath();
}
void GdiPlayer::closeFigure() {
    // Outside a path bracket, closing a figure does nothing.
    if (recording_) path_.closeSubpath();
}

// Figures are stored in device units, so a later change of mapping does not move figures already
// recorded. With connect, the new figure joins the path's last point by a line; otherwise it
// starts a separate subpath.
void GdiPlayer::addToPath(const QPainterPath& logical, bool connect) {
    const QPainterPath device = logicalToDevice().map(logical);
    if (connect && path_.elementCount() > 0) {
        path_.connectPath(device);
    } else {
        path_.addPath(device);
    }
}

// Each of these ends recording and clears the path afterwards, so a second fill without a new path
// draws nothing. The fill rule is the one in the state at the time of the fill, not when the
// figures were added.
void GdiPlayer::fillPath() {
    recording_ = false;
    path_.setFillRule(dc_.fillRule);
    drawDevicePath(path_, true, false);
    path_ = QPainterPath();
}
void GdiPlayer::strokePath() {
    recording_ = false;
    drawDevicePath(path_, false, true);
    path_ = QPainterPath();
}
void GdiPlayer::strokeAndFillPath() {
    recording_ = false;
    path_.setFillRule(dc_.fillRule);
    drawDevicePath(path_, true, true);
    path_ = QPainterPath();
}
// The recorded path, already in device units, combines with the clip under the region mode; mode 1
// intersects.
void GdiPlayer::selectClipPath(int mode) {
    recording_ = false;
    path_.setFillRule(dc_.fillRule);
    combineClip(path_, mode);
    path_ = QPainterPath();
}

// ---- drawing ----

QBrush GdiPlayer::deviceBrush(const QTransform& painterTransform) const {
    // A solid brush needs no transform. For hatched ones, the inverse of the painter transform
    // cancels the mapping; under a painter scale of 4, the pattern would otherwise be drawn four
    // times as coarse.
    QBrush b = dc_.brush.brush;
    // Hatches and patterns are laid on device pixels, not scaled.
    if (dc_.brush.hatched) b.setTransform(painterTransform.inverted());
    return b;
}

// While a path is recorded, the figure is only added to it, unconnected. Otherwise prepare sets
// the logical-to-target transform, so the logical path is painted as it is. The pen width is
// logical and is scaled by the painter.
void GdiPlayer::draw(const QPainterPath& logical, bool fill, bool stroke) {
    if (recording_) {
        addToPath(logical, false);
        return;
    }
    if (!prepare()) return;
    const QTransform t = painter_.transform();
    if (fill && dc_.brush.brush.style() != Qt::NoBrush) {
        // A hatched brush in background mode 2 first fills the shape with the background colour,
        // so the gaps in the hatch are not transparent. Image brushes skip this.
        if (dc_.brush.hatched && dc_.bkMode == 2 && dc_.brush.brush.style() != Qt::TexturePattern)
            painter_.fillPath(logical, QColor::fromRgb(dc_.bkColour));
        painter_.fillPath(logical, deviceBrush(t));
    }
    if (stroke && dc_.pen.pen.style() != Qt::NoPen) {
        painter_.strokePath(logical, devicePen(t, 1));
    }
}

// The selected pen for a painter transform; widthScale turns the pen's
// logical width into the painter's units. GDI never draws thinner than one
// device pixel.
QPen GdiPlayer::devicePen(const QTransform& painterTransform, qreal widthScale) const {
    // The square root of the determinant is the transform's mean linear scale. A pen 0.5 logical
    // units wide under a painter scale of 1.5 covers 0.75 pixels, below 1, so it becomes width 0,
    // Qt's one-pixel pen. A width of 0 stays 0.
    QPen pen = dc_.pen.pen;
    if (pen.widthF() > 0) {
        pen.setWidthF(pen.widthF() * widthScale);
        if (pen.widthF() * std::sqrt(std::abs(painterTransform.determinant())) < 1)
            pen.setWidthF(0);
    }
    return pen;
}

// Recorded paths are already in device units, so the painter uses base_ alone. The pen width is
// logical, so it is scaled by the current mapping's mean scale: width 3 under a mapping that
// doubles both axes becomes 6 device units. Mix mode 11 stops drawing after the clip is applied.
void GdiPlayer::drawDevicePath(const QPainterPath& device, bool fill, bool stroke) {
    applyClip();
    if (dc_.rop2 == 11) return;
    painter_.setTransform(base_);
    if (fill && dc_.brush.brush.style() != Qt::NoBrush)
        painter_.fillPath(device, deviceBrush(base_));
    if (stroke && dc_.pen.pen.style() != Qt::NoPen)
        painter_.strokePath(device,
                            devicePen(base_, std::sqrt(std::abs(logicalToDevice().determinant()))));
}

void GdiPlayer::moveTo(QPointF p) {
    // The current position stays logical. Inside a path, a new subpath also starts at the mapped
    // point.
    dc_.current = p;
    if (recording_) path_.moveTo(logicalToDevice().map(p));
}

void GdiPlayer::lineTo(QPointF p) {
    // Routed through polylineTo, so the line runs from the current position and the position then
    // moves to p.
    polylineTo(QPolygonF{p});
}

void GdiPlayer::polyline(const QPolygonF& points) {
    // Fewer than two points draw nothing. polyline never moves the current position.
    if (points.size() < 2) return;
    QPainterPath p;
    p.addPolygon(points);
    draw(p, false, true);
}

void GdiPlayer::polylineTo(const QPolygonF& points) {
    // Inside a path, an empty path first gets a moveTo at the current position; otherwise the
    // lines continue from the path's last point. Outside a path, the current position is put in
    // front, so a single point still makes a two-point line. The position ends at the last point
    // either way.
    if (points.isEmpty()) return;
    if (recording_) {
        const QTransform m = logicalToDevice();
        if (path_.elementCount() == 0) path_.moveTo(m.map(dc_.current));
        for (const QPointF& pt : points) path_.lineTo(m.map(pt));
    } else {
        QPolygonF all{dc_.current};
        all += points;
        polyline(all);
    }
    dc_.current = points.last();
}

void GdiPlayer::polygon(const QPolygonF& points) {
    // The closing edge is added here, and the state's current fill rule is set on the path before
    // drawing.
    if (points.size() < 2) return;
    QPainterPath p;
    p.addPolygon(points);
    p.closeSubpath();
    p.setFillRule(dc_.fillRule);
    draw(p, true, true);
}

void GdiPlayer::polyPolygon(const std::vector<QPolygonF>& polygons) {
    // Polygons with fewer than two points are skipped. The rest form one path, so their overlaps
    // follow the fill rule together; a square inside a square leaves a hole under the odd-even
    // rule.
    QPainterPath p;
    for (const QPolygonF& poly : polygons) {
        if (poly.size() < 2) continue;
        p.addPolygon(poly);
        p.closeSubpath();
    }
    p.setFillRule(dc_.fillRule);
    draw(p, true, true);
}

void GdiPlayer::polyPolyline(const std::vector<QPolygonF>& polylines) {
    // Each polyline of two or more points becomes a separate open subpath, stroked only.
    QPainterPath p;
    for (const QPolygonF& poly : polylines)
        if (poly.size() >= 2) p.addPolygon(poly);
    draw(p, false, true);
}

// After the start point, points come in threes: control, control, end; one or two left over are
// ignored. With fromCurrent, a start at the current position plus 6 points ends the loop at i = 7,
// and the current position becomes all[6]. Inside a path that curve joins the recorded one, while
// the plain form is added unconnected by draw.
void GdiPlayer::polyBezier(const QPolygonF& points, bool fromCurrent) {
    QPolygonF all;
    if (fromCurrent) all << dc_.current;
    all += points;
    if (all.size() < 4) return;
    QPainterPath p(all[0]);
    qsizetype i = 1;
    for (; i + 2 < all.size(); i += 3) p.cubicTo(all[i], all[i + 1], all[i + 2]);
    if (fromCurrent) {
        dc_.current = all[i - 1];
        if (recording_) {
            const QPainterPath device = logicalToDevice().map(p);
            if (path_.elementCount() == 0) path_.moveTo(device.elementAt(0));
            path_.connectPath(device);
            return;
        }
    }
    draw(p, false, true);
}

// The path starts at the current position. Each type byte, with its low bit masked off, picks a
// move (6), a three-point curve (4, when three points remain) or a line, and the low bit then
// closes the figure. A curve uses three points, so types 4,4,4 give one cubic. The current
// position follows each end point, and points beyond the type bytes are ignored.
void GdiPlayer::polyDraw(const QPolygonF& points, const QByteArray& types) {
    QPainterPath p(dc_.current);
    for (qsizetype i = 0; i < points.size() && i < types.size(); ++i) {
        const int type = uchar(types[i]) & ~1;
        if (type == 6) {
            p.moveTo(points[i]);
        } else if (type == 4 && i + 2 < points.size()) {
            p.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        } else {
            p.lineTo(points[i]);
        }
        if (uchar(types[i]) & 1) p.closeSubpath();
        dc_.current = points[i];
    }
    if (recording_) {
        addToPath(p, true);
        return;
    }
    draw(p, false, true);
}

void GdiPlayer::rectangle(const QRectF& r) {
    QPainterPath p;
    // Normalized so swapped corners still fill; the shape is drawn with the brush and then the
    // pen.
    p.addRect(r.normalized());
    draw(p, true, true);
}

void GdiPlayer::roundRect(const QRectF& r, QSizeF corner) {
    QPainterPath p;
    // The corner size is the full size of the corner ellipse, so it is halved into Qt's radii: a
    // 20x10 corner gives radii 10 and 5.
    p.addRoundedRect(r.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    draw(p, true, true);
}

void GdiPlayer::ellipse(const QRectF& r) {
    QPainterPath p;
    p.addEllipse(r.normalized());
    draw(p, true, true);
}

// The start and end points only give directions from the centre. Each is divided by the box size
// before atan2, so an elliptical arc starts where the ray meets the ellipse. A counter-clockwise
// arc from 90° to 0° gets a sweep of -90 + 360 = 270, and equal start and end make a full turn of
// ±360.
void GdiPlayer::arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind) {
    const QRectF r = box.normalized();
    if (r.width() <= 0 || r.height() <= 0) return;
    const QPointF c = r.center();
    // Angles as Qt counts them: counter-clockwise on a y-down screen.
    auto angle = [&](QPointF p) {
        return qRadiansToDegrees(
            std::atan2(-(p.y() - c.y()) / r.height(), (p.x() - c.x()) / r.width()));
    };
    const qreal a0 = angle(start);
    qreal sweep = angle(end) - a0;
    // GDI's direction is that of the device: a flipped mapping reverses it.
    const bool flipped = logicalToDevice().determinant() < 0;
    // The default counter-clockwise direction under an unflipped mapping stays counter-clockwise
    // for Qt. A y flip, as in the metric modes, or a clockwise setting reverses it, and the two
    // together cancel.
    const bool ccw = dc_.clockwise == flipped;
    if (ccw) {
        while (sweep <= 0) sweep += 360;
    } else {
        while (sweep >= 0) sweep -= 360;
    }
    QPainterPath p;
    // A pie runs from the centre along the arc and back, and a chord closes the arc with a
    // straight line. ArcTo joins the current position to the arc's start by a line and leaves the
    // position at the arc's end.
    if (kind == ArcKind::Pie) {
        p.moveTo(c);
        p.arcTo(r, a0, sweep);
        p.closeSubpath();
    } else {
        p.arcMoveTo(r, a0);
        p.arcTo(r, a0, sweep);
        if (kind == ArcKind::Chord) p.closeSubpath();
    }
    if (kind == ArcKind::ArcTo) {
        QPainterPath q(dc_.current);
        q.connectPath(p);
        dc_.current = q.currentPosition();
        if (recording_) {
            addToPath(q, true);
            return;
        }
        draw(q, false, true);
        return;
    }
    draw(p, kind != ArcKind::Arc, true);
}

void GdiPlayer::angleArc(QPointF centre, qreal radius, qreal start, qreal sweep) {
    // Angles are in degrees, counted counter-clockwise as Qt counts them. arcTo from the current
    // position adds the line to the arc's start, and the position ends at the arc's end.
    const QRectF r(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath p(dc_.current);
    p.arcTo(r, start, sweep);
    dc_.current = p.currentPosition();
    if (recording_) {
        addToPath(p, true);
        return;
    }
    draw(p, false, true);
}

void GdiPlayer::setPixel(QPointF p, QRgb c) {
    // The pixel is a 1x1 rectangle in logical units, so it grows with the mapping's scale.
    if (recording_ || !prepare()) return;
    painter_.fillRect(QRectF(p, QSizeF(1, 1)), QColor::fromRgb(c));
}

// Regions are in device units, so the painter uses base_ alone. A frame is stroked with a
// one-pixel pen in the brush's colour, or in black without a brush. A fill uses the given brush or
// the selected one.
void GdiPlayer::fillRegion(const QPainterPath& region, const QBrush* brush, bool frame) {
    applyClip();
    painter_.setTransform(base_);
    if (frame) {
        painter_.strokePath(region, QPen(brush ? brush->color() : Qt::black, 0));
    } else {
        painter_.fillPath(region, brush ? *brush : deviceBrush(base_));
    }
}

// Only four operation codes draw: two fill with black or white, and two fill with the selected
// brush. Every other code draws nothing.
void GdiPlayer::patBlt(const QRectF& r, quint32 rop) {
    if (recording_ || !prepare()) return;
    switch (rop) {
        case 0x00000042:
            painter_.fillRect(r.normalized(), Qt::black);
            break;
        case 0x00FF0062:
            painter_.fillRect(r.normalized(), Qt::white);
            break;
        case 0x00F00021:
        case 0x00C000CA:
            if (dc_.brush.brush.style() != Qt::NoBrush)
                painter_.fillRect(r.normalized(), deviceBrush(painter_.transform()));
            break;
        default:
            break;  // destination-only and inverting operations are left out
    }
}

// The selected font's charset decides the decoding: 204 uses code page 1251, 2 maps each byte b to
// U+F000 + b (0x41 becomes U+F041), and any other charset reads the bytes as Latin-1.
QString GdiPlayer::decode8bit(const QByteArray& bytes) const {
    switch (dc_.font.font.charset) {
        case 204:  // RUSSIAN_CHARSET
            return st::text::decodeCp1251(bytes);
        case 2: {  // SYMBOL_CHARSET: the symbol fonts' private-use area
            QString s;
            for (char ch : bytes) s += QChar(0xF000 + uchar(ch));
            return s;
        }
        default:
            return QString::fromLatin1(bytes);
    }
}

void GdiPlayer::text(QPointF at, const QString& s, const std::vector<qreal>& dx, quint32 options,
                     const QRectF& rect, bool useCurrent) {
    // Recorded paths take no text. Alignment bit 1, or useCurrent, starts at the current position
    // and afterwards moves it along by the text width.
    if (recording_) return;
    const bool updateCp = useCurrent || (dc_.textAlign & 1);
    if (updateCp) at = dc_.current;
    if (!prepare()) return;
    if (options & 0x2)  // ETO_OPAQUE
        painter_.fillRect(rect.normalized(), QColor::fromRgb(dc_.bkColour));
    if (s.isEmpty()) return;
    const FontSpec& spec = dc_.font.font;
    QFont font(spec.face.isEmpty() ? QStringLiteral("Arial") : spec.face);
    font.setPixelSize(kFontPixels);
    font.setWeight(QFont::Weight(std::clamp(spec.weight ? spec.weight : 400, 100, 900)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(font);
    // A negative height is the character height; a positive one the cell's.
    qreal em = std::abs(spec.height);
    // A positive height is the cell height: with height 20 and a 64-pixel font whose ascent plus
    // descent is 80, the em is 20 * 64 / 80 = 16.
    if (spec.height > 0)
        em = spec.height * kFontPixels / std::max<qreal>(1, fm.ascent() + fm.descent());
    // A zero height means 12 points at the device resolution, turned into logical units by the
    // mapping's mean scale; at 96 dpi and scale 1 that is 16.
    if (em == 0)
        em = 12 * pixelsPerMm_ * 25.4 / 72 /
             std::max<qreal>(1e-6, std::sqrt(std::abs(logicalToDevice().determinant())));
    const qreal scale = em / kFontPixels;
    if (!std::isfinite(scale) || scale <= 0) return;

    // The text frame: origin at the reference point, never mirrored.
    const QTransform m = logicalToDevice();
    const QPointF origin = m.map(at);
    QPointF ex = m.map(QPointF(1, 0)) - m.map(QPointF(0, 0));
    QPointF ey = m.map(QPointF(0, 1)) - m.map(QPointF(0, 0));
    // When the mapping flips y, the frame's y axis is turned back so glyphs stay upright, while
    // the x axis keeps the mapping's direction.
    if (m.determinant() < 0) ey = -ey;
    QTransform frame(ex.x(), ex.y(), ey.x(), ey.y(), origin.x(), origin.y());
    // Escapement is in tenths of a degree, and rotating by its negative turns counter-clockwise on
    // the y-down frame, so 900 turns the text by 90°.
    frame.rotate(-spec.escapement / 10.0);
    frame.scale(scale, scale);

    qreal width = 0;
    for (qreal d : dx) width += d;
    // The width is in font pixels: the sum of the dx advances divided by scale, or Qt's measured
    // advance when there is no dx.
    width = dx.empty() ? fm.horizontalAdvance(s) : width / scale;
    qreal x = 0, y = 0;
    // Horizontal alignment 2 ends the text at the point and 6 centres it. Vertical 24 keeps the
    // baseline at the point, 8 puts the descent line there, and any other value puts the top there
    // by moving the baseline down by the ascent.
    switch (dc_.textAlign & 6) {
        case 2:
            x = -width;
            break;
        case 6:
            x = -width / 2;
            break;
        default:
            break;
    }
    switch (dc_.textAlign & 24) {
        case 24:
            break;
        case 8:
            y = -fm.descent();
            break;
        default:
            y = fm.ascent();
    }
    const QTransform t = frame * base_;
    if (!finite(t)) return;
    painter_.setTransform(t);
    // Option 4 clips the text to the device bounding box of the rectangle. The clip is marked
    // dirty at the end, so the state's own clip comes back before the next drawing.
    if (options & 0x4)
        painter_.setClipRect(m.map(rect.normalized()).boundingRect(), Qt::IntersectClip);
    // In background mode 2, without option 2, the text's box is filled with the background colour
    // under the glyphs.
    if (dc_.bkMode == 2 && !(options & 0x2))
        painter_.fillRect(QRectF(x, y - fm.ascent(), width, fm.ascent() + fm.descent()),
                          QColor::fromRgb(dc_.bkColour));
    painter_.setFont(font);
    painter_.setPen(QColor::fromRgb(dc_.textColour));
    if (dx.empty()) {
        painter_.drawText(QPointF(x, y), s);
    } else {
        // With dx, each character or surrogate pair is drawn on its own and then moved by its
        // advance, converted from logical units to font pixels.
        for (qsizetype i = 0; i < s.size(); ++i) {
            const bool pair = s[i].isHighSurrogate() && i + 1 < s.size();
            painter_.drawText(QPointF(x, y), pair ? s.mid(i, 2) : QString(s[i]));
            x += (size_t(i) < dx.size() ? dx[i] : 0) / scale;
            if (pair) ++i;
        }
    }
    if (options & 0x4) clipDirty_ = true;
    // The current position moves along logical x by the width, converted back from font pixels.
    if (updateCp) dc_.current = at + QPointF(width * scale, 0);
}

// The placement maps source pixels onto the logical destination; src 0..100 onto dest 0..50 halves
// the image, and a negative dest size mirrors it. Without alpha blending, any alpha channel is
// dropped so the image is opaque; with it, constantAlpha 128 draws at about 50% opacity. Three
// raster codes map onto Qt's raster operations, one inverts the pixels, and any other code copies.
void GdiPlayer::bitmap(const QImage& image, QRectF src, QRectF dest, quint32 rop, bool alphaBlend,
                       int constantAlpha) {
    if (recording_ || image.isNull() || src.width() == 0 || src.height() == 0 ||
        dest.width() == 0 || dest.height() == 0 || !prepare())
        return;
    const QTransform place =
        QTransform::fromTranslate(-src.left(), -src.top()) *
        QTransform::fromScale(dest.width() / src.width(), dest.height() / src.height()) *
        QTransform::fromTranslate(dest.left(), dest.top());
    const QTransform t = place * painter_.transform();
    if (!finite(t)) return;
    painter_.setTransform(t);
    QImage shown = image;
    if (!alphaBlend && shown.hasAlphaChannel()) shown = shown.convertToFormat(QImage::Format_RGB32);
    painter_.setOpacity(alphaBlend ? constantAlpha / 255.0 : 1.0);
    switch (rop) {
        case 0x008800C6:  // SRCAND
            painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case 0x00EE0086:  // SRCPAINT
            painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case 0x00660046:  // SRCINVERT
            painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        case 0x00330008:  // NOTSRCCOPY
            shown.invertPixels();
            break;
        default:
            break;
    }
    // The source rectangle is drawn in image pixel coordinates, which the placement transform then
    // maps onto dest.
    painter_.drawImage(src, shown, src);
    // The composition mode and opacity are reset for the drawing that follows.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setOpacity(1.0);
}

void GdiPlayer::gradientRect(const QRectF& r, QRgb from, QRgb to, bool vertical) {
    if (recording_ || !prepare()) return;
    // The gradient runs from the left edge to the right, or top to bottom when vertical. It is set
    // in logical coordinates, so a flipped mapping flips it too.
    QLinearGradient g(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
    g.setColorAt(0, QColor::fromRgb(from));
    g.setColorAt(1, QColor::fromRgb(to));
    painter_.fillRect(r.normalized(), g);
}

void GdiPlayer::gradientTriangle(const QPolygonF& triangle, QRgb colour) {
    if (recording_ || !prepare()) return;
    QPainterPath p;
    p.addPolygon(triangle);
    painter_.fillPath(p, QColor::fromRgb(colour));
}

}  // namespace st::pictures
