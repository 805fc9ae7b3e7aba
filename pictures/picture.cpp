/*
 * Chooses a decoder for stored picture bytes and wraps the result in a Picture. DecodePicture
 * first requires a known extension. It then lets sniff override that choice when the leading bytes
 * match another kind, and calls the BMP, ICO, JPEG or metafile decoder. A Picture draws either by
 * scaling its raster image or by playing its metafile, and render paints it into a new image.
 */
#include "picture.h"

#include <QPainter>

#include "dib.h"
#include "jpeg.h"

namespace st::pictures {
namespace {

constexpr int kMaxRenderSide = 8192;

// Returns None when no signature matches, which leaves the extension's choice in force; a bitmap
// also needs at least its first 18 bytes present.
PictureKind sniff(const QByteArray& bytes) {
    const ByteView v(bytes);
    if (v.u16(0) == 0xD8FF && v.u8(2) == 0xFF) return PictureKind::Jpeg;
    if (v.u16(0) == 0x4D42 && v.has(0, 18)) return PictureKind::Bitmap;
    if (Metafile::looksLikeEmf(bytes) || Metafile::looksLikeWmf(bytes))
        return PictureKind::Metafile;
    if (v.u16(0) == 0 && (v.u16(2) == 1 || v.u16(2) == 2) && v.u16(4) > 0) return PictureKind::Icon;
    return PictureKind::None;
}

}  // namespace

PictureKind KindForExtension(const QString& ext) {
    QString e = ext.trimmed().toUpper();
    if (e.startsWith(QLatin1Char('.'))) e.remove(0, 1);
    if (e == QLatin1String("BMP")) return PictureKind::Bitmap;
    if (e == QLatin1String("WMF") || e == QLatin1String("EMF")) return PictureKind::Metafile;
    if (e == QLatin1String("JPG") || e == QLatin1String("JPEG")) return PictureKind::Jpeg;
    if (e == QLatin1String("ICO")) return PictureKind::Icon;
    return PictureKind::None;
}

Picture DecodePicture(const QByteArray& bytes, const QString& ext, QString* error) {
    PictureKind kind = KindForExtension(ext);
    // An unknown extension is refused even when the bytes would sniff as a known kind.
    if (kind == PictureKind::None) {
        if (error) *error = QStringLiteral("Pictures of type \"%1\" are not shown.").arg(ext);
        return {};
    }
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("The picture is empty.");
        return {};
    }
    if (const PictureKind actual = sniff(bytes); actual != PictureKind::None) kind = actual;
    switch (kind) {
        case PictureKind::Bitmap: {
            QImage image = DecodeBmp(bytes, error);
            return image.isNull() ? Picture() : Picture(kind, std::move(image));
        }
        case PictureKind::Icon: {
            QImage image = DecodeIco(bytes, error);
            return image.isNull() ? Picture() : Picture(kind, std::move(image));
        }
        case PictureKind::Jpeg: {
            QImage image = DecodeJpeg(bytes, error);
            return image.isNull() ? Picture() : Picture(kind, std::move(image));
        }
        case PictureKind::Metafile: {
            Metafile m = Metafile::parse(bytes, error);
            return m.isNull() ? Picture() : Picture(std::move(m));
        }
        default:
            return {};
    }
}

QSizeF Picture::naturalSize() const {
    return kind_ == PictureKind::Metafile ? metafile_.naturalSize() : QSizeF(image_.size());
}

void Picture::draw(QPainter& painter, const QRectF& target) const {
    // A raster image is stretched with smooth scaling inside a saved painter state; a null image
    // draws nothing.
    if (kind_ == PictureKind::Metafile) {
        metafile_.play(painter, target);
    } else if (!image_.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
        painter.restore();
    }
}

QImage Picture::render(QSize size, QColor background) const {
    if (isNull()) return {};
    if (size.isEmpty()) {
        QSizeF natural = naturalSize();
        // This cap applies to raster images too. Example: a natural size of 20000 by 10000 scales
        // to 8192 by 4096.
        if (natural.width() > kMaxRenderSide || natural.height() > kMaxRenderSide)
            natural.scale(kMaxRenderSide, kMaxRenderSide, Qt::KeepAspectRatio);
        // Each side is at least one pixel, so even a tiny metafile still renders.
        size = QSize(std::max(1, qRound(natural.width())), std::max(1, qRound(natural.height())));
    }
    if (!PixelsAllowed(size.width(), size.height())) return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(background);
    QPainter painter(&out);
    draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return out;
}

}  // namespace st::pictures
