/*
 * A viewer window for one picture attachment, with an optional border of its own, a right-click
 * menu and drag-to-move or drag-to-size anywhere on the picture. LoadPicture decodes bytes into
 * FPicture, which a TPictureView inside a QScrollArea paints; FitWindow sizes the client area to a
 * given height and width, trimming one side to the picture's ratio when aspect is kept. The
 * checkable actions popPropotional and popOriginal hold the display mode, and applyImageMode turns
 * them into scroll-area and picture-control settings. Mouse events of the window, picture and
 * viewport all pass through eventFilter; a drag goes to the window system when it takes one, else
 * is done by hand, and endSystemDrag finishes either kind.
 */
#include "ImageView.h"

#include "db/DBModFusen.h"
#include "platform/FileWrite.h"
#include "platform/Platform.h"
#include "viewer/ImagePlugins.h"
#include "viewer/PictureDecode.h"
#include "viewer/PictureFormats.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWindow>
#include <cmath>
#include <stdexcept>

namespace {

// Smallest side of the outer window, frame included.
const int MinWindowSize = 32;
// A window-system move or size that reports no release ends after this quiet
// time; once the button is known to be up, after the shorter one.
const int NoReleaseMSecs = 3000;
const int SettleMSecs = 250;
const QColor Silver(192, 192, 192);

// Nearest integer, ties to even.
int roundEven(double v)
{
    // Uses the current floating-point rounding mode, which by default turns 2.5 into 2 and 3.5
    // into 4.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

// Limits for the widget alone, so that the outer window stays between 32 pixels and the work area.
// With a 1920×1040 work area and a 2×30 frame: minimum (30, 2), maximum (1918, 1010); a work area
// smaller than the frame leaves maximum equal to minimum.
TViewerLimits ViewerSizeLimits(QSize workArea, QSize frameExtra)
{
    frameExtra = frameExtra.expandedTo(QSize(0, 0));
    TViewerLimits l;
    l.minimum = QSize(std::max(1, MinWindowSize - frameExtra.width()),
                      std::max(1, MinWindowSize - frameExtra.height()));
    l.maximum = QSize(std::max(l.minimum.width(), workArea.width() - frameExtra.width()),
                      std::max(l.minimum.height(), workArea.height() - frameExtra.height()));
    return l;
}

// The picture control: fills its place keeping the picture's proportions,
// or shows the picture at its own size inside the scroll area.
class TPictureView : public QWidget
{
public:
    // Tracking lets moves without a button reach ImageMouseMove, which sets the resize or hand
    // cursor.
    explicit TPictureView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
    QImage picture;
    // False stretches the picture to the control's whole size.
    bool proportional = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (picture.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QSize s = picture.size();
        // A 400×200 picture in a 300×300 control becomes 300×150 and is centred at y 75.
        if (proportional)
            s.scale(size(), Qt::KeepAspectRatio);
        else
            s = size();
        const QRect target(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        p.drawImage(target, picture);
    }
};

TImageViewDialog::TImageViewDialog(QWidget* owner, TdbmNotes& db, int frameType,
                                   const QRect& workArea)
    // A tool window, as every window of the program: no taskbar button.
    : QWidget(owner, Qt::Tool), FDB(db), FWorkArea(workArea)
{
    // Types 0 to 2 drop the system frame and draw a border of that many pixels; any other value
    // keeps the system frame and FBorderWidth as initialised.
    switch (frameType) {
    case 0:
    case 1:
    case 2:
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        FBorderWidth = frameType;
        break;
    default:
        break;
    }
    // The close action only hides, so the window and its picture stay for reuse.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Silver);
    setPalette(pal);
    setAutoFillBackground(true);

    FScroll = new QScrollArea(this);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setPalette(pal);
    FScroll->viewport()->setAutoFillBackground(true);
    FScroll->viewport()->setPalette(pal);
    // While resizable, the picture control follows the viewport; applyImageMode turns this off for
    // actual size.
    FScroll->setWidgetResizable(true);
    FScroll->setAlignment(Qt::AlignCenter);
    Image = new TPictureView(FScroll);
    FScroll->setWidget(Image);
    FScroll->setGeometry(FBorderWidth, FBorderWidth, 200, 200);
    // The window, picture and viewport all report here, so a press anywhere can start a drag.
    Image->installEventFilter(this);
    FScroll->viewport()->installEventFilter(this);
    FScroll->viewport()->setMouseTracking(true);
    installEventFilter(this);

    // Our own border is drawn inside the widget: until the window system
    // frames the window, the widget's size is the outer size.
    const TViewerLimits limits = ViewerSizeLimits(FWorkArea.size(), QSize(0, 0));
    setMinimumSize(limits.minimum);
    setMaximumSize(limits.maximum);
    // The 200×200 client area plus the border on each side.
    resize(200 + 2 * FBorderWidth, 200 + 2 * FBorderWidth);
    // Single-shot: each start restarts the wait, and endSystemDrag runs only after the moves stop.
    FDragQuiet.setSingleShot(true);
    connect(&FDragQuiet, &QTimer::timeout, this, &TImageViewDialog::endSystemDrag);

    FMenu = new QMenu(this);
    popReset = FMenu->addAction(QStringLiteral("元のサイズに戻す"));
    // Double-click also runs reset, through eventFilter.
    FMenu->setDefaultAction(popReset);
    popPropotional = FMenu->addAction(QStringLiteral("縦横比を維持する"));
    popPropotional->setCheckable(true);
    popPropotional->setChecked(true);
    popOriginal = FMenu->addAction(QStringLiteral("原寸大で表示する"));
    popOriginal->setCheckable(true);
    // Shown once a picture is larger than the client area.
    popOriginal->setVisible(false);
    popFileSave = FMenu->addAction(QStringLiteral("ファイルの保存"));
    FMenu->addSeparator();
    popClose = FMenu->addAction(QStringLiteral("閉じる"));
    connect(popReset, &QAction::triggered, this, &TImageViewDialog::actResetExecute);
    connect(popPropotional, &QAction::triggered, this, &TImageViewDialog::actPropotionalExecute);
    connect(popOriginal, &QAction::triggered, this, &TImageViewDialog::actOriginalExecute);
    // Errors are caught here so none leave the slot; database errors have been shown already,
    // others become a message.
    connect(popFileSave, &QAction::triggered, this, [this] {
        try {
            actFileSaveExecute();
        } catch (const EDatabaseError&) {
            // the database module's error hook has shown it
        } catch (const std::exception& e) {
            platform::messages().showError(QString::fromUtf8(e.what()));
        }
    });
    connect(popClose, &QAction::triggered, this, &TImageViewDialog::actCloseExecute);
}

QWidget* TImageViewDialog::imageControl() const
{
    return Image;
}

void TImageViewDialog::ApplyFrameExtra(QSize extra)
{
    // measureFrame runs several times after showing; an unchanged frame does nothing.
    if (extra == FFrameExtra)
        return;
    FFrameExtra = extra;
    const QSize before = size();
    const TViewerLimits limits = ViewerSizeLimits(FWorkArea.size(), extra);
    setMinimumSize(limits.minimum);
    setMaximumSize(limits.maximum);
    FScroll->setGeometry(FBorderWidth, FBorderWidth, clientSize().width(), clientSize().height());
    // New limits change the size only by clamping it; when they did not, or there is no picture,
    // nothing else needs redoing.
    if (size() == before || FPicture.isNull())
        return;
    const QSize c = clientSize();
    // Refits the clamped area to the picture's ratio unless the picture is shown at its own size.
    if (!isActualSize())
        FitWindow(c.height(), c.width());
    if (FPicture.height() > clientSize().height() || FPicture.width() > clientSize().width())
        popOriginal->setVisible(true);
    // Centres the outer window, frame included, until the user has moved it.
    if (!FUserMoved && isVisible())
        move(FWorkArea.center() -
             QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void TImageViewDialog::measureFrame()
{
    if (!isVisible())
        return;
    // frameGeometry includes the window manager's frame and geometry does not; the difference per
    // axis is that frame.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    ApplyFrameExtra(QSize(std::max(0, frame.width() - inner.width()),
                          std::max(0, frame.height() - inner.height())));
}

QSize TImageViewDialog::clientSize() const
{
    // The area inside our own border, where the scroll area sits.
    return QSize(width() - 2 * FBorderWidth, height() - 2 * FBorderWidth);
}

void TImageViewDialog::setClientWidth(int w)
{
    // resize may be clamped by the size limits, so the scroll area takes clientSize afterwards
    // rather than w.
    resize(w + 2 * FBorderWidth, height());
    FScroll->setGeometry(FBorderWidth, FBorderWidth, clientSize().width(), clientSize().height());
}

void TImageViewDialog::setClientHeight(int h)
{
    resize(width(), h + 2 * FBorderWidth);
    FScroll->setGeometry(FBorderWidth, FBorderWidth, clientSize().width(), clientSize().height());
}

bool TImageViewDialog::isKeepAspect() const
{
    return popPropotional->isChecked();
}

bool TImageViewDialog::isActualSize() const
{
    return popOriginal->isChecked();
}

void TImageViewDialog::LoadPicture(const QByteArray& data, const QString& fileName)
{
    // An undecodable attachment gives a null picture, and the fit below shrinks the window to its
    // minimum size.
    FPicture = DecodePicture(data, fileName, &TImagePlugins::instance());
    Image->picture = FPicture;
    Image->update();
    // First tries the picture's own size; the maximum size may clamp it. With no border and a
    // 1900×1000 maximum, a 3000×2000 picture first gets 1900×1000, which is smaller, so it is
    // refitted: ratio 0.667 beats the area's 0.526, height stays 1000 and width becomes 1500.
    FitWindow(FPicture.height(), FPicture.width());
    const QSize c = clientSize();
    if (FPicture.height() > c.height() || FPicture.width() > c.width()) {
        popOriginal->setVisible(true);
        FitWindow(c.height(), c.width());
    }
    FFileName = fileName;
    Image->setToolTip(fileName);
    // The caption of a framed viewer, and how the window list tells it apart.
    setWindowTitle(fileName);
}

void TImageViewDialog::FitWindow(int h, int w)
{
    if (isKeepAspect() && !FPicture.isNull()) {
        // r is the picture's height over width and s the area's; a picture relatively taller than
        // the area keeps h and derives the width, otherwise it keeps w and derives the height.
        const double r = double(FPicture.height()) / double(FPicture.width());
        // The picture control fills the client area unless it shows the
        // picture at its own size; its layout may not have caught up yet.
        const QSize image = isActualSize() ? Image->size() : clientSize();
        const double s = double(image.height()) / double(std::max(1, image.width()));
        if (r > s) {
            setClientHeight(h);
            // Reads the height back since clamping may have changed it.
            setClientWidth(roundEven(clientSize().height() / r));
        } else {
            setClientWidth(w);
            setClientHeight(roundEven(r * clientSize().width()));
        }
    } else {
        setClientWidth(w);
        setClientHeight(h);
    }
}

void TImageViewDialog::applyImageMode()
{
    if (isActualSize()) {
        // The picture control takes the picture's size and the scroll area gives scroll bars when
        // it exceeds the client area.
        FScroll->setWidgetResizable(false);
        Image->proportional = false;
        Image->resize(FPicture.size());
    } else {
        FScroll->setWidgetResizable(true);
        Image->proportional = isKeepAspect();
    }
    Image->update();
}

void TImageViewDialog::actResetExecute()
{
    // Back to the picture's own size, clamped. In actual-size mode the call below unchecks that
    // mode, since its sender is not popOriginal, and fits the window.
    setClientWidth(FPicture.width());
    setClientHeight(FPicture.height());
    if (isActualSize()) {
        actOriginalExecute();
    } else {
        const QSize c = clientSize();
        FitWindow(c.height(), c.width());
    }
}

void TImageViewDialog::actPropotionalExecute()
{
    // The action's own toggle has flipped the check mark already when it
    // comes from the menu; a direct call flips it here.
    if (sender() != popPropotional)
        popPropotional->setChecked(!popPropotional->isChecked());
    applyImageMode();
    if (isKeepAspect()) {
        const QSize c = clientSize();
        FitWindow(c.height(), c.width());
    }
}

void TImageViewDialog::actOriginalExecute()
{
    if (sender() != popOriginal)
        popOriginal->setChecked(!popOriginal->isChecked());
    applyImageMode();
    if (isActualSize()) {
        // Actual size asks for the picture's size, clamped to the maximum; leaving it refits the
        // current area.
        FitWindow(FPicture.height(), FPicture.width());
    } else {
        const QSize c = clientSize();
        FitWindow(c.height(), c.width());
    }
}

void TImageViewDialog::actFileSaveExecute()
{
    // Plug-in extensions widen the save filters; the filter matching the file name is preselected.
    const QStringList filters = PictureSaveFilters(TImagePlugins::instance().Extensions());
    const QString path = platform::fileDialogs().saveFileName(
        FFileName, filters, PictureSaveFilterFor(filters, FFileName));
    if (path.isEmpty())
        return;
    // The bytes come from the database, so the saved file is the stored attachment, not the
    // decoded FPicture.
    FDB.BeginWork();
    try {
        TDbQuery sqlAttach(FDB.UpdateTransaction(), {QStringLiteral("select * from ATTACHMENTS"),
                                                     QStringLiteral("where IDKEY=:IDKEY")});
        sqlAttach.setParam(QStringLiteral("IDKEY"), FAttachID);
        sqlAttach.open();
        // With no matching row nothing is written and no error is raised.
        if (sqlAttach.next()) {
            const QByteArray data = sqlAttach.field(QStringLiteral("DATA")).asBytes();
            sqlAttach.close();
            QString reason;
            if (!WriteFileWhole(path, data, &reason))
                throw std::runtime_error(
                    QStringLiteral("ファイルを保存できませんでした。").toStdString());
        }
    } catch (...) {
        // Work is committed on both paths so the work begun is always ended; the error then goes
        // on to the menu's slot.
        FDB.CommitWork();
        throw;
    }
    FDB.CommitWork();
}

void TImageViewDialog::actCloseExecute()
{
    hide();
}

void TImageViewDialog::showEvent(QShowEvent* e)
{
    // Only the first show centres on the work area; later shows keep the last position.
    if (!FPlaced) {
        FPlaced = true;
        move(FWorkArea.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(e);
    // Measured now and again at 100, 400 and 1000 ms.
    measureFrame();
    // A reparenting window manager frames the window a moment after it is
    // mapped, and Qt learns of the frame later still: look again then.
    for (int ms : {100, 400, 1000})
        QTimer::singleShot(ms, this, &TImageViewDialog::measureFrame);
}

void TImageViewDialog::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    measureFrame();
    if (FSystemDrag)
        FDragQuiet.start(); // at the same interval: still moving, or settling
}

void TImageViewDialog::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The scroll area follows every size change, including those made by the window system.
    FScroll->setGeometry(FBorderWidth, FBorderWidth, clientSize().width(), clientSize().height());
    if (FSystemDrag)
        FDragQuiet.start();
}

void TImageViewDialog::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    // The pen is centred on the rectangle's outline, so the rectangle is pulled in by about half
    // the pen width to keep the stroke inside the widget.
    if (FBorderWidth > 0) {
        QPainter p(this);
        p.setPen(QPen(Qt::gray, FBorderWidth));
        const int half = FBorderWidth / 2;
        p.drawRect(rect().adjusted(half, half, -FBorderWidth + half, -FBorderWidth + half));
    }
}

// --- dragging and sizing -----------------------------------------------------------

void TImageViewDialog::ImageMouseDown(QWidget* control, QPoint pos)
{
    Q_UNUSED(control)
    FMouseDown = true;
    // The press point in the control's coordinates, compared later to tell a click from a drag.
    FDownX = pos.x();
    FDownY = pos.y();
}

void TImageViewDialog::ImageMouseMove(QWidget* control, QPoint globalPos, Qt::MouseButtons buttons)
{
    if (FManualDrag) {
        // Offsets are taken from the start of the drag against the starting geometry, so they do
        // not accumulate; edge drags resize within the minimum size.
        const QPoint d = globalPos - FDragStart;
        if (FDragZone == THitZone::Interior)
            move(FDragBounds.topLeft() + d);
        else
            setGeometry(
                ResizeByEdges(FDragBounds, HitZoneEdges(FDragZone), d.x(), d.y(), minimumSize()));
        FScroll->setGeometry(FBorderWidth, FBorderWidth, clientSize().width(),
                             clientSize().height());
        return;
    }
    // A button found up while the system drag runs means it has ended; wait only the short settle
    // time.
    if (FSystemDrag && !(buttons & Qt::LeftButton))
        FDragQuiet.start(SettleMSecs);
    // The zone is found in client coordinates, giving resize cursors near the edges and a hand
    // inside.
    const QPoint c = mapFromGlobal(globalPos) - QPoint(FBorderWidth, FBorderWidth);
    const QSize cs = clientSize();
    const THitZone zone = HitZoneAt(c.x(), c.y(), cs.width(), cs.height());
    control->setCursor(HitZoneCursor(zone, Qt::PointingHandCursor));
    const QPoint local = control->mapFromGlobal(globalPos);
    // A drag needs the left button held since a press on us and a move off the press point.
    if (!(buttons & Qt::LeftButton) || !FMouseDown || local == QPoint(FDownX, FDownY))
        return;
    // Cleared so one press starts one drag.
    FMouseDown = false;
    QWindow* w = windowHandle();
    // startSystemMove and startSystemResize return false where the window system refuses, and the
    // drag is then done by hand.
    const bool bySystem =
        w && (zone == THitZone::Interior ? w->startSystemMove()
                                         : w->startSystemResize(HitZoneEdges(zone)));
    // Stops ApplyFrameExtra from recentring a window the user placed.
    FUserMoved = true;
    FDragZone = zone;
    if (!bySystem) {
        FManualDrag = true;
        FDragStart = globalPos;
        FDragBounds = geometry();
    } else {
        // The window system's loop ends with the button, which it may keep
        // to itself: the window's last move ends it then.
        FSystemDrag = true;
        FDragQuiet.start(NoReleaseMSecs);
    }
}

void TImageViewDialog::ImageMouseUp()
{
    FMouseDown = false;
    // Movement reported after the release still restarts the timer through moveEvent and
    // resizeEvent.
    if (FSystemDrag) {
        // The window manager reports its last steps after the release.
        FDragQuiet.start(SettleMSecs);
        return;
    }
    // A plain click, with no drag, ends nothing.
    if (FManualDrag)
        endSystemDrag();
}

// The end of a move or size: a moved window snaps to the screen's edges, a
// sized one takes the picture's proportions again.
void TImageViewDialog::endSystemDrag()
{
    FDragQuiet.stop();
    // Read before the zone is reset below.
    const bool sized = FDragZone != THitZone::Interior;
    FManualDrag = false;
    FSystemDrag = false;
    FDragZone = THitZone::Interior;
    if (!sized) {
        snapToScreenEdges();
    } else if (!isActualSize()) {
        const QSize c = clientSize();
        FitWindow(c.height(), c.width());
    }
}

void TImageViewDialog::snapToScreenEdges()
{
    const QRect outer = frameGeometry();
    // Snaps the outer rectangle within the work area of the screen it is on.
    const QPoint snapped = SnapToWorkArea(outer, platform::screens().workAreaFor(outer));
    if (snapped != outer.topLeft())
        move(snapped);
}

bool TImageViewDialog::eventFilter(QObject* watched, QEvent* e)
{
    auto* control = qobject_cast<QWidget*>(watched);
    // Events of any other object go on unhandled.
    if (!control || (control != this && control != Image && control != FScroll->viewport()))
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        ImageMouseDown(control, me->position().toPoint());
        // Press, move and release return false so the widgets still get them.
        return false;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        ImageMouseMove(control, me->globalPosition().toPoint(), me->buttons());
        return false;
    }
    case QEvent::MouseButtonRelease:
        ImageMouseUp();
        return false;
    case QEvent::MouseButtonDblClick:
        actResetExecute();
        // Consumed, so no widget sees the double-click.
        return true;
    case QEvent::ContextMenu:
        // Consumed once the menu is shown.
        FMenu->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    default:
        return QWidget::eventFilter(watched, e);
    }
}
