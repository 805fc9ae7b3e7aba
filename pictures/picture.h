#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

#include "metafile.h"

class QPainter;

namespace st::pictures {

enum class PictureKind { None, Bitmap, Icon, Jpeg, Metafile };

// The decoder that a stored extension selects (".bmp", "JPG", "emf", ...);
// None for extensions that have no decoder.
PictureKind KindForExtension(const QString& ext);

// A decoded picture: a raster image, or a metafile played when drawn.
class Picture {
  public:
    Picture() = default;
    explicit Picture(PictureKind kind, QImage image) : kind_(kind), image_(std::move(image)) {}
    explicit Picture(Metafile metafile)
        : kind_(PictureKind::Metafile), metafile_(std::move(metafile)) {}

    bool isNull() const { return image_.isNull() && metafile_.isNull(); }
    PictureKind kind() const { return kind_; }
    const QImage& image() const { return image_; }
    const Metafile& metafile() const { return metafile_; }
    // Pixels for raster images; the size at 96 dpi for metafiles.
    QSizeF naturalSize() const;
    // Draws the picture stretched into target.
    void draw(QPainter& painter, const QRectF& target) const;
    // The picture at the given size (its natural size when empty), over
    // `background`. Metafile sizes are capped so the image stays bounded.
    QImage render(QSize size = {}, QColor background = Qt::white) const;

  private:
    PictureKind kind_ = PictureKind::None;
    QImage image_;
    Metafile metafile_;
};

// Decodes stored picture bytes. The extension picks the decoder; when the
// bytes plainly are another known kind (a JPEG saved as .bmp) that kind's
// decoder is used. A null picture means nothing could be shown; *error
// then says why.
Picture DecodePicture(const QByteArray& bytes, const QString& ext, QString* error);

}  // namespace st::pictures
