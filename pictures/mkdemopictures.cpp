// Writes the demo database's own drawings: a schematic and a formula as
// enhanced metafiles and the origin tab icons as bitmaps:
// mkdemopictures demo/pictures.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <utility>

#include "emfwriter.h"

using st::pictures::EmfWriter;

namespace {

QByteArray valveSchematic() {
    EmfWriter w(QSize(480, 300));
    w.pen(QColor(40, 40, 40), 2);
    w.brush(QColor(250, 250, 245));
    w.rectangle(QRect(4, 4, 472, 292));
    // Pipe with a valve body and a bellows seal.
    w.pen(QColor(30, 60, 120), 3);
    w.brush(QColor(170, 195, 230));
    w.rectangle(QRect(30, 170, 150, 30));
    w.rectangle(QRect(300, 170, 150, 30));
    w.polygon(QPolygon({QPoint(180, 150), QPoint(300, 220), QPoint(300, 150), QPoint(180, 220)}));
    w.brush(QColor(220, 200, 120));
    w.roundRect(QRect(215, 60, 50, 90), QSize(12, 12));
    w.brush(QColor(200, 60, 60));
    w.ellipse(QRect(220, 30, 40, 30));
    w.font(QStringLiteral("Arial"), 18);
    w.centredText(QPoint(240, 270), QStringLiteral("Клапан з сильфонним ущільненням"),
                  QColor(20, 20, 20));
    w.centredText(QPoint(105, 160), QStringLiteral("DN 50"), QColor(30, 60, 120));
    return w.finish();
}

// The formula of a rich text: mean power as pulse energy over the pulse
// period, P = E / T.
QByteArray powerFormula() {
    EmfWriter w(QSize(150, 64));
    w.pen(QColor(255, 255, 255), 1);
    w.brush(QColor(255, 255, 255));
    w.rectangle(QRect(0, 0, 150, 64));
    w.font(QStringLiteral("Times New Roman"), 24);
    const QColor ink(10, 10, 10);
    w.centredText(QPoint(22, 40), QStringLiteral("P"), ink);
    w.centredText(QPoint(52, 40), QStringLiteral("="), ink);
    w.centredText(QPoint(100, 26), QStringLiteral("E"), ink);
    w.centredText(QPoint(100, 58), QStringLiteral("T"), ink);
    w.pen(ink, 2);
    w.brush(ink);
    w.rectangle(QRect(76, 32, 48, 2));
    return w.finish();
}

// A 16x16 tab icon on the silver that turns transparent.
QImage originIcon(QColor a, QColor b) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(a);
    p.drawEllipse(1, 1, 14, 14);
    p.setBrush(b);
    p.drawRect(5, 5, 6, 6);
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdemopictures OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    for (const auto& [name, bytes] :
         {std::pair{"valve.emf", valveSchematic()}, std::pair{"formula.emf", powerFormula()}}) {
        QFile f(out.filePath(QString::fromLatin1(name)));
        ok = ok && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    ok = ok && originIcon(QColor(40, 110, 200), QColor(255, 255, 255))
                   .save(out.filePath(QStringLiteral("origin_editors.bmp")), "BMP");
    ok = ok && originIcon(QColor(60, 160, 60), QColor(250, 220, 60))
                   .save(out.filePath(QStringLiteral("origin_all.bmp")), "BMP");
    ok = ok && originIcon(QColor(200, 90, 40), QColor(40, 40, 40))
                   .save(out.filePath(QStringLiteral("origin_makers.bmp")), "BMP");
    if (!ok) {
        std::fprintf(stderr, "cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
