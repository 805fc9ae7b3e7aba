#pragma once
#include <QByteArray>
#include <QColor>
#include <QPolygon>
#include <QRect>
#include <QString>

namespace st::pictures {

// Writes a simple enhanced metafile in device pixels at 96 dpi: enough for
// the placeholder pictures and for test fixtures.
class EmfWriter {
  public:
    explicit EmfWriter(QSize size);

    void pen(QColor colour, int width);  // creates and selects a pen
    void brush(QColor colour);           // a solid brush; invalid: none
    void font(const QString& face, int pixelHeight, int weight = 400);
    void rectangle(const QRect& r);
    void roundRect(const QRect& r, QSize corner);
    void ellipse(const QRect& r);
    void polygon(const QPolygon& points);
    // Text centred on x, its baseline at y.
    void centredText(QPoint at, const QString& text, QColor colour);

    QByteArray finish();  // adds the end record and fixes the header

  private:
    void record(quint32 type, const QByteArray& body);
    int nextHandle();
    void select(int handle);

    QSize size_;
    QByteArray records_;
    quint32 count_ = 0;
    int handles_ = 1;  // handle 0 is the metafile itself
};

}  // namespace st::pictures
