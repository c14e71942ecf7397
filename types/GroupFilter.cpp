/*
 * A modal tool dialog lists the groups as check boxes, each line with its group icon, so the user
 * chooses which groups the desktop shows. SetGroups fills the lines from a TFusenGroup and keeps
 * each line's icon index in FIconIndexes, which the painting delegate reads by row. GetGroups
 * copies the check marks back onto the groups by IDKEY. ExecuteGroupFilter opens the dialog
 * without blocking: it stops the host's timer and closes all notes. When the dialog is accepted,
 * it saves the visibility, reloads the desktop notes and restarts the timer if it had been
 * running.
 */
#include "GroupFilter.h"

#include "platform/Platform.h"
#include "types/FusenGroup.h"
#include "types/GroupIcons.h"
#include "types/OptionsHost.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The dialog's least size; it grows only when the layout needs more room.
constexpr QSize DialogSize{242, 266};
// Every line has this height, which is what allows the list to use uniform item sizes.
constexpr int LineHeight = 20;
// Each line keeps its group's IDKEY under this role, so GetGroups matches by key rather than by
// row.
constexpr int KeyRole = Qt::UserRole;

// The list's own check box, then the line: background, the group icon at
// (2, 2) and the label at (22, 2), both from the left of the area right of
// the check box.
class TGroupLineDelegate : public QStyledItemDelegate
{
public:
    // Both lists are held by reference. FIconIndexes is the dialog's own list, so the delegate
    // sees whatever SetGroups last stored. As a child of the dialog's list widget, the delegate
    // never outlives them.
    TGroupLineDelegate(const TGroupIcons& icons, const QList<int>& iconIndexes, QObject* parent)
        : QStyledItemDelegate(parent), FIcons(icons), FIconIndexes(iconIndexes)
    {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect check =
            style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        const bool selected = opt.state & QStyle::State_Selected;

        p->save();
        // The whole row is first cleared to the base colour, so only the part to the right of the
        // check box shows the selection.
        p->fillRect(option.rect, opt.palette.base());
        QStyleOptionViewItem box = opt;
        box.rect = check;
        // The box is drawn without the focus state, and on or off from the item's own check state;
        // the focus frame goes around the line further down instead.
        box.state = (box.state & ~QStyle::State_HasFocus) |
                    (opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, widget);

        QRect line = option.rect;
        line.setLeft(check.right() + 3);
        p->fillRect(line, selected ? opt.palette.highlight() : opt.palette.base());
        // An out-of-range row gives -1, and only indexes the icon set holds are drawn, so a group
        // with an unknown ICONNUM shows its label alone.
        const int icon = FIconIndexes.value(index.row(), -1);
        if (FIcons.contains(icon))
            p->drawPixmap(line.topLeft() + QPoint(2, 2), FIcons.pixmap(icon));
        p->setFont(opt.font);
        p->setPen(selected ? opt.palette.highlightedText().color() : opt.palette.text().color());
        // Centred: a 15-pixel Japanese font's line is taller than the 20-pixel
        // line less its margin, and hung from the top it ran into the next.
        p->drawText(line.adjusted(22, 0, 0, 0),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = line;
            focus.palette = opt.palette;
            focus.state = opt.state;
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, widget);
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height is fixed whatever the font; the width follows the view.
        return {option.rect.width(), LineHeight};
    }

private:
    const TGroupIcons& FIcons;
    const QList<int>& FIconIndexes;
};

// Space toggles the focused line (the list's own behaviour), then moves on,
// so a run of groups can be switched with the space bar alone.
class TCheckList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QListWidget::keyPressEvent(event);
        // The base class toggles first, then the current row moves down. On the last row, or with
        // any modifier held, the current row stays where it is.
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
            currentRow() >= 0 && currentRow() < count() - 1)
            setCurrentRow(currentRow() + 1);
    }
};

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // No button becomes the default when it takes focus, so Enter always goes to OK.
    button->setAutoDefault(false);
    return button;
}
} // namespace

TGroupFilterDlg::TGroupFilterDlg(const TGroupIcons& icons, QWidget* parent)
    : QDialog(parent, Qt::Tool), FIcons(icons)
{
    setWindowTitle(QStringLiteral("グループフィルタ"));
    setModal(true);

    clistGroup = new TCheckList(this);
    clistGroup->setObjectName(QStringLiteral("clistGroup"));
    QFont font = clistGroup->font();
    font.setPixelSize(15);
    clistGroup->setFont(font);
    clistGroup->setUniformItemSizes(true);
    clistGroup->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate is given FIconIndexes while it is still empty; it reads the list at paint time,
    // after SetGroups has filled it.
    clistGroup->setItemDelegate(new TGroupLineDelegate(FIcons, FIconIndexes, clistGroup));

    btnAllSelect = makeButton(this, "btnAllSelect", QStringLiteral("全選択"));
    btnAllClear = makeButton(this, "btnAllClear", QStringLiteral("全クリア"));
    btnToggle = makeButton(this, "btnToggle", QStringLiteral("反転"));
    BitBtn1 = makeButton(this, "BitBtn1", QStringLiteral("OK"));
    BitBtn1->setDefault(true);
    connect(btnAllSelect, &QPushButton::clicked, this, &TGroupFilterDlg::btnAllSelectClick);
    connect(btnAllClear, &QPushButton::clicked, this, &TGroupFilterDlg::btnAllClearClick);
    connect(btnToggle, &QPushButton::clicked, this, &TGroupFilterDlg::btnToggleClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(btnAllSelect);
    buttons->addWidget(btnAllClear);
    buttons->addWidget(btnToggle);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(6);
    main->addWidget(clistGroup, 1);
    main->addLayout(buttons);

    // A larger desktop font widens the dialog rather than clipping captions.
    const QSize size = DialogSize.expandedTo(minimumSizeHint());
    setFixedSize(size);
    // The dialog is centred on the primary work area; for example, a 1920 x 1040 area at (0, 0)
    // puts a 242 x 266 dialog at (839, 387).
    const QRect area = platform::screens().primaryWorkArea();
    move(area.x() + (area.width() - size.width()) / 2,
         area.y() + (area.height() - size.height()) / 2);
}

void TGroupFilterDlg::SetGroups(const TFusenGroup& groups)
{
    // The lines and FIconIndexes are cleared together and filled in the same loop, so row i's icon
    // index is FIconIndexes[i].
    clistGroup->clear();
    FIconIndexes.clear();
    for (int i = 0; i < groups.Count(); ++i) {
        const TGroupRecord& g = groups.Items(i);
        auto* line = new QListWidgetItem(g.LABEL);
        line->setData(KeyRole, g.IDKEY);
        line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        line->setCheckState(g.VISIBLE ? Qt::Checked : Qt::Unchecked);
        clistGroup->addItem(line);
        FIconIndexes << g.ICONNUM;
    }
    // The first line gets the focus, so the space bar works at once.
    if (clistGroup->count() > 0)
        clistGroup->setCurrentRow(0);
}

void TGroupFilterDlg::GetGroups(TFusenGroup& groups) const
{
    // Lines are matched to groups by IDKEY, so a group list reordered since SetGroups still gets
    // the right marks. Groups without a line keep their VISIBLE, and every group sharing a key
    // takes the same mark.
    for (int i = 0; i < clistGroup->count(); ++i) {
        const QListWidgetItem* line = clistGroup->item(i);
        const int key = line->data(KeyRole).toInt();
        for (int g = 0; g < groups.Count(); ++g)
            if (groups.Items(g).IDKEY == key)
                groups.Items(g).VISIBLE = line->checkState() == Qt::Checked;
    }
}

void TGroupFilterDlg::btnAllSelectClick()
{
    for (int i = 0; i < clistGroup->count(); ++i)
        clistGroup->item(i)->setCheckState(Qt::Checked);
}

void TGroupFilterDlg::btnAllClearClick()
{
    for (int i = 0; i < clistGroup->count(); ++i)
        clistGroup->item(i)->setCheckState(Qt::Unchecked);
}

void TGroupFilterDlg::btnToggleClick()
{
    for (int i = 0; i < clistGroup->count(); ++i) {
        QListWidgetItem* line = clistGroup->item(i);
        line->setCheckState(line->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void ExecuteGroupFilter(TOptionsHost& host)
{
    // A second call while the dialog is open only brings it to the front.
    if (QDialog* open = host.FDesktopDialog.data()) {
        RaiseDialog(open);
        return;
    }
    QTimer& timer = host.timer();
    const bool timerWasActive = timer.isActive();
    // The timer stays stopped while the dialog is open and is started again only if it was running
    // before.
    timer.stop();
    auto* dlg = new TGroupFilterDlg(host.groupIcons(), host.dialogParent());
    dlg->SetGroups(host.groups());
    try {
        // All notes are closed before the dialog shows. If that fails, the dialog is discarded and
        // the timer restored, leaving things as they were.
        host.CloseAllNotes();
    } catch (const std::exception& e) {
        ShowCommandError(e);
        delete dlg;
        if (timerWasActive)
            timer.start();
        return;
    }
    host.FDesktopDialog = dlg;
    // The dialog is the connection's context, so the slot goes away with it. host is captured by
    // reference and must outlive the dialog.
    QObject::connect(dlg, &QDialog::finished, dlg, [&host, dlg, timerWasActive](int result) {
        host.FDesktopDialog = nullptr;
        if (result == QDialog::Accepted) {
            TFusenGroup& groups = host.groups();
            // The visibility before the dialog's changes, kept by index so that a failed save can
            // put it back.
            QList<bool> before;
            for (int i = 0; i < groups.Count(); ++i)
                before << groups.Items(i).VISIBLE;
            bool saved = false;
            try {
                dlg->GetGroups(groups);
                groups.Save(-1);
                saved = true;
            } catch (const std::exception& e) {
                // Nothing was stored: the list in memory goes back to what is
                // stored, or the desktop would follow a filter that is not saved.
                for (int i = 0; i < before.size() && i < groups.Count(); ++i)
                    groups.Items(i).VISIBLE = before[i];
                ShowCommandError(e);
            }
            // The desktop notes are reloaded only after a successful save, so they follow the
            // stored filter.
            if (saved) {
                try {
                    host.LoadDesktopNotes(true, false);
                } catch (const std::exception& e) {
                    ShowCommandError(e);
                }
            }
        }
        // deleteLater is used because the dialog is still emitting finished while this runs.
        dlg->deleteLater();
        if (timerWasActive)
            host.timer().start();
    });
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
}
