// Writes the placeholder pictures of the resource set as enhanced
// metafiles: mkplaceholders OUTPUT_FOLDER (resources/builtin/METAFILE).
#include <QDir>
#include <QFile>
#include <cstdio>

#include "emfwriter.h"

using st::pictures::EmfWriter;

namespace {

// The extra mark drawn beside the hills: none, a downward arrow or a globe.
enum class Sign { None, Down, Globe };

// Builds one 600 by 80 placeholder: the framed landscape on the left, the optional mark to its
// right, and the text centred further right.
QByteArray placeholder(const QString& text, Sign sign) {
    const QSize size(600, 80);
    EmfWriter w(size);
    // A small framed picture: hills under a sun.
    w.pen(QColor(128, 128, 128), 2);
    w.brush(QColor(235, 240, 245));
    w.roundRect(QRect(8, 14, 60, 50), QSize(10, 10));
    w.pen(QColor(90, 130, 90), 1);
    w.brush(QColor(150, 190, 140));
    w.polygon(
        QPolygon({QPoint(12, 58), QPoint(30, 34), QPoint(42, 48), QPoint(50, 40), QPoint(64, 58)}));
    w.pen(QColor(200, 160, 40), 1);
    w.brush(QColor(245, 200, 60));
    w.ellipse(QRect(46, 20, 12, 12));
    if (sign == Sign::Down) {
        w.pen(QColor(60, 90, 160), 1);
        w.brush(QColor(60, 90, 160));
        w.polygon(QPolygon({QPoint(74, 30), QPoint(84, 30), QPoint(84, 44), QPoint(90, 44),
                            QPoint(79, 58), QPoint(68, 44), QPoint(74, 44)}));
    } else if (sign == Sign::Globe) {
        w.pen(QColor(60, 90, 160), 2);
        w.brush(QColor());
        w.ellipse(QRect(70, 30, 26, 26));
        w.ellipse(QRect(78, 30, 10, 26));
        // A zero-height rectangle at y 43, halfway down the 26-pixel circle, draws the globe's
        // equator.
        w.rectangle(QRect(70, 43, 26, 0));
    }
    w.font(QStringLiteral("Times New Roman"), 32);  // 24 points at 96 dpi
    // Centring on x 350 keeps the text clear of the drawing, which ends near x 96.
    w.centredText(QPoint(350, 50), text, QColor(0, 0, 0));
    return w.finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkplaceholders OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // These file names are the resource names that PlaceholderName returns and that
    // PlaceholderPicture looks up in the METAFILE group.
    const struct {
        const char* name;
        const char* text;
        Sign sign;
    } items[] = {
        {"NoPictures", "No sample pictures available", Sign::None},
        {"SeeSubb", "See subentries for sample pictures", Sign::Down},
        {"NoOrig", "No sample pictures from this origin", Sign::Globe},
    };
    for (const auto& item : items) {
        QFile f(out.filePath(QString::fromLatin1(item.name)));
        // The first file that cannot be opened or written stops the run with exit code 1; files
        // written before it stay on disk.
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(placeholder(QString::fromLatin1(item.text), item.sign)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    return 0;
}
