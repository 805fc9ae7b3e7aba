#pragma once
#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <optional>
#include <vector>

#include "bytes.h"

namespace st::pictures {

// The drawing state and the GDI objects shared by the EMF and WMF players:
// mapping modes, world transform, pens, brushes, fonts, paths, clipping,
// saved states, text and bitmaps, drawn on a QPainter. Coordinates passed in
// are logical; "device" means the metafile's reference device, which the
// base transform maps onto the target rectangle.
class GdiPlayer {
  public:
    struct FontSpec {
        QString face;
        qreal height = 0;    // logical units; negative: character height
        int escapement = 0;  // tenths of a degree, counter-clockwise
        int weight = 400;
        bool italic = false, underline = false, strikeOut = false;
        int charset = 1;
    };
    struct Object {
        enum Kind { None, Pen, Brush, Font, Region, Other } kind = None;
        QPen pen;
        QBrush brush;
        bool hatched = false;
        FontSpec font;
        QPainterPath region;  // device units
    };

    // frame: the picture's extent in device units, drawn onto target.
    // pixelsPerMm: the reference device's resolution for the metric modes.
    GdiPlayer(QPainter& painter, const QRectF& frame, const QRectF& target, qreal pixelsPerMm,
              bool viewportFollowsWindow);
    ~GdiPlayer();

    // Objects. Slots are bounded by kMaxObjects.
    void setObjectCount(int count);
    void putObject(qint64 index, Object object);  // index < 0: first free slot (WMF)
    void selectObject(qint64 index);              // EMF stock objects have the high bit set
    void deleteObject(qint64 index);
    const Object* object(qint64 index) const;
    static Object makePen(quint32 style, qreal width, QRgb colour, bool geometric);
    static Object makeBrush(quint32 style, QRgb colour, quint32 hatch);
    static Object makePatternBrush(const QImage& image);
    static QRgb colour(quint32 colorref);

    // State.
    void setMapMode(int mode);
    void setWindowOrg(QPointF p);
    void setWindowExt(QSizeF s);
    void setViewportOrg(QPointF p);
    void setViewportExt(QSizeF s);
    void offsetWindowOrg(QPointF d);
    void offsetViewportOrg(QPointF d);
    void scaleWindowExt(qreal xn, qreal xd, qreal yn, qreal yd);
    void scaleViewportExt(qreal xn, qreal xd, qreal yn, qreal yd);
    void setWorldTransform(const QTransform& t);
    void modifyWorldTransform(const QTransform& t, int mode);
    void setTextColour(QRgb c) { dc_.textColour = c; }
    void setBkColour(QRgb c) { dc_.bkColour = c; }
    void setBkMode(int mode) { dc_.bkMode = mode; }
    void setTextAlign(quint32 align) { dc_.textAlign = align; }
    void setPolyFillMode(int mode) { dc_.fillRule = mode == 2 ? Qt::WindingFill : Qt::OddEvenFill; }
    void setArcDirection(int dir) { dc_.clockwise = dir == 2; }
    void setRop2(int rop) { dc_.rop2 = rop; }
    void setMiterLimit(qreal limit) { dc_.miterLimit = limit; }
    void save();
    void restore(int which);  // negative: relative; positive: absolute

    // Clipping. Regions are in device units; rectangles in logical ones.
    enum RegionMode { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };
    void combineClip(const QPainterPath& deviceRegion, int mode);
    void resetClip();
    void intersectClipRect(const QRectF& r);
    void excludeClipRect(const QRectF& r);
    void offsetClip(QPointF d);
    QPainterPath regionFromRects(ByteView rgnData, bool logical) const;

    // Paths.
    void beginPath();
    void endPath() { recording_ = false; }
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath(int mode);
    void widenPath() {}

    // Drawing. Points are logical.
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void polyPolygon(const std::vector<QPolygonF>& polygons);
    void polyPolyline(const std::vector<QPolygonF>& polylines);
    void polyBezier(const QPolygonF& points, bool fromCurrent);
    void polyDraw(const QPolygonF& points, const QByteArray& types);
    void rectangle(const QRectF& r);
    void roundRect(const QRectF& r, QSizeF corner);
    void ellipse(const QRectF& r);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void arc(const QRectF& r, QPointF start, QPointF end, ArcKind kind);
    void angleArc(QPointF centre, qreal radius, qreal start, qreal sweep);
    void setPixel(QPointF p, QRgb c);
    void fillRegion(const QPainterPath& deviceRegion, const QBrush* brush, bool frame);
    void patBlt(const QRectF& r, quint32 rop);
    // Text at a logical point; dx: advances in logical units (may be empty).
    void text(QPointF at, const QString& s, const std::vector<qreal>& dx, quint32 options,
              const QRectF& rect, bool useCurrent);
    QString decode8bit(const QByteArray& bytes) const;
    // A bitmap from source rectangle src (image pixels) to logical dest.
    void bitmap(const QImage& image, QRectF src, QRectF dest, quint32 rop, bool alphaBlend = false,
                int constantAlpha = 255);
    void gradientRect(const QRectF& r, QRgb from, QRgb to, bool vertical);
    void gradientTriangle(const QPolygonF& triangle, QRgb colour);

    QTransform logicalToDevice() const;
    // The painter set up for device-unit drawing by another player sharing
    // it (EMF+): device units mapped to the target, clipped to the frame.
    // Our own clip is set again before our next drawing.
    QPainter& deviceDrawing();
    const QTransform& deviceToTarget() const { return base_; }

  private:
    struct Dc {
        int mapMode = 1;
        QPointF windowOrg, viewportOrg;
        QSizeF windowExt{1, 1}, viewportExt{1, 1};
        bool windowSet = false, viewportSet = false;
        QTransform world;
        Object pen, brush, font;
        QRgb textColour = qRgb(0, 0, 0), bkColour = qRgb(255, 255, 255);
        int bkMode = 2;
        quint32 textAlign = 0;
        Qt::FillRule fillRule = Qt::OddEvenFill;
        bool clockwise = false;
        int rop2 = 13;
        qreal miterLimit = 10;
        std::optional<QPainterPath> clip;
        QPointF current;
    };
    void applyClip();
    bool prepare();  // sets the painter's transform; false when nothing can be drawn
    void draw(const QPainterPath& logicalPath, bool fill, bool stroke);
    void drawDevicePath(const QPainterPath& devicePath, bool fill, bool stroke);
    QBrush deviceBrush(const QTransform& painterTransform) const;
    QPen devicePen(const QTransform& painterTransform, qreal widthScale) const;
    void addToPath(const QPainterPath& logical, bool connect);
    Object stock(quint32 index) const;

    QPainter& painter_;
    QRectF frame_;
    QTransform base_;
    qreal pixelsPerMm_;
    bool viewportFollowsWindow_;
    Dc dc_;
    std::vector<Dc> saved_;
    std::vector<Object> objects_;
    bool recording_ = false;
    QPainterPath path_;  // device units
    bool clipDirty_ = true;
};

}  // namespace st::pictures
