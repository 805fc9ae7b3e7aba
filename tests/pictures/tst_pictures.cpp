// The picture decoders and the metafile player on the shared picture corpus.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>
#include <cmath>
#include <cstring>

#include "pictures/dib.h"
#include "pictures/emfwriter.h"
#include "pictures/picture.h"
#include "pictures/rtfpictures.h"
#include "text/rtfreader.h"

using namespace st::pictures;

namespace {

// Builds paths into the picture corpus under ST_SHARED_DIR. With no argument it gives the corpus
// folder itself, which initTestCase looks for.
QString corpus(const QString& rel = {}) {
    return QStringLiteral(ST_SHARED_DIR "/picture-corpus/") + rel;
}

// A file that cannot be opened gives empty bytes rather than a failure here, so the decoder is
// handed an empty buffer.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The extension is passed without its dot, as QFileInfo::suffix returns it.
Picture decodeFile(const QString& path, QString* error = nullptr) {
    return DecodePicture(readFile(path), QFileInfo(path).suffix(), error);
}

// Mean absolute difference per channel (0..255) of two same-sized images.
double meanDifference(const QImage& a, const QImage& b) {
    // Both images are converted to RGB32 first, so alpha is ignored and a Grayscale8 image
    // compares by its grey level in each channel.
    const QImage x = a.convertToFormat(QImage::Format_RGB32),
                 y = b.convertToFormat(QImage::Format_RGB32);
    // Images of different sizes count as the largest difference, 255.
    if (x.size() != y.size()) return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) +
                   std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Example: in a 2 x 1 pair where one pixel differs by 30 in red only, the result is 30 / (3 *
    // 2) = 5.
    return sum / (3.0 * x.width() * x.height());
}

// The part of a picture that is not white, flattened on white.
QImage content(const QImage& image) {
    // Drawing onto white turns transparent areas white, so they fall outside the box.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    // The box grows to take in every pixel whose grey is below 245, so near-white edge pixels are
    // ignored. If no pixel qualifies, the result is a null image.
    QRect box;
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            if (qGray(flat.pixel(x, y)) < 245) box |= QRect(x, y, 1, 1);
    return box.isEmpty() ? QImage() : flat.copy(box);
}

// How far two drawings differ: their non-white parts scaled to one small
// size, mean grey difference 0..255; 255 when the shapes' proportions differ.
double drawingDistance(const QImage& a, const QImage& b) {
    // Trimming to content removes margins and position, so only the drawing's shape and tones are
    // compared.
    const QImage x = content(a), y = content(b);
    if (x.isNull() || y.isNull()) return 255;
    const double ax = double(x.width()) / x.height(), ay = double(y.width()) / y.height();
    // Example: content of 200 x 100 (ratio 2.0) against 150 x 100 (ratio 1.5) gives 2.0 / 1.5 =
    // 1.33. That is above 1.2, so the result is 255 and no pixels are compared.
    if (std::max(ax, ay) / std::min(ax, ay) > 1.2) return 255;
    // Both sides are squeezed to 48 x 48 greyscale, which evens out small pixel-level differences
    // while the layout of the drawing still counts.
    const QSize small(48, 48);
    const QImage p = x.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
    const QImage q = y.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
    return meanDifference(p, q);
}

// EMF+ fixtures: records built by hand and carried in EMF comments spliced
// into a written EMF before its end record.
QByteArray le32(quint32 v) {
    // Writes little-endian, the byte order EMF and EMF+ records use for their integers.
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le16(quint16 v) {
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
// Each float is copied bit for bit into a 32-bit integer, then written little-endian like the
// other fields.
QByteArray f32s(std::initializer_list<float> values) {
    QByteArray b;
    for (float f : values) {
        quint32 v;
        std::memcpy(&v, &f, 4);
        b += le32(v);
    }
    return b;
}
QByteArray plus(quint16 type, quint16 flags, const QByteArray& data) {
    // Builds a record as: 16-bit type, 16-bit flags, 32-bit total size (12 header bytes plus the
    // data), 32-bit data size, then the data. Example: 4 data bytes give a total size of 16 and a
    // data size of 4.
    return le16(type) + le16(flags) + le32(12 + data.size()) + le32(data.size()) + data;
}
QByteArray plusHeader(bool dual) {
    // The flags word is 1 for the dual form, where the file's GDI records may also draw. The
    // emfPlusDraws rows check which of the two is played.
    return plus(0x4001, dual ? 1 : 0, le32(0xDBC01002) + le32(1) + le32(96) + le32(96));
}
QByteArray withComments(QByteArray emf, const QList<QByteArray>& payloads) {
    QByteArray records;
    for (const QByteArray& p : payloads) {
        // Each payload is prefixed with "EMF+" and padded to a multiple of four. Example: "EMF+"
        // plus an 18-byte payload is 22 bytes, so it gets 2 zero bytes, a data size of 24 and a
        // record size of 36.
        QByteArray data = "EMF+" + p;
        data.append((4 - data.size() % 4) % 4, '\0');
        // 70 is the EMF comment record type. The 12 bytes are its type, size and data-size fields.
        records += le32(70) + le32(12 + data.size()) + le32(data.size()) + data;
    }
    // The writer's end record is taken to be the file's last 20 bytes, so every comment lands just
    // before it.
    emf.insert(emf.size() - 20, records);  // before the end record
    // The header's total byte count at offset 48 is rewritten, and its record count at offset 52
    // goes up by one per added comment, so the header still matches the file.
    qToLittleEndian(quint32(emf.size()), emf.data() + 48);
    qToLittleEndian(qFromLittleEndian<quint32>(emf.constData() + 52) + quint32(payloads.size()),
                    emf.data() + 52);
    return emf;
}
// A blue rectangle (10, 10, 30, 20) in EMF+ pixels.
QByteArray plusBlueRect() {
    // One rect at x 10, y 10, 30 wide and 20 high, filled with the colour 0xFF0000FF, which the
    // tests expect to show as blue.
    return plus(0x400A, 0x8000, le32(0xFF0000FF) + le32(1) + f32s({10, 10, 30, 20}));
}

// Fits the natural size inside a side x side square, keeping its proportions, and never below 1 x
// 1. Example: 1000 x 250 at side 512 renders at 512 x 128.
QImage renderCapped(const Picture& pic, int side) {
    QSizeF size = pic.naturalSize();
    size.scale(side, side, Qt::KeepAspectRatio);
    return pic.render(size.toSize().expandedTo(QSize(1, 1)));
}

}  // namespace

// The corpus rows read files from the shared corpus. The EMF+ rows build their files in memory
// with EmfWriter and the helpers above.
class TestPictures : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // Without the corpus every test is skipped rather than failed.
        if (!QDir(corpus()).exists()) QSKIP("the picture corpus is not there");
    }

    void bmpMatchesExpectedPixels_data() {
        QTest::addColumn<QString>("name");
        // One row per BMP in the corpus, in name order. Each is compared with the PNG of the same
        // base name in bmp-expected.
        for (const QString& f : QDir(corpus("bmp")).entryList({"*.bmp"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(f)) << f;
    }
    void bmpMatchesExpectedPixels() {
        QFETCH(QString, name);
        QString error;
        const Picture pic = decodeFile(corpus("bmp/" + name), &error);
        QVERIFY2(!pic.isNull(), qPrintable(error));
        QCOMPARE(pic.kind(), PictureKind::Bitmap);
        // Both sides are brought to ARGB32, so pixels compare in one layout whatever format the
        // decoder returns.
        const QImage got = pic.image().convertToFormat(QImage::Format_ARGB32);
        const QImage want =
            QImage(corpus("bmp-expected/" + QFileInfo(name).completeBaseName() + ".png"))
                .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!want.isNull());
        QCOMPARE(got.size(), want.size());
        int wrong = 0;
        QString first;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
                // A fully transparent pixel has no colour to compare.
                const bool same =
                    qAlpha(a) == qAlpha(b) && (qAlpha(b) == 0 || (a & 0xFFFFFF) == (b & 0xFFFFFF));
                // Every mismatch is counted, but only the first is described in the failure
                // message.
                if (!same && wrong++ == 0)
                    first = QStringLiteral("(%1,%2) got %3 want %4")
                                .arg(x)
                                .arg(y)
                                .arg(a, 8, 16)
                                .arg(b, 8, 16);
            }
        QVERIFY2(wrong == 0,
                 qPrintable(QStringLiteral("%1 pixels differ, first %2").arg(wrong).arg(first)));
    }

    // Each row gives the size of the largest entry the decoder must pick, a corner the drawing
    // leaves transparent, and a centre point that must be opaque. The rows cover PNG entries,
    // alpha channels, AND masks and a directory bpp of 0.
    void iconChoosesLargestEntry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("transparentAt");  // a corner outside the drawing
        QTest::addColumn<QPoint>("opaqueAt");
        QTest::newRow("multi-size, 256 as PNG")
            << "ico01_im_multisize_16_32_48_256.ico" << QSize(256, 256) << QPoint(0, 255)
            << QPoint(128, 128);
        QTest::newRow("mixed depths") << "ico08_mixed_depths_16_32_48_256png.ico" << QSize(256, 256)
                                      << QPoint(0, 255) << QPoint(128, 128);
        QTest::newRow("32-bit alpha")
            << "ico02_im_32bit_alpha_48.ico" << QSize(48, 48) << QPoint(0, 47) << QPoint(24, 24);
        QTest::newRow("8-bit, AND mask") << "ico03_im_palette_andmask_32.ico" << QSize(32, 32)
                                         << QPoint(0, 31) << QPoint(16, 16);
        QTest::newRow("1-bit, AND mask")
            << "ico05_1bit_andmask_32.ico" << QSize(32, 32) << QPoint(31, 31) << QPoint(16, 16);
        QTest::newRow("4-bit, AND mask")
            << "ico06_4bit_andmask_16.ico" << QSize(16, 16) << QPoint(15, 15) << QPoint(8, 8);
        QTest::newRow("24-bit odd width") << "ico07_24bit_andmask_odd_20.ico" << QSize(20, 20)
                                          << QPoint(19, 19) << QPoint(10, 10);
        QTest::newRow("zero alpha: AND mask") << "ico09_32bit_zero_alpha_use_andmask_32.ico"
                                              << QSize(32, 32) << QPoint(31, 31) << QPoint(16, 16);
        QTest::newRow("directory bpp 0") << "ico10_dir_bpp_zero_8bit_32.ico" << QSize(32, 32)
                                         << QPoint(31, 31) << QPoint(16, 16);
        QTest::newRow("8-bit 48") << "ico11_8bit_andmask_48.ico" << QSize(48, 48) << QPoint(47, 47)
                                  << QPoint(24, 24);
        QTest::newRow("PNG only") << "ico12_png_only_64.ico" << QSize(64, 64) << QPoint(63, 63)
                                  << QPoint(32, 32);
    }
    void iconChoosesLargestEntry() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QPoint, transparentAt);
        QFETCH(QPoint, opaqueAt);
        QString error;
        const Picture pic = decodeFile(corpus("ico/" + name), &error);
        QVERIFY2(!pic.isNull(), qPrintable(error));
        QCOMPARE(pic.image().size(), size);
        // Alpha must be exactly 0 at the corner and 255 at the centre, so a mask applied the wrong
        // way round fails on both points.
        QCOMPARE(qAlpha(pic.image().pixel(transparentAt)), 0);
        QCOMPARE(qAlpha(pic.image().pixel(opaqueAt)), 255);
    }

    // The JPEGs of the corpus show one drawing at two sizes: compared with the
    // high-quality one of the same size the colours must agree.
    void jpegColoursAgree_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("tolerance");
        for (const QString& f :
             QDir(corpus("jpeg")).entryList({"*.jpg"}, QDir::Files, QDir::Name)) {
            // The jpeg2 prefix skips every name from jpeg20 to jpeg29, the orientation files
            // tested below among them. jpeg13, jpeg14, jpeg29 and jpeg30 are checked in
            // smallJpegs.
            if (f.startsWith("jpeg13") || f.startsWith("jpeg14") || f.startsWith("jpeg29") ||
                f.startsWith("jpeg30") || f.startsWith("jpeg2"))
                continue;  // tiny or a different drawing: below
            // Greyscale files get a tolerance of 12 instead of 8; their reference is turned to
            // grey before comparing.
            QTest::newRow(qPrintable(f)) << f << (f.contains("grayscale") ? 12.0 : 8.0);
        }
    }
    void jpegColoursAgree() {
        QFETCH(QString, name);
        QFETCH(double, tolerance);
        QString error;
        const Picture pic = decodeFile(corpus("jpeg/" + name), &error);
        QVERIFY2(!pic.isNull(), qPrintable(error));
        // A width of 333 marks the odd-sized drawing, whose high-quality file is its reference.
        // Every other file is compared with the 640 x 480 baseline, scaled to the file's size.
        const bool odd = pic.image().width() == 333;
        QImage ref =
            decodeFile(corpus(odd ? "jpeg/jpeg16_q95_float_dct_odd_333x217.jpg"
                                  : "jpeg/jpeg02_baseline_444_640x480.jpg"))
                .image()
                .scaled(pic.image().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // A grey file is compared with a grey reference, so the difference counts grey levels
        // only.
        if (name.contains("grayscale")) ref = ref.convertToFormat(QImage::Format_Grayscale8);
        const double diff = meanDifference(pic.image(), ref);
        QVERIFY2(diff < tolerance, qPrintable(QString::number(diff)));
        // The yellow square at the top left: rows not flipped, CMYK not inverted.
        const QRgb corner = pic.image().pixel(16, 16);
        // A grey pixel needs red and blue within 3 of each other. The odd-sized drawing skips the
        // corner check.
        if (name.contains("grayscale"))
            QVERIFY(qAbs(qRed(corner) - qBlue(corner)) < 3);
        else if (!odd)
            QVERIFY2(qRed(corner) > 200 && qGreen(corner) > 200 && qBlue(corner) < 80,
                     qPrintable(QString::number(corner, 16)));
    }

    void jpegExifOrientationApplied_data() {
        QTest::addColumn<int>("orientation");
        for (int i = 2; i <= 8; ++i) QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void jpegExifOrientationApplied() {
        QFETCH(int, orientation);
        const QImage upright = decodeFile(corpus("jpeg/jpeg21_exif_orientation_1.jpg")).image();
        // Orientation 6, for example, reads jpeg26_exif_orientation_6.jpg. Once its orientation is
        // applied it must match the orientation 1 file in size and nearly in pixels.
        const QString name = QStringLiteral("jpeg/jpeg2%1_exif_orientation_%2.jpg")
                                 .arg(orientation)
                                 .arg(orientation);
        const QImage shown = decodeFile(corpus(name)).image();
        QCOMPARE(shown.size(), upright.size());
        QVERIFY(meanDifference(shown, upright) < 6);
    }

    void smallJpegs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1x1") << "jpeg13_1x1.jpg" << QSize(1, 1);
        QTest::newRow("17x9") << "jpeg14_odd_17x9.jpg" << QSize(17, 9);
        QTest::newRow("COM, no JFIF") << "jpeg29_no_jfif_com_segment_17x9.jpg" << QSize(17, 9);
        QTest::newRow("fill bytes") << "jpeg30_fill_bytes_before_markers_17x9.jpg" << QSize(17, 9);
    }
    void smallJpegs() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QString error;
        const Picture pic = decodeFile(corpus("jpeg/" + name), &error);
        QVERIFY2(!pic.isNull(), qPrintable(error));
        QCOMPARE(pic.image().size(), size);
    }

    // Hostile headers are refused before anything large is allocated.
    void hostileSizesRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("bmp 100000x100000") << "bmp_huge_dims_100000x100000_24bit.bmp";
        QTest::newRow("bmp rle 100000x100000") << "bmp_huge_dims_100000x100000_rle8.bmp";
        QTest::newRow("bmp height INT_MIN") << "bmp_huge_dims_negative_height_min_int.bmp";
        QTest::newRow("bmp width 0") << "bmp_width_zero.bmp";
        QTest::newRow("bmp width -16") << "bmp_width_negative.bmp";
        QTest::newRow("bmp 7 bpp") << "bmp_bpp_7_invalid.bmp";
        QTest::newRow("bmp zero masks") << "bmp_bitfields_zero_masks.bmp";
        QTest::newRow("jpeg 65500x65500") << "jpeg_huge_dims_65500x65500.jpg";
        QTest::newRow("jpeg height 0") << "jpeg_sof_height_zero.jpg";
        QTest::newRow("jpeg SOI only") << "jpeg_soi_only.jpg";
        QTest::newRow("ico DIB 100000x100000") << "ico_dib_huge_dims.ico";
        QTest::newRow("ico type 7") << "ico_bad_type_7.ico";
        QTest::newRow("wmf in header") << "wmf_truncated_placeable_header.wmf";
        QTest::newRow("emf in header") << "emf_truncated_in_header.emf";
        QTest::newRow("text as wmf") << "text_named.wmf";
    }
    void hostileSizesRefused() {
        QFETCH(QString, name);
        QString error;
        const Picture pic = decodeFile(corpus("bad/" + name), &error);
        // Refusal needs both a null picture and a non-empty error.
        QVERIFY(pic.isNull());
        QVERIFY(!error.isEmpty());
    }

    // Wrong extensions: the content decides.
    void contentBeatsExtension() {
        // The bytes decide the kind, whatever the name says. An extension the decoder does not
        // take, .gif here, still refuses even a valid BMP, with an error.
        QCOMPARE(decodeFile(corpus("bad/jpeg_bytes_named.bmp")).kind(), PictureKind::Jpeg);
        QCOMPARE(decodeFile(corpus("bad/bmp_bytes_named.emf")).kind(), PictureKind::Bitmap);
        QString error;
        QVERIFY(
            DecodePicture(readFile(corpus("bmp/bmp13_24bit_31x17.bmp")), ".gif", &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    // References drawn by LibreOffice 7.4 (soffice --headless --convert-to
    // png, trimmed to the drawing): our player must draw the same picture.
    // The last rows pair a file with another's reference: the measure must
    // tell them apart.
    void metafileLooksLikeReference_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("flipped");  // our drawing upside down
        const QString refs = QStringLiteral(ST_SOURCE_DIR "/tests/pictures/reference/");
        // Each reference is named after its corpus file plus .png, so chopping four characters
        // gives the file name: poi_santa.wmf.png gives poi_santa.wmf. Names ending .emf are looked
        // for in emf/, all others in wmf/.
        for (const QString& r : QDir(refs).entryList({"*.png"}, QDir::Files, QDir::Name)) {
            const QString file = r.chopped(4);
            const QString dir = file.endsWith(".emf") ? "emf/" : "wmf/";
            QTest::newRow(qPrintable(file)) << corpus(dir + file) << refs + r << true << false;
        }
        QTest::newRow("car against santa")
            << corpus("wmf/rtfjs_car-1.wmf") << refs + "poi_santa.wmf.png" << false << false;
        QTest::newRow("pies against bitmaps")
            << corpus("emf/lo_20_arcs_pies.emf") << refs + "lo_09_embedded_bitmap.emf.png" << false
            << false;
        // Flipped rows mirror our drawing vertically before comparing, and these rows must come
        // out different, so the measure has to notice an upside-down picture.
        QTest::newRow("car upside down")
            << corpus("wmf/rtfjs_car-1.wmf") << refs + "rtfjs_car-1.wmf.png" << false << true;
        QTest::newRow("EMF+ upside down")
            << corpus("emf/test-038.emf") << refs + "test-038.emf.png" << false << true;
        QTest::newRow("text upside down") << corpus("emf/lo_07_text_cyrillic.emf")
                                          << refs + "lo_07_text_cyrillic.emf.png" << false << true;
    }
    void metafileLooksLikeReference() {
        QFETCH(QString, file);
        QFETCH(QString, reference);
        QFETCH(bool, same);
        QFETCH(bool, flipped);
        QString error;
        const Picture pic = decodeFile(file, &error);
        QVERIFY2(!pic.isNull(), qPrintable(error));
        // Rendered within 512 x 512 at the natural proportions, so the proportion check in
        // drawingDistance sees the picture's own shape.
        const QImage ours = renderCapped(pic, 512);
        const double distance =
            drawingDistance(flipped ? ours.mirrored(false, true) : ours, QImage(reference));
        // One threshold, 14, serves both ways: matching rows must fall below it, mismatched rows
        // at or above it.
        if (same)
            QVERIFY2(distance < 14, qPrintable(QString::number(distance)));
        else
            QVERIFY2(distance >= 14, qPrintable(QString::number(distance)));
    }

    // EMF+ drawing on a 100 x 50 picture shown at twice its size: the point
    // must take the colour, the other stay white.
    void emfPlusDraws_data() {
        QTest::addColumn<QByteArray>("emf");
        QTest::addColumn<QPoint>("coloured");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QPoint>("white");
        const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);
        // Both base files are 100 x 50 and are rendered at 200 x 100, so every coordinate doubles.
        // The blue rect (10..40 by 10..30) lands on 20..80 by 20..60, which holds (50, 40) but not
        // (110, 40). The red GDI rect (60..90 by 10..30) lands on 120..180 by 20..60, which holds
        // (150, 40).
        EmfWriter blank(QSize(100, 50));
        const QByteArray none = blank.finish();
        EmfWriter gdi(QSize(100, 50));
        gdi.pen(Qt::red, 0);
        gdi.brush(Qt::red);
        gdi.rectangle(QRect(60, 10, 30, 20));
        const QByteArray redRect = gdi.finish();
        QTest::newRow("EMF+ only: fill rects")
            << withComments(none, {plusHeader(false) + plusBlueRect()}) << QPoint(50, 40) << blue
            << QPoint(110, 40);
        QTest::newRow("dual without GDI drawing: EMF+")
            << withComments(none, {plusHeader(true) + plusBlueRect()}) << QPoint(50, 40) << blue
            << QPoint(110, 40);
        // When a dual file also has GDI drawing, only the GDI part is played, so the blue EMF+
        // rect leaves (50, 40) white.
        QTest::newRow("dual with GDI drawing: GDI only")
            << withComments(redRect, {plusHeader(true) + plusBlueRect()}) << QPoint(150, 40) << red
            << QPoint(50, 40);
        // In millimetres at 96 per inch, the rect 10, 5, 10, 5 becomes about 37.8..75.6 by
        // 18.9..37.8 pixels, doubled to 76..151 by 38..76. So (120, 60) is inside and (60, 60) is
        // to its left.
        QTest::newRow("page unit millimetre")
            << withComments(
                   none, {plusHeader(false) + plus(0x4030, 6, f32s({1})) +
                          plus(0x400A, 0x8000, le32(0xFF0000FF) + le32(1) + f32s({10, 5, 10, 5}))})
            << QPoint(120, 60) << blue << QPoint(60, 60);
        // A triangle path (float points, the last closing) filled by a brush
        // object, moved by a world translation.
        const QByteArray path = le32(0xDBC01002) + le32(3) + le32(0) + f32s({0, 0, 40, 0, 0, 30}) +
                                QByteArray("\x00\x01\x81\x00", 4);
        const QByteArray brush = le32(0xDBC01002) + le32(0) + le32(0xFF0000FF);
        // The path is stored as object 5 and the brush as object 7, and the fill record names
        // both. Moved by (50, 10), the triangle's corners are (50, 10), (90, 10), (50, 40),
        // doubled to (100, 20), (180, 20), (100, 80). So (110, 30) lies inside, while (170, 70) is
        // past the sloping edge.
        QTest::newRow("path object, brush object, translation")
            << withComments(none, {plusHeader(false) + plus(0x4008, 0x0300 | 5, path) +
                                   plus(0x4008, 0x0100 | 7, brush) +
                                   plus(0x402D, 0, f32s({50, 10})) + plus(0x4014, 5, le32(7))})
            << QPoint(110, 30) << blue << QPoint(170, 70);
        // A 4-unit pen: its colour from its solid brush, drawn around a rect.
        const QByteArray pen = le32(0xDBC01002) + le32(0) + le32(0) + le32(2) + f32s({4}) +
                               le32(0xDBC01002) + le32(0) + le32(0xFFFF0000);
        // A 4-unit pen on the edge at x 10 covers about 8..12, doubled to 16..24. So (20, 40) on
        // the left edge is red, while (60, 40) inside the rect stays white.
        QTest::newRow("pen object, draw rects")
            << withComments(none, {plusHeader(false) + plus(0x4008, 0x0200 | 1, pen) +
                                   plus(0x400B, 1, le32(1) + f32s({10, 10, 60, 30}))})
            << QPoint(20, 40) << red << QPoint(60, 40);
        // Saved state restored: the second rect is drawn untranslated.
        QTest::newRow("save and restore")
            << withComments(none, {plusHeader(false) + plus(0x4025, 0, le32(3)) +
                                   plus(0x402D, 0, f32s({1000, 1000})) + plus(0x4026, 0, le32(3)) +
                                   plusBlueRect()})
            << QPoint(50, 40) << blue << QPoint(110, 40);
    }
    void emfPlusDraws() {
        QFETCH(QByteArray, emf);
        QFETCH(QPoint, coloured);
        QFETCH(QRgb, colour);
        QFETCH(QPoint, white);
        QString error;
        const Picture pic = DecodePicture(emf, "emf", &error);
        QVERIFY2(!pic.isNull(), qPrintable(error));
        // Twice the 100 x 50 natural size, so each row's points are picture coordinates doubled.
        const QImage shown = pic.render(QSize(200, 100));
        QCOMPARE(QColor(shown.pixel(coloured)), QColor(colour));
        QCOMPARE(QColor(shown.pixel(white)), QColor(Qt::white));
    }

    // Bad EMF+ data in one comment is dropped: no crash, no hang, and the
    // next comment's rect is still drawn.
    void emfPlusHostileData_data() {
        QTest::addColumn<QByteArray>("bad");
        const QByteArray v = le32(0xDBC01002);
        // These first rows claim sizes beyond the bytes the comment holds, or a size of zero. The
        // player must neither read past the data nor loop on them.
        QTest::newRow("size past the end") << le16(0x400A) + le16(0x8000) + le32(0x7FFFFFF0) +
                                                  le32(20) + le32(0xFFFF0000) + le32(1);
        QTest::newRow("data size past the size")
            << le16(0x400A) + le16(0x8000) + le32(12) + le32(0xFFFFFFF0);
        QTest::newRow("zero size") << le16(0x400A) + le16(0) + le32(0) + le32(0);
        QTest::newRow("rect count past the end")
            << plus(0x400A, 0x8000, le32(0xFFFF0000) + le32(0xFFFFFFFF) + f32s({0, 0, 1}));
        QTest::newRow("object id past 63")
            << plus(0x4008, 0x0100 | 200, v + le32(0) + le32(0xFFFF0000)) +
                   plus(0x400A, 0, le32(200) + le32(1) + f32s({0, 0, 100, 50}));
        QTest::newRow("path count past the end")
            << plus(0x4008, 0x0300, v + le32(0xFFFFFFFF) + le32(0x1000) + f32s({1, 2}));
        QTest::newRow("pen dash count past the end") << plus(
            0x4008, 0x0200, v + le32(0) + le32(0x1100) + le32(0) + f32s({1}) + le32(0xFFFFFFFF));
        QTest::newRow("string length past the end")
            << plus(0x4008, 0x0600, v + f32s({12}) + le32(3) + le32(0) + le32(0) + le32(1000)) +
                   plus(0x401C, 0x8000,
                        le32(0xFF000000) + le32(0) + le32(0xFFFFFFFF) + f32s({0, 0, 0, 0}));
        QTest::newRow("transforms of NaN") << plus(0x402A, 0, f32s({NAN, 0, 0, NAN, 0, 0})) +
                                                  plus(0x402E, 0, f32s({0, 0})) +
                                                  plus(0x4030, 3, f32s({INFINITY}));
        // A restore with no save before it, then 3000 saves, tests both ends of the saved-state
        // handling.
        QTest::newRow("restore without save, many saves")
            << plus(0x4026, 0, le32(9)) + plus(0x4025, 0, le32(1)).repeated(3000);
        // Only 6 of the record's 12 header bytes remain.
        QTest::newRow("record header cut short") << plus(0x4002, 0, {}).left(6);
    }
    void emfPlusHostileData() {
        QFETCH(QByteArray, bad);
        EmfWriter blank(QSize(100, 50));
        // The bad data follows a valid header in the first comment. The blue rect comes in a
        // second, separate comment, so it only shows if playing goes on after the damage.
        const QByteArray emf =
            withComments(blank.finish(), {plusHeader(false) + bad, plusBlueRect()});
        const Picture pic = DecodePicture(emf, "emf", nullptr);
        QVERIFY(!pic.isNull());
        const QImage shown = pic.render(QSize(200, 100));
        // (50, 40) is inside the blue rect at twice size, so blue there proves the second comment
        // was played.
        QCOMPARE(QColor(shown.pixel(50, 40)), QColor(Qt::blue));
    }

    // Our writer's EMF drawn at twice its size lands where it was drawn.
    void writtenEmfPlaysInPlace() {
        EmfWriter w(QSize(100, 50));
        w.pen(Qt::red, 0);
        w.brush(Qt::red);
        w.rectangle(QRect(10, 10, 30, 20));
        const Picture pic = DecodePicture(w.finish(), "emf", nullptr);
        QCOMPARE(pic.kind(), PictureKind::Metafile);
        // The natural width may be off from 100 by less than 2, to allow for rounding in the
        // written frame.
        QVERIFY(qAbs(pic.naturalSize().width() - 100) < 2);
        const QImage shown = pic.render(QSize(200, 100));
        // The rect (10..40 by 10..30) doubles to 20..80 by 20..60. So (50, 40) is inside, (10, 10)
        // is above and left of it, and (90, 40) is to its right.
        QCOMPARE(shown.pixel(50, 40), qRgb(255, 0, 0));
        QCOMPARE(shown.pixel(10, 10), qRgb(255, 255, 255));
        QCOMPARE(shown.pixel(90, 40), qRgb(255, 255, 255));
    }

    // A metafile inside a rich text is drawn by our player at its goal size.
    void metafileInsideRtf() {
        EmfWriter w(QSize(100, 50));
        w.pen(Qt::red, 0);
        w.brush(Qt::red);
        w.rectangle(QRect(10, 10, 30, 20));
        // picw and pich give the metafile's own size; picwgoal and pichgoal give the shown size in
        // twips. The EMF bytes follow as hex, the form RTF uses for picture data.
        const QByteArray rtf =
            "{\\rtf1 {\\pict\\emfblip\\picw2646\\pich1323"
            "\\picwgoal1500\\pichgoal750 " +
            w.finish().toHex() + "}}";
        // Installs this module's decoder for pictures the RTF reader meets. It is cleared at the
        // end so that later tests get the reader's default.
        st::pictures::UseForRtfPictures();
        QTextDocument doc;
        QTextCursor c(&doc);
        QVERIFY(st::text::InsertRtf(c, rtf));
        QImage shown;
        // The image fragments are searched for their resource name, and the image stored under
        // that name is fetched from the document. The last one found is kept; this RTF has one.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    const QString name = it.fragment().charFormat().toImageFormat().name();
                    shown = doc.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
                }
        QCOMPARE(shown.size(), QSize(100, 50));  // 1500 x 750 twips at 96 dpi
        QCOMPARE(QColor(shown.pixel(20, 20)), QColor(Qt::red));
        // Outside the drawn rect the picture is transparent, not white.
        QCOMPARE(qAlpha(shown.pixel(80, 40)), 0);
        st::text::SetRtfPictureDecoder({});
    }

    // The placeholder pictures of the resource set: EMF files with a line of
    // text that our player draws across most of the width.
    void placeholdersAreMetafiles_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("NoPictures") << "NoPictures";
        QTest::newRow("SeeSubb") << "SeeSubb";
        QTest::newRow("NoOrig") << "NoOrig";
    }
    void placeholdersAreMetafiles() {
        QFETCH(QString, name);
        QString error;
        // Decoded with a .emf extension. looksLikeEmf then checks that the bytes themselves are
        // EMF, not only that they decode.
        const Picture pic = DecodePicture(
            readFile(ST_SOURCE_DIR "/resources/builtin/METAFILE/" + name), ".emf", &error);
        QVERIFY2(!pic.isNull(), qPrintable(error));
        QVERIFY(
            Metafile::looksLikeEmf(readFile(ST_SOURCE_DIR "/resources/builtin/METAFILE/" + name)));
        // content trims the white margin, so the drawn width is the span of the text line. It must
        // exceed 80% of the natural width, and the height must exceed 30 pixels.
        const QImage drawn = content(pic.render());
        QVERIFY(drawn.width() > pic.naturalSize().width() * 0.8);
        QVERIFY(drawn.height() > 30);
    }

    // Every corpus file decodes (or, in bad/, may be refused) and renders
    // without a crash, a hang or an unbounded allocation.
    void everyCorpusFileDecodesOrIsRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("mustDecode");
        // Files in bad/ may still decode; files in every other folder must decode.
        for (const char* dir : {"bmp", "ico", "jpeg", "wmf", "emf", "bad"})
            for (const QString& f : QDir(corpus(dir)).entryList(QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(dir + QStringLiteral("/") + f))
                    << corpus(dir + QStringLiteral("/") + f) << (QString(dir) != "bad");
    }
    void everyCorpusFileDecodesOrIsRefused() {
        QFETCH(QString, path);
        QFETCH(bool, mustDecode);
        QString error;
        QElapsedTimer timer;
        timer.start();
        const Picture pic = decodeFile(path, &error);
        if (mustDecode) QVERIFY2(!pic.isNull(), qPrintable(error));
        // A decoded picture is rendered within 400 x 400 and must yield an image. A refused one
        // must carry an error.
        if (!pic.isNull()) {
            QSizeF size = pic.naturalSize();
            size.scale(400, 400, Qt::KeepAspectRatio);
            const QImage shown = pic.render(size.toSize().expandedTo(QSize(1, 1)));
            QVERIFY(!shown.isNull());
        } else {
            QVERIFY(!error.isEmpty());
        }
        // Decoding and rendering together must finish within 5 seconds.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
