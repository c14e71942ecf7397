/*
 * A frameless tool window that shows one stored note: a header with the group icon as edit button,
 * the title and the anchor, completed and peel-off buttons, a plain-text body, a bottom bar with
 * the time label and attachments, and a search line shown on demand. LoadFromRow fills it from a
 * note row; edits set FModified, and SaveNote inserts or updates the row in a unit of work and
 * tells the journal what is now stored. Commands run through runCommand, which turns errors into
 * message boxes. Presses and moves from the window and the body share one drag state, which moves
 * or sizes the note and, with Shift or Ctrl, its group or every note.
 */
#include "Fusen.h"

#include "db/DBModFusen.h"
#include "db/Settings.h"
#include "notes/Attachments.h"
#include "notes/BodyEdit.h"
#include "notes/CopyDlg.h"
#include "notes/Desktop.h"
#include "notes/FusenGlyphs.h"
#include "notes/FusenJournal.h"
#include "notes/FusenPrint.h"
#include "notes/FusenProperty.h"
#include "notes/NoteText.h"
#include "platform/Colors.h"
#include "platform/Hints.h"
#include "platform/Platform.h"
#include "types/FusenGroup.h"
#include "types/GroupIcons.h"
#include "types/TypeList.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

namespace {

// Pixel sizes used by LayoutControls, which puts the header at the top inside the border, stacks
// the tool bar and then the search panel up from the bottom, and gives the body whatever height is
// left between them.
const int ButtonSize = 17;
const int ToolBarHeight = 17;
const int SearchPanelHeight = 20;
// The size every window starts with in the constructor; DesignHeight is also the height RollUp
// falls back to when neither the remembered height nor the default position's height is taller
// than the header alone.
const int DesignWidth = 388;
const int DesignHeight = 127;
// Two left presses at the same screen point less than this apart count as a double press in
// BodyMousePress: the first at 0 ms and the second at 300 ms open a link or start edit mode, a
// second at 600 ms only arms a drag.
const int DoublePressMSecs = 500;
// A move or size by the window manager ends this long after its last step
// once the button is up, or after its last step at all when no release ever
// comes.
const int SettleMSecs = 250;
// StartDrag arms FDragQuiet with this interval for a system drag; each later move or resize step
// restarts the timer at whatever interval it then runs, so without any release the drag ends 3000
// ms after its last step.
const int NoReleaseMSecs = 3000;
// How long after showing a note the window manager may still be mapping it.
const int MappingMSecs = 2000;

// The families the note's texts are set in, in order of preference: the
// Windows UI font where it exists, else a Japanese font of this desktop.
QFont noteFont(int pointSize)
{
    // Each family is tried in turn by Qt's font matching, so the first one installed on this
    // system is the one used.
    QFont f;
    f.setFamilies({QStringLiteral("MS UI Gothic"), QStringLiteral("Noto Sans CJK JP"),
                   QStringLiteral("Noto Sans JP"), QStringLiteral("IPAexGothic"),
                   QStringLiteral("IPAGothic"), QStringLiteral("VL Gothic"),
                   QStringLiteral("sans-serif")});
    // Clamped to 1 because QFont does not take a point size of 0 or less, and a wheel zoom can
    // step the size down that far.
    f.setPointSize(std::max(1, pointSize));
    return f;
}

QFont searchFont()
{
    // The search box uses one more family ahead of noteFont's list, at a fixed 9 points that does
    // not follow the body's size.
    QFont f = noteFont(9);
    QStringList families = f.families();
    families.prepend(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setFamilies(families);
    return f;
}

// Sets the colour in all three colour groups so that a note looks the same whether its window is
// active, inactive or the widget disabled.
void setColor(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Active, role, c);
    p.setColor(QPalette::Inactive, role, c);
    p.setColor(QPalette::Disabled, role, c);
    w->setPalette(p);
}

// A flat, square header button that never takes the keyboard focus, so a click on it leaves the
// body's caret and focus where they were.
QToolButton* headerButton(QWidget* parent, const QIcon& icon, const QString& hint, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(icon);
    b->setIconSize(QSize(FusenGlyphs::Size, FusenGlyphs::Size));
    b->setFixedSize(ButtonSize, ButtonSize);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    return b;
}

// Positive when to is later than from; BodyMousePress measures the time since the previous press
// with it.
int64_t msecsBetween(TDateTime from, TDateTime to)
{
    return dateTimeToMSecs(to) - dateTimeToMSecs(from);
}

} // namespace

// --- creation and destruction ----------------------------------------------

TFusenForm::TFusenForm(TDesktop& owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), FOwner(owner)
{
    // The border and frame sizes must be known before BuildControls and LayoutControls run, since
    // every control is placed inside the border.
    const TSettings& s = owner.settings();
    setMouseTracking(true);
    // FBorderWidth is the border paintEvent draws; FFrameExtra only adds to HeaderMinHeight. In
    // each case the two add up to 2 pixels, so the rolled-up height is the header height plus 2
    // whatever the frame type.
    switch (s.FrameType) {
    case 1:
        FBorderWidth = 1;
        FFrameExtra = 1;
        break;
    case 2:
        FBorderWidth = 2;
        FFrameExtra = 0;
        break;
    default:
        FBorderWidth = 0;
        FFrameExtra = 2;
        break;
    }
    // A larger header for settings above 11 points, so the title label's font still fits: 20
    // pixels against 17.
    FHeaderHeight = s.FontSize > 11 ? 20 : 17;
    // The order matters: the controls must exist before the journal, the font, the colours and the
    // menus use them, and the attachments need the tool bar and the delete submenu the menus
    // create.
    BuildControls();
    FJournal = new TFusenJournal(*this, owner);
    SetBodyFontSize(s.FontSize);
    FLinkSchemes = LinkSchemes();
    // With ViewModeEdit off the body is read-only outside edit mode, and single keys act as note
    // commands in FormKeyPress.
    FReadOnlyView = !s.ViewModeEdit;
    RichEdit->setReadOnly(FReadOnlyView);
    // The minimum height is exactly the header-only height, so a rolled-up note is allowed by the
    // window but nothing smaller.
    setMinimumSize(100, HeaderMinHeight());
    resize(DesignWidth, DesignHeight);
    ApplyColors();
    // A new note starts now; LoadFromRow replaces the start time with the stored one.
    SetStartTime(platform::now());
    // Taken without the height rule of a rolled-up note, so FRestoreBounds starts as the design
    // size at the current position.
    RememberBounds(false);
    BuildPopupMenus();
    // The attachments put their buttons into the tool bar and their delete items into
    // popDelAttach, and read and write their rows in the shared database.
    FAttachments =
        new TFusenAttachments(this, ToolBar, popDelAttach, owner.db(), owner.settings().FrameType);
    // Drops are watched on the body's viewport as well, since a drop over the text lands on the
    // viewport rather than on the window.
    FAttachments->WatchDrops(this);
    FAttachments->WatchDrops(RichEdit->viewport());
    connect(FAttachments, &TFusenAttachments::filesDropped, this, &TFusenForm::WMDropFiles);
    connect(FAttachments, &TFusenAttachments::openRequested, this, &TFusenForm::ToolButtonClick);
    connect(FAttachments, &TFusenAttachments::detachRequested, this,
            &TFusenForm::actDelAttachExecute);
    // A change of the attachments relayouts the window so their buttons are placed again after the
    // time label.
    connect(FAttachments, &TFusenAttachments::changed, this, [this] { LayoutControls(); });
    // One shot: the timer ends a system drag once the window manager has stopped sending steps for
    // its interval.
    FDragQuiet.setSingleShot(true);
    connect(&FDragQuiet, &QTimer::timeout, this, &TFusenForm::EndDrag);
}

TFusenForm::~TFusenForm()
{
    // FormDestroy runs only once, so a window already released by Release does not save or
    // deregister again here.
    FormDestroy();
}

// Runs once, from Release or from the destructor: saves pending changes, tells the journal whether
// changes are still unsaved (FModified stays true when the save failed), and takes the window off
// the desktop's list.
void TFusenForm::FormDestroy()
{
    if (FFormDestroyed)
        return;
    FFormDestroyed = true;
    FDragQuiet.stop();
    if (FModified)
        SaveNote();
    FJournal->Closing(FModified);
    FOwner.RemoveNoteWindow(this);
}

// True once the window is on its way out; repeated calls do nothing more. On a failed save it
// returns false and leaves the window as it was, so callers such as actCloseExecute record no
// peeled entry.
bool TFusenForm::Release()
{
    if (FReleased)
        return true;
    // What could not be stored stays on the screen, where the user can still
    // copy it or try again.
    if (FModified && !SaveNote())
        return false;
    // Set before FormDestroy so that a later Release, from a close event during deletion for
    // example, returns at once.
    FReleased = true;
    FormDestroy();
    hide();
    // Deleted by the event loop, not here, because Release is called from this window's own
    // handlers and menus.
    deleteLater();
    return true;
}

void TFusenForm::closeEvent(QCloseEvent* e)
{
    // Closed by the window manager: the note leaves the desktop like a
    // peel-off without a peeled entry, so the next load may bring it back.
    if (Release())
        QWidget::closeEvent(e);
    else
        e->ignore();
}

void TFusenForm::BuildControls()
{
    const TSettings& s = FOwner.settings();

    panelHeader = new QWidget(this);
    panelHeader->setAutoFillBackground(true);
    panelHeader->setMouseTracking(true);
    panelHeader->setFont(noteFont(9));

    // Checkable: its state mirrors edit mode, since EnterEditMode checks it and LeaveEditMode
    // unchecks it, and btnEditClick reads the state the click has just given it.
    btnEdit = headerButton(panelHeader, FusenGlyphs::edit(), QString(), true);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    connect(btnEdit, &QToolButton::clicked, this, &TFusenForm::btnEditClick);

    // Plain text so a title is shown as typed, never read as markup.
    labelHeader = new QLabel(panelHeader);
    labelHeader->setFont(noteFont(s.FontSize));
    labelHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelHeader->setMouseTracking(true);
    labelHeader->setTextFormat(Qt::PlainText);

    // Each button reads the keyboard modifiers at the click: Shift applies the command to the
    // note's group, Ctrl to every note.
    btnAnchor = headerButton(panelHeader, FusenGlyphs::anchor(), QStringLiteral("アンカー"), true);
    btnAnchor->setObjectName(QStringLiteral("btnAnchor"));
    connect(btnAnchor, &QToolButton::clicked, this,
            [this] { btnAnchorClick(QGuiApplication::keyboardModifiers()); });
    btnCompleted =
        headerButton(panelHeader, FusenGlyphs::completed(), QStringLiteral("済み"), true);
    btnCompleted->setObjectName(QStringLiteral("btnCompleted"));
    connect(btnCompleted, &QToolButton::clicked, this,
            [this] { btnCompletedClick(QGuiApplication::keyboardModifiers()); });
    btnClose =
        headerButton(panelHeader, FusenGlyphs::peelOff(), QStringLiteral("付箋をはがす"), false);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QToolButton::clicked, this,
            [this] { actCloseExecute(QGuiApplication::keyboardModifiers()); });

    // The body takes plain text only, so the underline and colour that mark links come only from
    // HighlightLinks; link detection relies on that, since it treats any underlined character as
    // part of a link.
    RichEdit = new TBodyEdit(this);
    RichEdit->setMaxLength(MaxBodyLength);
    RichEdit->setFrameShape(QFrame::NoFrame);
    RichEdit->setAcceptRichText(false);
    RichEdit->setTabChangesFocus(false);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit->document()->setDocumentMargin(2);
    RichEdit->document()->setUndoRedoEnabled(true);
    RichEdit->viewport()->setMouseTracking(true);
    // The arrow in view mode; EnterEditMode switches to the text cursor and LeaveEditMode switches
    // back.
    RichEdit->viewport()->setCursor(Qt::ArrowCursor);
    // The viewport filter gets the pointer, wheel and context-menu events, the edit's own filter
    // its key presses; both land in eventFilter.
    RichEdit->viewport()->installEventFilter(this);
    RichEdit->installEventFilter(this);
    RichEdit->setAutoFillBackground(true);
    // RichEditChange marks the note changed only outside a BeginBodyUpdate bracket, so a
    // programmatic fill or a format change does not count as an edit.
    connect(RichEdit->document(), &QTextDocument::contentsChange, this,
            [this](int, int, int) { RichEditChange(); });

    ToolBar = new QWidget(this);
    ToolBar->setAutoFillBackground(true);
    ToolBar->setMouseTracking(true);
    ToolBar->setFont(noteFont(8));
    labelTime = new QLabel(ToolBar);
    labelTime->setObjectName(QStringLiteral("labelTime"));
    labelTime->setAlignment(Qt::AlignCenter);
    labelTime->setMouseTracking(true);
    labelTime->setTextFormat(Qt::PlainText);
    labelTime->setFont(noteFont(8));

    // Hidden until ShowSearch; editSearch is filtered so Enter and Escape typed in it reach
    // FormKeyPress.
    panelSearch = new QWidget(this);
    panelSearch->setAutoFillBackground(true);
    panelSearch->hide();
    editSearch = new QLineEdit(panelSearch);
    editSearch->setFont(searchFont());
    editSearch->setFrame(true);
    editSearch->installEventFilter(this);
}

void TFusenForm::BuildPopupMenus()
{
    const TTypeList& types = FOwner.types();
    const TFusenGroup& groups = FOwner.groups();
    const TGroupIcons& icons = FOwner.icons();

    PopupMenu = new QMenu(this);
    platform::showMenuHints(PopupMenu);
    popNew = PopupMenu->addMenu(QStringLiteral("新規作成"));
    // One item per type, carrying the type's key; a new note is made in this note's group.
    for (const TTypeEntry& t : types.items()) {
        QAction* a = popNew->addAction(t.LABEL);
        a->setData(t.IDKEY);
        const int32_t id = t.IDKEY;
        connect(a, &QAction::triggered, this, [this, id] { actNewExecute(id); });
    }
    PopupMenu->addSeparator();
    QMenu* popGroup = PopupMenu->addMenu(QStringLiteral("グループ配置"));
    connect(popGroup->addAction(QStringLiteral("このグループを重ねて配置")), &QAction::triggered,
            this, [this] { FOwner.CascadeHere(this, true); });
    connect(popGroup->addAction(QStringLiteral("このグループを並べて配置")), &QAction::triggered,
            this, [this] { FOwner.TileHere(this, true); });
    QMenu* popAll = PopupMenu->addMenu(QStringLiteral("全体配置"));
    connect(popAll->addAction(QStringLiteral("ここに重ねて配置")), &QAction::triggered, this,
            [this] { FOwner.CascadeHere(this, false); });
    connect(popAll->addAction(QStringLiteral("ここに並べて配置")), &QAction::triggered, this,
            [this] { FOwner.TileHere(this, false); });
    QAction* popReload = PopupMenu->addAction(QStringLiteral("再読み込み"));
    platform::setHint(popReload, QStringLiteral("付箋データを再読み込みする"));
    // The reload closes and deletes this window, so the queued call is bound to the desktop and
    // captures only the desktop, never this.
    connect(popReload, &QAction::triggered, this, [this] {
        // The reload closes this window too: let its menu return first.
        TDesktop* owner = &FOwner;
        QTimer::singleShot(0, owner, [owner] { owner->ReloadNotes(); });
    });
    QAction* popCopy = PopupMenu->addAction(QStringLiteral("コピー …"));
    popCopy->setObjectName(QStringLiteral("popCopy"));
    connect(popCopy, &QAction::triggered, this, &TFusenForm::actCopyExecute);
    QAction* popSearch = PopupMenu->addAction(QStringLiteral("付箋検索"));
    // Through runCommand because showing the search leaves edit mode, which throws when the body
    // is too long.
    connect(popSearch, &QAction::triggered, this,
            [this] { runCommand([this] { ShowSearch(true); }); });
    PopupMenu->addSeparator();

    popChgType = PopupMenu->addMenu(QStringLiteral("付箋タイプ変更"));
    // Exclusive groups: SetType, SetGroup and LoadFromRow check the one action whose data equals
    // the current key.
    FTypeActions = new QActionGroup(this);
    FTypeActions->setExclusive(true);
    for (const TTypeEntry& t : types.items()) {
        QAction* a = popChgType->addAction(t.LABEL);
        a->setCheckable(true);
        a->setData(t.IDKEY);
        FTypeActions->addAction(a);
        const int32_t id = t.IDKEY;
        connect(a, &QAction::triggered, this, [this, id] { actChgTypeExecute(id); });
    }
    popChgGroup = PopupMenu->addMenu(QStringLiteral("グループ変更"));
    FGroupActions = new QActionGroup(this);
    FGroupActions->setExclusive(true);
    for (int i = 0; i < groups.Count(); ++i) {
        const TGroupRecord& g = groups.Items(i);
        QAction* a = popChgGroup->addAction(g.LABEL);
        // A group whose icon number the icon list lacks gets an item without an icon.
        if (icons.contains(g.ICONNUM))
            a->setIcon(icons.icon(g.ICONNUM));
        a->setCheckable(true);
        a->setData(g.IDKEY);
        FGroupActions->addAction(a);
        const int32_t id = g.IDKEY;
        connect(a, &QAction::triggered, this, [this, id] { actChgGroupExecute(id); });
    }
    QAction* popLinkTag = PopupMenu->addAction(QStringLiteral("リンクタグをコピー"));
    platform::setHint(popLinkTag,
                      QStringLiteral("この付箋のリンクタグをクリップボードにコピーします"));
    connect(popLinkTag, &QAction::triggered, this, &TFusenForm::actLinkTagExecute);
    connect(PopupMenu->addAction(QStringLiteral("元の位置に戻す")), &QAction::triggered, this,
            &TFusenForm::actResumeExecute);
    PopupMenu->addSeparator();
    connect(PopupMenu->addAction(QStringLiteral("付箋をはがす")), &QAction::triggered, this,
            [this] { actCloseExecute(QGuiApplication::keyboardModifiers()); });
    connect(PopupMenu->addAction(QStringLiteral("付箋を削除")), &QAction::triggered, this,
            &TFusenForm::actDeleteExecute);
    // Filled by the attachments object; disabled until it has items, and checked again each time
    // the menu opens.
    popDelAttach = PopupMenu->addMenu(QStringLiteral("添付ファイル削除"));
    popDelAttach->setObjectName(QStringLiteral("popDelAttach"));
    popDelAttach->setEnabled(false);
    PopupMenu->addSeparator();
    QAction* N1 = PopupMenu->addAction(QStringLiteral("印刷 …"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, &TFusenForm::actPrintExecute);
    QAction* menuProperty = PopupMenu->addAction(QStringLiteral("プロパティ …"));
    menuProperty->setObjectName(QStringLiteral("menuProperty"));
    connect(menuProperty, &QAction::triggered, this, &TFusenForm::actPropertyExecute);
    connect(PopupMenu, &QMenu::aboutToShow, this,
            [this] { popDelAttach->setEnabled(!popDelAttach->actions().isEmpty()); });

    // The context menu of edit mode; its paste goes through EditPaste1Execute rather than the
    // editor's paste, so the clipboard's text is inserted as plain text and within the body's
    // limit.
    popupMenuEdit = new QMenu(this);
    platform::showMenuHints(popupMenuEdit);
    QAction* copy = popupMenuEdit->addAction(QStringLiteral("コピー(&C)"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, RichEdit, &QTextEdit::copy);
    QAction* paste = popupMenuEdit->addAction(QStringLiteral("貼り付け(&P)"));
    paste->setShortcut(QKeySequence::Paste);
    platform::setHint(paste, QStringLiteral("貼り付け|クリップボードの内容を貼り付ける"));
    connect(paste, &QAction::triggered, this, &TFusenForm::EditPaste1Execute);
    QAction* cut = popupMenuEdit->addAction(QStringLiteral("切り取り(&T)"));
    cut->setShortcut(QKeySequence::Cut);
    connect(cut, &QAction::triggered, RichEdit, &QTextEdit::cut);
    QAction* all = popupMenuEdit->addAction(QStringLiteral("すべてを選択(&A)"));
    all->setShortcut(QKeySequence::SelectAll);
    connect(all, &QAction::triggered, RichEdit, &QTextEdit::selectAll);
    QAction* undo = popupMenuEdit->addAction(QStringLiteral("元に戻す(&U)"));
    undo->setShortcut(QKeySequence::Undo);
    connect(undo, &QAction::triggered, RichEdit, &QTextEdit::undo);
}

// Every command of the window runs through here, so a failing one ends in a message box instead of
// leaving the Qt event handler with an exception; the specific error types are caught before
// std::exception.
template <typename F> void TFusenForm::runCommand(F&& f)
{
    try {
        f();
    } catch (const EDatabaseError&) {
        // the database module's error hook has shown it
    } catch (const ENoteError& e) {
        platform::messages().showError(e.text());
    } catch (const EGroupError& e) {
        platform::messages().showError(e.text());
    } catch (const std::exception& e) {
        platform::messages().showError(QString::fromUtf8(e.what()));
    }
}

// --- attachments ------------------------------------------------------------

void TFusenForm::WMDropFiles(const QStringList& paths)
{
    // A note not stored yet has no key to attach to: it is saved first, and when that save fails
    // nothing is attached.
    runCommand([&] {
        if (FIDKey == 0 && !SaveNote())
            return;
        FAttachments->DropFiles(FIDKey, paths);
    });
}

void TFusenForm::AddAttachButton(int32_t key, const QString& fileName)
{
    FAttachments->AddAttachButton(key, fileName);
}

void TFusenForm::ToolButtonClick(int32_t key)
{
    runCommand([&] { FAttachments->ToolButtonClick(key); });
}

void TFusenForm::actDelAttachExecute(int32_t key)
{
    runCommand([&] { DeleteAttachment(key); });
}

void TFusenForm::DeleteAttachment(int32_t key)
{
    // Uses the note's key together with the attachment's own key.
    FAttachments->DeleteAttachment(FIDKey, key);
}

// --- layout and looks --------------------------------------------------------

int TFusenForm::HeaderMinHeight() const
{
    // The height of a rolled-up note: for example font size 12 and frame type 2 give 20 + 2 + 0 =
    // 22 pixels.
    return FHeaderHeight + FBorderWidth + FFrameExtra;
}

// Places every control from the current size; it runs on each resize, on a change of the
// attachments and when the search panel is shown or hidden.
void TFusenForm::LayoutControls()
{
    const int b = FBorderWidth;
    const int w = std::max(0, width() - 2 * b);
    panelHeader->setGeometry(b, b, w, FHeaderHeight);
    // Vertically centred buttons: offset 0 in a 17-pixel header, 1 in a 20-pixel one.
    const int by = (FHeaderHeight - ButtonSize) / 2;
    btnEdit->move(0, by);
    // The buttons are laid right to left. For a width of 388 with a 1-pixel border, w is 386:
    // close at 369, completed at 352, anchor at 335, and the title label from 20 with width 335 -
    // 20 - 2 = 313.
    int x = w - ButtonSize;
    btnClose->move(x, by);
    x -= ButtonSize;
    btnCompleted->move(x, by);
    x -= ButtonSize;
    btnAnchor->move(x, by);
    labelHeader->setGeometry(20, 0, std::max(0, x - 20 - 2), FHeaderHeight);
    UpdateHeaderText();

    int top = b + FHeaderHeight;
    int bottom = height() - b;
    // The tool bar shows only when the space below the header holds it; a rolled-up note has none,
    // so its tool bar and body are hidden.
    if (bottom - top >= ToolBarHeight) {
        ToolBar->setGeometry(b, bottom - ToolBarHeight, w, ToolBarHeight);
        ToolBar->show();
        bottom -= ToolBarHeight;
    } else {
        ToolBar->hide();
    }
    labelTime->adjustSize();
    // At least 60 pixels for the time label; the attachment buttons start right after it.
    labelTime->setGeometry(2, 0, std::max(60, labelTime->sizeHint().width()), ToolBarHeight);
    if (FAttachments)
        FAttachments->Arrange(labelTime->geometry().right() + 1);
    // The search panel sits just above the tool bar and takes its height from the body.
    if (panelSearch->isVisibleTo(this)) {
        panelSearch->setGeometry(b, bottom - SearchPanelHeight, w, SearchPanelHeight);
        editSearch->setGeometry(0, 0, std::max(0, w - 1), SearchPanelHeight);
        bottom -= SearchPanelHeight;
    }
    // When header, tool bar and search panel leave no height, the body is hidden rather than given
    // a size of zero or less.
    if (bottom - top > 0) {
        RichEdit->setGeometry(b, top, w, bottom - top);
        RichEdit->show();
    } else {
        RichEdit->hide();
    }
}

void TFusenForm::UpdateHeaderText()
{
    // In edit mode the title is the body's first line, so the header shows none; otherwise the
    // title is cut with an ellipsis to the label's width.
    const QString shown = FEditMode ? QString() : FTitle;
    labelHeader->setText(labelHeader->fontMetrics().elidedText(shown, Qt::ElideRight,
                                                               std::max(0, labelHeader->width())));
}

void TFusenForm::ApplyColors()
{
    // The body, tool bar and search panel take the background colour, the header panel the header
    // colour, the header and time labels the header text colour, and the body's text the text
    // colour.
    setColor(this, QPalette::Window, FBackColor);
    setAutoFillBackground(true);
    setColor(RichEdit, QPalette::Base, FBackColor);
    setColor(RichEdit->viewport(), QPalette::Base, FBackColor);
    setColor(RichEdit, QPalette::Text, FTextColor);
    setColor(RichEdit, QPalette::Window, FBackColor);
    setColor(ToolBar, QPalette::Window, FBackColor);
    setColor(ToolBar, QPalette::WindowText, FHeaderTextColor);
    setColor(labelTime, QPalette::WindowText, FHeaderTextColor);
    setColor(panelSearch, QPalette::Window, FBackColor);
    setColor(panelHeader, QPalette::Window, FHeaderColor);
    setColor(panelHeader, QPalette::WindowText, FTextColor);
    setColor(labelHeader, QPalette::WindowText, FHeaderTextColor);
    update();
}

void TFusenForm::SetBackColor(uint32_t color)
{
    // Colours arrive in the stored Windows form and are turned into QColor for the palettes.
    FBackColor = WinColorToQColor(color);
    ApplyColors();
}

void TFusenForm::SetTextColor(uint32_t color)
{
    FTextColor = WinColorToQColor(color);
    ApplyColors();
}

void TFusenForm::SetHeaderTextColor(uint32_t color)
{
    FHeaderTextColor = WinColorToQColor(color);
    ApplyColors();
}

void TFusenForm::SetLinkColor(uint32_t color)
{
    // No repaint here: the link colour shows only at the next HighlightLinks, which SetType and
    // SetGroup call after setting their colours.
    FLinkColor = WinColorToQColor(color);
}

void TFusenForm::SetHeaderColor(uint32_t color)
{
    FHeaderColor = WinColorToQColor(color);
    ApplyColors();
}

// The border is drawn as four strips, in the background colour darkened by a factor of 160, inside
// the window's edges; frame type 0 has no border and draws nothing.
void TFusenForm::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    if (FBorderWidth <= 0)
        return;
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(FBackColor.darker(160));
    const int b = FBorderWidth;
    p.drawRect(0, 0, width(), b);
    p.drawRect(0, height() - b, width(), b);
    p.drawRect(0, 0, b, height());
    p.drawRect(width() - b, 0, b, height());
}

void TFusenForm::SetBodyFontSize(int size)
{
    // Inside an update bracket, so the format change the font causes does not mark the note
    // changed.
    BeginBodyUpdate();
    FBodyFontSize = std::max(1, size);
    const QFont f = noteFont(FBodyFontSize);
    // Set on the widget and as the document's default font, so both existing and new text take the
    // size.
    RichEdit->setFont(f);
    RichEdit->document()->setDefaultFont(f);
    EndBodyUpdate();
}

void TFusenForm::StepBodyFont(int steps)
{
    // A wheel zoom; it lasts only until the next HighlightLinks, which goes back to the configured
    // size.
    SetBodyFontSize(FBodyFontSize + steps);
}

void TFusenForm::SetBlend(bool on)
{
    // An AlphaBlend of 0 or 255 means no blending. With 204 an inactive note gets opacity 204 /
    // 255 = 0.8, and an active one (on false) is always opaque.
    const int alpha = FOwner.settings().AlphaBlend;
    FBlend = on && alpha != 0 && alpha != 255;
    const qreal opacity = FBlend ? alpha / 255.0 : 1.0;
    // Set only on a real change, since it is called on every press and every activation.
    if (!qFuzzyCompare(windowOpacity(), opacity))
        setWindowOpacity(opacity);
}

// --- title, type, group, times ----------------------------------------------

void TFusenForm::SetTitle(const QString& title)
{
    FTitle = title;
    // The window title is also the name the delete confirmation shows.
    setWindowTitle(title);
    UpdateHeaderText();
    UpdateHeaderHint();
    // The body's limit depends on the title in view mode, so it is recomputed with each new title.
    UpdateBodyLimit();
}

void TFusenForm::UpdateBodyLimit()
{
    // In edit mode the body holds the title line as well and gets the full MaxBodyLength; in view
    // mode the limit is what ViewBodyLimit gives for the current title.
    RichEdit->setMaxLength(FEditMode ? MaxBodyLength : ViewBodyLimit(FTitle));
}

void TFusenForm::SetStartTime(TDateTime t)
{
    FParams.STime = t;
    UpdateTimeLabel();
}

void TFusenForm::SetEndTime(TDateTime t)
{
    FParams.ETime = t;
    UpdateTimeLabel();
}

void TFusenForm::SetPriority(int p)
{
    FPriority = p;
    // A note whose priority reaches 0 is marked completed when AutoComplete is on; only the button
    // changes here, FModified is left as it was.
    if (p == 0 && FOwner.settings().AutoComplete)
        SetCompleted(true);
    // The header's shade follows the priority through HeaderLevel, tinted in the colour channels
    // the note's type turns on.
    SetHeaderColor(ShadeColor(FUseRed, FUseGreen, FUseBlue, HeaderLevel(p)));
    UpdateTimeLabel();
}

void TFusenForm::UpdateTimeLabel()
{
    // The text depends on the current time as well as on start, end and priority, so it is
    // recomputed each time this runs.
    labelTime->setText(TimeLabelText(FParams.STime, FParams.ETime, FPriority, platform::now()));
    labelTime->setGeometry(2, 0, std::max(60, labelTime->sizeHint().width()), ToolBarHeight);
    // After the new text is set, since the header's hint includes the time label's text.
    UpdateHeaderHint();
}

QString TFusenForm::TimeLabel() const
{
    return labelTime->text();
}

void TFusenForm::UpdateHeaderHint()
{
    labelHeader->setToolTip(HeaderHintText(FTitle, labelTime->text(), FTypeLabel));
}

QString TFusenForm::HeaderHint() const
{
    return labelHeader->toolTip();
}

void TFusenForm::SetType(int32_t id)
{
    TdbmNotes& db = FOwner.db();
    // The type row is read in its own unit of work; any error rolls it back and propagates to
    // runCommand or to the caller of LoadFromRow.
    db.BeginWork();
    try {
        TDbQuery q(db.UpdateTransaction(),
                   QStringList{QStringLiteral("select * from FusenType where IDKEY=:IDKEY")});
        q.setParam(QStringLiteral("IDKEY"), static_cast<int>(id));
        q.open();
        // A key with no type row changes nothing in the window; the unit of work still commits.
        if (q.next()) {
            FTypeID = q.field(QStringLiteral("IDKEY")).asInt();
            FParams.INITVAL = q.field(QStringLiteral("INITVAL")).asInt();
            FParams.SVAL = q.field(QStringLiteral("SVAL")).asInt();
            FParams.EVAL = q.field(QStringLiteral("EVAL")).asInt();
            FParams.CLOSEVAL = q.field(QStringLiteral("CLOSEVAL")).asInt();
            FParams.SSPAN = q.field(QStringLiteral("SSPAN")).asInt();
            FParams.ESPAN = q.field(QStringLiteral("ESPAN")).asInt();
            // The colours are set before HighlightLinks, so the links take the type's new link
            // colour.
            SetHeaderTextColor(
                static_cast<uint32_t>(q.field(QStringLiteral("HTEXTCOLOR")).asInt()));
            SetLinkColor(static_cast<uint32_t>(q.field(QStringLiteral("LINKCOLOR")).asInt()));
            SetBackColor(static_cast<uint32_t>(q.field(QStringLiteral("BGCOLOR")).asInt()));
            SetTextColor(static_cast<uint32_t>(q.field(QStringLiteral("TEXTCOLOR")).asInt()));
            HighlightLinks();
            // The channels are read before SetPriority, which shades the header with them.
            FUseRed = q.field(QStringLiteral("R")).asBool();
            FUseGreen = q.field(QStringLiteral("G")).asBool();
            FUseBlue = q.field(QStringLiteral("B")).asBool();
            // The priority is recomputed at the current time with the new type's curve and the
            // note's own start and end.
            SetPriority(CalcPriority(FParams, platform::now()));
            FTypeLabel = q.field(QStringLiteral("LABEL")).asString();
            UpdateHeaderHint();
            for (QAction* a : FTypeActions->actions())
                a->setChecked(a->data().toInt() == id);
        }
        q.close();
        db.CommitWork();
    } catch (...) {
        db.RollbackWork();
        throw;
    }
}

void TFusenForm::SetGroup(int32_t id)
{
    TdbmNotes& db = FOwner.db();
    db.BeginWork();
    try {
        TDbQuery q(db.UpdateTransaction(),
                   QStringList{QStringLiteral("select * from FusenGroup where IDKEY=:IDKEY")});
        q.setParam(QStringLiteral("IDKEY"), static_cast<int>(id));
        q.open();
        if (q.next()) {
            FGroupID = q.field(QStringLiteral("IDKEY")).asInt();
            // Only the colours the group row sets are applied: a NULL column leaves the type's
            // colour in place, which is why LoadFromRow calls SetType before SetGroup.
            auto colour = [&q](const char* name, auto setter) {
                const QString n = QString::fromLatin1(name);
                if (!q.isNull(n))
                    setter(static_cast<uint32_t>(q.field(n).asInt()));
            };
            colour("BGCOLOR", [this](uint32_t c) { SetBackColor(c); });
            colour("HTEXTCOLOR", [this](uint32_t c) { SetHeaderTextColor(c); });
            colour("LINKCOLOR", [this](uint32_t c) { SetLinkColor(c); });
            colour("TEXTCOLOR", [this](uint32_t c) { SetTextColor(c); });
            HighlightLinks();
            FGroupLabel = q.field(QStringLiteral("LABEL")).asString();
            SetGroupIcon(q.field(QStringLiteral("ICONNUM")).asInt(), FGroupLabel);
        }
        q.close();
        db.CommitWork();
    } catch (...) {
        db.RollbackWork();
        throw;
    }
    // The menu check follows the key asked for, whether or not its row was found.
    for (QAction* a : FGroupActions->actions())
        a->setChecked(a->data().toInt() == id);
}

void TFusenForm::SetGroupIcon(int index, const QString& label)
{
    btnEdit->setToolTip(label);
    // The tooltip always shows the group's label; the icon changes only when the list has that
    // number.
    if (FOwner.icons().contains(index))
        btnEdit->setIcon(FOwner.icons().icon(index));
}

// --- buttons --------------------------------------------------------------------

bool TFusenForm::IsAnchored() const
{
    // The anchor and completed states live only in the checkable buttons; SaveNote reads them from
    // there.
    return btnAnchor->isChecked();
}

bool TFusenForm::IsCompleted() const
{
    return btnCompleted->isChecked();
}

void TFusenForm::SetAnchored(bool down)
{
    // setChecked emits no clicked signal, so this neither saves nor applies the state to other
    // notes.
    btnAnchor->setChecked(down);
}

void TFusenForm::SetCompleted(bool down)
{
    btnCompleted->setChecked(down);
}

// --- body -----------------------------------------------------------------------

void TFusenForm::BeginBodyUpdate()
{
    // A nesting counter: only the outermost Begin records whether painting was on and switches it
    // off, and only the matching last End turns it back on; RichEditChange ignores every change
    // while the counter is above 0.
    if (FBodyUpdates++ == 0) {
        FBodyUpdatesWereEnabled = RichEdit->updatesEnabled();
        RichEdit->setUpdatesEnabled(false);
    }
}

void TFusenForm::EndBodyUpdate()
{
    // An End without a Begin is ignored, so the counter never goes below 0.
    if (FBodyUpdates <= 0)
        return;
    if (--FBodyUpdates == 0)
        RichEdit->setUpdatesEnabled(FBodyUpdatesWereEnabled);
}

void TFusenForm::RichEditChange()
{
    if (FBodyUpdates == 0)
        FModified = true;
}

QTextEdit* TFusenForm::Body() const
{
    return RichEdit;
}

QString TFusenForm::BodyText() const
{
    // The raw text keeps non-breaking spaces that the plain-text export
    // would turn into blanks.
    QString s = RichEdit->document()->toRawText();
    // The raw text ends paragraphs with U+2029 and breaks lines with U+2028; both become '\n', so
    // "a" U+2029 "b" gives "a\nb".
    s.replace(QChar::ParagraphSeparator, u'\n');
    s.replace(QChar::LineSeparator, u'\n');
    return s;
}

void TFusenForm::HighlightLinks()
{
    // Everything happens inside one update bracket, so the format changes neither repaint step by
    // step nor mark the note changed.
    BeginBodyUpdate();
    // Marking links starts from the configured size: a wheel zoom is a
    // passing look, not part of the note.
    SetBodyFontSize(FOwner.settings().FontSize);
    // First every format of the whole document is cleared, so an old link that no longer matches
    // loses its underline.
    QTextCursor c(RichEdit->document());
    c.select(QTextCursor::Document);
    c.setCharFormat(QTextCharFormat());
    c.clearSelection();
    // Edit mode is plain text: links are marked again when it ends.
    if (!FEditMode) {
        QTextCharFormat link;
        link.setFontUnderline(true);
        link.setForeground(FLinkColor);
        // Each span FindLinks finds in the current text, with the schemes read in the constructor,
        // is underlined and given the link colour.
        for (const TLinkSpan& span : FindLinks(BodyText(), FLinkSchemes)) {
            c.setPosition(span.start);
            c.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
            c.mergeCharFormat(link);
        }
    }
    EndBodyUpdate();
}

namespace {
// The document position of the character drawn under a viewport point, or
// -1 when the point is not over text.
int characterAt(const QTextEdit* edit, QPoint viewportPos)
{
    const QTextDocument* doc = edit->document();
    const QPointF p(viewportPos.x() + edit->horizontalScrollBar()->value(),
                    viewportPos.y() + edit->verticalScrollBar()->value());
    const int near = doc->documentLayout()->hitTest(p, Qt::FuzzyHit);
    if (near < 0)
        return -1;
    // A fuzzy hit gives the nearest position even beside the text, so the point is checked against
    // the line it lies in: left or right of the line's drawn text, or past its last character,
    // gives -1.
    const QTextBlock block = doc->findBlock(near);
    if (!block.isValid() || !block.layout())
        return -1;
    const QRectF blockRect = doc->documentLayout()->blockBoundingRect(block);
    const QPointF inBlock = p - blockRect.topLeft();
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (inBlock.y() < line.y() || inBlock.y() >= line.y() + line.height())
            continue;
        if (inBlock.x() < line.x() || inBlock.x() >= line.x() + line.naturalTextWidth())
            return -1;
        const int pos = line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
        if (pos < line.textStart() || pos >= line.textStart() + line.textLength())
            return -1;
        return block.position() + pos;
    }
    return -1;
}

// The format of the fragment holding pos, read from the block that contains it; a position in no
// fragment counts as not underlined.
bool underlinedAt(const QTextDocument* doc, int pos)
{
    const QTextBlock block = doc->findBlock(pos);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.contains(pos))
            return f.charFormat().fontUnderline();
    }
    return false;
}
} // namespace

// A link is any underlined character, which holds because the body is plain text and only
// HighlightLinks underlines.
bool TFusenForm::IsLinkAt(QPoint viewportPos) const
{
    const int pos = characterAt(RichEdit, viewportPos);
    return pos >= 0 && underlinedAt(RichEdit->document(), pos);
}

QString TFusenForm::GetLinkTextAt(QPoint viewportPos) const
{
    const QTextDocument* doc = RichEdit->document();
    const int pos = characterAt(RichEdit, viewportPos);
    if (pos < 0 || !underlinedAt(doc, pos))
        return QString();
    // The link is the longest underlined run around the character, within its block; last is the
    // block's separator, which never belongs to it. For a block at 100 with 104 to 109 underlined,
    // a point on 106 gives b = 104, e = 110 and the block text from offset 4, six characters long.
    const QTextBlock block = doc->findBlock(pos);
    const int first = block.position();
    const int last = block.position() + block.length() - 1; // before the block's end
    int b = pos;
    while (b > first && underlinedAt(doc, b - 1))
        --b;
    int e = pos + 1;
    while (e < last && underlinedAt(doc, e))
        ++e;
    return TrimLinkText(block.text().mid(b - first, e - b));
}

void TFusenForm::OpenLinkAt(QPoint viewportPos)
{
    const QString text = GetLinkTextAt(viewportPos);
    // A note link yields a key of 0 or more and opens that note beside this one; anything else
    // opens through the shell only when IsOpenableAddress accepts it, and otherwise nothing
    // happens.
    const int32_t key = NoteLinkKey(text);
    if (key >= 0)
        OpenLinkedNote(key);
    else if (IsOpenableAddress(text))
        platform::shell().open(text);
}

void TFusenForm::OpenLinkedNote(int32_t id)
{
    runCommand([&] { FOwner.OpenLinkedNote(this, id); });
}

// --- loading and saving -----------------------------------------------------------

void TFusenForm::LoadFromRow(const TDbQuery& row, std::optional<int> priority)
{
    // Reads every column by name from the current row of the query.
    auto f = [&row](const char* name) { return row.field(QString::fromLatin1(name)); };
    FIDKey = f("IDKEY").asInt();
    // Type and group come first: their queries set colours and parameters that the row's own
    // values then overwrite below.
    SetType(f("FTYPE").asInt());
    SetGroup(f("FGROUP").asInt());
    const QRect stored(f("P_LEFT").asInt(), f("P_TOP").asInt(), f("P_WIDTH").asInt(),
                       f("P_HEIGHT").asInt());
    // setGeometry on a hidden window does not mark the note changed, since resizeEvent stops
    // before that while the window is not visible.
    setGeometry(stored);
    // A note left on a screen that is gone comes back where it can be
    // reached; the stored bounds change only with its next save.
    const QRect reachable = PullBackIntoWorkAreas(geometry(), platform::screens().workAreas());
    if (reachable != geometry())
        setGeometry(reachable);
    // A stored height no taller than the header means the note was saved rolled up.
    FRolledUp = HeaderMinHeight() >= height();
    SetTitle(f("TITLE").asString());
    SetAnchored(f("ANCHOR").asBool());
    SetCompleted(f("COMPLETED").asBool());
    // The body is filled inside an update bracket, so loading does not count as an edit.
    BeginBodyUpdate();
    RichEdit->setPlainText(FromStoredText(f("MEMO").asString()));
    SetBackColor(static_cast<uint32_t>(f("BGCOLOR").asInt()));
    SetHeaderTextColor(static_cast<uint32_t>(f("HTEXTCOLOR").asInt()));
    SetLinkColor(static_cast<uint32_t>(f("LINKCOLOR").asInt()));
    SetTextColor(static_cast<uint32_t>(f("TEXTCOLOR").asInt()));
    HighlightLinks();
    RichEdit->moveCursor(QTextCursor::Start);
    // No undo can take the body back to its state before the load.
    RichEdit->document()->clearUndoRedoStacks();
    EndBodyUpdate();
    SetBlend(true);
    FParams.STime = f("STIME").asDateTime();
    FParams.ETime = f("ETIME").asDateTime();
    FParams.SSPAN = f("SSPAN").asInt();
    FParams.ESPAN = f("ESPAN").asInt();
    FParams.INITVAL = f("INITVAL").asInt();
    FParams.SVAL = f("SVAL").asInt();
    FParams.EVAL = f("EVAL").asInt();
    FParams.CLOSEVAL = f("CLOSEVAL").asInt();
    FUseRed = f("R").asBool();
    FUseGreen = f("G").asBool();
    FUseBlue = f("B").asBool();
    // A priority the caller computed, such as the desktop selection's, takes the place of the
    // row's PRIORITY column.
    SetPriority(priority ? *priority : f("PRIORITY").asInt());
    for (QAction* a : FTypeActions->actions())
        a->setChecked(a->data().toInt() == FTypeID);
    for (QAction* a : FGroupActions->actions())
        a->setChecked(a->data().toInt() == FGroupID);
    // Loaded only now, when FIDKey holds the row's key.
    FAttachments->LoadAttachments(FIDKey);
    // The loaded bounds, with their height, become the bounds resume and the next save use.
    RememberBounds(true);
    // Reset at the end, after every step above that could have marked the note.
    FModified = false;
    const TTitleMemo texts = SavedTexts();
    // The journal takes the stored texts as its baseline for unsaved typing.
    FJournal->NoteStored(texts.title, texts.memo);
}

TTitleMemo TFusenForm::SavedTexts() const
{
    // In edit mode SplitEditBody takes the title from the body's first line; in view mode the
    // title field is used and the body is turned into its stored form.
    if (FEditMode)
        return SplitEditBody(BodyText());
    return TTitleMemo{FTitle, ToStoredText(BodyText())};
}

// Puts texts back from the journal. Marked changed, so that leaving or closing the note stores
// them.
void TFusenForm::RestoreTexts(const QString& title, const QString& memo)
{
    BeginBodyUpdate();
    if (FEditMode) {
        // In edit mode the title goes back as the body's first line, as EnterEditMode lays it out.
        RichEdit->setPlainText(title + u'\n' + FromStoredText(memo));
    } else {
        SetTitle(title);
        RichEdit->setPlainText(FromStoredText(memo));
        HighlightLinks();
    }
    RichEdit->moveCursor(QTextCursor::Start);
    EndBodyUpdate();
    FModified = true;
}

bool TFusenForm::SaveNote()
{
    // With its height, so the saved bounds are the window's current ones even when rolled up.
    RememberBounds(true);
    TdbmNotes& db = FOwner.db();
    const bool inserting = FIDKey == 0;
    const TTitleMemo texts = SavedTexts();
    const QString& title = texts.title;
    const QString& memo = texts.memo;
    try {
        // A new note takes its key from NextFusenID inside the same unit of work as its insert.
        db.BeginWork();
        try {
            if (inserting)
                FIDKey = db.NextFusenID();
            TDbQuery q(db.UpdateTransaction());
            if (inserting)
                q.setSQL(QStringList{
                    QStringLiteral("insert into Fusen("),
                    QStringLiteral("IDKEY,USERID,FTYPE,FGROUP,TITLE,STIME,ETIME,MEMO,"),
                    QStringLiteral("ALPHABLEND,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,"),
                    QStringLiteral("ANCHOR,COMPLETED"), QStringLiteral(") values ("),
                    QStringLiteral(":IDKEY,:USERID,:FTYPE,:FGROUP,:TITLE,:STIME,:ETIME,:MEMO,"),
                    QStringLiteral(":ALPHABLEND,:P_TOP,:P_LEFT,:P_WIDTH,:P_HEIGHT,"),
                    QStringLiteral(":ANCHOR,:COMPLETED"), QStringLiteral(")")});
            else
                q.setSQL(QStringList{
                    QStringLiteral("update Fusen set"),
                    QStringLiteral("USERID=:USERID,FTYPE=:FTYPE,FGROUP=:FGROUP,TITLE=:TITLE,"),
                    QStringLiteral("STIME=:STIME,ETIME=:ETIME,MEMO=:MEMO,"),
                    QStringLiteral("ALPHABLEND=:ALPHABLEND,"),
                    QStringLiteral(
                        "P_TOP=:P_TOP,P_LEFT=:P_LEFT,P_WIDTH=:P_WIDTH,P_HEIGHT=:P_HEIGHT,"),
                    QStringLiteral("ANCHOR=:ANCHOR,COMPLETED=:COMPLETED"),
                    QStringLiteral("where IDKEY=:IDKEY")});
            q.setParam(QStringLiteral("IDKEY"), static_cast<int>(FIDKey));
            q.setParam(QStringLiteral("USERID"), FOwner.settings().UserID);
            q.setParam(QStringLiteral("FTYPE"), static_cast<int>(FTypeID));
            q.setParam(QStringLiteral("FGROUP"), static_cast<int>(FGroupID));
            q.setParam(QStringLiteral("TITLE"), title);
            q.setParam(QStringLiteral("STIME"), FParams.STime);
            q.setParam(QStringLiteral("ETIME"), FParams.ETime);
            q.setParam(QStringLiteral("MEMO"), memo);
            // ALPHABLEND is stored as NULL on every save.
            q.setNull(QStringLiteral("ALPHABLEND"));
            // The position saved is the remembered one, the one resume also uses.
            q.setParam(QStringLiteral("P_TOP"), FRestoreBounds.top());
            q.setParam(QStringLiteral("P_LEFT"), FRestoreBounds.left());
            q.setParam(QStringLiteral("P_WIDTH"), FRestoreBounds.width());
            q.setParam(QStringLiteral("P_HEIGHT"), FRestoreBounds.height());
            q.setParam(QStringLiteral("ANCHOR"), IsAnchored());
            q.setParam(QStringLiteral("COMPLETED"), IsCompleted());
            q.execute();
            db.CommitWork();
        } catch (const EDatabaseError&) {
            try {
                db.RollbackWork();
            } catch (const EDatabaseError&) {
                // shown by the hook; the first error is the one to report
            }
            throw;
        }
    } catch (const EDatabaseError& e) {
        // A key whose insert failed names no row: keeping it would turn every
        // later save into an update of nothing, reported as done.
        if (inserting)
            FIDKey = 0;
        // Into the journal before the box: the program may not outlive it.
        FJournal->SaveFailed();
        platform::messages().showError(e.message());
        return false;
    }
    // Only after the commit: the window no longer counts as changed, and the journal's baseline
    // becomes the texts just stored.
    FModified = false;
    FJournal->NoteStored(title, memo);
    return true;
}

void TFusenForm::EnterEditMode()
{
    // Already editing: only brought forward.
    if (FEditMode) {
        BringToFront();
        return;
    }
    BeginBodyUpdate();
    try {
        // The text is taken before FEditMode changes, since the title goes in as the first line of
        // the body.
        const QString text = FTitle + u'\n' + BodyText();
        // Set before the steps below, which all read it: the header goes blank, the body gets the
        // full limit, and HighlightLinks only clears the formats.
        FEditMode = true;
        UpdateHeaderText();
        UpdateBodyLimit();
        RichEdit->setReadOnly(false);
        RichEdit->viewport()->setCursor(Qt::IBeamCursor);
        RichEdit->setPlainText(text);
        HighlightLinks(); // clears every format: edit mode is plain text
        RichEdit->moveCursor(QTextCursor::Start);
        RichEdit->ensureCursorVisible();
        // No undo can bring back the view mode's text.
        RichEdit->document()->clearUndoRedoStacks();
        FReadOnlyView = false;
        // The press that started edit mode must not also start a drag.
        FDragArmed = false;
        btnEdit->setChecked(true);
    } catch (...) {
        EndBodyUpdate();
        show();
        throw;
    }
    EndBodyUpdate();
    BringToFront();
}

void TFusenForm::LeaveEditMode()
{
    const QString text = BodyText();
    // Too long for storing: the error leaves everything as it was, so the note stays in edit mode.
    if (text.size() > MaxBodyLength)
        throw ENoteError(BodyTooLargeMessage(text.size()));
    BeginBodyUpdate();
    const TLeaveSplit split = SplitLeaveEdit(text);
    FEditMode = false;
    // An emptied body leaves no title either, rather than the one it had
    // before editing started.
    SetTitle(split.title);
    // The body is replaced only when SplitLeaveEdit reports a line break.
    if (split.hasLine)
        RichEdit->setPlainText(split.body);
    RichEdit->viewport()->setCursor(Qt::ArrowCursor);
    HighlightLinks();
    RichEdit->moveCursor(QTextCursor::Start);
    RichEdit->ensureCursorVisible();
    // The edit mode's undo steps do not reach into view mode.
    RichEdit->document()->clearUndoRedoStacks();
    btnEdit->setChecked(false);
    if (!FOwner.settings().ViewModeEdit) {
        FReadOnlyView = true;
        RichEdit->setReadOnly(true);
        // A read-only view drops any text the input method was still composing.
        QGuiApplication::inputMethod()->reset();
    }
    EndBodyUpdate();
}

// --- commands -----------------------------------------------------------------------

void TFusenForm::btnEditClick()
{
    // Disabled while the command runs, so that a second click cannot start it again.
    btnEdit->setEnabled(false);
    runCommand([this] {
        // The click has already toggled the button: checked means start editing, unchecked means
        // stop.
        if (btnEdit->isChecked()) {
            EnterEditMode();
            return;
        }
        try {
            LeaveEditMode();
        } catch (...) {
            // Still editing: the button says so.
            btnEdit->setChecked(true);
            throw;
        }
        // Saved only after edit mode has really ended.
        if (FModified)
            SaveNote();
    });
    btnEdit->setEnabled(true);
}

void TFusenForm::btnCompletedClick(Qt::KeyboardModifiers modifiers)
{
    // The click has already toggled the button; Shift applies that state to the note's group, Ctrl
    // to every note, and a plain click saves this note alone.
    runCommand([&] {
        if (modifiers & Qt::ShiftModifier)
            FOwner.ApplyCompletedToNotes(FGroupID, IsCompleted(), false);
        else if (modifiers & Qt::ControlModifier)
            FOwner.ApplyCompletedToNotes(FGroupID, IsCompleted(), true);
        else
            SaveNote();
    });
}

void TFusenForm::btnAnchorClick(Qt::KeyboardModifiers modifiers)
{
    runCommand([&] {
        if (modifiers & Qt::ShiftModifier)
            FOwner.ApplyAnchorToNotes(FGroupID, IsAnchored(), false);
        else if (modifiers & Qt::ControlModifier)
            FOwner.ApplyAnchorToNotes(FGroupID, IsAnchored(), true);
        else
            SaveNote();
    });
}

void TFusenForm::actCloseExecute(Qt::KeyboardModifiers modifiers)
{
    runCommand([&] {
        if (modifiers & Qt::ShiftModifier) {
            FOwner.PeelOffNotes(FGroupID, false);
        } else if (modifiers & Qt::ControlModifier) {
            FOwner.PeelOffNotes(FGroupID, true);
        } else {
            // Read before Release, which hands the window to deletion.
            const int32_t id = FIDKey;
            const int priority = FPriority;
            // Recorded only when the note was saved and released. The entry keeps the priority at
            // this moment: peeled at 40, the note stays away from a load that computes 40 for it
            // and comes back at 41.
            if (Release())
                FOwner.AddPeeledNote(id, priority);
        }
    });
}

void TFusenForm::actDeleteExecute()
{
    runCommand([this] {
        // Left first so that the confirmation names the title as it stands after the edit.
        if (FEditMode)
            LeaveEditMode();
        const QString name =
            windowTitle().isEmpty() ? QStringLiteral("(タイトル無し)") : windowTitle();
        if (!platform::messages().confirm(name + QStringLiteral(" を削除しますか？")))
            return;
        TdbmNotes& db = FOwner.db();
        db.BeginWork();
        try {
            TDbQuery q(db.UpdateTransaction(),
                       QStringList{QStringLiteral("delete from Fusen where IDKEY=:IDKEY")});
            q.setParam(QStringLiteral("IDKEY"), static_cast<int>(FIDKey));
            q.execute();
            db.CommitWork();
        } catch (...) {
            db.RollbackWork();
            throw;
        }
        // Cleared so that Release does not save the deleted row.
        FModified = false;
        Release();
    });
}

// A change chosen from the menu is the user's edit like any other: marked, so
// that closing the note or leaving it stores it instead of dropping it.
void TFusenForm::actChgTypeExecute(int32_t id)
{
    runCommand([&] {
        // SetType runs even for the current type, re-reading its colours and priority; only a
        // different key marks the note changed.
        const bool changed = id != FTypeID;
        SetType(id);
        FModified = FModified || changed;
    });
}

void TFusenForm::actChgGroupExecute(int32_t id)
{
    runCommand([&] {
        const bool changed = id != FGroupID;
        SetGroup(id);
        FModified = FModified || changed;
    });
}

void TFusenForm::actNewExecute(int32_t type)
{
    // The new note goes into this note's group.
    runCommand([&] { FOwner.CreateNewNote(type, FGroupID); });
}

void TFusenForm::actLinkTagExecute()
{
    // A note not stored yet has key 0 here.
    platform::clipboard().setText(LinkTagText(FIDKey, FTitle));
}

void TFusenForm::actPropertyExecute()
{
    runCommand([this] { ExecuteProperty(*this); });
}

void TFusenForm::actCopyExecute()
{
    runCommand([this] { ExecuteCopy(*this); });
}

void TFusenForm::actPrintExecute()
{
    runCommand([this] { ExecutePrint(*this); });
}

void TFusenForm::EditPaste1Execute()
{
    const QString text = platform::clipboard().text();
    if (text.isEmpty())
        return;
    // Only the text goes back: whatever else the clipboard held is dropped.
    platform::clipboard().setText(text);
    // The text is inserted only up to the body's limit; the count of characters left out is
    // returned and reported.
    const int leftOut = RichEdit->insertLimited(FromStoredText(text));
    if (leftOut > 0)
        platform::messages().showMessage(PasteCutMessage(leftOut));
}

// --- search -------------------------------------------------------------------------

void TFusenForm::ShowSearch(bool show)
{
    // Showing leaves edit mode first, which throws when the body is too long; for that reason
    // callers run it through runCommand.
    if (show) {
        if (FEditMode)
            LeaveEditMode();
        panelSearch->show();
        LayoutControls();
        editSearch->setFocus();
    } else {
        panelSearch->hide();
        LayoutControls();
        // With a read-only view, the input method drops what it was composing when the search
        // closes.
        if (!FOwner.settings().ViewModeEdit)
            QGuiApplication::inputMethod()->reset();
    }
}

bool TFusenForm::IsSearchShown() const
{
    return panelSearch->isVisibleTo(this);
}

void TFusenForm::SearchNotes()
{
    // An empty text would match every note there is.
    if (editSearch->text().isEmpty())
        return;
    // The results are appended to the body: FitSearchResults decides how many fit within the
    // body's limit and reports the rest as skipped.
    const QList<QPair<int32_t, QString>> rows = FOwner.SearchNotes(editSearch->text());
    const TSearchAppend add = FitSearchResults(BodyText(), rows, RichEdit->maxLength());
    // The insert is bracketed, so the note is marked changed explicitly afterwards.
    BeginBodyUpdate();
    QTextCursor c(RichEdit->document());
    c.movePosition(QTextCursor::End);
    c.insertText(add.text);
    EndBodyUpdate();
    RichEdit->setFocus();
    RichEdit->moveCursor(QTextCursor::End);
    RichEdit->ensureCursorVisible();
    FModified = true;
    // The appended results are then marked as links like the rest of the body.
    HighlightLinks();
    if (add.skipped > 0)
        platform::messages().showMessage(SearchCutMessage(add.skipped));
}

// --- bounds -------------------------------------------------------------------------

void TFusenForm::RememberBounds(bool withHeight)
{
    const QRect g = geometry();
    // The header-only height of a rolled-up note is never remembered unless withHeight asks for
    // it: a note remembered at 388 x 127, rolled up to 19 and moved keeps the new position with
    // height 127.
    const int h = (withHeight || !FRolledUp) ? g.height() : FRestoreBounds.height();
    FRestoreBounds = QRect(g.x(), g.y(), g.width(), h);
}

void TFusenForm::RestoreBounds()
{
    setGeometry(FRestoreBounds);
}

void TFusenForm::PlaceAt(const QRect& r)
{
    setGeometry(r);
}

void TFusenForm::BringToFront()
{
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    show();
    raise();
    activateWindow();
    if (RichEdit->isVisible())
        RichEdit->setFocus();
}

void TFusenForm::SendToBack()
{
    lower();
}

QRect TFusenForm::workAreaHere() const
{
    return platform::screens().workAreaFor(geometry());
}

void TFusenForm::RollUp()
{
    const int m = HeaderMinHeight();
    // A note at header height or lower is rolled up and this rolls it down; otherwise it rolls up.
    FRolledUp = m >= height();
    if (!FRolledUp) {
        resize(width(), m);
        ShowSearch(false);
    } else {
        // A remembered height within 10 pixels of the header would hardly unroll, so DefaultPos's
        // height is used when taller than the header, else DesignHeight: with a header of 19 and a
        // remembered 25, a default of 0 gives 127.
        if (m + 10 >= FRestoreBounds.height()) {
            const int h = FOwner.settings().DefaultPos.Height;
            FRestoreBounds.setHeight(h > m ? h : DesignHeight);
        }
        resize(width(), FRestoreBounds.height());
    }
    // The new height is part of the note and is saved with it.
    FModified = true;
}

void TFusenForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Layout always follows the size; the rest only for a visible window, so sizing before showing
    // neither remembers bounds nor marks the note changed.
    LayoutControls();
    if (!isVisible())
        return;
    FRolledUp = HeaderMinHeight() >= height();
    // A search panel that no longer leaves the body any height is closed: a height of 50 leaves 50
    // - 17 - 17 - 20 = -4.
    if (panelSearch->isVisibleTo(this) &&
        height() - FHeaderHeight - ToolBarHeight - SearchPanelHeight <= 0) {
        panelSearch->hide();
        LayoutControls();
    }
    RememberBounds(false);
    FModified = true;
    // A size step of a system drag keeps its settle timer running at the same interval.
    if (FDrag == TDrag::System && FDragQuiet.isActive())
        FDragQuiet.start();
}

void TFusenForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Starts the period during which moveEvent may correct a report of 0,0 from the window
    // manager.
    FSinceShown.start();
}

void TFusenForm::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    // A reparenting window manager can report a note it is just mapping at
    // its frame's corner, and Qt then keeps 0,0 although the note stands
    // where we put it; saved like that, it would come back in the corner.
    // Asking for our own position again brings a true report.
    if (!e->spontaneous()) {
        // Every move this program makes is a non-spontaneous event, so FAskedPos holds the
        // position last asked for.
        FAskedPos = pos();
    } else if (FDrag == TDrag::None && pos().isNull() && !FAskedPos.isNull() &&
               FSinceShown.isValid() && FSinceShown.elapsed() < MappingMSecs) {
        // Checked again once the event has been handled, so that a drag begun meanwhile or a true
        // position is left alone.
        QTimer::singleShot(0, this, [this] {
            if (FDrag == TDrag::None && pos().isNull())
                move(FAskedPos);
        });
    }
    if (FDrag == TDrag::System && FDragQuiet.isActive())
        FDragQuiet.start(); // at the same interval: still moving, or settling
    // Every step of any drag lets the group follow.
    if (FDrag != TDrag::None)
        FollowGroup();
}

void TFusenForm::FollowGroup()
{
    // Only a drag begun with Shift or Ctrl takes others along.
    if (!(FDragModifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        return;
    // The others follow as the note goes, by the steps it has made since the
    // press; their places before the drag are remembered once, at the first.
    const QPoint offset(x() - FPressLeft, y() - FPressTop);
    // The step since the last follow: pressed at x = 100, a move to 110 makes a step of 10 and one
    // to 115 then a step of 5.
    const QPoint step = offset - FGroupOffset;
    if (step.isNull())
        return;
    // Shift moves the group's notes; Ctrl without Shift moves every note.
    const bool all = !(FDragModifiers & Qt::ShiftModifier);
    // Only the first step asks the desktop to remember the others' places, for resume.
    FOwner.MoveNotesBy(this, step.x(), step.y(), all, !FGroupMoved);
    FGroupMoved = true;
    FGroupOffset = offset;
}

// --- activation ---------------------------------------------------------------------

bool TFusenForm::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::WindowActivate:
        // An activated note becomes opaque.
        FormActivate();
        break;
    case QEvent::WindowDeactivate:
        // The window manager takes the keyboard while it moves or sizes a
        // window: that is no change of the active window.
        if (FDrag == TDrag::System)
            break;
        // Nor is a message box of ours: it belongs to what the user is doing
        // here, and leaving edit mode under it would repeat its own error.
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            DeactivateAfterBox();
            break;
        }
        // Another of our windows took over, or the program lost the
        // keyboard altogether; the desktop saves every note in the latter case.
        if (QApplication::activeWindow())
            FormDeactivate();
        else
            ApplicationDeactivated();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void TFusenForm::DeactivateAfterBox()
{
    // One connection at a time; its handle also tells that a wait is under way.
    if (FAfterBox)
        return;
    // Where the keyboard goes once the box is gone decides: back here is no
    // deactivation at all; another window of ours or none at all is.
    FAfterBox = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        // Another message box is up: the decision waits for it to close.
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            return;
        disconnect(FAfterBox);
        FAfterBox = {};
        if (now == windowHandle())
            return;
        if (now)
            FormDeactivate();
        else
            ApplicationDeactivated();
    });
}

void TFusenForm::FormActivate()
{
    // Ignored while the desktop is loading or arranging notes.
    if (FOwner.notesReady())
        SetBlend(false);
}

void TFusenForm::FormDeactivate()
{
    if (!FOwner.notesReady())
        return;
    // A drag still under way ends and snaps before the note blends out.
    EndDrag();
    SetBlend(true);
    if (FEditMode) {
        try {
            LeaveEditMode();
        } catch (const ENoteError& e) {
            platform::messages().showError(e.text());
            return;
        }
    }
    if (panelSearch->isVisibleTo(this)) {
        panelSearch->hide();
        LayoutControls();
    }
    // While the desktop has a unit of work open it saves the changed notes afterwards; otherwise
    // the note saves itself now.
    if (FModified && !FOwner.DeferSave())
        SaveNote();
}

void TFusenForm::ApplicationDeactivated()
{
    // No save here: the desktop saves every changed note when the program loses the keyboard.
    if (!FOwner.notesReady())
        return;
    EndDrag();
    SetBlend(true);
}

// --- keyboard -----------------------------------------------------------------------

void TFusenForm::keyPressEvent(QKeyEvent* e)
{
    if (!FormKeyPress(e, false))
        QWidget::keyPressEvent(e);
}

// True when the key was a note command and is consumed; false passes it on to the body or the
// search box.
bool TFusenForm::FormKeyPress(QKeyEvent* e, bool inSearchBox)
{
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (FEditMode) {
        // In edit mode only Escape, which leaves and saves, and paste, which goes through the
        // limited plain-text paste, are taken.
        if (key == Qt::Key_Escape) {
            runCommand([this] {
                LeaveEditMode();
                SaveNote();
            });
            return true;
        }
        if (e->matches(QKeySequence::Paste)) {
            EditPaste1Execute();
            return true;
        }
        return false;
    }
    if (panelSearch->isVisibleTo(this)) {
        // Enter searches only from the search box; the panel closes after the search, whether or
        // not it found anything.
        if (enter && (inSearchBox || editSearch->hasFocus())) {
            runCommand([this] { SearchNotes(); });
            ShowSearch(false);
            return true;
        }
        if (key == Qt::Key_Escape) {
            ShowSearch(false);
            return true;
        }
        return false;
    }
    // With ViewModeEdit on, the view's body takes keys as typing, so no single-letter commands
    // apply.
    if (FOwner.settings().ViewModeEdit)
        return false;
    if (enter) {
        runCommand([this] { EnterEditMode(); });
        return true;
    }
    // Letters typed with Ctrl or Alt are the body's own shortcuts (Ctrl+C
    // copies), never note commands.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    if (t.size() != 1)
        return false;
    // Letters compare case-blind while their modifiers pass on: Shift+A gives "A", taken as 'a'
    // with Shift, and so anchors the whole group.
    switch (t.at(0).toLower().unicode()) {
    case u'a':
        // The button is toggled first, as a click would, then the click's handler applies or saves
        // the new state.
        SetAnchored(!IsAnchored());
        btnAnchorClick(e->modifiers());
        return true;
    case u'c':
        SetCompleted(!IsCompleted());
        btnCompletedClick(e->modifiers());
        return true;
    case u's':
        runCommand([this] { ShowSearch(true); });
        return true;
    case u'x':
        actCloseExecute(e->modifiers());
        return true;
    default:
        return false;
    }
}

// --- pointer --------------------------------------------------------------------------

void TFusenForm::PointerPress(TSurface, QPoint globalPos, Qt::MouseButton, Qt::KeyboardModifiers)
{
    // A new press ends any drag still running and arms a new one from this point.
    EndDrag();
    FDragArmed = true;
    FPressGlobal = globalPos;
    // The window's position at the press; a drag's start bounds and the group's offset are
    // measured from it.
    FPressTop = y();
    FPressLeft = x();
}

bool TFusenForm::BodyMousePress(QMouseEvent* e)
{
    EndDrag();
    const QPoint global = e->globalPosition().toPoint();
    if (FEditMode) {
        // Editing selects text with the pointer; only the frame's edges
        // still size the window.
        const QPoint c = mapFromGlobal(global);
        // In edit mode a drag is armed only on the frame's edges; returning that value lets a
        // press inside reach the editor to place the caret or select.
        FDragArmed = NoteHitZone(c.x(), c.y(), width(), height()) != THitZone::Interior;
        FPressGlobal = global;
        FPressTop = y();
        FPressLeft = x();
        return FDragArmed;
    }
    const TDateTime now = platform::now();
    const QPoint viewportPos = e->position().toPoint();
    // A press at a new point or with another button only arms a drag, as does one too long after
    // the previous press at the same point.
    if (global != FPressGlobal || e->button() != Qt::LeftButton) {
        FDragArmed = true;
    } else if (msecsBetween(FPressTime, now) < DoublePressMSecs) {
        if (IsLinkAt(viewportPos))
            OpenLinkAt(viewportPos);
        else
            runCommand([this] { EnterEditMode(); });
    } else {
        FDragArmed = true;
    }
    FPressTop = y();
    FPressLeft = x();
    FPressGlobal = global;
    FPressTime = now;
    // A pressed note turns opaque at once, without waiting for activation.
    SetBlend(false);
    if (!FEditMode) {
        RichEdit->setFocus(Qt::MouseFocusReason);
        // The caret goes to the pressed point only where the view can be typed in.
        if (!FReadOnlyView)
            RichEdit->setTextCursor(RichEdit->cursorForPosition(viewportPos));
    }
    return true;
}

void TFusenForm::FollowPointer(QPoint globalPos)
{
    // A manual drag measures from the press: inside the note it moves the window, on an edge it
    // resizes it, never below the minimum size.
    const QPoint d = globalPos - FDragStartGlobal;
    if (FDragZone == THitZone::Interior)
        move(FDragStartBounds.topLeft() + d);
    else
        setGeometry(
            ResizeByEdges(FDragStartBounds, HitZoneEdges(FDragZone), d.x(), d.y(), minimumSize()));
}

bool TFusenForm::PointerMove(QWidget* control, TSurface surface, QPoint globalPos,
                             Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (FDrag == TDrag::Manual) {
        FollowPointer(globalPos);
        return true;
    }
    // A system drag moving without the left button has missed its release; it ends once the steps
    // stop for SettleMSecs.
    if (FDrag == TDrag::System && !(buttons & Qt::LeftButton))
        FDragQuiet.start(SettleMSecs);
    Qt::CursorShape base = Qt::ArrowCursor;
    // The body shows the text cursor in edit mode and a hand over a link in view mode; the hit
    // zone then turns that into a sizing cursor near the edges.
    if (surface == TSurface::Body) {
        if (FEditMode)
            base = Qt::IBeamCursor;
        else if (IsLinkAt(RichEdit->viewport()->mapFromGlobal(globalPos)))
            base = Qt::PointingHandCursor;
    }
    const QPoint c = mapFromGlobal(globalPos);
    const THitZone zone = NoteHitZone(c.x(), c.y(), width(), height());
    if (control)
        control->setCursor(HitZoneCursor(zone, base));
    // A drag starts at the first move with the left button held after an armed press, once the
    // pointer has left the press point.
    if ((buttons & Qt::LeftButton) && FDragArmed && globalPos != FPressGlobal) {
        // The zone the press was in decides: a quick pointer may be well
        // inside the window before its first move arrives.
        const QPoint pressed = mapFromGlobal(FPressGlobal);
        StartDrag(NoteHitZone(pressed.x(), pressed.y(), width(), height()), globalPos, modifiers);
        return true;
    }
    return false;
}

void TFusenForm::PointerRelease()
{
    // The window manager reports the last steps of its move after the
    // release: the drag ends once they have come.
    if (FDrag == TDrag::System)
        FDragQuiet.start(SettleMSecs);
    else
        EndDrag();
}

void TFusenForm::StartDrag(THitZone zone, QPoint globalPos, Qt::KeyboardModifiers modifiers)
{
    FDragArmed = false;
    FDragZone = zone;
    FDragModifiers = modifiers;
    // The group follows from an offset of 0, remembering the others' places again at its first
    // step.
    FGroupOffset = QPoint();
    FGroupMoved = false;
    FDragStartGlobal = FPressGlobal;
    // The start bounds are the window's position at the press, not at this first move.
    FDragStartBounds = QRect(QPoint(FPressLeft, FPressTop), size());
    // A drag always changes the bounds, so the note is saved afterwards.
    FModified = true;
    bool bySystem = false;
    if (QWindow* w = windowHandle())
        bySystem = zone == THitZone::Interior ? w->startSystemMove()
                                              : w->startSystemResize(HitZoneEdges(zone));
    // Where the window system has no move of its own (the headless
    // platform, some compositors) the pointer's moves drive the geometry.
    FDrag = bySystem ? TDrag::System : TDrag::Manual;
    // A system drag waits up to NoReleaseMSecs for its first step or its release; a manual one
    // applies the first move at once.
    if (bySystem)
        FDragQuiet.start(NoReleaseMSecs);
    else
        FollowPointer(globalPos);
}

void TFusenForm::EndDrag()
{
    if (FDrag == TDrag::None)
        return;
    FDragQuiet.stop();
    // A moved note is snapped to its screen's work area as the drag ends; a sized one is left as
    // it is.
    if (FDragZone == THitZone::Interior) {
        const QPoint snapped = SnapToWorkArea(geometry(), workAreaHere());
        if (snapped != pos())
            move(snapped); // the group follows this last step too
    }
    FDrag = TDrag::None;
    FModified = true;
}

void TFusenForm::mousePressEvent(QMouseEvent* e)
{
    // Presses on the window's own surface (frame and header) only arm a drag.
    PointerPress(TSurface::Window, e->globalPosition().toPoint(), e->button(), e->modifiers());
    e->accept();
}

void TFusenForm::mouseMoveEvent(QMouseEvent* e)
{
    PointerMove(this, TSurface::Window, e->globalPosition().toPoint(), e->buttons(),
                e->modifiers());
    e->accept();
}

void TFusenForm::mouseReleaseEvent(QMouseEvent* e)
{
    PointerRelease();
    e->accept();
}

bool TFusenForm::eventFilter(QObject* watched, QEvent* e)
{
    // The viewport's events decide between text work and moving the note, depending on edit mode.
    if (watched == RichEdit->viewport()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        // A double click counts as another press, so BodyMousePress sees both presses of a double
        // press.
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(e);
            // A right press in edit mode goes to the editor untouched.
            if (me->button() == Qt::RightButton && FEditMode)
                return false;
            return BodyMousePress(me);
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            const bool taken =
                PointerMove(RichEdit->viewport(), TSurface::Body, me->globalPosition().toPoint(),
                            me->buttons(), me->modifiers());
            // In view mode the pointer moves the note, it never selects.
            return taken || (!FEditMode && (me->buttons() & Qt::LeftButton));
        }
        case QEvent::MouseButtonRelease:
            PointerRelease();
            // In view mode the release is consumed, so the editor never sees a selection end.
            return !FEditMode;
        case QEvent::ContextMenu:
            ShowPopup(FEditMode ? popupMenuEdit : PopupMenu,
                      static_cast<QContextMenuEvent*>(e)->globalPos());
            return true;
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(e);
            // 120 units make one wheel notch: an angleDelta of 240 enlarges the body font by 2
            // steps, while Ctrl with the wheel is left to the editor.
            const int steps = we->angleDelta().y() / 120;
            if (steps != 0 && !(we->modifiers() & Qt::ControlModifier))
                StepBodyFont(steps);
            return false; // the body still scrolls
        }
        default:
            break;
        }
        return false;
    }
    // Key presses from the body and from the search box both go through FormKeyPress, which is
    // told which of the two sent them.
    if (e->type() == QEvent::KeyPress && (watched == RichEdit || watched == editSearch))
        return FormKeyPress(static_cast<QKeyEvent*>(e), watched == editSearch);
    // A context menu on the edit itself, outside its viewport, gets the same choice of menu as one
    // on the viewport.
    if (e->type() == QEvent::ContextMenu && watched == RichEdit) {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        ShowPopup(FEditMode ? popupMenuEdit : PopupMenu, ce->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TFusenForm::ShowPopup(QMenu* menu, QPoint globalPos)
{
    menu->popup(globalPos);
}

void TFusenForm::contextMenuEvent(QContextMenuEvent* e)
{
    // On the frame and header it is always the note menu, edit mode or not.
    ShowPopup(PopupMenu, e->globalPos());
}

void TFusenForm::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Treated as a press first, so the double click ends any drag and arms a new one from here.
    PointerPress(TSurface::Header, e->globalPosition().toPoint(), e->button(), e->modifiers());
    const QPoint inLabel = labelHeader->mapFromGlobal(e->globalPosition().toPoint());
    // A double click on the title label rolls the note up or down.
    if (e->button() == Qt::LeftButton && labelHeader->rect().contains(inLabel))
        RollUp();
    const QPoint inTime = labelTime->mapFromGlobal(e->globalPosition().toPoint());
    if (e->button() == Qt::LeftButton && labelTime->isVisible() &&
        labelTime->rect().contains(inTime)) {
        // No move may start from this press once the dialog is gone.
        PointerRelease();
        // The property dialog opens after this event returns, and the release before it ensures
        // that no move starts from the press.
        QTimer::singleShot(0, this, &TFusenForm::actPropertyExecute);
    }
    e->accept();
}
