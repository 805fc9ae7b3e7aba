#pragma once
#include <QImage>
#include <QString>

#include "bytes.h"

namespace st::pictures {

enum class DibAlpha {
    Ignore,    // BMP files: a 32-bit BI_RGB fourth byte is padding
    UseIfAny,  // icons and metafile bitmaps: alpha when any pixel has some
};

// A device-independent bitmap: header (any of the Windows and OS/2 forms),
// masks and colour table in `info`, the pixel rows in `bits`. A null `bits`
// view means the rows follow the colour table in `info` (a packed DIB).
// Rows that are missing are left transparent; a null image means refused.
QImage DecodeDib(ByteView info, ByteView bits, DibAlpha alpha, QString* error);

// Icons store the XOR image and the AND mask in one DIB of double height.
QImage DecodeIconDib(ByteView packed, QString* error);

// A .bmp file (BITMAPFILEHEADER + DIB).
QImage DecodeBmp(const QByteArray& bytes, QString* error);

// A .ico or .cur file: the largest, then deepest entry that decodes.
QImage DecodeIco(const QByteArray& bytes, QString* error);

}  // namespace st::pictures
