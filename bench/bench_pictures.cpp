// Decode and draw times of the picture corpus's largest files; Qt's own JPEG
// reader on the same bytes is the baseline of the same run.
//   bench_pictures [PICTURE_CORPUS]
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchutil.h"
#include "pictures/picture.h"

using namespace st::pictures;

namespace {

// An unreadable or missing file gives empty bytes, which main takes as the sign of no corpus.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The median of `runs` timings of f, in milliseconds.
double median(int runs, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) t.push_back(st::bench::ms(f));
    std::sort(t.begin(), t.end());
    // With 15 runs this is the eighth-fastest timing, index 7. With 5 runs it is index 2. An even
    // count would take the upper middle.
    return t[t.size() / 2];
}

double qtJpeg(const QByteArray& bytes) {
    return median(15, [&] {
        QBuffer buffer;
        buffer.setData(bytes);
        // Naming the format makes Qt skip content sniffing, so only decoding is timed.
        QImageReader reader(&buffer, "jpeg");
        if (reader.read().isNull()) std::fprintf(stderr, "Qt could not read the JPEG\n");
    });
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Without an argument the corpus is looked for beside the source tree, using the compile-time
    // source path.
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(ST_SOURCE_DIR "/../shared/picture-corpus");
    const QByteArray baselineBytes = readFile(root + "/jpeg/jpeg15_progressive_1600x1200.jpg");
    if (baselineBytes.isEmpty()) {
        std::fprintf(stderr, "no picture corpus at %s\n", qPrintable(root));
        return 1;
    }
    const double baseline = qtJpeg(baselineBytes);
    std::printf("baseline: Qt's JPEG reader, jpeg15 1600x1200 progressive: %.2f ms\n\n", baseline);
    std::printf("%-44s %10s %10s %14s\n", "file", "ours ms", "Qt ms", "ours/Qt");
    for (const char* name :
         {"jpeg/jpeg15_progressive_1600x1200.jpg", "jpeg/jpeg19_cmyk_adobe_transform0_640x480.jpg",
          "jpeg/jpeg01_baseline_420_640x480.jpg"}) {
        const QByteArray bytes = readFile(root + "/" + name);
        // A ratio below 1 in the last column means our decoder was faster on the same bytes.
        const double ours = median(15, [&] { DecodePicture(bytes, "jpg", nullptr); });
        const double qt = qtJpeg(bytes);
        std::printf("%-44s %10.2f %10.2f %14.2f\n", name, ours, qt, ours / qt);
    }
    std::printf("\n%-44s %10s %10s %14s\n", "metafile (decode + draw at natural size)", "ms", "",
                "/ baseline");
    for (const char* name : {"emf/test-107.emf", "emf/test-056.emf", "wmf/lo_13_many_shapes.wmf"}) {
        const QByteArray bytes = readFile(root + "/" + name);
        // The text after the last dot, "emf" or "wmf", selects the decoder.
        const QString ext = QString::fromLatin1(name).section('.', -1);
        // Five runs only, and render() is inside the timing, so the figure covers decoding plus
        // drawing.
        const double ours = median(5, [&] { DecodePicture(bytes, ext, nullptr).render(); });
        // Metafiles have no Qt reader to compare with, so they are scaled against the JPEG
        // baseline time.
        std::printf("%-44s %10.2f %10s %14.2f\n", name, ours, "", ours / baseline);
    }
    return 0;
}
