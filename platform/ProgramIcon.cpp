/*
 * Draws the program icon from one set of proportions scaled to the pixel size: TNoteShape computes
 * the note's rectangle, outline, folded corner, header strip and writing lines, and Paint fills
 * them in a fixed order on a transparent image.
 */
#include "ProgramIcon.h"

#include <QPainter>

namespace programicon {

const QColor Paper(0xFF, 0xE4, 0x4D);
const QColor Edge(0xB0, 0x8A, 0x10);
const QColor Header(0xF0, 0x9A, 0x1A);
const QColor Ink(0x8A, 0x70, 0x20);
const QColor Flap(0xE0, 0xBA, 0x2A);

// Example at s 32: margin 2, fold round(9.6) = 10, note at 2,2 sized 28 x 28, header round(5.12) =
// 5, edge width 1 since only 48 and up get a thicker edge.
TNoteShape::TNoteShape(qreal s)
    : size(s), margin(s >= 32 ? s / 16.0 : 1.0), fold(qRound(s * 0.3)),
      note(margin, margin, s - 2 * margin, s - 2 * margin),
      header(qMax<qreal>(2, qRound(s * 0.16))),
      edgeWidth(s >= 48 ? 1.5 * qMax<qreal>(1, s / 64) : 1.0)
{
    sheet.moveTo(note.topLeft());
    sheet.lineTo(note.right(), note.top());
    sheet.lineTo(note.right(), note.bottom() - fold);
    sheet.lineTo(note.right() - fold, note.bottom());
    sheet.lineTo(note.left(), note.bottom());
    sheet.closeSubpath();
    flap.moveTo(note.right(), note.bottom() - fold);
    flap.lineTo(note.right() - fold, note.bottom() - fold);
    flap.lineTo(note.right() - fold, note.bottom());
    flap.closeSubpath();
    headerRect = QRectF(note.left() + 1, note.top() + 1, note.width() - 2, header);
    // Below 22 pixels the note has no writing lines. At s 32 they start at y 11.8 with step 4.8
    // and stop before 21, giving two lines.
    if (s >= 22) {
        const qreal left = note.left() + s * 0.14;
        const qreal step = s * 0.15;
        for (qreal y = note.top() + header + step; y < note.bottom() - fold * 0.9; y += step)
            lines << QLineF(QPointF(left, y), QPointF(note.right() - s * 0.14, y));
    }
}

QImage Paint(int size)
{
    const TNoteShape n(size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size >= 22);
    if (n.shadow()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 50));
        p.drawPath(n.sheet.translated(n.margin / 2, n.margin / 2));
    }
    p.setPen(QPen(Edge, n.edgeWidth));
    p.setBrush(Paper);
    p.drawPath(n.sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(Header);
    p.drawRect(n.headerRect);
    p.setPen(QPen(Ink, n.lineWidth()));
    for (const QLineF& l : n.lines)
        p.drawLine(l);
    // The flap is drawn last, so it covers the line ends and the outline at the corner.
    p.setPen(QPen(Edge, n.edgeWidth));
    p.setBrush(Flap);
    p.drawPath(n.flap);
    return image;
}

} // namespace programicon
