/*
 * Builds the options dialog and the command that runs it. The general page's spin boxes and check
 * boxes mirror TSettings through setSettings and getSettings. The type and group pages show grids
 * read from the FUSENTYPE and FUSENGROUP tables, and each add, edit or delete goes through an
 * editor dialog and is written at once in its own unit of work. After such a write the grid is
 * reloaded with the same row kept current, and the host reloads its list. ExecuteOptions pauses
 * the timer, closes the notes and shows the dialog; when it finishes, the general settings and the
 * startup shortcut are taken over, the new-note menu and desktop are rebuilt, and the timer
 * restarts if it was running.
 */
#include "Options.h"

#include "db/DBModBase.h"
#include "db/Settings.h"
#include "feeds/RssOptions.h"
#include "platform/Autostart.h"
#include "platform/Colors.h"
#include "platform/Platform.h"
#include "types/FusenGroup.h"
#include "types/GroupIcons.h"
#include "types/OptionsHost.h"
#include "types/Priority.h"
#include "types/TypeOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

// Logging category for this file; only the warning about a settings file that could not be saved
// writes to it.
Q_LOGGING_CATEGORY(lcOptions, "kwil.options")

namespace {
// The smallest size of the dialog. The constructor widens it to minimumSizeHint when the captions
// need more room, then fixes the size.
constexpr QSize DialogSize{561, 401};
// Item data of the grid cells: a colour (none for NULL), an icon index.
constexpr int ColorRole = Qt::UserRole;
constexpr int IconRole = Qt::UserRole + 1;
// Height of every grid row in pixels. A 16-pixel group icon drawn at y offset 1 fits in it with
// room to spare.
constexpr int RowHeight = 20;

// How TGridCellDelegate paints a column. Columns past the end of its list count as Text.
enum class Cell
{
    Text,
    Color,
    Icon
};

// The grids draw their own cells: colours as a swatch inset 4 pixels left and
// right and 2 top and bottom (nothing for NULL), group icons at (2, 1).
class TGridCellDelegate : public QStyledItemDelegate
{
public:
    // cells gives one kind per column by index. icons may be null, as it is for the type grid;
    // Icon cells then paint only their background.
    TGridCellDelegate(QList<Cell> cells, const TGroupIcons* icons, QObject* parent)
        : QStyledItemDelegate(parent), FCells(std::move(cells)), FIcons(icons)
    {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // FCells.value falls back to Text, so a grid with more columns than the list still paints
        // its extra columns normally.
        const Cell cell = FCells.value(index.column(), Cell::Text);
        if (cell == Cell::Text) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // Colour and icon cells paint their own background: the highlight colour when the row is
        // selected, else the base colour. The selection therefore still shows on cells that have
        // no text.
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->save();
        p->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        if (cell == Cell::Color) {
            const QVariant v = index.data(ColorRole);
            if (v.isValid()) {
                // Example: a 60x20 cell at (0,0) gives a swatch of 52x16 starting at (4,2).
                const QRect swatch = option.rect.adjusted(4, 2, -4, -2);
                p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
                p->setBrush(WinColorToQColor(v.value<uint32_t>()));
                // The rectangle shrinks by one pixel on the right and bottom because the pen's
                // outline is drawn outside the filled area. With it, the 52x16 swatch covers
                // exactly 52x16 pixels, outline included.
                p->drawRect(swatch.adjusted(0, 0, -1, -1));
            }
        } else if (FIcons) {
            // A missing IconRole reads as 0. An index the icon list does not contain, such as -1,
            // leaves the cell empty.
            const int icon = index.data(IconRole).toInt();
            if (FIcons->contains(icon))
                p->drawPixmap(option.rect.topLeft() + QPoint(2, 1), FIcons->pixmap(icon));
        }
        p->restore();
    }

private:
    QList<Cell> FCells;
    const TGroupIcons* FIcons;
};

// Makes a read-only grid with single-row selection. Each entry of columns gives a header caption
// and a designed width in pixels. Rows are added later by setRowCount.
QTableWidget* makeGrid(QWidget* parent, const char* name,
                       const QList<std::pair<QString, int>>& columns)
{
    auto* grid = new QTableWidget(0, columns.size(), parent);
    grid->setObjectName(QLatin1String(name));
    // Cells are never edited in place; changes go through the editor dialogs that the actions
    // open.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab then leaves the grid instead of moving from cell to cell.
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    grid->horizontalHeader()->setHighlightSections(false);
    // The headers don't react to clicks, so clicking a header never sorts the rows or selects a
    // column.
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->setWordWrap(false);
    QStringList labels;
    for (const auto& column : columns)
        labels << column.first;
    grid->setHorizontalHeaderLabels(labels);
    // The designed widths, or what a header caption needs at the font in use.
    for (int i = 0; i < columns.size(); ++i)
        grid->setColumnWidth(
            i, std::max(columns[i].second, grid->horizontalHeader()->sectionSizeHint(i)));
    return grid;
}

QTableWidgetItem* textCell(const QString& text)
{
    return new QTableWidgetItem(text);
}

// An empty optional stores no ColorRole data, and the delegate then draws no swatch. This keeps a
// NULL column apart from a stored black.
QTableWidgetItem* colorCell(std::optional<uint32_t> color)
{
    auto* item = new QTableWidgetItem;
    if (color)
        item->setData(ColorRole, QVariant::fromValue(*color));
    return item;
}

// Reads an integer colour column and keeps only its low 24 bits. Example: a stored 0x02FF0000
// gives 0xFF0000. A NULL column gives nullopt.
std::optional<uint32_t> colorField(const TDbQuery& q, const char* name)
{
    const TDbField f = q.field(QLatin1String(name));
    if (f.isNull())
        return std::nullopt;
    return static_cast<uint32_t>(f.asInt()) & 0xFFFFFF;
}

// The counterpart of colorField: an empty optional binds SQL NULL, any value binds it as an int.
void bindColor(TDbQuery& q, const char* name, std::optional<uint32_t> color)
{
    if (color)
        q.setParam(QLatin1String(name), static_cast<int>(*color));
    else
        q.setNull(QLatin1String(name));
}

// Runs f as one unit of work; on an error rolls it back and shows what the
// error hook has not shown yet. False when it failed.
template <typename F> bool inUnitOfWork(TdbmBase& db, F&& f)
{
    // If BeginWork throws, nothing has started, so no rollback is attempted.
    try {
        db.BeginWork();
    } catch (const std::exception& e) {
        ShowCommandError(e);
        return false;
    }
    try {
        f();
        db.CommitWork();
        return true;
    } catch (const std::exception& e) {
        // The rollback gets its own try block so that an error during rollback can't hide the
        // error that caused it.
        try {
            db.RollbackWork();
        } catch (const std::exception&) {
            // shown by the error hook; the first error is what the user needs
        }
        ShowCommandError(e);
        return false;
    }
}

// A button that stands for an action: its caption, click and enabled state.
QPushButton* actionButton(QAction* action, QWidget* parent)
{
    auto* button = new QPushButton(action->text(), parent);
    // The button's name is the action's name with its first three characters replaced. Example:
    // "actTypeAdd" becomes "btnTypeAdd".
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    // Not auto-default, so pressing Enter in the dialog never presses one of these buttons.
    button->setAutoDefault(false);
    button->setEnabled(action->isEnabled());
    // A click triggers the action. The action's changed signal keeps the button's enabled state in
    // step with the action's, for example when updateTypeActions disables Edit.
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

QAction* makeAction(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

// Keeps "2000" and the arrows readable in the narrow position fields.
QSpinBox* makeSpin(QWidget* parent, const QString& name, int min, int max)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(min, max);
    spin->setAlignment(Qt::AlignRight);
    return spin;
}

// "caption [spin] rest" on one line.
QHBoxLayout* sentence(QWidget* parent, const QString& before, QSpinBox* spin, const QString& after)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto* label = new QLabel(before, parent);
    // The buddy gives the spin box focus when the label's mnemonic is used.
    label->setBuddy(spin);
    row->addWidget(label);
    row->addWidget(spin);
    // An empty after adds no second label; the font size line uses this.
    if (!after.isEmpty())
        row->addWidget(new QLabel(after, parent));
    row->addStretch();
    return row;
}

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QLatin1String(name));
    check->setToolTip(hint);
    return check;
}

// which follows the order of the right-hand frames: 0 is DefaultPos, 1 is Cascade and anything
// else is Tile.
TArrangeParams& arrangement(TSettings& s, int which)
{
    return which == 0 ? s.DefaultPos : which == 1 ? s.Cascade : s.Tile;
}

// field must be 0 to 5, in the order of fieldNames in buildGeneralPage: Top, Left, Width, Height,
// DW, DH.
int& arrangeField(TArrangeParams& a, int field)
{
    int* fields[] = {&a.Top, &a.Left, &a.Width, &a.Height, &a.DW, &a.DH};
    return *fields[field];
}
} // namespace

// The actions must exist before the type and group pages are built, because those pages make their
// buttons from the actions. The grids must exist before loadTypes and loadGroups run at the end.
TOptionDlg::TOptionDlg(TOptionsHost& host, QWidget* parent) : QDialog(parent), FHost(host)
{
    setWindowTitle(QStringLiteral("オプションダイアログ"));
    setModal(true);
    setSizeGripEnabled(false);

    // Both the folder chooser and the editor runner are kept as callables. btnBackupFolderClick
    // and runEditor call only these, so replacing them changes how the folder is picked and how
    // each editor is run.
    FFolderChooser = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("バックアップ保存先"),
                                                 start, QFileDialog::ShowDirsOnly);
    };
    // An editor counts as confirmed only when exec returns Accepted.
    FEditorRunner = [](QDialog& editor) { return editor.exec() == QDialog::Accepted; };

    actTypeAdd = makeAction(this, "actTypeAdd", QStringLiteral("新規登録"));
    actTypeEdit = makeAction(this, "actTypeEdit", QStringLiteral("編集"));
    actTypeDelete = makeAction(this, "actTypeDelete", QStringLiteral("削除"));
    actGroupAdd = makeAction(this, "actGroupAdd", QStringLiteral("新規登録"));
    actGroupEdit = makeAction(this, "actGroupEdit", QStringLiteral("編集"));
    actGroupDelete = makeAction(this, "actGroupDelete", QStringLiteral("削除"));
    connect(actTypeAdd, &QAction::triggered, this, &TOptionDlg::actTypeAddExecute);
    connect(actTypeEdit, &QAction::triggered, this, &TOptionDlg::actTypeEditExecute);
    connect(actTypeDelete, &QAction::triggered, this, &TOptionDlg::actTypeDeleteExecute);
    connect(actGroupAdd, &QAction::triggered, this, &TOptionDlg::actGroupAddExecute);
    connect(actGroupEdit, &QAction::triggered, this, &TOptionDlg::actGroupEditExecute);
    connect(actGroupDelete, &QAction::triggered, this, &TOptionDlg::actGroupDeleteExecute);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(2, 2, 2, 2);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(buildGeneralPage(), QStringLiteral("基本設定"));
    PageControl->addTab(buildTypePage(), QStringLiteral("付箋タイプ"));
    PageControl->addTab(buildGroupPage(), QStringLiteral("グループ"));
    // The feed page's contents are built by TRssPage, which gets tabRss as its parent widget.
    tabRss = new QWidget;
    tabRss->setObjectName(QStringLiteral("tabRss"));
    PageControl->addTab(tabRss, QStringLiteral("RSSフィード"));
    // The feed page offers the types as this dialog lists them and the groups
    // of the main window's list, both read when an editor opens.
    new TRssPage(
        host.db(), host.settings().UserID,
        [this] {
            QList<TRssChoice> c;
            for (const TTypeRecord& t : FTypes)
                c.append(TRssChoice(t.IDKEY.value_or(0), t.LABEL));
            return c;
        },
        [&host] {
            QList<TRssChoice> c;
            // The groups come from the host's list, not from this dialog's FGroups. An edit on the
            // group page reaches the feed page only after afterGroupChange has called
            // ReloadGroupList.
            for (int i = 0; i < host.groups().Count(); ++i)
                c.append(TRssChoice(host.groups().Items(i).IDKEY, host.groups().Items(i).LABEL));
            return c;
        },
        tabRss);
    PageControl->setCurrentIndex(0);
    main->addWidget(PageControl);

    // The size the dialog was designed at; a larger desktop font widens it
    // rather than clipping its captions.
    const QSize size = DialogSize.expandedTo(minimumSizeHint());
    // Example: with no larger hint the size is 561x401.
    setFixedSize(size);
    // Centres the dialog on the primary screen's work area. Example: an area at (0,0) of 1920x1040
    // puts the dialog at (679, 319).
    const QRect area = platform::screens().primaryWorkArea();
    move(area.x() + (area.width() - size.width()) / 2,
         area.y() + (area.height() - size.height()) / 2);

    // nullopt makes the first row current, or no row when a table is empty.
    loadTypes(std::nullopt);
    loadGroups(std::nullopt);
}

QWidget* TOptionDlg::buildGeneralPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabGeneral"));
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(6, 4, 6, 4);
    columns->setSpacing(8);

    // Left: what is shown and kept; right: where windows go.
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    // 1 to 40 notes are allowed for the automatic load.
    editFusenMax = makeSpin(page, QStringLiteral("editFusenMax"), 1, 40);
    editFusenMax->setToolTip(
        QStringLiteral("これは自動読み込み時の制限であって手動での追加は何枚でも可能です"));
    left->addLayout(sentence(page, QStringLiteral("自動表示する付箋の数は最大で"), editFusenMax,
                             QStringLiteral("枚まで")));
    editLowPriority = makeSpin(page, QStringLiteral("editLowPriority"), 0, 99);
    editLowPriority->setToolTip(
        QStringLiteral("これは自動読み込み時の制限であって手動での表示は可能です"));
    left->addLayout(sentence(page, QStringLiteral("優先度が"), editLowPriority,
                             QStringLiteral("以下の付箋は自動表示しない")));

    checkStartup = makeCheck(
        page, "checkStartup", QStringLiteral("システム起動時にKwil!を起動する"),
        QStringLiteral("チェックするとスタートアップフォルダにショートカットを作成します"));
    checkPasteClipboard = makeCheck(
        page, "checkPasteClipboard", QStringLiteral("新規作成時にクリップボードの内容を貼付ける"),
        QStringLiteral(
            "新規作成時にクリップボードにテキストが入っていれば、自動で本文に貼り付けられます"));
    checkAutoPriority =
        makeCheck(page, "checkAutoPriority", QStringLiteral("付箋表示の自動更新を行う"),
                  QStringLiteral("チェックすると10分間隔で付箋を自動更新します"));
    checkBeep = makeCheck(
        page, "checkBeep", QStringLiteral("付箋の自動追加を音で知らせる"),
        QStringLiteral("チェックすると自動更新で付箋が追加された場合、ビープ音が鳴ります"));
    checkAutoComplete =
        makeCheck(page, "checkAutoComplete",
                  QStringLiteral("優先度が０の付箋を自動的に「済み」にする"), QString());
    for (QCheckBox* c :
         {checkStartup, checkPasteClipboard, checkAutoPriority, checkBeep, checkAutoComplete})
        left->addWidget(c);

    // The range is 0 to 120 days; 0 is the value the tooltip gives for no automatic deletion.
    editAutoDelete = makeSpin(page, QStringLiteral("editAutoDelete"), 0, 120);
    editAutoDelete->setToolTip(QStringLiteral("0にすると自動削除しません。"));
    // The longest sentence of the page, broken after its subject so that the
    // left column stays as narrow as its check boxes.
    auto* autoDeleteLabel = new QLabel(QStringLiteral("「済み」になった付箋は"), page);
    autoDeleteLabel->setBuddy(editAutoDelete);
    left->addWidget(autoDeleteLabel);
    auto* autoDeleteRow = new QHBoxLayout;
    autoDeleteRow->setSpacing(4);
    // Indents the spin box by 16 pixels under its caption line, so the two lines read as one
    // sentence.
    autoDeleteRow->addSpacing(16);
    autoDeleteRow->addWidget(editAutoDelete);
    autoDeleteRow->addWidget(new QLabel(QStringLiteral("日後に自動的に削除する"), page));
    autoDeleteRow->addStretch();
    left->addLayout(autoDeleteRow);
    checkViewModeEdit = makeCheck(page, "checkViewModeEdit",
                                  QStringLiteral("「表示モード」のときも編集を可能にする"),
                                  QStringLiteral("ショートカットキーは使えなくなります"));
    left->addWidget(checkViewModeEdit);

    auto* backup = new QGroupBox(QStringLiteral("データバックアップ"), page);
    backup->setObjectName(QStringLiteral("GroupBackup"));
    backup->setToolTip(QStringLiteral("バックアップファイルを保存するフォルダを指定してください"));
    const QString slowHint = QStringLiteral("サイズが大きいと時間がかかる場合があります");
    checkBackupStart = makeCheck(backup, "checkBackupStart",
                                 QStringLiteral("起動時に自動でバックアップをとる"), slowHint);
    checkBackupEnd = makeCheck(backup, "checkBackupEnd",
                               QStringLiteral("終了時に自動でバックアップをとる"), slowHint);
    editBackupFolder = new QLineEdit(backup);
    editBackupFolder->setObjectName(QStringLiteral("editBackupFolder"));
    editBackupFolder->setToolTip(
        QStringLiteral("空白にするとKwil.exeと同じフォルダに保存されます"));
    btnBackupFolder = new QToolButton(backup);
    btnBackupFolder->setText(QStringLiteral("…"));
    btnBackupFolder->setObjectName(QStringLiteral("btnBackupFolder"));
    connect(btnBackupFolder, &QToolButton::clicked, this, &TOptionDlg::btnBackupFolderClick);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(4);
    auto* folderLabel = new QLabel(QStringLiteral("バックアップ保存先"), backup);
    folderLabel->setBuddy(editBackupFolder);
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(editBackupFolder, 1);
    folderRow->addWidget(btnBackupFolder);
    auto* backupLayout = new QVBoxLayout(backup);
    backupLayout->setContentsMargins(6, 4, 6, 6);
    backupLayout->setSpacing(2);
    backupLayout->addWidget(checkBackupStart);
    backupLayout->addWidget(checkBackupEnd);
    backupLayout->addLayout(folderRow);
    left->addWidget(backup);
    left->addStretch();
    columns->addLayout(left, 1);

    // One position frame: its caption, the prefix of its spin box names, and the captions of its
    // last two fields. The frames are in the order arrangement() expects: DefaultPos, Cascade,
    // Tile.
    struct Frame
    {
        const char16_t* title;
        const char* prefix;
        const char16_t* steps[2];
    };
    const Frame frames[3] = {
        {u"新規作成・コピー時の付箋位置・サイズ", "editD", {u"横増分:", u"縦増分:"}},
        {u"重ねて表示時の位置・サイズ", "editC", {u"横増分:", u"縦増分:"}},
        {u"並べて表示時の位置・サイズ", "editT", {u"横間隔:", u"縦間隔:"}},
    };
    // Field order shared with arrangeField: a spin box's index in FPos[f] is its field number.
    const char* fieldNames[6] = {"Top", "Left", "Width", "Height", "DW", "DH"};
    auto* right = new QVBoxLayout;
    right->setSpacing(3);
    for (int f = 0; f < 3; ++f) {
        auto* box = new QGroupBox(QString::fromUtf16(frames[f].title), page);
        // The frame's name takes the prefix from its fifth character on. Example: "editC" gives
        // "GroupPosC".
        box->setObjectName(QStringLiteral("GroupPos") + QLatin1String(frames[f].prefix).mid(4));
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(2);
        const QString captions[6] = {
            QStringLiteral("Top:"),
            QStringLiteral("Left:"),
            QStringLiteral("横幅:"),
            QStringLiteral("高さ:"),
            QString::fromUtf16(frames[f].steps[0]),
            QString::fromUtf16(frames[f].steps[1]),
        };
        for (int i = 0; i < 6; ++i) {
            // Every spin box here is named prefix plus field, such as "editDTop" or "editTDH", and
            // accepts 0 to 2000.
            QSpinBox* spin = makeSpin(
                box, QLatin1String(frames[f].prefix) + QLatin1String(fieldNames[i]), 0, 2000);
            FPos[f][i] = spin;
            auto* label = new QLabel(captions[i], box);
            label->setBuddy(spin);
            // Two fields per row, each as a label column and a spin column. Example: i = 3
            // (Height) goes to row 1, with its label in column 2 and its spin box in column 3.
            const int row = i / 2;
            const int column = (i % 2) * 2;
            grid->addWidget(label, row, column);
            grid->addWidget(spin, row, column + 1);
        }
        // The spare width goes to the two spin box columns, not to the labels.
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        right->addWidget(box);
    }
    // The note font sits under the frames: the left column has no height to spare.
    editFontSize = makeSpin(page, QStringLiteral("editFontSize"), 8, 14);
    right->addLayout(
        sentence(page, QStringLiteral("付箋のフォントサイズ"), editFontSize, QString()));
    right->addStretch();
    columns->addLayout(right);
    return page;
}

QWidget* TOptionDlg::buildTypePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabType"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* buttons = new QHBoxLayout;
    for (QAction* a : {actTypeAdd, actTypeEdit, actTypeDelete})
        buttons->addWidget(actionButton(a, page));
    buttons->addStretch();
    layout->addLayout(buttons);
    // Column 0 is the label. Columns 1 to 5 are colours, in the order of the five entries
    // loadTypes builds per row.
    gridType = makeGrid(page, "gridType",
                        {{QStringLiteral("ラベル"), 195},
                         {QStringLiteral("文字色"), 60},
                         {QStringLiteral("背景色"), 60},
                         {QStringLiteral("ヘッダ文字"), 60},
                         {QStringLiteral("ヘッダ背景"), 60},
                         {QStringLiteral("リンク色"), 60}});
    // No icon list is given: the type grid has no icon column.
    gridType->setItemDelegate(new TGridCellDelegate(
        {Cell::Text, Cell::Color, Cell::Color, Cell::Color, Cell::Color, Cell::Color}, nullptr,
        gridType));
    layout->addWidget(gridType, 1);
    // Moving the current row enables or disables Edit and Delete for the row now current.
    connect(gridType, &QTableWidget::currentCellChanged, this, &TOptionDlg::updateTypeActions);
    // A double click edits only when Edit is enabled, that is, only on a valid row.
    connect(gridType, &QTableWidget::cellDoubleClicked, this, [this] {
        if (actTypeEdit->isEnabled())
            actTypeEdit->trigger();
    });
    return page;
}

QWidget* TOptionDlg::buildGroupPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabGroup"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* buttons = new QHBoxLayout;
    for (QAction* a : {actGroupAdd, actGroupEdit, actGroupDelete})
        buttons->addWidget(actionButton(a, page));
    buttons->addStretch();
    layout->addLayout(buttons);
    gridGroup = makeGrid(page, "gridGroup",
                         {{QStringLiteral("Icon"), 29},
                          {QStringLiteral("ラベル"), 210},
                          {QStringLiteral("文字色"), 64},
                          {QStringLiteral("背景色"), 64},
                          {QStringLiteral("ヘッダ文字"), 64},
                          {QStringLiteral("リンク色"), 64}});
    // Column 0 draws the group's icon from the host's icon list, and column 1 is the label. The
    // grid's columns carry no header background colour.
    gridGroup->setItemDelegate(new TGridCellDelegate(
        {Cell::Icon, Cell::Text, Cell::Color, Cell::Color, Cell::Color, Cell::Color},
        &FHost.groupIcons(), gridGroup));
    layout->addWidget(gridGroup, 1);
    connect(gridGroup, &QTableWidget::currentCellChanged, this, &TOptionDlg::updateGroupActions);
    connect(gridGroup, &QTableWidget::cellDoubleClicked, this, [this] {
        if (actGroupEdit->isEnabled())
            actGroupEdit->trigger();
    });
    return page;
}

// startup is passed separately because the startup shortcut is not part of TSettings; it comes
// from whether the shortcut exists.
void TOptionDlg::setSettings(const TSettings& s, bool startup)
{
    editFusenMax->setValue(s.FusenMax);
    editLowPriority->setValue(s.LowPriority);
    checkStartup->setChecked(startup);
    checkPasteClipboard->setChecked(s.PasteClipboard);
    checkAutoPriority->setChecked(s.AutoPriority);
    checkBeep->setChecked(s.Beep);
    checkAutoComplete->setChecked(s.AutoComplete);
    editAutoDelete->setValue(s.AutoDelete);
    checkViewModeEdit->setChecked(s.ViewModeEdit);
    editFontSize->setValue(s.FontSize);
    checkBackupStart->setChecked(s.BackupStart);
    checkBackupEnd->setChecked(s.BackupEnd);
    editBackupFolder->setText(s.BackupFolder);
    // arrangement and arrangeField take non-const references, so the positions are read from a
    // local copy of the const settings.
    TSettings copy = s;
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 6; ++i)
            FPos[f][i]->setValue(arrangeField(arrangement(copy, f), i));
}

// Writes every general field into s except the startup choice, which callers read through
// startupChecked.
void TOptionDlg::getSettings(TSettings& s) const
{
    // A number still being typed counts as entered.
    for (QSpinBox* spin : findChildren<QSpinBox*>())
        spin->interpretText();
    s.FusenMax = editFusenMax->value();
    s.LowPriority = editLowPriority->value();
    s.PasteClipboard = checkPasteClipboard->isChecked();
    s.AutoPriority = checkAutoPriority->isChecked();
    s.Beep = checkBeep->isChecked();
    s.AutoComplete = checkAutoComplete->isChecked();
    s.AutoDelete = editAutoDelete->value();
    s.ViewModeEdit = checkViewModeEdit->isChecked();
    s.FontSize = editFontSize->value();
    s.BackupStart = checkBackupStart->isChecked();
    s.BackupEnd = checkBackupEnd->isChecked();
    s.BackupFolder = editBackupFolder->text();
    // The same mapping as setSettings: frame f goes to arrangement(s, f) and spin box i goes to
    // field i.
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 6; ++i)
            arrangeField(arrangement(s, f), i) = FPos[f][i]->value();
}

// The check box's state, not whether the shortcut exists. takeOverSettings compares the two to
// decide whether to create or delete the shortcut.
bool TOptionDlg::startupChecked() const
{
    return checkStartup->isChecked();
}

// The chooser starts at the folder now typed. An empty result, such as a cancelled chooser, leaves
// the field as it was.
void TOptionDlg::btnBackupFolderClick()
{
    const QString chosen = FFolderChooser(this, editBackupFolder->text());
    if (!chosen.isEmpty())
        editBackupFolder->setText(chosen);
}

bool TOptionDlg::runEditor(QDialog& editor)
{
    return FEditorRunner(editor);
}

// Types -------------------------------------------------------------------

void TOptionDlg::loadTypes(std::optional<int32_t> current)
{
    // Reads every type ordered by key. A row's colours are kept as read, NULL included, for the
    // grid, while the record itself takes 0 for NULL.
    QList<TTypeRecord> rows;
    QList<std::array<std::optional<uint32_t>, 5>> colors;
    {
        // The query lives only in this block, so it is gone before the grid and FTypes are
        // touched.
        TDbQuery q(FHost.db().ReadTransaction(),
                   {QStringLiteral("SELECT"), QStringLiteral("    *"), QStringLiteral("FROM"),
                    QStringLiteral("    FUSENTYPE "), QStringLiteral("ORDER BY"),
                    QStringLiteral("    IDKEY")});
        q.open();
        while (q.next()) {
            TTypeRecord t;
            t.IDKEY = q.field(QStringLiteral("IDKEY")).asInt();
            t.LABEL = q.field(QStringLiteral("LABEL")).asString();
            t.INITVAL = q.field(QStringLiteral("INITVAL")).asInt();
            t.SSPAN = q.field(QStringLiteral("SSPAN")).asInt();
            t.SVAL = q.field(QStringLiteral("SVAL")).asInt();
            t.EVAL = q.field(QStringLiteral("EVAL")).asInt();
            t.ESPAN = q.field(QStringLiteral("ESPAN")).asInt();
            t.CLOSEVAL = q.field(QStringLiteral("CLOSEVAL")).asInt();
            const auto text = colorField(q, "TEXTCOLOR");
            const auto bg = colorField(q, "BGCOLOR");
            const auto htext = colorField(q, "HTEXTCOLOR");
            const auto link = colorField(q, "LINKCOLOR");
            t.TEXTCOLOR = text.value_or(0);
            t.BGCOLOR = bg.value_or(0);
            t.HTEXTCOLOR = htext.value_or(0);
            t.LINKCOLOR = link.value_or(0);
            // The R, G and B flags are read as booleans and also give the header background colour
            // shown in the grid.
            t.R = q.field(QStringLiteral("R")).asBool();
            t.G = q.field(QStringLiteral("G")).asBool();
            t.B = q.field(QStringLiteral("B")).asBool();
            rows << t;
            // The five grid colours in column order: text, background, header text, a shade made
            // from the R, G and B flags at level 127, and link.
            colors.push_back({text, bg, htext, ShadeColor(t.R, t.G, t.B, 127), link});
        }
    }
    FTypes = rows;
    // Blocks currentCellChanged while the rows are rebuilt. The action states are set once, at the
    // end.
    const QSignalBlocker block(gridType);
    gridType->clearContents();
    gridType->setRowCount(rows.size());
    // Current row: the row whose key equals current, else row 0, else -1 when there are no types.
    // Example: current 7 found in row 2 gives 2.
    int select = rows.isEmpty() ? -1 : 0;
    for (int r = 0; r < rows.size(); ++r) {
        gridType->setItem(r, 0, textCell(rows[r].LABEL));
        for (int c = 0; c < 5; ++c)
            gridType->setItem(r, c + 1, colorCell(colors[r][c]));
        if (current && rows[r].IDKEY == current)
            select = r;
    }
    // With no rows, (-1, -1) leaves no cell current, and updateTypeActions then disables both Edit
    // and Delete.
    gridType->setCurrentCell(select, select < 0 ? -1 : 0);
    updateTypeActions();
}

void TOptionDlg::updateTypeActions()
{
    const int row = gridType->currentRow();
    // The range check keeps FTypes from being indexed when no row is current; && stops before the
    // index is read.
    const bool valid = row >= 0 && row < FTypes.size();
    actTypeEdit->setEnabled(valid);
    // Type 1 is the type every new note starts with.
    actTypeDelete->setEnabled(valid && FTypes[row].IDKEY.value_or(0) > 1);
}

// A record without a key is inserted, and the database returns its new key. One with a key updates
// the row that has that key. Returns whether the unit of work committed; after a commit the grid
// and the host's list are reloaded with this type current.
bool TOptionDlg::storeType(const TTypeRecord& t)
{
    // Keeps the key to select afterwards. For an insert it is replaced inside the unit of work by
    // the key the database returned.
    std::optional<int32_t> key = t.IDKEY;
    const bool ok = inUnitOfWork(FHost.db(), [&] {
        TDbQuery q(FHost.db().UpdateTransaction());
        if (!t.IDKEY) {
            q.setSQL(QStringList{QStringLiteral("INSERT INTO FUSENTYPE("),
                                 QStringLiteral("    IDKEY,"),
                                 QStringLiteral("    LABEL,"),
                                 QStringLiteral("    INITVAL,"),
                                 QStringLiteral("    SVAL,"),
                                 QStringLiteral("    EVAL,"),
                                 QStringLiteral("    CLOSEVAL,"),
                                 QStringLiteral("    SSPAN,"),
                                 QStringLiteral("    ESPAN,"),
                                 QStringLiteral("    TEXTCOLOR,"),
                                 QStringLiteral("    BGCOLOR,"),
                                 QStringLiteral("    HTEXTCOLOR,"),
                                 QStringLiteral("    LINKCOLOR,"),
                                 QStringLiteral("    R,"),
                                 QStringLiteral("    G,"),
                                 QStringLiteral("    B"),
                                 QStringLiteral(")"),
                                 QStringLiteral("VALUES("),
                                 QStringLiteral("    :IDKEY,"),
                                 QStringLiteral("    :LABEL,"),
                                 QStringLiteral("    :INITVAL,"),
                                 QStringLiteral("    :SVAL,"),
                                 QStringLiteral("    :EVAL,"),
                                 QStringLiteral("    :CLOSEVAL,"),
                                 QStringLiteral("    :SSPAN,"),
                                 QStringLiteral("    :ESPAN,"),
                                 QStringLiteral("    :TEXTCOLOR,"),
                                 QStringLiteral("    :BGCOLOR,"),
                                 QStringLiteral("    :HTEXTCOLOR,"),
                                 QStringLiteral("    :LINKCOLOR,"),
                                 QStringLiteral("    :R,"),
                                 QStringLiteral("    :G,"),
                                 QStringLiteral("    :B"),
                                 QStringLiteral(")"),
                                 QStringLiteral("RETURNING IDKEY")});
            q.setNull(QStringLiteral("IDKEY")); // the database gives the key
        } else {
            q.setSQL(QStringList{QStringLiteral("UPDATE FUSENTYPE"),
                                 QStringLiteral("SET "),
                                 QStringLiteral("    IDKEY = :IDKEY,"),
                                 QStringLiteral("    LABEL = :LABEL,"),
                                 QStringLiteral("    INITVAL = :INITVAL,"),
                                 QStringLiteral("    SVAL = :SVAL,"),
                                 QStringLiteral("    EVAL = :EVAL,"),
                                 QStringLiteral("    CLOSEVAL = :CLOSEVAL,"),
                                 QStringLiteral("    SSPAN = :SSPAN,"),
                                 QStringLiteral("    ESPAN = :ESPAN,"),
                                 QStringLiteral("    TEXTCOLOR = :TEXTCOLOR,"),
                                 QStringLiteral("    BGCOLOR = :BGCOLOR,"),
                                 QStringLiteral("    HTEXTCOLOR = :HTEXTCOLOR,"),
                                 QStringLiteral("    LINKCOLOR = :LINKCOLOR,"),
                                 QStringLiteral("    R = :R,"),
                                 QStringLiteral("    G = :G,"),
                                 QStringLiteral("    B = :B"),
                                 QStringLiteral("WHERE"),
                                 QStringLiteral("    IDKEY = :OLD_IDKEY"),
                                 QStringLiteral("    ")});
            // IDKEY and OLD_IDKEY get the same value, so an update never changes a type's key.
            q.setParam(QStringLiteral("IDKEY"), static_cast<int>(*t.IDKEY));
            q.setParam(QStringLiteral("OLD_IDKEY"), static_cast<int>(*t.IDKEY));
        }
        q.setParam(QStringLiteral("LABEL"), t.LABEL);
        q.setParam(QStringLiteral("INITVAL"), static_cast<int>(t.INITVAL));
        q.setParam(QStringLiteral("SVAL"), static_cast<int>(t.SVAL));
        q.setParam(QStringLiteral("EVAL"), static_cast<int>(t.EVAL));
        q.setParam(QStringLiteral("CLOSEVAL"), static_cast<int>(t.CLOSEVAL));
        q.setParam(QStringLiteral("SSPAN"), static_cast<int>(t.SSPAN));
        q.setParam(QStringLiteral("ESPAN"), static_cast<int>(t.ESPAN));
        bindColor(q, "TEXTCOLOR", t.TEXTCOLOR);
        bindColor(q, "BGCOLOR", t.BGCOLOR);
        bindColor(q, "HTEXTCOLOR", t.HTEXTCOLOR);
        bindColor(q, "LINKCOLOR", t.LINKCOLOR);
        q.setParam(QStringLiteral("R"), t.R);
        q.setParam(QStringLiteral("G"), t.G);
        q.setParam(QStringLiteral("B"), t.B);
        q.execute();
        // The RETURNING clause makes the new key readable as a field after execute.
        if (!t.IDKEY)
            key = q.field(QStringLiteral("IDKEY")).asInt();
    });
    // Nothing is reloaded after a failure; inUnitOfWork has already shown the error.
    if (ok)
        afterTypeChange(key);
    return ok;
}

// Each step has its own try block, so a failure to reload this dialog's grid still lets the host
// reload its type list.
void TOptionDlg::afterTypeChange(std::optional<int32_t> current)
{
    try {
        loadTypes(current);
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
    try {
        FHost.ReloadTypeList();
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
}

void TOptionDlg::actTypeAddExecute()
{
    TTypeOptionDlg editor(this);
    // The editor gets the low-priority value now in the spin box, even if that value has not been
    // saved yet.
    editor.setLowPriority(editLowPriority->value());
    if (!runEditor(editor))
        return;
    TTypeRecord t = editor.record();
    // Dropping whatever key the editor returned makes storeType insert a new type.
    t.IDKEY.reset();
    storeType(t);
}

void TOptionDlg::actTypeEditExecute()
{
    const int row = gridType->currentRow();
    if (row < 0 || row >= FTypes.size())
        return;
    TTypeOptionDlg editor(this);
    editor.setRecord(FTypes[row]);
    editor.setLowPriority(editLowPriority->value());
    if (!runEditor(editor))
        return;
    TTypeRecord t = editor.record();
    // The key comes from the row being edited, never from the editor, so the update always targets
    // that row.
    t.IDKEY = FTypes[row].IDKEY;
    storeType(t);
}

// statement must bind :OLD_IDKEY; key is bound to it. Runs in its own unit of work and returns
// whether it committed.
bool TOptionDlg::deleteRow(const QStringList& statement, int32_t key)
{
    return inUnitOfWork(FHost.db(), [&] {
        TDbQuery q(FHost.db().UpdateTransaction(), statement);
        q.setParam(QStringLiteral("OLD_IDKEY"), static_cast<int>(key));
        q.execute();
    });
}

void TOptionDlg::actTypeDeleteExecute()
{
    const int row = gridType->currentRow();
    // Checking isEnabled as well means a trigger while Delete is disabled, as it is for type 1,
    // does nothing.
    if (row < 0 || row >= FTypes.size() || !actTypeDelete->isEnabled())
        return;
    const TTypeRecord& t = FTypes[row];
    if (!platform::messages().confirm(t.LABEL + QStringLiteral(" を削除しますか？")))
        return;
    // The row after the deleted one becomes current, or the one before at the end.
    const int next = row + 1 < FTypes.size() ? row + 1 : row - 1;
    // The key is taken before the delete because afterTypeChange replaces FTypes. Example:
    // deleting the last of three rows selects row 1's key. Deleting the only row leaves no key,
    // and loadTypes then selects nothing.
    const std::optional<int32_t> current =
        next >= 0 ? FTypes[next].IDKEY : std::optional<int32_t>{};
    // The key is read through t while FTypes is still unchanged, because the reload comes only
    // after deleteRow returns.
    if (deleteRow({QStringLiteral("DELETE FROM"), QStringLiteral("    FUSENTYPE"),
                   QStringLiteral("WHERE"), QStringLiteral("        IDKEY = :OLD_IDKEY"),
                   QStringLiteral("    ")},
                  *t.IDKEY))
        afterTypeChange(current);
}

// Groups ------------------------------------------------------------------

void TOptionDlg::loadGroups(std::optional<int32_t> current)
{
    // The same read as loadTypes, for groups. Here the colours stay optional in the record too, so
    // NULL survives an edit.
    QList<TGroupRow> rows;
    {
        TDbQuery q(FHost.db().ReadTransaction(),
                   {QStringLiteral("SELECT"), QStringLiteral("    *"), QStringLiteral("FROM"),
                    QStringLiteral("    FUSENGROUP "), QStringLiteral("ORDER BY"),
                    QStringLiteral("    IDKEY")});
        q.open();
        while (q.next()) {
            TGroupRow g;
            g.IDKEY = q.field(QStringLiteral("IDKEY")).asInt();
            g.LABEL = q.field(QStringLiteral("LABEL")).asString();
            g.TEXTCOLOR = colorField(q, "TEXTCOLOR");
            g.BGCOLOR = colorField(q, "BGCOLOR");
            g.HTEXTCOLOR = colorField(q, "HTEXTCOLOR");
            g.LINKCOLOR = colorField(q, "LINKCOLOR");
            // A NULL ICONNUM leaves the record's optional empty, which storeGroup writes back as
            // NULL on update.
            if (!q.isNull(QStringLiteral("ICONNUM")))
                g.ICONNUM = q.field(QStringLiteral("ICONNUM")).asInt();
            g.VISIBLE = q.field(QStringLiteral("VISIBLE")).asBool();
            rows << g;
        }
    }
    FGroups = rows;
    const QSignalBlocker block(gridGroup);
    gridGroup->clearContents();
    gridGroup->setRowCount(rows.size());
    int select = rows.isEmpty() ? -1 : 0;
    for (int r = 0; r < rows.size(); ++r) {
        const TGroupRow& g = rows[r];
        auto* icon = new QTableWidgetItem;
        icon->setData(IconRole, g.ICONNUM.value_or(0)); // NULL shows the first icon
        gridGroup->setItem(r, 0, icon);
        gridGroup->setItem(r, 1, textCell(g.LABEL));
        gridGroup->setItem(r, 2, colorCell(g.TEXTCOLOR));
        gridGroup->setItem(r, 3, colorCell(g.BGCOLOR));
        gridGroup->setItem(r, 4, colorCell(g.HTEXTCOLOR));
        gridGroup->setItem(r, 5, colorCell(g.LINKCOLOR));
        if (current && g.IDKEY == current)
            select = r;
    }
    // The current cell goes to column 1, the label, because column 0 holds only the icon.
    gridGroup->setCurrentCell(select, select < 0 ? -1 : 1);
    updateGroupActions();
}

void TOptionDlg::updateGroupActions()
{
    const int row = gridGroup->currentRow();
    const bool valid = row >= 0 && row < FGroups.size();
    actGroupEdit->setEnabled(valid);
    // Group 0 takes the notes that belong nowhere else.
    actGroupDelete->setEnabled(valid && FGroups[row].IDKEY.value_or(0) > 0);
}

// isNew picks the insert, with the key taken from RETURNING. Otherwise the row with g's key is
// updated and keeps that key. Returns whether the unit of work committed; after a commit
// afterGroupChange reloads with this group current.
bool TOptionDlg::storeGroup(const TGroupRow& g, bool isNew)
{
    std::optional<int32_t> key = g.IDKEY;
    const bool ok = inUnitOfWork(FHost.db(), [&] {
        TDbQuery q(FHost.db().UpdateTransaction());
        if (isNew) {
            q.setSQL(QStringList{QStringLiteral("INSERT INTO FUSENGROUP("),
                                 QStringLiteral("    IDKEY,"),
                                 QStringLiteral("    LABEL,"),
                                 QStringLiteral("    TEXTCOLOR,"),
                                 QStringLiteral("    BGCOLOR,"),
                                 QStringLiteral("    HTEXTCOLOR,"),
                                 QStringLiteral("    LINKCOLOR,"),
                                 QStringLiteral("    ICONNUM,"),
                                 QStringLiteral("    VISIBLE"),
                                 QStringLiteral(")"),
                                 QStringLiteral("VALUES("),
                                 QStringLiteral("    :IDKEY,"),
                                 QStringLiteral("    :LABEL,"),
                                 QStringLiteral("    :TEXTCOLOR,"),
                                 QStringLiteral("    :BGCOLOR,"),
                                 QStringLiteral("    :HTEXTCOLOR,"),
                                 QStringLiteral("    :LINKCOLOR,"),
                                 QStringLiteral("    :ICONNUM,"),
                                 QStringLiteral("    :VISIBLE"),
                                 QStringLiteral(")"),
                                 QStringLiteral("RETURNING IDKEY")});
            q.setNull(QStringLiteral("IDKEY"));
            // A new group without an icon says so with -1.
            q.setParam(QStringLiteral("ICONNUM"), static_cast<int>(g.ICONNUM.value_or(-1)));
            // Every new group starts visible, whatever the record says.
            q.setParam(QStringLiteral("VISIBLE"), true);
        } else {
            q.setSQL(QStringList{QStringLiteral("UPDATE FUSENGROUP"), QStringLiteral("SET "),
                                 QStringLiteral("    IDKEY = :IDKEY,"),
                                 QStringLiteral("    LABEL = :LABEL,"),
                                 QStringLiteral("    TEXTCOLOR = :TEXTCOLOR,"),
                                 QStringLiteral("    BGCOLOR = :BGCOLOR,"),
                                 QStringLiteral("    HTEXTCOLOR = :HTEXTCOLOR,"),
                                 QStringLiteral("    LINKCOLOR = :LINKCOLOR,"),
                                 QStringLiteral("    ICONNUM = :ICONNUM,"),
                                 QStringLiteral("    VISIBLE = :VISIBLE"), QStringLiteral("WHERE"),
                                 QStringLiteral("    IDKEY = :OLD_IDKEY"), QStringLiteral("    ")});
            q.setParam(QStringLiteral("IDKEY"), static_cast<int>(*g.IDKEY));
            q.setParam(QStringLiteral("OLD_IDKEY"), static_cast<int>(*g.IDKEY));
            // On update an empty ICONNUM is stored as NULL and VISIBLE is written as given.
            // actGroupEditExecute decides both before calling.
            if (g.ICONNUM)
                q.setParam(QStringLiteral("ICONNUM"), static_cast<int>(*g.ICONNUM));
            else
                q.setNull(QStringLiteral("ICONNUM"));
            q.setParam(QStringLiteral("VISIBLE"), g.VISIBLE);
        }
        q.setParam(QStringLiteral("LABEL"), g.LABEL);
        bindColor(q, "TEXTCOLOR", g.TEXTCOLOR);
        bindColor(q, "BGCOLOR", g.BGCOLOR);
        bindColor(q, "HTEXTCOLOR", g.HTEXTCOLOR);
        bindColor(q, "LINKCOLOR", g.LINKCOLOR);
        q.execute();
        // Only an insert reads the returned key; for an update key already holds g's key.
        if (isNew)
            key = q.field(QStringLiteral("IDKEY")).asInt();
    });
    if (ok)
        afterGroupChange(key);
    return ok;
}

// Same pattern as afterTypeChange: the dialog's grid and the host's group list are reloaded
// separately, so one failing does not stop the other.
void TOptionDlg::afterGroupChange(std::optional<int32_t> current)
{
    try {
        loadGroups(current);
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
    try {
        FHost.ReloadGroupList();
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
}

void TOptionDlg::actGroupAddExecute()
{
    TGroupOptionDlg editor(FHost.groupIcons(), this);
    if (!runEditor(editor))
        return;
    TGroupRow g = editor.record();
    // Without a key the record cannot reach the update branch. storeGroup is told it is new in any
    // case.
    g.IDKEY.reset();
    storeGroup(g, true);
}

void TOptionDlg::actGroupEditExecute()
{
    const int row = gridGroup->currentRow();
    if (row < 0 || row >= FGroups.size())
        return;
    TGroupOptionDlg editor(FHost.groupIcons(), this);
    editor.setRecord(FGroups[row]);
    if (!runEditor(editor))
        return;
    TGroupRow g = editor.record();
    g.IDKEY = FGroups[row].IDKEY;
    // The group editor does not decide visibility. The stored VISIBLE is carried over so that an
    // edit never changes the group filter's choice.
    g.VISIBLE = FGroups[row].VISIBLE;
    if (!g.ICONNUM) {
        // No line chosen. A group that showed no line (no icon, NULL, or an
        // index past the icons) keeps what it has: NULL would show icon 0.
        // A line the user cleared means no icon, as for a new group.
        const std::optional<int32_t> stored = FGroups[row].ICONNUM;
        // Examples with 16 icons: stored 3 becomes -1, because the user cleared a line that was
        // shown. A stored NULL stays NULL, a stored 20 stays 20, and a stored -1 stays -1.
        g.ICONNUM = stored && FHost.groupIcons().contains(*stored) ? -1 : stored;
    }
    storeGroup(g, false);
}

void TOptionDlg::actGroupDeleteExecute()
{
    const int row = gridGroup->currentRow();
    if (row < 0 || row >= FGroups.size() || !actGroupDelete->isEnabled())
        return;
    const TGroupRow& g = FGroups[row];
    if (!platform::messages().confirm(g.LABEL + QStringLiteral(" を削除しますか？")))
        return;
    // Same choice of the next current row as for types: the following row, or the previous one
    // when the last row is deleted.
    const int next = row + 1 < FGroups.size() ? row + 1 : row - 1;
    const std::optional<int32_t> current =
        next >= 0 ? FGroups[next].IDKEY : std::optional<int32_t>{};
    // Group 0 can't get here, because Delete is disabled for it and the guard above returns.
    if (deleteRow({QStringLiteral("DELETE FROM"), QStringLiteral("    FUSENGROUP"),
                   QStringLiteral("WHERE"), QStringLiteral("        IDKEY = :OLD_IDKEY"),
                   QStringLiteral("    ")},
                  *g.IDKEY))
        afterGroupChange(current);
}

// The command ---------------------------------------------------------------

namespace {
// Step 6: the general settings and the startup shortcut.
void takeOverSettings(TOptionsHost& host, const TOptionDlg& dlg)
{
    try {
        // The dialog's values are written into the host's settings before the file is saved, so
        // they stay in effect even when saving fails.
        dlg.getSettings(host.settings());
        QString reason;
        // A failed save is logged with its reason; the user is shown only a short message.
        if (!host.SaveIniSettings(&reason)) {
            qCWarning(lcOptions) << "settings file not saved:" << reason;
            platform::messages().showError(QStringLiteral("設定ファイルを保存できませんでした"));
        }
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
    try {
        const QString program = host.programFile();
        const QString folder = host.startupFolder();
        const bool exists = StartupShortcutExists(program, folder);
        // The shortcut is touched only when the check box and the file system disagree: created
        // when checked and missing, deleted when unchecked and present.
        if (dlg.startupChecked() && !exists)
            CreateStartupShortcut(program, folder);
        else if (!dlg.startupChecked() && exists)
            DeleteStartupShortcut(program, folder);
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
}

// Step 7, whatever happened before.
void finishOptions(TOptionsHost& host, QDialog* dlg, bool timerWasActive)
{
    // Each rebuild has its own try block, so the dialog is still released and the timer restarted
    // after either one fails.
    try {
        host.BuildNewNoteMenu();
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
    try {
        host.LoadDesktopNotes(true, false);
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
    // dlg is null when the dialog's constructor threw. deleteLater is used because this can run
    // from the dialog's own finished signal, while the dialog is still emitting it.
    if (dlg)
        dlg->deleteLater();
    // The timer restarts only if it was running when the command began.
    if (timerWasActive)
        host.timer().start();
}
} // namespace

// Runs the options dialog without a nested event loop. The host must outlive the dialog, because
// the finished handler holds it by reference.
void ExecuteOptions(TOptionsHost& host)
{
    // FDesktopDialog holds the one desktop dialog open at a time. If one is open, it is brought
    // forward and nothing else happens.
    if (QDialog* open = host.FDesktopDialog.data()) {
        RaiseDialog(open);
        return;
    }
    // The timer's state is recorded before it is stopped, so that finishOptions restores it.
    const bool timerWasActive = host.timer().isActive();
    host.timer().stop();
    TOptionDlg* dlg = nullptr;
    try {
        dlg = new TOptionDlg(host, host.dialogParent());
        // The notes are closed only after the dialog was built. If the constructor throws, the
        // notes stay open and finishOptions reloads the desktop anyway.
        host.CloseAllNotes();
        dlg->setSettings(host.settings(),
                         StartupShortcutExists(host.programFile(), host.startupFolder()));
    } catch (const std::exception& e) {
        // On any failure before the dialog is shown, the same closing steps run at once, and an
        // already built dialog is deleted without ever being shown.
        ShowCommandError(e);
        finishOptions(host, dlg, timerWasActive);
        return;
    }
    // Set only after setup succeeded, so a failed setup never leaves a dialog recorded here.
    host.FDesktopDialog = dlg;
    // finished comes however the dialog closes, so the general settings are taken over in every
    // case. The dialog is the context object, so the connection ends with it.
    QObject::connect(dlg, &QDialog::finished, dlg, [&host, dlg, timerWasActive] {
        host.FDesktopDialog = nullptr;
        // FDesktopDialog is cleared first. The dialog itself is still alive here, because
        // finishOptions deletes it only later.
        takeOverSettings(host, *dlg);
        finishOptions(host, dlg, timerWasActive);
    });
    // Modal for the whole application, but not a nested event loop: the
    // sequence ends in the handler above.
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
}
