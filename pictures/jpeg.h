#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace st::pictures {

// Decodes a JPEG with libjpeg: baseline, progressive, arithmetic, greyscale,
// CMYK and YCCK (Adobe inverted CMYK included); the EXIF orientation is
// applied. A truncated stream gives the rows that decoded.
QImage DecodeJpeg(const QByteArray& bytes, QString* error);

}  // namespace st::pictures
