/*
 * Classifies a pointer position in a frameless window as a move or sizing zone, maps a zone to its
 * dragged edges and pointer shape, and computes snapped positions and resized bounds from plain
 * rectangles.
 */
#include "HitZone.h"

#include <algorithm>
#include <cstdlib>

// Corners are tested first, so a point in a corner's 7-pixel square wins over both edges. With cw
// 100 and ch 50, (95, 45) is BottomRight, (95, 20) Right, (50, 2) Top, and (50, 5) Interior.
THitZone HitZoneAt(int x, int y, int cw, int ch)
{
    if (x > cw - 7 && y > ch - 7)
        return THitZone::BottomRight;
    if (x > cw - 7 && y < 7)
        return THitZone::TopRight;
    if (x < 7 && y > ch - 7)
        return THitZone::BottomLeft;
    if (x < 7 && y < 7)
        return THitZone::TopLeft;
    if (x < 7)
        return THitZone::Left;
    if (x > cw - 7)
        return THitZone::Right;
    if (y < 3)
        return THitZone::Top;
    if (y > ch - 7)
        return THitZone::Bottom;
    return THitZone::Interior;
}

Qt::Edges HitZoneEdges(THitZone zone)
{
    switch (zone) {
    case THitZone::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    case THitZone::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case THitZone::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case THitZone::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case THitZone::Left:
        return Qt::LeftEdge;
    case THitZone::Right:
        return Qt::RightEdge;
    case THitZone::Top:
        return Qt::TopEdge;
    case THitZone::Bottom:
        return Qt::BottomEdge;
    case THitZone::Interior:
        break;
    }
    // The interior drags no edge, so an empty set tells a caller to move instead.
    return {};
}

Qt::CursorShape HitZoneCursor(THitZone zone, Qt::CursorShape interior)
{
    switch (zone) {
    case THitZone::BottomRight:
    case THitZone::TopLeft:
        return Qt::SizeFDiagCursor;
    case THitZone::TopRight:
    case THitZone::BottomLeft:
        return Qt::SizeBDiagCursor;
    case THitZone::Left:
    case THitZone::Right:
        return Qt::SizeHorCursor;
    case THitZone::Top:
    case THitZone::Bottom:
        return Qt::SizeVerCursor;
    case THitZone::Interior:
        break;
    }
    return interior;
}

QPoint SnapToWorkArea(const QRect& r, const QRect& area, int distance)
{
    const int areaRight = area.x() + area.width();
    const int areaBottom = area.y() + area.height();
    int x = r.x();
    int y = r.y();
    // Left is tested before right and top before bottom, so a window near both takes the left or
    // top edge. Example: area x 0 width 1280, r x 1175 width 100: 1275 lies 5 from 1280, so x
    // becomes 1180.
    if (std::abs(r.x() - area.x()) <= distance)
        x = area.x();
    else if (std::abs(r.x() + r.width() - areaRight) <= distance)
        x = areaRight - r.width();
    if (std::abs(r.y() - area.y()) <= distance)
        y = area.y();
    else if (std::abs(r.y() + r.height() - areaBottom) <= distance)
        y = areaBottom - r.height();
    return QPoint(x, y);
}

QRect ResizeByEdges(const QRect& start, Qt::Edges edges, int dx, int dy, QSize minimum)
{
    int left = start.left();
    int top = start.top();
    int right = start.left() + start.width();
    int bottom = start.top() + start.height();
    // Each dragged edge stops where the size would drop below minimum, with the opposite edge
    // held. Example: left 0, width 100, minimum width 50, dx 80: left = min(80, 50) = 50, width
    // 50.
    if (edges & Qt::LeftEdge)
        left = std::min(left + dx, right - minimum.width());
    if (edges & Qt::RightEdge)
        right = std::max(right + dx, left + minimum.width());
    if (edges & Qt::TopEdge)
        top = std::min(top + dy, bottom - minimum.height());
    if (edges & Qt::BottomEdge)
        bottom = std::max(bottom + dy, top + minimum.height());
    return QRect(left, top, right - left, bottom - top);
}
