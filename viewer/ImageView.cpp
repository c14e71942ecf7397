#include "ImageView.h"

#include "db/DBModFusen.h"
#include "platform/Platform.h"
#include "viewer/ImagePlugins.h"
#include "viewer/PictureDecode.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScrollArea>
#include <QWindow>
#include <cmath>
#include <stdexcept>

namespace {

const int MinWindowSize = 32;
const QColor Silver(192, 192, 192);

// Nearest integer, ties to even.
int roundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

// The picture control: fills its place keeping the picture's proportions,
// or shows the picture at its own size inside the scroll area.
class TPictureView : public QWidget
{
public:
    explicit TPictureView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
    QImage picture;
    bool proportional = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (picture.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QSize s = picture.size();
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
    : QWidget(owner, Qt::Window), FDB(db), FWorkArea(workArea)
{
    switch (frameType) {
    case 0:
    case 1:
    case 2:
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        FBorderWidth = frameType;
        break;
    default:
        break;
    }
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
    FScroll->setWidgetResizable(true);
    FScroll->setAlignment(Qt::AlignCenter);
    Image = new TPictureView(FScroll);
    FScroll->setWidget(Image);
    FScroll->setGeometry(FBorderWidth, FBorderWidth, 200, 200);
    Image->installEventFilter(this);
    FScroll->viewport()->installEventFilter(this);
    FScroll->viewport()->setMouseTracking(true);
    installEventFilter(this);

    const QSize extra = outerExtra();
    setMinimumSize(std::max(0, MinWindowSize - extra.width()) + 2 * FBorderWidth,
                   std::max(0, MinWindowSize - extra.height()) + 2 * FBorderWidth);
    setMaximumSize(std::max(MinWindowSize, FWorkArea.width() - extra.width()),
                   std::max(MinWindowSize, FWorkArea.height() - extra.height()));
    resize(200 + 2 * FBorderWidth, 200 + 2 * FBorderWidth);

    FMenu = new QMenu(this);
    popReset = FMenu->addAction(QStringLiteral("元のサイズに戻す"));
    FMenu->setDefaultAction(popReset);
    popPropotional = FMenu->addAction(QStringLiteral("縦横比を維持する"));
    popPropotional->setCheckable(true);
    popPropotional->setChecked(true);
    popOriginal = FMenu->addAction(QStringLiteral("原寸大で表示する"));
    popOriginal->setCheckable(true);
    popOriginal->setVisible(false);
    popFileSave = FMenu->addAction(QStringLiteral("ファイルの保存"));
    FMenu->addSeparator();
    popClose = FMenu->addAction(QStringLiteral("閉じる"));
    connect(popReset, &QAction::triggered, this, &TImageViewDialog::actResetExecute);
    connect(popPropotional, &QAction::triggered, this, &TImageViewDialog::actPropotionalExecute);
    connect(popOriginal, &QAction::triggered, this, &TImageViewDialog::actOriginalExecute);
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

// The window frame a framed window adds around its client; ours draws its own
// border inside the widget, so the outer size is the widget's size.
QSize TImageViewDialog::outerExtra() const
{
    return QSize(0, 0);
}

QSize TImageViewDialog::clientSize() const
{
    return QSize(width() - 2 * FBorderWidth, height() - 2 * FBorderWidth);
}

void TImageViewDialog::setClientWidth(int w)
{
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
    FPicture = DecodePicture(data, fileName, &TImagePlugins::instance());
    Image->picture = FPicture;
    Image->update();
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
        const double r = double(FPicture.height()) / double(FPicture.width());
        const double s = double(Image->height()) / double(std::max(1, Image->width()));
        if (r > s) {
            setClientHeight(h);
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
        FitWindow(FPicture.height(), FPicture.width());
    } else {
        const QSize c = clientSize();
        FitWindow(c.height(), c.width());
    }
}

void TImageViewDialog::actFileSaveExecute()
{
    const QString path = platform::fileDialogs().saveFileName(FFileName);
    if (path.isEmpty())
        return;
    FDB.BeginWork();
    try {
        TDbQuery sqlAttach(FDB.UpdateTransaction(), {QStringLiteral("select * from ATTACHMENTS"),
                                                     QStringLiteral("where IDKEY=:IDKEY")});
        sqlAttach.setParam(QStringLiteral("IDKEY"), FAttachID);
        sqlAttach.open();
        if (sqlAttach.next()) {
            const QByteArray data = sqlAttach.field(QStringLiteral("DATA")).asBytes();
            sqlAttach.close();
            QSaveFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
                throw std::runtime_error(
                    QStringLiteral("ファイルを保存できませんでした。").toStdString());
        }
    } catch (...) {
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
    if (!FPlaced) {
        FPlaced = true;
        move(FWorkArea.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(e);
}

void TImageViewDialog::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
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
    FDownX = pos.x();
    FDownY = pos.y();
}

void TImageViewDialog::ImageMouseMove(QWidget* control, QPoint globalPos, Qt::MouseButtons buttons)
{
    if (FManualDrag) {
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
    const QPoint c = mapFromGlobal(globalPos) - QPoint(FBorderWidth, FBorderWidth);
    const QSize cs = clientSize();
    const THitZone zone = HitZoneAt(c.x(), c.y(), cs.width(), cs.height());
    control->setCursor(HitZoneCursor(zone, Qt::PointingHandCursor));
    const QPoint local = control->mapFromGlobal(globalPos);
    if (!(buttons & Qt::LeftButton) || !FMouseDown || local == QPoint(FDownX, FDownY))
        return;
    FMouseDown = false;
    QWindow* w = windowHandle();
    const bool bySystem =
        w && (zone == THitZone::Interior ? w->startSystemMove()
                                         : w->startSystemResize(HitZoneEdges(zone)));
    if (!bySystem) {
        FManualDrag = true;
        FDragZone = zone;
        FDragStart = globalPos;
        FDragBounds = geometry();
    } else if (zone != THitZone::Interior && !isActualSize()) {
        // The window system's size loop ends with the button; fit then.
        FManualDrag = false;
        FDragZone = zone;
    }
}

void TImageViewDialog::ImageMouseUp()
{
    FMouseDown = false;
    const bool sized = FDragZone != THitZone::Interior;
    FManualDrag = false;
    FDragZone = THitZone::Interior;
    if (sized && !isActualSize()) {
        const QSize c = clientSize();
        FitWindow(c.height(), c.width());
    }
}

bool TImageViewDialog::eventFilter(QObject* watched, QEvent* e)
{
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || (control != this && control != Image && control != FScroll->viewport()))
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        ImageMouseDown(control, me->position().toPoint());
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
        return true;
    case QEvent::ContextMenu:
        FMenu->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    default:
        return QWidget::eventFilter(watched, e);
    }
}
