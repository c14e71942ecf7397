/*
 * Decides where note windows go using only rectangle arithmetic. IsReachable and
 * PullBackIntoWorkAreas keep a window within reach of a work area, and NoteOrderBefore ranks
 * notes. CascadePlacements and TilePlacements turn an ordered item list plus TArrangeParams into
 * target bounds for the notes that take part. The *HereParams helpers rewrite those parameters so
 * an arrangement starts at a given note, and LinkedNotePosition places a note opened from another.
 */
#include "NoteGeometry.h"

#include "types/Priority.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool IsReachable(const QRect& r, const QList<QRect>& areas)
{
    // A note smaller than the reachable size only has to overlap by its own width or height, so a
    // 20x10 note needs a 20x10 piece inside one area.
    const int needW = std::min(ReachableWidth, r.width());
    const int needH = std::min(ReachableHeight, r.height());
    for (const QRect& a : areas) {
        const QRect i = a.intersected(r);
        if (!i.isEmpty() && i.width() >= needW && i.height() >= needH)
            return true;
    }
    return false;
}

QRect PullBackIntoWorkAreas(const QRect& r, const QList<QRect>& areas)
{
    if (areas.isEmpty() || IsReachable(r, areas))
        return r;
    // The area it overlaps most, else the one closest to its centre.
    QRect best = areas.first();
    // Strict greater-than keeps the earliest of equally overlapping areas; bestOverlap stays 0
    // when the note touches none, which sends it to the distance search below.
    qint64 bestOverlap = 0;
    for (const QRect& a : areas) {
        const QRect i = a.intersected(r);
        const qint64 overlap = i.isEmpty() ? 0 : qint64(i.width()) * i.height();
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = a;
        }
    }
    if (bestOverlap == 0) {
        const QPoint c = r.center();
        qint64 bestDist = -1;
        for (const QRect& a : areas) {
            // dx and dy are how far the centre lies outside the area on each axis, 0 when inside;
            // right() and bottom() are the last pixel, as QRect defines them, and squared distance
            // avoids a root.
            const qint64 dx = c.x() < a.left() ? a.left() - c.x() : std::max(0, c.x() - a.right());
            const qint64 dy = c.y() < a.top() ? a.top() - c.y() : std::max(0, c.y() - a.bottom());
            const qint64 d = dx * dx + dy * dy;
            if (bestDist < 0 || d < bestDist) {
                bestDist = d;
                best = a;
            }
        }
    }
    // Example: area 0,0 1920x1080 and r at 2000,100 sized 400x300 keep their size, x is clamped
    // into 0..1520 to 1520, and y stays 100.
    const int w = std::min(r.width(), best.width());
    const int h = std::min(r.height(), best.height());
    const int x = std::clamp(r.x(), best.x(), best.x() + best.width() - w);
    const int y = std::clamp(r.y(), best.y(), best.y() + best.height() - h);
    return QRect(x, y, w, h);
}

bool NoteOrderBefore(const TNoteOrderKey& a, const TNoteOrderKey& b)
{
    if (a.priority != b.priority)
        return a.priority > b.priority;
    // stime.value counts days, so two times 0.5 ms apart give 0.5 here and fall through to the
    // title comparison.
    if (std::abs(a.stime.value - b.stime.value) * 86400000.0 >= 1.0)
        return a.stime.value > b.stime.value;
    return QString::localeAwareCompare(a.title, b.title) > 0;
}

namespace {
bool takesPart(const TArrangeItem& item, int32_t group)
{
    return !item.anchored && (group == -1 || item.group == group);
}
} // namespace

QList<TPlacement> CascadePlacements(const QList<TArrangeItem>& items, const TArrangeParams& p,
                                    int32_t group, const QRect& area)
{
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    QList<TPlacement> out;
    int t = p.Top;
    int l = p.Left;
    // Walks from the last item, so the first note in order is placed last, and the output list
    // follows that placement order.
    for (int i = items.size() - 1; i >= 0; --i) {
        if (!takesPart(items[i], group))
            continue;
        // Once a step reaches the bottom edge, t is held there and later notes line up along it
        // while l keeps moving; e.g. bottom 1000, Height 300, t 750 becomes 700.
        if (t + p.Height > bottom)
            t = bottom - p.Height;
        if (l + p.Width > right)
            l = right - p.Width;
        out << TPlacement{i, QRect(l, t, p.Width, p.Height)};
        t += p.DH;
        l += p.DW;
    }
    return out;
}

QList<TPlacement> TilePlacements(const QList<TArrangeItem>& items, const TArrangeParams& p,
                                 int32_t group, const QRect& area)
{
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    int n = 0;
    for (const TArrangeItem& item : items)
        if (group == -1 || (item.group == group && !item.anchored))
            ++n;
    // Row length is the root of the count plus one, e.g. 9 notes give 4 per row.
    const int perRow = RoundHalfEven(std::sqrt(double(n)) + 1.0);
    QList<TPlacement> out;
    int t = p.Top;
    int l = p.Left;
    int i = 0;
    for (int k = 0; k < items.size(); ++k) {
        if (!takesPart(items[k], group))
            continue;
        ++i;
        // A new row starts when the next note would pass the right edge or the row is full; only
        // the bottom is clipped, so rows beyond it pile onto the last row that fits.
        if (l + p.Width > right || i > perRow) {
            l = p.Left;
            t += p.Height + p.DH;
            i = 1;
        }
        if (t + p.Height > bottom)
            t = bottom - p.Height;
        out << TPlacement{k, QRect(l, t, p.Width, p.Height)};
        l += p.Width + p.DW;
    }
    return out;
}

TArrangeParams CascadeHereParams(TArrangeParams p, const QRect& note, bool anchored)
{
    p.Top = note.y();
    p.Left = note.x();
    p.Width = note.width();
    p.Height = note.height();
    // An anchored note keeps its place, so the cascade begins one step past it.
    if (anchored) {
        p.Top += p.DH;
        p.Left += p.DW;
    }
    return p;
}

TArrangeParams TileHereParams(TArrangeParams p, const QRect& note, bool anchored)
{
    p.Top = note.y();
    p.Left = note.x();
    p.Width = note.width();
    p.Height = note.height();
    // For an anchored note the tiling starts to its right, one DW gap away.
    if (anchored)
        p.Left = note.x() + note.width() + p.DW;
    return p;
}

QPoint LinkedNotePosition(const QRect& from, const QRect& area)
{
    const int spaceBelow = area.y() + area.height() - (from.y() + from.height());
    const int spaceRight = area.x() + area.width() - (from.x() + from.width());
    // Ties go below; e.g. 200 pixels below and 300 to the right put the new note at from's right
    // edge, level with its top.
    if (spaceBelow < spaceRight)
        return QPoint(from.x() + from.width(), from.y());
    return QPoint(from.x(), from.y() + from.height());
}
