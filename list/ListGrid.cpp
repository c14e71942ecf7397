/*
 * A table view for the note list. It has a narrow vertical header that draws a triangle at the
 * current row, fixed row heights, whole-row extended selection and its own shift-click range.
 * SetAnchor records the anchor both as a row and as its note's key. SelectRangeToAnchor finds the
 * anchor again by that key when a rebuild has moved it, adds the range to the selection and moves
 * the current index without touching the selection. A shift-click is taken over in
 * mousePressEvent, and FShiftPress makes the matching move and release events skip the base view
 * so the range stays as made.
 */
#include "ListGrid.h"

#include "ListModel.h"
#include "ListRowDelegate.h"

#include <QBitArray>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// The row indicator: a triangle beside the current row, as grids on this
// kind of desktop mark it.
class TRowIndicator : public QHeaderView
{
public:
    explicit TRowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true); // a click selects the row, as before
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (!selectionModel() || selectionModel()->currentIndex().row() != logicalIndex)
            return;
        // The triangle is at most 9 pixels tall and 4 less than the section, and half as wide
        // rounded up, at least 3. A 20-pixel section gives h 9 and w 5; a 10-pixel one gives h 6
        // and w 3, centred in the section.
        const int h = std::min(rect.height() - 4, 9);
        const int w = std::max(3, (h + 1) / 2);
        const int left = rect.left() + (rect.width() - w) / 2;
        const int top = rect.top() + (rect.height() - h) / 2;
        const QPoint points[] = {{left, top}, {left + w, top + h / 2}, {left, top + h - 1}};
        // Saving and restoring keeps the clip, pen and brush from leaking into the painting of
        // other sections.
        painter->save();
        // The section's painting may leave an empty clip behind.
        painter->setClipRect(rect);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(points, 3);
        painter->restore();
    }
};
} // namespace

TListGrid::TListGrid(QWidget* parent) : QTableView(parent)
{
    // The header is replaced first, so the later verticalHeader() calls configure the indicator
    // itself.
    setVerticalHeader(new TRowIndicator(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setItemDelegate(new TListRowDelegate(this));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setStretchLastSection(false);
    // Fixed row heights: a hundred thousand rows must not be measured one by one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
    verticalHeader()->setHighlightSections(true);
    verticalHeader()->setFixedWidth(14); // the row indicator
}

void TListGrid::setListModel(TListModel* model)
{
    // The typed pointer is kept for Row and FindKey, which plain QAbstractItemModel does not
    // offer.
    FModel = model;
    setModel(model);
}

void TListGrid::SetAnchor(int row)
{
    FAnchorRow = row;
    // Without a model or for a row out of range, the key stored is 0.
    FAnchorKey = FModel && row >= 0 && row < FModel->rowCount() ? FModel->Row(row).IDKEY : 0;
}

void TListGrid::SelectRangeToAnchor(int row)
{
    if (!FModel || row < 0 || row >= FModel->rowCount())
        return;
    // The anchor is the stored row if it still holds the anchored key. Otherwise the key's new row
    // is used, then the current row, and last the clicked row itself.
    int anchor = -1;
    if (FAnchorRow >= 0) {
        // The anchor follows its note: a rebuild may have moved it.
        if (FAnchorRow < FModel->rowCount() && FModel->Row(FAnchorRow).IDKEY == FAnchorKey)
            anchor = FAnchorRow;
        else
            anchor = FModel->FindKey(FAnchorKey);
    }
    if (anchor < 0)
        anchor = currentIndex().isValid() ? currentIndex().row() : row;
    const int top = std::min(row, anchor);
    const int bottom = std::max(row, anchor);
    const QItemSelection range(FModel->index(top, 0),
                               FModel->index(bottom, FModel->columnCount() - 1));
    // Select adds to the selection already present without clearing it.
    selectionModel()->select(range, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // NoUpdate moves the current index, and with it the indicator, without altering the selection.
    selectionModel()->setCurrentIndex(FModel->index(row, column), QItemSelectionModel::NoUpdate);
}

QList<int> TListGrid::SelectedRowNumbers() const
{
    QList<int> rows;
    if (!FModel)
        return rows;
    const int count = FModel->rowCount();
    // The bit array merges overlapping ranges and yields the rows in ascending order, each once;
    // range bounds are clipped to the row count.
    QBitArray marked(count);
    for (const QItemSelectionRange& r : selectionModel()->selection())
        for (int i = std::max(r.top(), 0); i <= std::min(r.bottom(), count - 1); ++i)
            marked.setBit(i);
    for (int i = 0; i < count; ++i)
        if (marked.testBit(i))
            rows << i;
    return rows;
}

void TListGrid::ShowRowAt(int row, int column, int offset)
{
    if (!FModel || row < 0 || row >= FModel->rowCount())
        return;
    const QModelIndex index = FModel->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    updateGeometries(); // the scroll range must know the rows just read
    // In per-item scrolling, offset puts the row that many rows below the top: row 50 with offset
    // 3 scrolls to 47. scrollTo then only corrects the position if the row is still out of view.
    if (offset >= 0 && verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        verticalScrollBar()->setValue(std::max(0, row - offset));
    scrollTo(index);
}

int TListGrid::OffsetInView(int row) const
{
    // rowAt(0) is the top visible row, -1 when none is shown.
    const int top = rowAt(0);
    return top < 0 ? -1 : row - top;
}

void TListGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The current row changed, so both the rows and the indicator header are repainted.
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void TListGrid::focusInEvent(QFocusEvent* e)
{
    QTableView::focusInEvent(e);
    viewport()->update();
}

void TListGrid::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
    viewport()->update();
}

void TListGrid::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    const Qt::KeyboardModifiers mods = e->modifiers();
    // A shift-click with the left button on a cell is handled entirely here; the base view never
    // sees the press.
    if (e->button() == Qt::LeftButton && index.isValid() && (mods & Qt::ShiftModifier)) {
        FShiftPress = true;
        setFocus(Qt::MouseFocusReason);
        SelectRangeToAnchor(index.row());
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
    // A plain left click sets the anchor after the base view has moved the current index and
    // selection.
    if (e->button() == Qt::LeftButton && index.isValid())
        SetAnchor(index.row());
}

void TListGrid::mouseMoveEvent(QMouseEvent* e)
{
    // A drag after a shift-click would let the view replace the range.
    if (FShiftPress)
        return;
    QTableView::mouseMoveEvent(e);
}

void TListGrid::mouseReleaseEvent(QMouseEvent* e)
{
    if (FShiftPress) {
        FShiftPress = false;
        e->accept();
        return;
    }
    QTableView::mouseReleaseEvent(e);
}
