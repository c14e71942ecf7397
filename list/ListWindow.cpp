/*
 * Builds the list-and-search window and drives it. The constructor makes the header controls, the
 * grid and its context menu. Any change of a control or of the sort, and any change made to rows,
 * rebuilds the list through RefreshList, which records where the grid stood and asks the model to
 * open a new statement. The model answers through signals: opened puts the grid back on the
 * followed note or its row number, and keysRead turns a selection by rule into a key set. That key
 * set, FKeySelection, is shared state: rows that arrive later are selected from it, and any
 * selection change the window did not make itself (FSelecting false) discards it.
 */
#include "ListWindow.h"

#include "platform/TimerPause.h"

#include "ListGrid.h"
#include "ListHost.h"
#include "ListModel.h"
#include "db/DBModBase.h"
#include "db/Settings.h"
#include "platform/Platform.h"
#include "types/FusenGroup.h"
#include "types/TypeList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Asked before a delete; if the user declines, no row is touched.
const QString DeleteConfirmation = QStringLiteral("選択行をすべて削除します。よろしいですか？");

// The designed column widths; a column is made wider only where its title or
// a date would not fit in the font in use.
constexpr int DesignWidths[TListModel::ColumnCount] = {100, 300, 150, 40, 100, 100};

} // namespace

// The model has the window as its Qt parent and is deleted with it.
TListWindow::TListWindow(TdbmBase& db, const TSettings& settings, TListHost& host, QWidget* parent)
    : QWidget(parent), FDB(db), FSettings(settings), FHost(host), FModel(new TListModel(db, this))
{
    // This becomes the widget's own layout. buildHeader and buildGrid reach it again through
    // layout() and append to it, so the panel sits above the grid and the status label sits below.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order is required: buildGrid appends after the header panel, and buildMenu reads
    // checkCompleted and adds its shortcuts to dbGrid, so both must already exist.
    buildHeader();
    buildGrid();
    buildMenu();
    labelStatus = new QLabel(this);
    labelStatus->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(labelStatus);
    updateSortIndicator();
    updateStatus();
}

TListWindow::~TListWindow() = default;

void TListWindow::buildHeader()
{
    auto* panel = new QWidget(this);
    panel->setMinimumHeight(53);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 2, 6, 4);
    row->setSpacing(10);

    auto* frame = new QGroupBox(QStringLiteral("テキスト検索"), panel);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(6, 2, 6, 4);
    editSearch = new QLineEdit(frame);
    editSearch->setClearButtonEnabled(true);
    editSearch->setMaxLength(MaxSearchLength);
    frameLayout->addWidget(editSearch);
    row->addWidget(frame, 1);

    auto* radios = new QVBoxLayout;
    radios->setSpacing(0);
    radioTitle = new QRadioButton(QStringLiteral("タイトルのみ"), panel);
    radioBody = new QRadioButton(QStringLiteral("タイトル＋本文"), panel);
    // Title-only is the starting search; filter() reads only radioBody.
    radioTitle->setChecked(true);
    radios->addWidget(radioTitle);
    radios->addWidget(radioBody);
    row->addLayout(radios);

    auto* combos = new QVBoxLayout;
    combos->setSpacing(2);
    comboType = new QComboBox(panel);
    comboGroup = new QComboBox(panel);
    for (QComboBox* c : {comboType, comboGroup}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(9);
        combos->addWidget(c);
    }
    // Index 0 is the "all" entry and carries no data; filter() sets TypeID and GroupID only for
    // indexes above 0.
    comboType->addItem(QStringLiteral("すべてのタイプ"));
    comboGroup->addItem(QStringLiteral("すべてのグループ"));
    row->addLayout(combos);

    checkCompleted = new QCheckBox(QStringLiteral("「済み」を表示する"), panel);
    row->addWidget(checkCompleted);

    // The cast relies on the constructor having set a QVBoxLayout before this runs.
    static_cast<QVBoxLayout*>(layout())->addWidget(panel);

    // Each keystroke asks for a rebuild, which controlChanged runs only while the window is shown.
    connect(editSearch, &QLineEdit::textChanged, this, &TListWindow::controlChanged);
    // The radio turned off reports too; one rebuild per choice.
    connect(radioTitle, &QRadioButton::toggled, this, &TListWindow::radioToggled);
    connect(radioBody, &QRadioButton::toggled, this, &TListWindow::radioToggled);
    // activated fires only on a user's choice, so the setCurrentIndex(0) in the reload methods
    // does not rebuild through here; those use scheduleRefresh.
    connect(comboType, &QComboBox::activated, this, &TListWindow::controlChanged);
    connect(comboGroup, &QComboBox::activated, this, &TListWindow::controlChanged);
    // The check box both enables the actions that depend on completed rows and rebuilds.
    connect(checkCompleted, &QCheckBox::toggled, this, &TListWindow::checkCompletedToggled);
}

void TListWindow::buildGrid()
{
    dbGrid = new TListGrid(this);
    dbGrid->setListModel(FModel);
    QHeaderView* header = dbGrid->horizontalHeader();
    const QFontMetrics titles(header->font());
    const int dateWidth =
        dbGrid->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00"));
    for (int c = 0; c < TListModel::ColumnCount; ++c) {
        // A column is at least its design width and at least its title plus 28. Example: a 60 px
        // title needs 88 and beats a design width of 40, while a design width of 100 beats a 50 px
        // title (78).
        int w = std::max(DesignWidths[c], titles.horizontalAdvance(TListModel::Title(c)) + 28);
        if (c == TListModel::colSTIME)
            w = std::max(w, dateWidth + 14);
        header->resizeSection(c, w);
    }
    dbGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid's resize events reach eventFilter, which refits the body column.
    dbGrid->installEventFilter(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(dbGrid, 1);

    connect(header, &QHeaderView::sectionClicked, this, &TListWindow::SortByColumn);
    connect(dbGrid, &QAbstractItemView::doubleClicked, this, &TListWindow::gridDoubleClicked);
    connect(dbGrid, &QWidget::customContextMenuRequested, this, &TListWindow::gridContextMenu);
    // The status line follows every fetch, failure and busy change, so the row count and the
    // "more" marker stay current.
    connect(FModel, &TListModel::rowsFetched, this, &TListWindow::updateStatus);
    connect(FModel, &TListModel::opened, this, &TListWindow::listOpened);
    connect(FModel, &TListModel::failed, this, &TListWindow::updateStatus);
    connect(FModel, &TListModel::busyChanged, this, &TListWindow::busyChanged);
    connect(FModel, &TListModel::keysRead, this, &TListWindow::keysRead);
    // Rows appended by a later fetch are selected at once if their keys are in a pending selection
    // by rule.
    connect(FModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { selectKeyedRows(first, last); });
    // A reset makes the row indexes meaningless, so a selection by rule ends with it.
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { FKeySelection.reset(); });
    connect(dbGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TListWindow::selectionChanged);
}

void TListWindow::buildMenu()
{
    // Each action is owned by the window and calls its handler on triggered.
    auto make = [this](const QString& text, void (TListWindow::*handler)()) {
        auto* a = new QAction(text, this);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    actGridLoadFusen = make(QStringLiteral("付箋の表示"), &TListWindow::actGridLoadFusenExecute);
    actGridComplete = make(QStringLiteral("「済み」にする"), &TListWindow::actGridCompleteExecute);
    actGridUnComplete =
        make(QStringLiteral("「済み」を外す"), &TListWindow::actGridUnCompleteExecute);
    actGridSelAll = make(QStringLiteral("全選択"), &TListWindow::actGridSelAllExecute);
    actGridClearAll = make(QStringLiteral("全解除"), &TListWindow::actGridClearAllExecute);
    actGridSelComplete =
        make(QStringLiteral("「済み」を選択"), &TListWindow::actGridSelCompleteExecute);
    actGridSelUnComplete =
        make(QStringLiteral("「済み」以外を選択"), &TListWindow::actGridSelUnCompleteExecute);
    actGridDelete = make(QStringLiteral("削除する"), &TListWindow::actGridDeleteExecute);

    // The usual keys of a list, working while the grid has the focus.
    actGridLoadFusen->setShortcut(QKeySequence(Qt::Key_Return));
    actGridSelAll->setShortcut(QKeySequence::SelectAll);
    actGridDelete->setShortcut(QKeySequence::Delete);
    // WidgetShortcut keeps Return, Select All and Delete to the grid, so typing in the search
    // field does not fire them.
    for (QAction* a : {actGridLoadFusen, actGridSelAll, actGridDelete}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        dbGrid->addAction(a);
    }

    popGrid = new QMenu(this);
    popGrid->addAction(actGridLoadFusen);
    // The default action is the one a double click also runs (gridDoubleClicked).
    popGrid->setDefaultAction(actGridLoadFusen);
    popGrid->addAction(actGridComplete);
    popGrid->addAction(actGridUnComplete);
    popGrid->addSeparator();
    popSelect = popGrid->addMenu(QStringLiteral("選択"));
    popSelect->addAction(actGridSelAll);
    popSelect->addAction(actGridClearAll);
    popSelect->addAction(actGridSelComplete);
    popSelect->addAction(actGridSelUnComplete);
    popGrid->addSeparator();
    popGrid->addAction(actGridDelete);

    // This matches the enabled state of the three completed-dependent actions to the check box.
    // Its controlChanged call does nothing here, because FShown is still false during
    // construction.
    checkCompletedToggled(checkCompleted->isChecked());
}

// --- showing, hiding, sizing -----------------------------------------------

void TListWindow::FormShow()
{
    FShown = true;
    // Skipped when already open, so a second FormShow (the main window's and showEvent's) does not
    // rebuild.
    if (!FModel->IsOpen())
        RefreshList();
}

void TListWindow::FormHide()
{
    FShown = false;
    // The statement is closed while hidden; the next FormShow opens it anew.
    FModel->Close();
    updateStatus();
}

void TListWindow::FormResize()
{
    // Example: a width change from 800 to 805 leaves the columns alone, while 800 to 815 refits
    // the body column.
    if (std::abs(dbGrid->width() - FLastGridWidth) > 10)
        FitMemoColumn();
}

void TListWindow::FitMemoColumn()
{
    const int width = dbGrid->width();
    QList<int> others = {TListModel::colSTIME, TListModel::colTITLE, TListModel::colPRIORITY};
    // Narrow grids leave the type and group columns out of the sum, so those columns may run past
    // the right edge.
    if (width > 700)
        others << TListModel::colTYPENAME;
    if (width > 800)
        others << TListModel::colGROUPNAME;
    // Example: width 900 with four other columns summing to 690 leaves 900 − 40 − 690 = 170 for
    // the body; a sum of 900 would give −40, raised to 40.
    int memo = width - 40;
    for (const int c : others)
        memo -= dbGrid->columnWidth(c);
    // Never to nothing: the column stays there to be widened by hand.
    dbGrid->setColumnWidth(TListModel::colMEMO, std::max(memo, 40));
    // FormResize measures the next change against this width.
    FLastGridWidth = width;
}

void TListWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

void TListWindow::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    FormHide();
}

bool TListWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == dbGrid && e->type() == QEvent::Resize)
        FormResize();
    // The base result is returned, so the grid still handles its own resize.
    return QWidget::eventFilter(watched, e);
}

// --- the query -------------------------------------------------------------

TListFilter TListWindow::filter() const
{
    TListFilter f;
    // The list is always narrowed to the settings' user.
    f.UserID = FSettings.UserID;
    f.SearchText = editSearch->text();
    f.SearchBody = radioBody->isChecked();
    if (comboType->currentIndex() > 0)
        f.TypeID = comboType->currentData().toInt();
    if (comboGroup->currentIndex() > 0)
        f.GroupID = comboGroup->currentData().toInt();
    f.ShowCompleted = checkCompleted->isChecked();
    return f;
}

bool TListWindow::isListOpen() const
{
    return FModel->IsOpen();
}

bool TListWindow::isBusy() const
{
    return FModel->IsBusy();
}

void TListWindow::RefreshList()
{
    // Clearing the flag makes a queued scheduleRefresh timer skip its rebuild, because this one
    // already does that work.
    FRefreshPending = false;
    // A selection by rule belongs to the old result and is dropped.
    FKeySelection.reset();
    // Where the user was: the same note, at the same height in the view.
    // The rows shown stay until the new ones arrive, so a rebuild asked for
    // while another runs starts from the same place.
    TListFollow follow;
    FFollowRow = -1;
    FFollowColumn = 0;
    FFollowOffset = -1;
    // The row check guards against a current index left over from rows the model no longer has.
    if (FModel->IsOpen() && dbGrid->currentIndex().isValid() &&
        dbGrid->currentIndex().row() < FModel->rowCount()) {
        FFollowRow = dbGrid->currentIndex().row();
        FFollowColumn = dbGrid->currentIndex().column();
        // The offset is kept so that listOpened can put the row back at the same height in the
        // view.
        FFollowOffset = dbGrid->OffsetInView(FFollowRow);
        follow.Active = true;
        follow.Key = FModel->Row(FFollowRow).IDKEY;
        follow.Row = FFollowRow;
        follow.Limit = FFollowLimit;
    }
    // The rows come back through the model's opened signal, which lands in listOpened with the
    // followed note's row or −1.
    FModel->Open(filter(), FSort, follow);
    updateSortIndicator();
    updateStatus();
}

void TListWindow::listOpened(int target)
{
    // An empty result has nothing to position on.
    if (FModel->rowCount() == 0) {
        updateStatus();
        return;
    }
    if (target < 0) {
        // The note left the result: stay at its row number as far as there
        // are rows (the reader read that far).
        target = FFollowRow >= 0 ? std::min(FFollowRow, FModel->rowCount() - 1) : 0;
    }
    dbGrid->ShowRowAt(target, FFollowColumn, FFollowOffset);
    updateStatus();
}

void TListWindow::busyChanged(bool busy)
{
    // No box and no frozen window: the grid says it is working.
    if (busy)
        dbGrid->viewport()->setCursor(Qt::BusyCursor);
    else
        dbGrid->viewport()->unsetCursor();
    updateStatus();
}

void TListWindow::controlChanged()
{
    // Hidden windows ignore control changes; FormShow rebuilds from the controls when shown.
    if (FShown)
        RefreshList();
}

void TListWindow::scheduleRefresh()
{
    // Several reloads in one event-loop turn post only one timer; later calls return here.
    if (FRefreshPending)
        return;
    FRefreshPending = true;
    // The zero-delay timer runs after the current event handling. If RefreshList ran in between,
    // it has already cleared FRefreshPending.
    QTimer::singleShot(0, this, [this] {
        // A rebuild in between has done the work.
        if (FRefreshPending)
            controlChanged();
        FRefreshPending = false;
    });
}

void TListWindow::radioToggled(bool on)
{
    if (on)
        controlChanged();
}

void TListWindow::gridContextMenu(const QPoint& pos)
{
    popGrid->popup(dbGrid->viewport()->mapToGlobal(pos));
}

void TListWindow::checkCompletedToggled(bool checked)
{
    // Un-complete and the two selections that depend on completed rows are enabled only while
    // completed rows are listed.
    actGridUnComplete->setEnabled(checked);
    actGridSelComplete->setEnabled(checked);
    actGridSelUnComplete->setEnabled(checked);
    controlChanged();
}

void TListWindow::ReloadTypeList(const TTypeList& types)
{
    comboType->clear();
    comboType->addItem(QStringLiteral("すべてのタイプ"));
    for (const TTypeEntry& t : types.items())
        comboType->addItem(t.LABEL, t.IDKEY);
    comboType->setCurrentIndex(0);
    // The filter the combo no longer shows must not go on narrowing the list,
    // and the type column shows the names as they are now.
    scheduleRefresh();
}

void TListWindow::ReloadGroupList(const TFusenGroup& groups)
{
    QStringList labels;
    QList<int32_t> ids;
    groups.FillStrings(labels, ids);
    comboGroup->clear();
    comboGroup->addItem(QStringLiteral("すべてのグループ"));
    for (int i = 0; i < labels.size(); ++i)
        comboGroup->addItem(labels[i], ids.value(i));
    comboGroup->setCurrentIndex(0);
    scheduleRefresh();
}

void TListWindow::SortByColumn(int column)
{
    const QString field = TListModel::FieldName(column);
    // A column with no field name cannot be sorted; the click is ignored.
    if (field.isEmpty())
        return;
    // FSort changes by its own rules. The rebuild follows the current note into the new order.
    FSort.ClickColumn(field);
    RefreshList();
}

void TListWindow::updateSortIndicator()
{
    int column = -1;
    for (int c = 0; c < TListModel::ColumnCount; ++c) {
        QString field = TListModel::FieldName(c);
        // The type and group columns are compared against FTYPE and FGROUP in place of their
        // FieldName.
        if (c == TListModel::colTYPENAME)
            field = QStringLiteral("FTYPE");
        else if (c == TListModel::colGROUPNAME)
            field = QStringLiteral("FGROUP");
        if (field == FSort.FSortField)
            column = c;
    }
    // column stays −1 when the sort field matches no column.
    dbGrid->horizontalHeader()->setSortIndicator(column, FSort.descending() ? Qt::DescendingOrder
                                                                            : Qt::AscendingOrder);
}

void TListWindow::updateStatus()
{
    // Busy wins over everything else, even when rows are already shown.
    if (FModel->IsBusy()) {
        labelStatus->setText(QStringLiteral("検索中…"));
        return;
    }
    if (!FModel->IsOpen()) {
        labelStatus->clear();
        return;
    }
    QString text = QStringLiteral("%1 件").arg(TListModel::FormatNumber(FModel->rowCount()));
    // Until the model reports AtEnd, rows remain unread and the count is a lower bound.
    if (!FModel->AtEnd())
        text += QStringLiteral("以上");
    // A selection by rule counts every key, including rows not read yet. Example: 500 rows read of
    // a larger result with 3000 keys selected shows 500 and 3000.
    const qsizetype selected =
        FKeySelection ? FKeySelection->Keys.size() : dbGrid->SelectedRowNumbers().size();
    if (selected > 0)
        text += QStringLiteral("（%1 件選択）").arg(TListModel::FormatNumber(selected));
    labelStatus->setText(text);
}

// --- actions ---------------------------------------------------------------

QList<int32_t> TListWindow::SelectedKeys() const
{
    QList<int32_t> keys;
    if (!FModel->IsOpen())
        return keys;
    // Keys of a selection by rule are returned as read, in the reader's order, not in row order.
    if (FKeySelection)
        return FKeySelection->Keys;
    for (const int row : dbGrid->SelectedRowNumbers())
        keys << FModel->Row(row).IDKEY;
    // With nothing selected, the current row alone is acted on.
    if (keys.isEmpty() && dbGrid->currentIndex().isValid())
        keys << FModel->Row(dbGrid->currentIndex().row()).IDKEY;
    return keys;
}

void TListWindow::gridDoubleClicked(const QModelIndex& index)
{
    if (index.isValid())
        actGridLoadFusenExecute();
}

void TListWindow::actGridLoadFusenExecute()
{
    const QModelIndex current = dbGrid->currentIndex();
    // A closed model or no current row means there is no note to open.
    if (!FModel->IsOpen() || !current.isValid())
        return;
    try {
        FHost.OpenNoteByKey(FModel->Row(current.row()).IDKEY);
    } catch (const EDatabaseError&) {
        // shown by the module's error hook
    }
}

void TListWindow::changeRows(TGridChange change)
{
    // An empty key list makes every change a no-op.
    const QList<int32_t> keys = SelectedKeys();
    if (keys.isEmpty())
        return;
    try {
        // If this throws, the host is not told and the list is not rebuilt.
        ApplyGridChange(FDB, change, keys);
    } catch (const EDatabaseError&) {
        // Shown by the module's error hook; nothing changed, the list stands.
        return;
    }
    // The host learns of each change only after the database accepted all of them.
    for (const int32_t key : keys) {
        if (change == TGridChange::Delete)
            FHost.DiscardNote(key);
        else
            FHost.SetNoteCompleted(key, change == TGridChange::Complete);
    }
    // The rebuild follows the current note, so the grid stays near where the user was.
    RefreshList();
}

void TListWindow::actGridCompleteExecute()
{
    // A selection by rule still on its way would leave the change to the
    // rows selected before it: the command waits for it. (A rebuild on its
    // way is not waited for: the rows shown until then are real notes.)
    if (FModel->IsReadingKeys())
        FModel->WaitForReader();
    // Keys are taken only after any pending key read has arrived.
    changeRows(TGridChange::Complete);
}

void TListWindow::actGridUnCompleteExecute()
{
    if (FModel->IsReadingKeys())
        FModel->WaitForReader();
    changeRows(TGridChange::UnComplete);
}

void TListWindow::actGridDeleteExecute()
{
    if (FModel->IsReadingKeys())
        FModel->WaitForReader();
    // Checked before asking, so no confirmation appears when there is nothing to delete.
    if (SelectedKeys().isEmpty())
        return;
    if (!platform::messages().confirm(DeleteConfirmation))
        return;
    // The pause object lives until the method returns, covering both the delete and the rebuild.
    TTimerPause pause(FHost.timer());
    // Windows close only once the rows are gone for good: closing them inside
    // the unit of work would lose their unsaved text when it rolls back.
    changeRows(TGridChange::Delete);
}

void TListWindow::actGridSelAllExecute()
{
    // −1 selects every key of the filter; 1 and 0 select by COMPLETED.
    selectWhere(-1);
}

void TListWindow::actGridClearAllExecute()
{
    // Because FSelecting is false, the resulting selectionChanged also ends any selection by rule.
    dbGrid->clearSelection();
}

void TListWindow::actGridSelCompleteExecute()
{
    selectWhere(1);
}

void TListWindow::actGridSelUnCompleteExecute()
{
    selectWhere(0);
}

void TListWindow::selectWhere(int completed)
{
    // The old key selection goes before clearSelection, so the grid and the rule agree while the
    // keys are read.
    FKeySelection.reset();
    dbGrid->clearSelection();
    if (!FModel->IsOpen())
        return;
    // By key: the whole result is selected without reading its rows (a
    // hundred thousand bodies); the rows read later arrive selected.
    FModel->ReadKeys(filter(), completed);
}

void TListWindow::keysRead(int completed, const QList<int32_t>& keys)
{
    TKeySelection sel;
    sel.Rule = completed;
    sel.Keys = keys;
    // Rows are looked up by the set; the list keeps the keys for SelectedKeys.
    sel.Set = QSet<int32_t>(keys.begin(), keys.end());
    FKeySelection = std::move(sel);
    const int rows = FModel->rowCount();
    // With no rows read there is nothing to mark, and the rule is dropped.
    if (rows == 0) {
        FKeySelection.reset();
        updateStatus();
        return;
    }
    // Scanned from the bottom, the first hit is the last selected row, or −1 when no row read
    // holds a key.
    const int last = [&] {
        for (int r = rows - 1; r >= 0; --r)
            if (FKeySelection->Set.contains(FModel->Row(r).IDKEY))
                return r;
        return -1;
    }();
    selectKeyedRows(0, rows - 1);
    // The walk ends on the last row; it comes back to the last row selected.
    const int column = dbGrid->currentIndex().isValid() ? dbGrid->currentIndex().column() : 0;
    // FSelecting keeps the current-row move from counting as a user's change and ending the
    // selection.
    FSelecting = true;
    // Example: with selected rows 2 and 7 of 10, the grid lands on row 7; with none selected, it
    // lands on row 9.
    dbGrid->ShowRowAt(last >= 0 ? last : rows - 1, column, -1);
    FSelecting = false;
    // An empty key list is not kept as a selection, so the status shows no selected count.
    if (FKeySelection && FKeySelection->Keys.isEmpty())
        FKeySelection.reset();
    updateStatus();
}

void TListWindow::selectKeyedRows(int first, int last)
{
    if (!FKeySelection)
        return;
    const int lastColumn = TListModel::ColumnCount - 1;
    QItemSelection selection;
    // Consecutive selected rows form one range. Example: rows 3, 4, 5 and 9 become ranges 3–5 and
    // 9–9.
    for (int r = first; r <= last;) {
        if (!FKeySelection->Set.contains(FModel->Row(r).IDKEY)) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 <= last && FKeySelection->Set.contains(FModel->Row(end + 1).IDKEY))
            ++end;
        selection.select(FModel->index(r, 0), FModel->index(end, lastColumn));
        r = end + 1;
    }
    // The flag marks the selection as the window's own, so the key selection survives it.
    FSelecting = true;
    // Select adds to the current selection, so rows selected earlier stay selected.
    dbGrid->selectionModel()->select(selection,
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FSelecting = false;
}

void TListWindow::selectionChanged()
{
    // The user changed the selection: from now on it is what the grid shows.
    if (!FSelecting)
        FKeySelection.reset();
    // Counts change with every selection, whether it is the user's or the window's.
    updateStatus();
}
