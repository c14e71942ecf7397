#pragma once

#include "platform/HitZone.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class QAction;
class QMenu;
class QScrollArea;
class TdbmNotes;
class TPictureView;

// The least and greatest size of the viewer's widget such that its outer
// size, with what the window system's frame adds, stays between 32 x 32 and
// the work area's size.
struct TViewerLimits
{
    QSize minimum;
    QSize maximum;
};
TViewerLimits ViewerSizeLimits(QSize workArea, QSize frameExtra);

// One picture attachment in a small window that sizes itself to the picture
// and is moved or sized by dragging anywhere on it. Closing hides it; it is
// destroyed with the note window that owns it.
class TImageViewDialog : public QWidget
{
    Q_OBJECT
public:
    // frameType: 0 no frame, 1 thin border, 2 sizing frame, else an ordinary
    // window. workArea bounds the window's outer size (and centres it).
    TImageViewDialog(QWidget* owner, TdbmNotes& db, int frameType, const QRect& workArea);

    int32_t FAttachID = 0;

    // Decodes the bytes (the file name picks the decoders) and sizes the
    // window to the picture. Throws EInvalidGraphic for no picture.
    void LoadPicture(const QByteArray& data, const QString& fileName);
    // Sets the client size for the picture shown at about h x w, keeping
    // the picture's proportions in keep-aspect mode.
    void FitWindow(int h, int w);

    void actResetExecute();
    void actPropotionalExecute();
    void actOriginalExecute();
    void actFileSaveExecute();
    void actCloseExecute();

    QSize clientSize() const;
    QSize pictureSize() const { return FPicture.size(); }
    const QImage& picture() const { return FPicture; }
    bool isKeepAspect() const;
    bool isActualSize() const;
    int borderWidth() const { return FBorderWidth; }
    QMenu* popupMenu() const { return FMenu; }
    QAction* popReset = nullptr;
    QAction* popPropotional = nullptr;
    QAction* popOriginal = nullptr;
    QAction* popFileSave = nullptr;
    QAction* popClose = nullptr;
    QScrollArea* scrollArea() const { return FScroll; }
    QWidget* imageControl() const;
    // Takes what the window system's frame adds around the widget (known
    // once the window is shown) into the size limits, and fits the picture
    // again when they shrink the window.
    void ApplyFrameExtra(QSize extra);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void ImageMouseDown(QWidget* control, QPoint pos);
    void ImageMouseMove(QWidget* control, QPoint globalPos, Qt::MouseButtons buttons);
    void ImageMouseUp();
    void setClientWidth(int w);
    void setClientHeight(int h);
    void applyImageMode();
    void measureFrame();
    void endSystemDrag();
    void snapToScreenEdges();

    TdbmNotes& FDB;
    QImage FPicture;
    QString FFileName;
    QRect FWorkArea;
    QSize FFrameExtra{0, 0};
    bool FUserMoved = false;
    int FBorderWidth = 0;
    bool FPlaced = false;
    QScrollArea* FScroll = nullptr;
    TPictureView* Image = nullptr;
    QMenu* FMenu = nullptr;

    bool FMouseDown = false;
    int FDownX = 0;
    int FDownY = 0;
    // A move or size we drive ourselves where the window system cannot.
    bool FManualDrag = false;
    // A move or size the window system runs; its end is the release, or
    // the window's last move when no release comes.
    bool FSystemDrag = false;
    QTimer FDragQuiet;
    THitZone FDragZone = THitZone::Interior;
    QPoint FDragStart;
    QRect FDragBounds;
};
