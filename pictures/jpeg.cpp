/*
 * Decodes JPEG bytes into a 32-bit QImage through libjpeg, turning libjpeg's fatal errors into
 * longjmp returns. DecodeJpeg owns a Decompressor and drives it through start, begin and readRows
 * in that order. Each phase arms its own jump point in the shared ErrorManager, so an error or a
 * callback abort makes that phase return false, with the text in err.message. The EXIF orientation
 * is read from the saved APP1 markers between the phases and applied to the finished image.
 */
#include "jpeg.h"

#include <csetjmp>
#include <cstdio>

#include "bytes.h"
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace st::pictures {
namespace {

constexpr int kMaxWarnings = 1000;
constexpr int kMaxScans = 1000;  // a progressive file may not loop for ever

// pub must stay the first member, because libjpeg hands back the address of pub as cinfo->err and
// the callbacks cast it straight to ErrorManager.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int warnings = 0;
};

// Formats libjpeg's own text into message, then jumps to the jump point of whichever phase is
// running, so control never returns into libjpeg.
[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    // Negative levels are corrupt-data warnings, and decoding stops after the thousandth one;
    // trace messages at level 0 and above are dropped rather than printed.
    if (level < 0 && ++err->warnings > kMaxWarnings) {
        std::snprintf(err->message, sizeof err->message, "too many errors in the data");
        std::longjmp(err->jump, 1);
    }
}

void onProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "too many scans");
        std::longjmp(err->jump, 1);
    }
}

// Owns the libjpeg state; destroyed normally, never skipped by longjmp
// because it lives outside the functions that call setjmp.
struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    // Set only after jpeg_create_decompress returns, so a failure inside creation leaves nothing
    // for the destructor to destroy.
    bool created = false;
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

// Phase 1: create, read the header, start. No C++ objects live in this
// frame, so the longjmp back to it skips no destructor.
bool start(Decompressor& d, const unsigned char* data, unsigned long size) {
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = onError;
    d.err.pub.emit_message = onMessage;
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.progress.progress_monitor = onProgress;
    d.cinfo.progress = &d.progress;
    d.cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(&d.cinfo, data, size);
    // Keeps APP1 markers of any length so exifOrientation can read the EXIF block after the
    // header.
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

bool begin(Decompressor& d) {
    // Arms a fresh jump point, because the one armed in start belongs to a frame that has already
    // returned and must not be jumped to.
    if (setjmp(d.err.jump)) return false;
    switch (d.cinfo.jpeg_color_space) {
        case JCS_CMYK:
        case JCS_YCCK:
            d.cinfo.out_color_space = JCS_CMYK;
            break;
        default:
            d.cinfo.out_color_space = JCS_EXT_BGRX;  // QImage::Format_RGB32 on little-endian
    }
    jpeg_start_decompress(&d.cinfo);
    return true;
}

// Phase 2: rows straight into the image; *rows counts the decoded ones.
bool readRows(Decompressor& d, uchar* bits, qsizetype stride, uchar* cmykRow, int* rows) {
    // Rows finished before a failure are still reported, since rows points outside this frame; the
    // caller then keeps the partial image.
    if (setjmp(d.err.jump)) return false;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const int y = int(d.cinfo.output_scanline);
        JSAMPROW row = cmykRow ? cmykRow : bits + y * stride;
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) break;
        *rows = y + 1;
        if (!cmykRow) continue;
        // Adobe files store CMYK inverted; others as plain ink amounts.
        const bool inverted = d.cinfo.saw_Adobe_marker;
        auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
        for (JDIMENSION x = 0; x < d.cinfo.output_width; ++x) {
            int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], ye = cmykRow[4 * x + 2],
                k = cmykRow[4 * x + 3];
            // Brings plain CMYK to the inverted form, where 255 means no ink. Example: plain c=0,
            // k=0 become 255 and 255, so red is 255*255/255 = 255; full cyan ink gives red 0.
            if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
            out[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
        }
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

// The EXIF orientation tag (1 to 8), 1 when absent.
int exifOrientation(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 14) continue;
        const ByteView app(m->data, m->data_length);
        if (app.u32(0) != 0x66697845 || app.u16(4) != 0) continue;  // "Exif\0\0"
        const ByteView tiff = app.mid(6);
        // A byte-order mark of 0x4D4D selects big-endian reads; any other value uses the ByteView
        // reads unchanged.
        const bool big = tiff.u16(0) == 0x4D4D;
        auto u16 = [&](qint64 o) {
            return big ? quint16((tiff.u8(o) << 8) | tiff.u8(o + 1)) : tiff.u16(o);
        };
        auto u32 = [&](qint64 o) {
            return big ? (quint32(u16(o)) << 16) | u16(o + 2) : tiff.u32(o);
        };
        const qint64 ifd = u32(4);
        const int count = u16(ifd);
        // Each IFD entry is 12 bytes after the 2-byte count, and the loop also stops at the first
        // entry not wholly inside the block.
        for (int i = 0; i < count && tiff.has(ifd + 2 + 12 * i, 12); ++i) {
            const qint64 e = ifd + 2 + 12 * i;
            if (u16(e) == 0x0112) {
                // Tag 0x0112 is the orientation, a short held in the first two bytes of the value
                // field; a value outside 1 to 8 counts as 1.
                const int v = u16(e + 8);
                return v >= 1 && v <= 8 ? v : 1;
            }
        }
    }
    return 1;
}

// Maps EXIF orientations 2 to 8 onto mirrors and quarter turns; any other value returns the image
// unchanged.
QImage oriented(const QImage& image, int orientation) {
    switch (orientation) {
        case 2:
            return image.mirrored(true, false);
        case 3:
            return image.mirrored(true, true);
        case 4:
            return image.mirrored(false, true);
        case 5:
            return image.transformed(QTransform().rotate(90)).mirrored(true, false);
        case 6:
            return image.transformed(QTransform().rotate(90));
        case 7:
            return image.transformed(QTransform().rotate(-90)).mirrored(true, false);
        case 8:
            return image.transformed(QTransform().rotate(-90));
        default:
            return image;
    }
}

}  // namespace

QImage DecodeJpeg(const QByteArray& bytes, QString* error) {
    Decompressor d;
    auto failed = [&](const char* what) {
        if (error) *error = QStringLiteral("JPEG: %1").arg(QString::fromLocal8Bit(what));
        return QImage();
    };
    if (bytes.size() < 4) return failed("the data is too short");
    if (!start(d, reinterpret_cast<const unsigned char*>(bytes.constData()),
               (unsigned long)bytes.size()))
        return failed(d.err.message);
    if (!PixelsAllowed(d.cinfo.image_width, d.cinfo.image_height))
        return failed("the picture's size is invalid or too large");
    const int orientation = exifOrientation(d.cinfo);  // markers go with the decoder's pool
    if (!begin(d)) return failed(d.err.message);
    const int components = d.cinfo.output_components;
    const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
    // Both colour spaces chosen in begin give four bytes per pixel: BGRX for the RGB32 rows and
    // CMYK for the scratch row.
    if ((cmyk && components != 4) || (!cmyk && components != 4))
        return failed("unexpected colour components");
    QImage image(int(d.cinfo.output_width), int(d.cinfo.output_height), QImage::Format_RGB32);
    if (image.isNull()) return failed("not enough memory");
    // Rows that a truncated stream never reaches stay grey.
    image.fill(Qt::gray);
    QByteArray cmykRow(cmyk ? int(d.cinfo.output_width) * 4 : 0, '\0');
    int rows = 0;
    // A failure after at least one row still returns the partial image and leaves error untouched;
    // only a failure before the first row is reported.
    if (!readRows(d, image.bits(), image.bytesPerLine(),
                  cmyk ? reinterpret_cast<uchar*>(cmykRow.data()) : nullptr, &rows) &&
        rows == 0)
        return failed(d.err.message);
    return oriented(image, orientation);
}

}  // namespace st::pictures
