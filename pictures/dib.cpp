/*
 * Decodes device-independent bitmaps, BMP files and icon files into ARGB32 images, within the size
 * limits of PixelsAllowed. DecodeBmp and DecodeIco check their file headers and locate the bitmap
 * data. DecodeDib and DecodeIconDib then run parseHeader, which reads the info header, colour
 * masks and palette into a DibHeader, and decode, which checks compression and depth and fills a
 * transparent image through a Canvas with the RLE or the row decoder. Icons halve the header
 * height and apply the AND mask afterwards, while embedded PNG and JPEG data go to Qt's reader and
 * DecodeJpeg. Each byte is read through ByteView, so short data leave pixels transparent.
 */
#include "dib.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "jpeg.h"

namespace st::pictures {
namespace {

enum Compression : quint32 {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitfields = 6
};

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    int bits = 0;
    // shift is the position of the lowest set bit, and bits the number of set bits above it.
    // Example: the 16-bit green mask 0x03E0 gives shift 5 and bits 5.
    explicit Channel(quint32 m = 0) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m >> shift);
        // A mask with holes counts as its widest contiguous part.
        bits = std::min(bits, 32 - shift);
    }
    // Channels of 8 or more bits keep their top 8 bits; narrower ones are scaled to 0..255 with
    // rounding. Example: with 5 bits the maximum is 31, so x 16 gives (4080 + 15) / 31 = 132 and x
    // 31 gives 255.
    int get(quint32 v) const {
        if (!mask) return 0;
        quint32 x = (v & mask) >> shift;
        if (bits >= 8) return int(x >> (bits - 8)) & 0xFF;
        quint32 max = (1u << bits) - 1;
        return int((x * 255 + max / 2) / max);
    }
};

// What parseHeader learns and decode reads: topDown records a negative stored height, and width
// stays as read.
struct DibHeader {
    qint64 width = 0;
    qint64 height = 0;  // rows, always positive
    bool topDown = false;
    int bpp = 0;
    quint32 compression = kRgb;
    quint32 masks[4] = {0, 0, 0, 0};
    bool masksGiven = false;
    std::vector<QRgb> palette;
    qint64 bitsOffset = 0;  // where the rows of a packed DIB start
};

// The size field at the start picks the layout. A size of 12 means the core header, with 16-bit
// dimensions and 3-byte palette entries. Any other size from 16 to 1024 means the longer header,
// which must be present in full.
bool parseHeader(ByteView info, DibHeader& h, QString* error) {
    const quint32 size = info.u32(0);
    if (!info.has(0, 12) || size < 12)
        return fail(error, QStringLiteral("The bitmap header is cut short."));
    const bool core = size == 12;
    qint64 colours = 0;
    int entrySize = 4;
    if (core) {
        h.width = info.u16(4);
        qint64 height = info.i16(6);
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bpp = info.u16(10);
        entrySize = 3;
    } else {
        if (size < 16 || size > 1024 || !info.has(0, size))
            return fail(error, QStringLiteral("The bitmap header is cut short."));
        h.width = info.i32(4);
        qint64 height = info.i32(8);
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bpp = info.u16(14);
        // Fields that a short header lacks default to no compression and a full palette.
        h.compression = size >= 20 ? info.u32(16) : kRgb;
        colours = size >= 36 ? info.u32(32) : 0;
        // A 64-byte header with compression 3 or 4 stands for the OS/2 codings named in the
        // message, not for bit fields or JPEG.
        if (size == 64 && (h.compression == 3 || h.compression == 4))
            return fail(error, QStringLiteral("OS/2 Huffman and RLE24 bitmaps are not supported."));
    }
    if (!PixelsAllowed(h.width, h.height))
        return fail(error, QStringLiteral("The bitmap's size %1 x %2 is invalid or too large.")
                               .arg(h.width)
                               .arg(h.height));
    switch (h.bpp) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        // Depth 0 is accepted only when embedded JPEG or PNG data carry their own depth.
        case 0:
            if (h.compression == kJpeg || h.compression == kPng) break;
            [[fallthrough]];
        default:
            return fail(error,
                        QStringLiteral("The bitmap's %1 bits per pixel are invalid.").arg(h.bpp));
    }
    qint64 offset = size;
    if (h.compression == kBitfields || h.compression == kAlphaBitfields) {
        const int count = h.compression == kAlphaBitfields ? 4 : 3;
        // Headers of 52 bytes or more hold the masks themselves. A shorter header is followed by
        // three or four masks, which also push the palette and pixel data further back. Example: a
        // 40-byte header with bit fields puts them at 52.
        if (size >= 52) {
            for (int i = 0; i < 3; ++i) h.masks[i] = info.u32(40 + 4 * i);
            if (size >= 56) h.masks[3] = info.u32(52);
        } else {
            for (int i = 0; i < count; ++i) h.masks[i] = info.u32(offset + 4 * i);
            offset += 4 * count;
        }
        h.masksGiven = true;
        if (!h.masks[0] && !h.masks[1] && !h.masks[2])
            return fail(error, QStringLiteral("The bitmap's colour masks are all zero."));
    }
    // Paletted depths read 2^bpp entries unless the header names fewer. Deeper images may carry an
    // optional table of up to 256 entries, which is skipped so that packed pixel data start after
    // it. Example: 8 bits with 0 colours used reads 256 four-byte entries.
    if (h.bpp <= 8 && h.bpp > 0) {
        const qint64 full = qint64(1) << h.bpp;
        colours = colours == 0 || colours > full ? full : colours;
    } else {
        colours = std::min<qint64>(colours, 256);  // an optional table to skip
    }
    for (qint64 i = 0; i < colours; ++i) {
        const qint64 at = offset + i * entrySize;
        // A table cut short keeps the entries already read; the missing indices decode as black
        // through Canvas::colour.
        if (!info.has(at, entrySize)) break;
        h.palette.push_back(qRgb(info.u8(at + 2), info.u8(at + 1), info.u8(at)));
    }
    if (h.bpp > 8) h.palette.clear();
    // bitsOffset counts the full table, even when it was cut short or cleared.
    h.bitsOffset = offset + colours * entrySize;
    return true;
}

// Writes pixels given in file row order. Bottom-up bitmaps store their last image row first, so
// row 0 lands on y = height - 1. Writes outside the image are dropped, which is what bounds RLE
// runs and deltas.
class Canvas {
  public:
    Canvas(const DibHeader& h, QImage& image) : h_(h), image_(image) {}
    void set(qint64 x, qint64 row, QRgb c) {
        if (x < 0 || x >= h_.width || row < 0 || row >= h_.height) return;
        const qint64 y = h_.topDown ? row : h_.height - 1 - row;
        reinterpret_cast<QRgb*>(image_.scanLine(int(y)))[x] = c;
    }
    // Indices beyond the palette give opaque black.
    QRgb colour(quint32 index) const {
        return index < h_.palette.size() ? h_.palette[index] : qRgb(0, 0, 0);
    }

  private:
    const DibHeader& h_;
    QImage& image_;
};

// RLE data come in byte pairs. A nonzero count repeats a value, which for RLE4 means two
// alternating nibbles. A count of 0 is an escape: 0 ends the line, 1 ends the bitmap, 2 moves by
// the next two bytes, and 3 or more copies that many literal pixels.
void decodeRle(const DibHeader& h, ByteView bits, Canvas& canvas) {
    const bool four = h.compression == kRle4;
    qint64 x = 0, row = 0, pos = 0;
    const qint64 n = bits.size();
    // Decoding stops when fewer than two bytes remain or the rows run out; pixels it never reaches
    // stay transparent.
    while (pos + 1 < n && row < h.height) {
        const int count = bits.u8(pos), value = bits.u8(pos + 1);
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i, ++x) {
                const int index = four ? (i % 2 == 0 ? value >> 4 : value & 15) : value;
                canvas.set(x, row, canvas.colour(index));
            }
            continue;
        }
        switch (value) {
            case 0:
                x = 0;
                ++row;
                break;
            case 1:
                return;
            case 2:
                x += bits.u8(pos);
                row += bits.u8(pos + 1);
                pos += 2;
                break;
            default: {
                // Literal runs are padded to an even byte count. Example: an RLE4 run of 5 pixels
                // uses 3 bytes and advances 4.
                const qint64 bytes = four ? (value + 1) / 2 : value;
                for (int i = 0; i < value; ++i, ++x) {
                    const qint64 at = pos + (four ? i / 2 : i);
                    // A literal run cut short by the end of the data ends decoding.
                    if (at >= n) return;
                    const int b = bits.u8(at);
                    canvas.set(x, row, canvas.colour(four ? (i % 2 == 0 ? b >> 4 : b & 15) : b));
                }
                pos += bytes + (bytes & 1);
            }
        }
    }
}

// Rows are padded to a multiple of 4 bytes. Example: width 10 at 24 bits is 240 bits, so (240 +
// 31) / 32 * 4 = 32 bytes a row.
void decodeRows(const DibHeader& h, ByteView bits, DibAlpha alphaMode, Canvas& canvas,
                bool* hadAlpha) {
    const qint64 stride = ((h.width * h.bpp + 31) / 32) * 4;
    quint32 masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    // Without masks in the header, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8. The top byte
    // of a 32-bit pixel is read as alpha only in UseIfAny mode.
    if (!h.masksGiven) {
        if (h.bpp == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        }
        masks[3] = alphaMode == DibAlpha::UseIfAny && h.bpp == 32 ? 0xFF000000 : 0;
    }
    const Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
    bool anyAlpha = false;
    for (qint64 row = 0; row < h.height; ++row) {
        const qint64 start = row * stride;
        // A missing row ends decoding, and that row and all below it stay transparent.
        if (!bits.has(start, stride)) break;
        const uchar* p = bits.data() + start;
        for (qint64 x = 0; x < h.width; ++x) {
            QRgb c;
            switch (h.bpp) {
                case 1:
                    c = canvas.colour((p[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4:
                    c = canvas.colour(x % 2 == 0 ? p[x / 2] >> 4 : p[x / 2] & 15);
                    break;
                case 8:
                    c = canvas.colour(p[x]);
                    break;
                case 24:
                    c = qRgb(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
                    break;
                default: {
                    const quint32 v = h.bpp == 16
                                          ? quint32(p[2 * x] | (p[2 * x + 1] << 8))
                                          : quint32(p[4 * x]) | (quint32(p[4 * x + 1]) << 8) |
                                                (quint32(p[4 * x + 2]) << 16) |
                                                (quint32(p[4 * x + 3]) << 24);
                    // Without an alpha mask every pixel is opaque. anyAlpha records whether any
                    // masked alpha was nonzero, for the padding check in decode.
                    const int alpha = a.mask ? a.get(v) : 255;
                    anyAlpha = anyAlpha || (a.mask && alpha != 0);
                    c = qRgba(r.get(v), g.get(v), b.get(v), alpha);
                }
            }
            canvas.set(x, row, c);
        }
    }
    if (hadAlpha) *hadAlpha = anyAlpha;
}

// Decodes a DIB whose header may claim a different row count (icons).
QImage decode(ByteView info, ByteView bits, DibAlpha alpha, DibHeader& h, bool* hadAlpha,
              QString* error) {
    // Embedded images skip the bit-field and palette handling. The PNG's size is read from its
    // header and checked before its pixels are decoded.
    if (h.compression == kJpeg || h.compression == kPng) {
        const QByteArray data(reinterpret_cast<const char*>(bits.data()), int(bits.size()));
        if (h.compression == kJpeg) return DecodeJpeg(data, error);
        QBuffer buffer;
        buffer.setData(data);
        QImageReader reader(&buffer, "png");
        if (!PixelsAllowed(reader.size().width(), reader.size().height())) {
            fail(error, QStringLiteral("The embedded PNG is invalid or too large."));
            return {};
        }
        return reader.read().convertToFormat(QImage::Format_ARGB32);
    }
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    // RLE8 requires 8 bits per pixel and RLE4 requires 4.
    if (rle && h.bpp != (h.compression == kRle8 ? 8 : 4)) {
        fail(error, QStringLiteral("The bitmap's compression does not fit its depth."));
        return {};
    }
    if (!rle && h.compression != kRgb && h.compression != kBitfields &&
        h.compression != kAlphaBitfields) {
        fail(error,
             QStringLiteral("The bitmap's compression %1 is not supported.").arg(h.compression));
        return {};
    }
    if ((h.compression == kBitfields || h.compression == kAlphaBitfields) && h.bpp != 16 &&
        h.bpp != 32) {
        fail(error, QStringLiteral("Bit fields need 16 or 32 bits per pixel."));
        return {};
    }
    Q_UNUSED(info);
    QImage image(int(h.width), int(h.height), QImage::Format_ARGB32);
    if (image.isNull()) {
        fail(error, QStringLiteral("Not enough memory for the bitmap."));
        return {};
    }
    // Pixels that no decoder reaches stay transparent.
    image.fill(Qt::transparent);
    Canvas canvas(h, image);
    if (rle)
        decodeRle(h, bits, canvas);
    else
        decodeRows(h, bits, alpha, canvas, hadAlpha);
    // Only 32-bit data with default masks in UseIfAny mode get this check, since only there alpha
    // was read from a byte that may be padding.
    if (!rle && alpha == DibAlpha::UseIfAny && h.bpp == 32 && !h.masksGiven && hadAlpha &&
        !*hadAlpha) {
        // No pixel carries alpha: the fourth byte was padding after all.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] |= 0xFF000000;
        }
    }
    return image;
}

}  // namespace

// Without separate pixel data (a default ByteView), the bitmap is packed and its pixels follow the
// header, masks and palette inside info.
QImage DecodeDib(ByteView info, ByteView bits, DibAlpha alpha, QString* error) {
    DibHeader h;
    if (!parseHeader(info, h, error)) return {};
    if (!bits.data()) bits = info.mid(h.bitsOffset);
    bool hadAlpha = false;
    return decode(info, bits, alpha, h, &hadAlpha, error);
}

// An icon image is a packed DIB whose header height counts both the colour (XOR) rows and the
// 1-bit AND mask rows. Example: a 32 by 32 icon states a height of 64.
QImage DecodeIconDib(ByteView packed, QString* error) {
    DibHeader h;
    if (!parseHeader(packed, h, error)) return {};
    h.height /= 2;  // the XOR image; the AND mask follows it
    // A stated height of 1 halves to 0, which leaves no rows.
    if (h.height == 0) {
        fail(error, QStringLiteral("The icon image is empty."));
        return {};
    }
    const ByteView bits = packed.mid(h.bitsOffset);
    bool hadAlpha = false;
    const DibAlpha mode = DibAlpha::UseIfAny;
    QImage image = decode(packed, bits, mode, h, &hadAlpha, error);
    if (image.isNull() || h.compression == kPng || h.compression == kJpeg) return image;
    // 32-bit icons with any nonzero alpha keep that alpha; all others get the AND mask.
    if (h.bpp == 32 && hadAlpha) return image;
    // The AND mask starts after the XOR rows and has its own rows of one bit per pixel, padded to
    // 4 bytes. Example: width 20 needs 4 bytes a row.
    const qint64 xorStride = ((h.width * h.bpp + 31) / 32) * 4;
    const qint64 andStride = ((h.width + 31) / 32) * 4;
    const ByteView mask = bits.mid(xorStride * h.height);
    for (qint64 row = 0; row < h.height; ++row) {
        const qint64 y = h.topDown ? row : h.height - 1 - row;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (qint64 x = 0; x < h.width; ++x) {
            const qint64 at = row * andStride + x / 8;
            // A set mask bit makes the pixel fully transparent; a clear or missing bit makes it
            // opaque.
            const bool transparent = mask.has(at, 1) && ((mask.u8(at) >> (7 - x % 8)) & 1);
            line[x] = transparent ? 0 : (line[x] | 0xFF000000);
        }
    }
    return image;
}

// The 14-byte file header carries the BMP signature and, at offset 10, the start of the pixel
// data; the info header follows it.
QImage DecodeBmp(const QByteArray& bytes, QString* error) {
    const ByteView file(bytes);
    if (!file.has(0, 14) || file.u16(0) != 0x4D42) {
        fail(error, QStringLiteral("Not a BMP file."));
        return {};
    }
    const ByteView info = file.mid(14);
    const qint64 offBits = file.u32(10);
    // A wrong offset (some writers leave 0) falls back to the packed layout.
    const qint64 headerSize = info.u32(0);
    ByteView bits;
    // The offset is used only if it lies past both headers and inside the file.
    if (offBits >= 14 + headerSize && offBits < file.size()) bits = file.mid(offBits);
    // BMP files ignore the top byte of 32-bit pixels unless the header gives an alpha mask.
    return DecodeDib(info, bits, DibAlpha::Ignore, error);
}

// The 6-byte directory header holds a zero first word, type 1 or 2 and the entry count. Each
// 16-byte entry gives width, height, depth, data size and data offset.
QImage DecodeIco(const QByteArray& bytes, QString* error) {
    const ByteView file(bytes);
    const int type = file.u16(2);
    if (!file.has(0, 6) || file.u16(0) != 0 || (type != 1 && type != 2)) {
        fail(error, QStringLiteral("Not an icon file."));
        return {};
    }
    struct Entry {
        qint64 area;
        int bpp;
        ByteView data;
    };
    std::vector<Entry> entries;
    const int count = file.u16(4);
    for (int i = 0; i < count && file.has(6 + 16 * i, 16); ++i) {
        const qint64 at = 6 + 16 * i;
        // A width or height byte of 0 stands for 256.
        const int w = file.u8(at) ? file.u8(at) : 256, h = file.u8(at + 1) ? file.u8(at + 1) : 256;
        const qint64 size = file.u32(at + 8), offset = file.u32(at + 12);
        // Entries with no data or with an offset outside the file are skipped, and mid clips a
        // size that runs past the end.
        if (size == 0 || !file.has(offset, 1)) continue;
        entries.push_back({qint64(w) * h, file.u16(at + 6), file.mid(offset, size)});
    }
    // Largest images come first and, for equal areas, the deepest; the stable sort keeps directory
    // order for full ties.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.area != b.area ? a.area > b.area : a.bpp > b.bpp;
    });
    // why keeps the reason the last tried entry failed, and it is reported only if no entry
    // decodes.
    QString why = QStringLiteral("The icon has no images.");
    for (const Entry& e : entries) {
        static const char png[] = "\x89PNG\r\n\x1a\n";
        QImage image;
        // Entries starting with the PNG signature go to Qt's PNG reader after the size check; all
        // others are decoded as DIBs.
        if (e.data.has(0, 8) && std::memcmp(png, e.data.data(), 8) == 0) {
            QByteArray data(reinterpret_cast<const char*>(e.data.data()), int(e.data.size()));
            QBuffer buffer(&data);
            QImageReader reader(&buffer, "png");
            if (PixelsAllowed(reader.size().width(), reader.size().height()))
                image = reader.read().convertToFormat(QImage::Format_ARGB32);
            else
                why = QStringLiteral("The icon's PNG image is invalid or too large.");
        } else {
            image = DecodeIconDib(e.data, &why);
        }
        // The first entry that decodes is returned.
        if (!image.isNull()) return image;
    }
    fail(error, why);
    return {};
}

}  // namespace st::pictures
