#include "TestPictures.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"
#include "viewer/ImageView.h"
#include "viewer/PictureDecode.h"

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

private:
    TImageViewDialog* viewer(int frameType = 0, QRect area = QRect(0, 0, 1280, 1024));
    int32_t storeAttachment(const QByteArray& data);
    static void mouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons);

    TestPlatform* P = nullptr;
    TestDatabase* D = nullptr;
    QList<TImageViewDialog*> FViewers;
};

void TestImageView::init()
{
    P = new TestPlatform;
    D = new TestDatabase;
}

void TestImageView::cleanup()
{
    qDeleteAll(FViewers);
    FViewers.clear();
    delete D;
    D = nullptr;
    delete P;
    P = nullptr;
}

TImageViewDialog* TestImageView::viewer(int frameType, QRect area)
{
    auto* v = new TImageViewDialog(nullptr, D->module(), frameType, area);
    FViewers << v;
    return v;
}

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
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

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
    QVERIFY(!v->popOriginal->isVisible());
    QVERIFY(v->popPropotional->isChecked());
    QCOMPARE(v->imageControl()->toolTip(), QStringLiteral("p.bmp"));
}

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
    v->actPropotionalExecute();
    QVERIFY(!v->popPropotional->isChecked());
    v->FitWindow(300, 120);
    QCOMPARE(v->clientSize(), QSize(120, 300));
    v->actPropotionalExecute();
    QVERIFY(v->popPropotional->isChecked());
    // Back on: fitted to the picture's proportions again.
    const QSize c = v->clientSize();
    QCOMPARE(c.height() * 2, c.width());
}

void TestImageView::notAPicture()
{
    TImageViewDialog* v = viewer();
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic,
                             v->LoadPicture(QByteArray("plain text"), QStringLiteral("a.txt")));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic,
                             v->LoadPicture(QByteArray("plain text"), QStringLiteral("a.jpg")));
}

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
    QCOMPARE(v->borderWidth(), border);
    v->LoadPicture(bmpBytes(100, 50, Qt::red), QStringLiteral("p.bmp"));
    QCOMPARE(v->clientSize(), QSize(100, 50));
    QCOMPARE(v->size(), QSize(100 + 2 * border, 50 + 2 * border));
}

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
    mouse(image, QEvent::MouseMove, image->mapFrom(v, at), Qt::NoButton);
    QCOMPARE(int(image->cursor().shape()), cursor);
}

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
    QCOMPARE(P->saveDialogs, QStringList{QStringLiteral("pic.bmp")});
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), data);
    QVERIFY(D->module().Savepoints().isEmpty());
}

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

QTEST_MAIN(TestImageView)
#include "tst_imageview.moc"
