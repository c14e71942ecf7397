#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QRectF>

// The program's icon: a yellow note with its header strip, lines of writing
// and a folded corner. One set of proportions serves the tray, the windows'
// icon and the icon theme's files, so they never drift apart.
namespace programicon {

extern const QColor Paper;
extern const QColor Edge;
extern const QColor Header;
extern const QColor Ink;
extern const QColor Flap;

// The note's shapes at size s (pixels, square).
struct TNoteShape
{
    explicit TNoteShape(qreal s);

    qreal size, margin, fold;
    QRectF note;
    qreal header, edgeWidth;
    QPainterPath sheet, flap;
    QRectF headerRect;
    QList<QLineF> lines;
    qreal lineWidth() const { return qMax<qreal>(1, size / 32); }
    // A faint shadow lifts the note off light panels, where there is room.
    bool shadow() const { return size >= 32; }
};

// The icon drawn at size x size pixels on a transparent ground.
QImage Paint(int size);

} // namespace programicon
