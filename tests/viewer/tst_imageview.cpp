/*
 * Tests the picture window, TImageViewDialog, through Qt Test. Each test function, and each data
 * row, gets a fresh TestPlatform and TestDatabase from init, and cleanup tears them down. Windows
 * come from viewer(), which records them so cleanup can delete them. Pictures are made in memory
 * with the TestPictures helpers, and attachments are written to the ATTACHMENTS table by
 * storeAttachment. Pointer input goes straight to the image control, either through mouse() or
 * through hand-built QMouseEvents whose global position is set apart from the local one.
 */
#include "TestPictures.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"
#include "viewer/ImagePlugins.h"
#include "viewer/ImageView.h"
#include "viewer/PictureDecode.h"
#include "viewer/PictureFormats.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

// The picture window: sizing to the picture within the work area, actual
// size, frames and pointer zones, and saving the stored bytes.
class TestImageView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every data row, so no window, platform or database state carries
    // over between rows.
    void init();
    void cleanup();

    void fitsThePicture_data();
    void fitsThePicture();
    void largerThanTheWorkArea();
    void keepAspectOff();
    void notAPicture();
    void frameTypes_data();
    void frameTypes();
    void zonesAndCursors_data();
    void zonesAndCursors();
    void clickWithoutMoving();
    void dragMoves();
    void sizingSnapsBackToTheProportions();
    void saveWritesTheStoredBytes();
    void saveOfAGoneRowWritesNothing();
    void saveOffersThePictureFormats_data();
    void saveOffersThePictureFormats();
    void sizeLimits_data();
    void sizeLimits();
    void smallPictureInABorder_data();
    void smallPictureInABorder();
    void windowFrameCountsAgainstTheWorkArea();
    void dragSnapsToTheScreenEdges_data();
    void dragSnapsToTheScreenEdges();

private:
    // By default a window has frame type 0 and a 1280 x 1024 work area. Tests that check sizing
    // against a smaller area pass their own rect.
    TImageViewDialog* viewer(int frameType = 0, QRect area = QRect(0, 0, 1280, 1024));
    int32_t storeAttachment(const QByteArray& data);
    // Sends a synthetic mouse event; the global point is derived from the local one.
    static void mouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons);

    // P answers save dialogs and records their names, filters, chosen filters and errors. D owns
    // the database whose module every viewer is given.
    TestPlatform* P = nullptr;
    TestDatabase* D = nullptr;
    // Every window made by viewer(), kept so cleanup can delete it.
    QList<TImageViewDialog*> FViewers;
};

void TestImageView::init()
{
    P = new TestPlatform;
    D = new TestDatabase;
}

void TestImageView::cleanup()
{
    // Viewers are deleted first, because they were built on D->module(). Plug-ins that a test
    // loaded are cleared so the next test starts with none.
    qDeleteAll(FViewers);
    FViewers.clear();
    TImagePlugins::instance().Clear();
    delete D;
    D = nullptr;
    delete P;
    P = nullptr;
}

TImageViewDialog* TestImageView::viewer(int frameType, QRect area)
{
    // The window has no parent, so it is not deleted with anything else; FViewers is what keeps it
    // from leaking.
    auto* v = new TImageViewDialog(nullptr, D->module(), frameType, area);
    FViewers << v;
    return v;
}

// Inserts one attachment row inside BeginWork/CommitWork and returns its new key. FILENAME is
// always "pic.bmp" whatever bytes are stored, and the save tests rely on reading DATA back from
// this row.
int32_t TestImageView::storeAttachment(const QByteArray& data)
{
    TdbmNotes& m = D->module();
    const int32_t key = m.NextAttachmentID();
    m.BeginWork();
    TDbQuery q(m.UpdateTransaction(),
               {QStringLiteral("insert into ATTACHMENTS(IDKEY,FILENAME,DATA)"),
                QStringLiteral("values(:IDKEY,:FILENAME,:DATA)")});
    q.setParam(QStringLiteral("IDKEY"), key);
    q.setParam(QStringLiteral("FILENAME"), QStringLiteral("pic.bmp"));
    q.setParam(QStringLiteral("DATA"), data);
    q.execute();
    m.CommitWork();
    return key;
}

void TestImageView::mouse(QWidget* target, QEvent::Type type, QPoint local,
                          Qt::MouseButtons buttons)
{
    // A move event carries NoButton as its changing button. The held buttons go in the separate
    // buttons argument, so a drag sends LeftButton there.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global point is the local point mapped through the window as it is now. Drag tests that
    // need the window to move build their events by hand with an explicit global point.
    QMouseEvent e(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// The client area is at least 32 pixels each way. For example, 10 x 20 becomes 32 x 32, and 200 x
// 8 keeps its width and grows to 200 x 32.
void TestImageView::fitsThePicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("client");
    QTest::newRow("100 x 50") << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("50 x 100") << QSize(50, 100) << QSize(50, 100);
    QTest::newRow("square") << QSize(300, 300) << QSize(300, 300);
    QTest::newRow("smaller than 32") << QSize(10, 20) << QSize(32, 32);
    QTest::newRow("thin") << QSize(200, 8) << QSize(200, 32);
}

void TestImageView::fitsThePicture()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, client);
    TImageViewDialog* v = viewer();
    v->LoadPicture(bmpBytes(picture.width(), picture.height(), Qt::red), QStringLiteral("p.bmp"));
    QCOMPARE(v->pictureSize(), picture);
    QCOMPARE(v->clientSize(), client);
    // The actual-size entry is hidden whenever the picture already fits the work area.
    QVERIFY(!v->popOriginal->isVisible());
    QVERIFY(v->popPropotional->isChecked());
    QCOMPARE(v->imageControl()->toolTip(), QStringLiteral("p.bmp"));
}

// A 2000 x 1500 picture in an 800 x 600 area scales to 800 x 600, since both are 4:3. Actual size
// keeps the client size and shows the picture at full size in the scroll area, with both scroll
// bars active. Reset fits it to the viewport again.
void TestImageView::largerThanTheWorkArea()
{
    TImageViewDialog* v = viewer(0, QRect(0, 0, 800, 600));
    v->LoadPicture(jpegBytes(2000, 1500, false), QStringLiteral("big.JPG"));
    QCOMPARE(v->clientSize(), QSize(800, 600));
    QVERIFY(v->popOriginal->isVisible());
    QVERIFY(!v->popOriginal->isChecked());
    v->show();
    v->actOriginalExecute();
    QVERIFY(v->popOriginal->isChecked());
    QCOMPARE(v->clientSize(), QSize(800, 600));
    QCOMPARE(v->imageControl()->size(), QSize(2000, 1500));
    QVERIFY(v->scrollArea()->horizontalScrollBar()->maximum() > 0);
    QVERIFY(v->scrollArea()->verticalScrollBar()->maximum() > 0);
    v->actResetExecute();
    QVERIFY(!v->popOriginal->isChecked());
    QCOMPARE(v->clientSize(), QSize(800, 600));
    QCOMPARE(v->imageControl()->size(), v->scrollArea()->viewport()->size());
}

void TestImageView::keepAspectOff()
{
    TImageViewDialog* v = viewer();
    v->LoadPicture(bmpBytes(100, 50, Qt::red), QStringLiteral("p.bmp"));
    // This toggles proportions off, so FitWindow may set any shape.
    v->actPropotionalExecute();
    QVERIFY(!v->popPropotional->isChecked());
    // As the result shows, the first argument becomes the client height and the second the width:
    // 300, 120 gives a client of 120 x 300.
    v->FitWindow(300, 120);
    QCOMPARE(v->clientSize(), QSize(120, 300));
    v->actPropotionalExecute();
    QVERIFY(v->popPropotional->isChecked());
    // Back on: fitted to the picture's proportions again.
    const QSize c = v->clientSize();
    // For the 100 x 50 picture, the width is twice the height.
    QCOMPARE(c.height() * 2, c.width());
}

// Bytes that are not a picture raise EInvalidGraphic whatever the name says. A .jpg name does not
// make them decode.
void TestImageView::notAPicture()
{
    TImageViewDialog* v = viewer();
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic,
                             v->LoadPicture(QByteArray("plain text"), QStringLiteral("a.txt")));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic,
                             v->LoadPicture(QByteArray("plain text"), QStringLiteral("a.jpg")));
}

// Frame types 0 to 2 are frameless, with a drawn border as wide as the type number. Any other
// value takes the window system's frame and draws no border.
void TestImageView::frameTypes_data()
{
    QTest::addColumn<int>("frameType");
    QTest::addColumn<bool>("frameless");
    QTest::addColumn<int>("border");
    QTest::newRow("0") << 0 << true << 0;
    QTest::newRow("1") << 1 << true << 1;
    QTest::newRow("2") << 2 << true << 2;
    QTest::newRow("other") << 3 << false << 0;
}

void TestImageView::frameTypes()
{
    QFETCH(int, frameType);
    QFETCH(bool, frameless);
    QFETCH(int, border);
    TImageViewDialog* v = viewer(frameType);
    QCOMPARE(bool(v->windowFlags() & Qt::FramelessWindowHint), frameless);
    QCOMPARE(v->windowType(), Qt::Tool); // no taskbar button, framed or not
    QCOMPARE(v->borderWidth(), border);
    v->LoadPicture(bmpBytes(100, 50, Qt::red), QStringLiteral("p.bmp"));
    QCOMPARE(v->clientSize(), QSize(100, 50));
    // The window is the client plus the border on each side; for type 2 that is 104 x 54.
    QCOMPARE(v->size(), QSize(100 + 2 * border, 50 + 2 * border));
}

// From the table, with a 200 x 100 client: the top zone is y 0 to 2, the bottom zone starts at y
// 94, the right zone starts at x 194, and the left zone includes x 6. Where two zones meet,
// top-left and bottom-right show SizeFDiag, and the other two corners show SizeBDiag.
void TestImageView::zonesAndCursors_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("cursor");
    // client 200 x 100
    QTest::newRow("bottom right") << QPoint(195, 95) << int(Qt::SizeFDiagCursor);
    QTest::newRow("top right") << QPoint(195, 2) << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom left") << QPoint(2, 95) << int(Qt::SizeBDiagCursor);
    QTest::newRow("top left") << QPoint(2, 2) << int(Qt::SizeFDiagCursor);
    QTest::newRow("left") << QPoint(6, 50) << int(Qt::SizeHorCursor);
    QTest::newRow("right") << QPoint(194, 50) << int(Qt::SizeHorCursor);
    QTest::newRow("top, 3 pixels") << QPoint(100, 2) << int(Qt::SizeVerCursor);
    QTest::newRow("below the top zone") << QPoint(100, 3) << int(Qt::PointingHandCursor);
    QTest::newRow("bottom") << QPoint(100, 94) << int(Qt::SizeVerCursor);
    QTest::newRow("inside") << QPoint(100, 50) << int(Qt::PointingHandCursor);
    QTest::newRow("left of the right zone") << QPoint(193, 50) << int(Qt::PointingHandCursor);
    QTest::newRow("above the bottom zone") << QPoint(100, 93) << int(Qt::PointingHandCursor);
}

void TestImageView::zonesAndCursors()
{
    QFETCH(QPoint, at);
    QFETCH(int, cursor);
    TImageViewDialog* v = viewer(0);
    v->LoadPicture(bmpBytes(200, 100, Qt::red), QStringLiteral("p.bmp"));
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    QWidget* image = v->imageControl();
    // Points in the table are window coordinates. They are mapped into the image control so the
    // rows read in client terms.
    mouse(image, QEvent::MouseMove, image->mapFrom(v, at), Qt::NoButton);
    QCOMPARE(int(image->cursor().shape()), cursor);
}

// Pressing and moving in the right sizing zone without any displacement leaves the geometry as it
// was. A press alone neither resizes nor moves the window.
void TestImageView::clickWithoutMoving()
{
    TImageViewDialog* v = viewer(0);
    v->LoadPicture(bmpBytes(200, 100, Qt::red), QStringLiteral("p.bmp"));
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    const QRect before = v->geometry();
    QWidget* image = v->imageControl();
    const QPoint p = image->mapFrom(v, QPoint(195, 50));
    mouse(image, QEvent::MouseButtonPress, p, Qt::LeftButton);
    mouse(image, QEvent::MouseMove, p, Qt::LeftButton);
    mouse(image, QEvent::MouseButtonRelease, p, Qt::NoButton);
    QCOMPARE(v->geometry(), before);
}

void TestImageView::dragMoves()
{
    TImageViewDialog* v = viewer(0);
    v->LoadPicture(bmpBytes(200, 100, Qt::red), QStringLiteral("p.bmp"));
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    const QRect before = v->geometry();
    QWidget* image = v->imageControl();
    const QPoint p = image->mapFrom(v, QPoint(100, 50));
    mouse(image, QEvent::MouseButtonPress, p, Qt::LeftButton);
    // A first one-pixel move starts the drag. The later displacement counts from this point, so
    // the window ends 30, 20 away and not 31, 20.
    mouse(image, QEvent::MouseMove, p + QPoint(1, 0), Qt::LeftButton);
    // Positions are mapped through the moving window: move by global steps.
    const QPoint global = image->mapToGlobal(p + QPoint(1, 0));
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(global + QPoint(30, 20)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(image, &e);
    mouse(image, QEvent::MouseButtonRelease, p, Qt::NoButton);
    QCOMPARE(v->geometry().size(), before.size());
    // From the first move on, the window follows the pointer.
    QCOMPARE(v->geometry().topLeft(), before.topLeft() + QPoint(30, 20));
}

// Pressing at x 197 is in the right zone. The drag counts from the first move, one pixel right, so
// a pointer 100 pixels right widens the client by 99: 200 + 99 = 299.
void TestImageView::sizingSnapsBackToTheProportions()
{
    TImageViewDialog* v = viewer(0);
    v->LoadPicture(bmpBytes(200, 100, Qt::red), QStringLiteral("p.bmp"));
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    QWidget* image = v->imageControl();
    const QPoint p = image->mapFrom(v, QPoint(197, 50));
    const QPoint global = image->mapToGlobal(p);
    mouse(image, QEvent::MouseButtonPress, p, Qt::LeftButton);
    QMouseEvent start(QEvent::MouseMove, QPointF(p), QPointF(global + QPoint(1, 0)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(image, &start);
    QMouseEvent drag(QEvent::MouseMove, QPointF(p), QPointF(global + QPoint(100, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(image, &drag);
    QCOMPARE(v->clientSize().width(), 299);
    QCoreApplication::processEvents();
    mouse(image, QEvent::MouseButtonRelease, p, Qt::NoButton);
    // Released: the window takes the picture's proportions again, holding
    // the height the drag left.
    QCOMPARE(v->clientSize(), QSize(200, 100));
}

void TestImageView::saveWritesTheStoredBytes()
{
    // The trailing bytes show that the save writes the stored row as it is, not a re-encoded
    // image. The .png target name likewise changes nothing.
    QByteArray data = bmpBytes(30, 20, Qt::blue);
    data.append("trailing bytes the decoder ignores");
    const int32_t key = storeAttachment(data);
    TImageViewDialog* v = viewer();
    v->FAttachID = key;
    v->LoadPicture(data, QStringLiteral("pic.bmp"));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("copy.png"));
    P->answerNextSave(target);
    v->actFileSaveExecute();
    // The save dialog proposes the name the picture was loaded with.
    QCOMPARE(P->saveDialogs, QStringList{QStringLiteral("pic.bmp")});
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), data);
    // No savepoint is left open after the row is read.
    QVERIFY(D->module().Savepoints().isEmpty());
}

// If the row was deleted after loading, saving writes no file, reports no error and leaves no
// savepoint open.
void TestImageView::saveOfAGoneRowWritesNothing()
{
    const QByteArray data = bmpBytes(30, 20, Qt::blue);
    const int32_t key = storeAttachment(data);
    TImageViewDialog* v = viewer();
    v->FAttachID = key;
    v->LoadPicture(data, QStringLiteral("pic.bmp"));
    D->exec({QStringLiteral("delete from ATTACHMENTS where IDKEY = %1").arg(key)});
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("copy.bmp"));
    P->answerNextSave(target);
    v->actFileSaveExecute();
    QVERIFY(!QFile::exists(target));
    QVERIFY(P->errors.isEmpty());
    QVERIFY(D->module().Savepoints().isEmpty());
}

// The chosen filter follows the name's extension, whatever its case: photo.WEBP opens on WEBP.
// Without the plug-in, .png matches no filter. A .jpeg name selects the jpeg filter, which covers
// both extensions. With no extension, or no match, the first filter, all pictures, is chosen.
void TestImageView::saveOffersThePictureFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<QString>("selected");
    QTest::newRow("png, plug-in") << QStringLiteral("photo.png") << true
                                  << QStringLiteral("PNG 画像 (*.png)");
    QTest::newRow("webp, plug-in")
        << QStringLiteral("photo.WEBP") << true << QStringLiteral("WEBP 画像 (*.webp)");
    QTest::newRow("png, no plug-in") << QStringLiteral("photo.png") << false << QString();
    QTest::newRow("bmp") << QStringLiteral("pic.bmp") << true
                         << QStringLiteral("ビットマップ (*.bmp)");
    QTest::newRow("jpeg") << QStringLiteral("pic.jpeg") << false
                          << QStringLiteral("jpeg (*.jpg *.jpeg)");
    QTest::newRow("no extension") << QStringLiteral("scan") << true << QString();
}

// The dialog offers the known picture formats, opens on the stored
// picture's own, and whatever is chosen the bytes go out unchanged.
void TestImageView::saveOffersThePictureFormats()
{
    QFETCH(QString, name);
    QFETCH(bool, plugin);
    QFETCH(QString, selected);
    if (plugin)
        QVERIFY(TImagePlugins::instance().Load(QStringLiteral(IMAGES_SPI)));
    // BMP bytes: read under any name, by the plug-ins' fallback decoder.
    const QByteArray data = bmpBytes(30, 20, Qt::green);
    const int32_t key = storeAttachment(data);
    TImageViewDialog* v = viewer();
    v->FAttachID = key;
    v->LoadPicture(data, name);
    QTemporaryDir dir;
    // A .gif target does not convert anything; the file must still hold the BMP bytes.
    const QString target = dir.filePath(QStringLiteral("saved.gif"));
    P->answerNextSave(target);
    v->actFileSaveExecute();
    QCOMPARE(P->saveDialogs, QStringList{name});
    QCOMPARE(P->saveFilters.size(), 1);
    const QStringList filters = P->saveFilters.first();
    // The plug-in adds PNG and WebP; GIF is known already.
    QCOMPARE(filters.size(), plugin ? 9 : 7);
    QVERIFY(filters.first().startsWith(QStringLiteral("すべての画像 (")));
    // The all-pictures filter lists *.png only when the plug-in supplies PNG.
    QCOMPARE(filters.first().contains(QStringLiteral("*.png")), plugin);
    QCOMPARE(P->saveSelectedFilters.first(), selected.isEmpty() ? filters.first() : selected);
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), data);
}

// As the rows show, the maximum is the work area less the frame, for example 1280 - 8, 1000 - 30 =
// 1272 x 970. The minimum is 32 less the frame, but never below 1: 32 - 8 = 24 and 32 - 30 = 2,
// while a 40-pixel frame gives 1. An invalid QSize frame counts as no frame. A work area below 32
// raises the maximum to the 32 x 32 minimum.
void TestImageView::sizeLimits_data()
{
    QTest::addColumn<QSize>("workArea");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::newRow("no frame") << QSize(1280, 1000) << QSize(0, 0) << QSize(32, 32)
                              << QSize(1280, 1000);
    QTest::newRow("frame not known")
        << QSize(1280, 1000) << QSize() << QSize(32, 32) << QSize(1280, 1000);
    QTest::newRow("caption and borders")
        << QSize(1280, 1000) << QSize(8, 30) << QSize(24, 2) << QSize(1272, 970);
    QTest::newRow("frame above the minimum")
        << QSize(800, 600) << QSize(40, 40) << QSize(1, 1) << QSize(760, 560);
    QTest::newRow("work area below the minimum")
        << QSize(20, 10) << QSize(0, 0) << QSize(32, 32) << QSize(32, 32);
}

void TestImageView::sizeLimits()
{
    QFETCH(QSize, workArea);
    QFETCH(QSize, frame);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    const TViewerLimits l = ViewerSizeLimits(workArea, frame);
    QCOMPARE(l.minimum, minimum);
    QCOMPARE(l.maximum, maximum);
}

void TestImageView::smallPictureInABorder_data()
{
    QTest::addColumn<int>("frameType");
    QTest::newRow("no border") << 0;
    QTest::newRow("thin border") << 1;
    QTest::newRow("sizing frame") << 2;
}

// The 32-pixel least size is the window's, border included.
void TestImageView::smallPictureInABorder()
{
    // The border comes out of the 32 x 32 window. Type 2 leaves a 28 x 28 client.
    QFETCH(int, frameType);
    TImageViewDialog* v = viewer(frameType);
    v->LoadPicture(bmpBytes(10, 20, Qt::red), QStringLiteral("p.bmp"));
    QCOMPARE(v->size(), QSize(32, 32));
    QCOMPARE(v->clientSize(), QSize(32 - 2 * frameType, 32 - 2 * frameType));
}

// A window with the window system's frame stays within the work area frame
// included, still in the picture's proportions.
void TestImageView::windowFrameCountsAgainstTheWorkArea()
{
    // With frame type 3, the 1600 x 800 picture first fits the 800 x 600 area as 800 x 400. A 10 x
    // 30 frame leaves 790 x 570, and the width limit then gives 790 x 395.
    TImageViewDialog* v = viewer(3, QRect(0, 0, 800, 600));
    v->LoadPicture(bmpBytes(1600, 800, Qt::red), QStringLiteral("wide.bmp"));
    QCOMPARE(v->clientSize(), QSize(800, 400));
    v->ApplyFrameExtra(QSize(10, 30));
    QCOMPARE(v->clientSize(), QSize(790, 395));
    QVERIFY(v->popOriginal->isVisible());
    v->actOriginalExecute();
    // At actual size the window plus the frame spans exactly the 800-pixel width. The height plus
    // the caption stays within 600.
    QCOMPARE(v->size().width() + 10, 800);
    QVERIFY(v->size().height() + 30 <= 600);
    v->actResetExecute();
    QCOMPARE(v->clientSize(), QSize(790, 395));
    // A picture that fits keeps its size.
    TImageViewDialog* small = viewer(3, QRect(0, 0, 800, 600));
    small->LoadPicture(bmpBytes(100, 50, Qt::red), QStringLiteral("small.bmp"));
    small->ApplyFrameExtra(QSize(10, 30));
    QCOMPARE(small->clientSize(), QSize(100, 50));
    QVERIFY(!small->popOriginal->isVisible());
}

// Snapping uses the 1280 x 1000 work area set on P, not the 1280 x 1024 rect given to the window.
// Gaps of 5, 6 and 9 pixels from an edge snap, as does a position 9 pixels past it. A gap of 11
// pixels does not snap. For example, the right edge at 539 + 537 + 200 = 1276 is 4 short of 1280
// and snaps to x 1080.
void TestImageView::dragSnapsToTheScreenEdges_data()
{
    // The 200 x 100 window starts centred at (539, 461) on a 1280 x 1000
    // work area; the drag moves it by (dx, dy).
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("near the left") << QPoint(-534, 0) << QPoint(0, 461);
    QTest::newRow("on the left") << QPoint(-539, 0) << QPoint(0, 461);
    QTest::newRow("past the left") << QPoint(-548, 0) << QPoint(0, 461);
    QTest::newRow("near the top and right") << QPoint(537, -455) << QPoint(1080, 0);
    QTest::newRow("near the bottom") << QPoint(0, 430) << QPoint(539, 900);
    QTest::newRow("beyond the distance") << QPoint(-528, 0) << QPoint(11, 461);
    QTest::newRow("middle") << QPoint(30, 20) << QPoint(569, 481);
}

void TestImageView::dragSnapsToTheScreenEdges()
{
    QFETCH(QPoint, by);
    QFETCH(QPoint, at);
    P->setWorkAreas({QRect(0, 0, 1280, 1000)});
    TImageViewDialog* v = viewer(0, QRect(0, 0, 1280, 1024));
    v->LoadPicture(bmpBytes(200, 100, Qt::red), QStringLiteral("p.bmp"));
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    QCOMPARE(v->pos(), QPoint(539, 461));
    QWidget* image = v->imageControl();
    const QPoint p = image->mapFrom(v, QPoint(100, 50));
    const QPoint global = image->mapToGlobal(p);
    mouse(image, QEvent::MouseButtonPress, p, Qt::LeftButton);
    // The one-pixel start move begins the drag, so the next event moves the window by exactly
    // `by`.
    QMouseEvent start(QEvent::MouseMove, QPointF(p), QPointF(global + QPoint(1, 0)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(image, &start);
    QMouseEvent drag(QEvent::MouseMove, QPointF(p), QPointF(global + QPoint(1, 0) + by),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(image, &drag);
    QCOMPARE(v->pos(), QPoint(539, 461) + by); // no snapping while moving
    mouse(image, QEvent::MouseButtonRelease, p, Qt::NoButton);
    // Snapping is applied only on release, and it moves the window without resizing it.
    QCOMPARE(v->pos(), at);
    QCOMPARE(v->size(), QSize(200, 100));
}

QTEST_MAIN(TestImageView)
#include "tst_imageview.moc"
