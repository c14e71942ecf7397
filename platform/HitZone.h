#pragma once

#include <QRect>
#include <QSize>
#include <Qt>

// The zone of a frameless window (a note, the image viewer) under the
// pointer, in client coordinates: corners and edges size it, the rest moves it.
enum class THitZone
{
    Interior, // moves the window
    BottomRight,
    TopRight,
    BottomLeft,
    TopLeft,
    Left,
    Right,
    Top, // only 3 pixels deep, so a press just below the edge still moves
    Bottom,
};
THitZone HitZoneAt(int x, int y, int clientWidth, int clientHeight);
// The edges a sizing zone drags (none for the interior).
Qt::Edges HitZoneEdges(THitZone zone);
// The pointer shape over a zone; the interior keeps the control's own.
Qt::CursorShape HitZoneCursor(THitZone zone, Qt::CursorShape interior);
// A window's position after snapping each of its edges that lies within
// distance pixels of the same edge of the work area onto it.
QPoint SnapToWorkArea(const QRect& r, const QRect& area, int distance = 10);
// The bounds after dragging the given edges by (dx, dy), holding the
// opposite edges and keeping at least the minimum size.
QRect ResizeByEdges(const QRect& start, Qt::Edges edges, int dx, int dy, QSize minimum);
