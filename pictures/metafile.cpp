/*
 * Recognises Windows metafiles by their header bytes and replays them through GdiPlayer. parse
 * checks an EMF or WMF header, works out the picture frame in the units its records use and a
 * natural size at 96 dpi, and keeps the bytes. play later hands that frame and the target
 * rectangle to GdiPlayer and feeds it the records. For a WMF without a placeable header, the frame
 * comes from its first window origin and extent records.
 */
#include "metafile.h"

#include <QPainter>

#include "gdiplayer.h"
#include "players.h"

namespace st::pictures {
namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr quint32 kEmfSignature = 0x464D4520;  // " EMF"

// Rejects empty, negative and absurdly large frames before they become sizes.
bool sane(const QRectF& r) {
    return r.width() > 0 && r.height() > 0 && r.width() < 1e9 && r.height() < 1e9;
}

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// The window a non-placeable WMF sets first: its picture frame.
QRectF firstWindow(ByteView records) {
    QPointF org;
    qint64 pos = 0;
    // Record sizes are counted in 16-bit words. The scan ends at a record under 6 bytes, one
    // running past the data, a zero function, or after kMaxRecords records.
    for (qint64 count = 0; records.has(pos, 6) && count < kMaxRecords; ++count) {
        const qint64 size = qint64(records.u32(pos)) * 2;
        const quint16 func = records.u16(pos + 4);
        if (size < 6 || !records.has(pos, size) || func == 0) break;
        // SetWindowOrg and SetWindowExt store y before x, hence offset 8 for x and 6 for y. A zero
        // extent is skipped and a negative one is normalized.
        if (func == 0x020B) org = QPointF(records.i16(pos + 8), records.i16(pos + 6));
        if (func == 0x020C) {
            const QRectF r(org, QSizeF(records.i16(pos + 8), records.i16(pos + 6)));
            if (r.width() != 0 && r.height() != 0) return r.normalized();
        }
        pos += size;
    }
    return {};
}

}  // namespace

bool Metafile::looksLikeEmf(const QByteArray& bytes) {
    const ByteView v(bytes);
    // An EMF starts with a header record of type 1, whose signature sits at byte 40.
    return v.u32(0) == 1 && v.u32(40) == kEmfSignature;
}

bool Metafile::looksLikeWmf(const QByteArray& bytes) {
    const ByteView v(bytes);
    if (v.u32(0) == kPlaceableKey) return true;
    return (v.u16(0) == 1 || v.u16(0) == 2) && v.u16(2) == 9 &&
           (v.u16(4) == 0x100 || v.u16(4) == 0x300);
}

Metafile Metafile::parse(const QByteArray& bytes, QString* error) {
    Metafile m;
    const ByteView v(bytes);
    if (looksLikeEmf(bytes)) {
        const quint32 headerSize = v.u32(4);
        if (headerSize < 88 || !v.has(0, headerSize)) {
            fail(error, QStringLiteral("The metafile header is cut short."));
            return {};
        }
        m.format_ = Format::Emf;
        const QSizeF device(v.i32(72), v.i32(76)), mm(v.i32(80), v.i32(84));
        // Device pixels over millimetres give the density of the reference device; a ratio of 1000
        // or more keeps the 96 dpi default.
        if (device.width() > 0 && mm.width() > 0 && device.width() / mm.width() < 1000)
            m.pixelsPerMm_ = device.width() / mm.width();
        // The frame is stored in hundredths of a millimetre. Example: a right edge of 10000 is 100
        // mm, which gives a natural width of 100 * 96 / 25.4 ≈ 378 pixels.
        const QRectF frameMm(QPointF(v.i32(24), v.i32(28)) / 100.0,
                             QPointF(v.i32(32), v.i32(36)) / 100.0);
        // The bounds rectangle is inclusive, so one is added to its far edges.
        const QRectF bounds(QPointF(v.i32(8), v.i32(12)),
                            QPointF(v.i32(16) + 1.0, v.i32(20) + 1.0));
        if (sane(frameMm)) {
            m.frame_ = QRectF(frameMm.topLeft() * m.pixelsPerMm_, frameMm.size() * m.pixelsPerMm_);
            m.natural_ = frameMm.size() * (96 / 25.4);
        } else if (sane(bounds)) {
            m.frame_ = bounds;
            m.natural_ = bounds.size() / m.pixelsPerMm_ * (96 / 25.4);
        } else {
            fail(error, QStringLiteral("The metafile has no size."));
            return {};
        }
    } else if (looksLikeWmf(bytes)) {
        m.format_ = Format::Wmf;
        const bool placeable = v.u32(0) == kPlaceableKey;
        m.recordsAt_ = placeable ? 22 : 0;
        const qint64 headerWords = v.u16(m.recordsAt_ + 2);
        if (!v.has(m.recordsAt_, 18) || headerWords != 9) {
            fail(error, QStringLiteral("The metafile header is cut short."));
            return {};
        }
        const ByteView records = v.mid(m.recordsAt_ + 18);
        // Units per inch come from the placeable header, or 1440 when that header is absent or the
        // field is zero. Example: a frame 2880 units wide at 1440 is 2 inches, which is 192
        // pixels.
        const qreal inch = placeable && v.u16(14) ? v.u16(14) : 1440;
        QRectF frame;
        if (placeable)
            frame = QRectF(QPointF(v.i16(6), v.i16(8)), QPointF(v.i16(10), v.i16(12))).normalized();
        if (!sane(frame)) frame = firstWindow(records);
        if (!sane(frame)) {
            fail(error, QStringLiteral("The metafile has no size."));
            return {};
        }
        m.frame_ = frame;
        m.natural_ = frame.size() / inch * 96;
    } else {
        fail(error, QStringLiteral("Not a Windows metafile."));
        return {};
    }
    m.bytes_ = bytes;
    return m;
}

void Metafile::play(QPainter& painter, const QRectF& target) const {
    if (isNull() || target.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The intersecting clip keeps every record's drawing inside target; restore later undoes both
    // the clip and the hints.
    painter.setClipRect(target, Qt::IntersectClip);
    const ByteView v(bytes_);
    if (format_ == Format::Emf) {
        GdiPlayer player(painter, frame_, target, pixelsPerMm_, false);
        PlayEmfRecords(v, player);
    } else {
        GdiPlayer player(painter, frame_, target, 96 / 25.4, true);
        player.setObjectCount(v.u16(recordsAt_ + 10));
        // Records begin after the header, whose size in words is stored at offset 2.
        PlayWmfRecords(v.mid(recordsAt_ + qint64(v.u16(recordsAt_ + 2)) * 2), player);
    }
    painter.restore();
}

}  // namespace st::pictures
