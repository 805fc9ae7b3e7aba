#pragma once
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace st::pictures {

// A Windows metafile (EMF, or WMF with or without the placeable header),
// checked on load and drawn by our own player.
class Metafile {
  public:
    enum class Format { Emf, Wmf };

    // Null when the header is not a metafile's; *error says why.
    static Metafile parse(const QByteArray& bytes, QString* error);
    static bool looksLikeEmf(const QByteArray& bytes);
    static bool looksLikeWmf(const QByteArray& bytes);

    bool isNull() const { return bytes_.isEmpty(); }
    Format format() const { return format_; }
    // The picture's size at 96 dots per inch.
    QSizeF naturalSize() const { return natural_; }
    // Plays the records into target. Bad records end the playing.
    void play(QPainter& painter, const QRectF& target) const;

  private:
    QByteArray bytes_;
    Format format_ = Format::Emf;
    QRectF frame_;  // reference device units (EMF) or logical units (WMF)
    qreal pixelsPerMm_ = 96 / 25.4;
    QSizeF natural_;
    qint64 recordsAt_ = 0;  // WMF: offset of the first record
};

}  // namespace st::pictures
