/*
 * Checks TGroupIcons, the list of 16 x 16 group icons. A default-constructed one holds a built-in
 * set of 16 pictures, also available drawn at a scale of 2. loadGroupIcons(dir) replaces that set
 * with icons cut from GroupIcons.bmp in that folder, made transparent where an optional
 * GroupIconsMask.bmp is light. The helpers paint a strip in which icon i is a coloured block at
 * (5,5) on magenta, and a mask that is black over the left half of each icon, so one pixel tells a
 * test which icon and which transparency it got. image(), pixmap() and icon() are checked to
 * agree, and indices outside the list must give null results.
 */
#include "types/GroupIcons.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {
// Background of every strip. The cut icons keep it as an opaque colour rather than treating it as
// a key colour, as maskDecidesTransparency checks.
const QRgb Magenta = qRgb(255, 0, 255);

// Icon i of a strip: a coloured 6 x 6 block at (5,5) on magenta, its colour
// telling the icons apart.
QRgb blockColor(int i)
{
    // Each step adds 20 to red and takes 20 from green: i = 2 gives (40, 215, 100), so the icons
    // of one strip have distinct colours.
    return qRgb(20 * i, 255 - 20 * i, 100);
}

QImage makeStrip(int width, int height = 16)
{
    QImage strip(width, height, QImage::Format_RGB32);
    strip.fill(Magenta);
    // A block is drawn only when it fits whole (i * 16 + 11 <= width). A width of 40 gets blocks
    // for icons 0 and 1 only, and a height below 11 clips the blocks at the bottom.
    for (int i = 0; i * 16 + 11 <= width; ++i)
        for (int y = 5; y < 11 && y < height; ++y)
            for (int x = 5; x < 11; ++x)
                strip.setPixel(i * 16 + x, y, blockColor(i));
    return strip;
}

// White (transparent) everywhere except the left half of each icon.
QImage makeMask(int width, int height = 16)
{
    QImage mask(width, height, QImage::Format_RGB32);
    mask.fill(Qt::white);
    // x % 16 < 8 selects columns 0-7 of every icon: at x = 20 (column 4 of icon 1) the mask is
    // black, and at x = 28 it stays white. The block columns 5-7 thus fall under black and stay
    // opaque.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x % 16 < 8)
                mask.setPixel(x, y, qRgb(0, 0, 0));
    return mask;
}

// Converts first so that RGB32 and mono images report an alpha too; an RGB32 pixel reads as 255.
int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.convertToFormat(QImage::Format_ARGB32).pixel(x, y));
}

QRgb colorAt(const QImage& image, int x, int y)
{
    return image.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}
} // namespace

class TestGroupIcons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void builtInSet();
    void builtInSetForDoubledScreens();
    void stripIconsAreNeverTheBuiltInOnes();
    void noFileKeepsTheBuiltInSet_data();
    void noFileKeepsTheBuiltInSet();
    void cutIntoIcons_data();
    void cutIntoIcons();
    void withoutMaskTheImagesAreOpaque();
    void maskDecidesTransparency_data();
    void maskDecidesTransparency();
    void shortStripIsTransparentBelow();
    void outsideTheListIsNoIcon_data();
    void outsideTheListIsNoIcon();
};

void TestGroupIcons::builtInSet()
{
    const TGroupIcons icons;
    // A default-constructed list needs no file and holds the built-in set.
    QCOMPARE(icons.count(), 16);
    for (int i = 0; i < icons.count(); ++i) {
        const QImage image = icons.image(i);
        QCOMPARE(image.size(), QSize(16, 16));
        QVERIFY(image.hasAlphaChannel());
        // clear counts fully transparent pixels and solid fully opaque ones, out of 256. Requiring
        // at least 20 and 30 respectively rejects an icon that is a single alpha throughout.
        int clear = 0;
        int solid = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int alpha = alphaAt(image, x, y);
                clear += alpha == 0 ? 1 : 0;
                solid += alpha == 255 ? 1 : 0;
            }
        }
        QVERIFY2(clear >= 20, qPrintable(QString::number(i))); // a shape, not a tile
        QVERIFY2(solid >= 30, qPrintable(QString::number(i)));
        QCOMPARE(icons.pixmap(i).size(), QSize(16, 16));
        QVERIFY(!icons.icon(i).isNull());
        // Every pair of built-in icons must differ; comparing each icon only with the earlier ones
        // checks each pair once.
        for (int j = 0; j < i; ++j)
            QVERIFY2(icons.image(j) != image, qPrintable(QStringLiteral("%1 = %2").arg(j).arg(i)));
    }
}

void TestGroupIcons::builtInSetForDoubledScreens()
{
    // Asked for twice the pixels (a scale of 2), the built-in icons have them,
    // the same shapes drawn finer.
    TGroupIcons icons;
    const QList<QImage> doubled = TGroupIcons::builtInImages(2);
    QCOMPARE(doubled.size(), icons.count());
    for (int i = 0; i < icons.count(); ++i) {
        // Asked for at 16 x 16 with a ratio of 2, the icon must give 32 x 32 device pixels marked
        // with that ratio.
        const QPixmap pm = icons.icon(i).pixmap(QSize(16, 16), 2.0);
        QCOMPARE(pm.size(), QSize(32, 32));
        QCOMPARE(pm.devicePixelRatio(), 2.0);
        const QImage fine = doubled.at(i).convertToFormat(QImage::Format_ARGB32);
        const QImage coarse = icons.image(i).convertToFormat(QImage::Format_ARGB32);
        int differ = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int a = qAlpha(coarse.pixel(x, y));
                // b sums the alphas of the 2 x 2 fine pixels under coarse pixel (x, y), and b / 4
                // is their mean. With a = 255 and fine alphas 255, 255, 0, 0, the mean is 127 and
                // 255 - 127 = 128 > 96, so that pixel counts as differing.
                const int b =
                    qAlpha(fine.pixel(2 * x, 2 * y)) + qAlpha(fine.pixel(2 * x + 1, 2 * y)) +
                    qAlpha(fine.pixel(2 * x, 2 * y + 1)) + qAlpha(fine.pixel(2 * x + 1, 2 * y + 1));
                differ += std::abs(a - b / 4) > 96 ? 1 : 0;
            }
        // At most 12 of the 256 pixels may differ, which allows edges drawn differently but not a
        // different shape.
        QVERIFY2(differ <= 12, qPrintable(QStringLiteral("%1: %2 pixels").arg(i).arg(differ)));
    }
}

void TestGroupIcons::stripIconsAreNeverTheBuiltInOnes()
{
    // The user's strip has no doubled pictures: a doubled screen gets the
    // user's icon, not a built-in one drawn finer (a strip of as many icons
    // as the built-in set most of all).
    QTemporaryDir dir;
    QVERIFY(makeStrip(16 * TGroupIcons::BuiltInCount)
                .save(dir.filePath(QStringLiteral("GroupIcons.bmp"))));
    TGroupIcons icons;
    QVERIFY(icons.loadGroupIcons(dir.path()));
    for (int i = 0; i < icons.count(); ++i) {
        // The doubled pixmap is scaled back to 16 x 16 so that (6,7) falls inside icon i's block;
        // its colour then shows the picture came from the strip.
        const QImage shown = icons.icon(i).pixmap(QSize(16, 16), 2.0).toImage();
        QCOMPARE(colorAt(shown.scaled(16, 16), 6, 7), blockColor(i) | 0xFF000000);
        QCOMPARE(colorAt(icons.pixmap(i).toImage(), 6, 7), blockColor(i) | 0xFF000000);
    }
}

void TestGroupIcons::noFileKeepsTheBuiltInSet_data()
{
    QTest::addColumn<QByteArray>("content"); // of GroupIcons.bmp; empty = no file
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("not a bitmap") << QByteArray("BM garbage");
    QTest::newRow("narrower than an icon") << QByteArray("narrow");
}

void TestGroupIcons::noFileKeepsTheBuiltInSet()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    // The "narrow" row stands for a valid bitmap 15 pixels wide, one short of a whole icon. Other
    // non-empty rows are written as raw bytes, and the empty row writes no file at all.
    if (content == "narrow") {
        QVERIFY(makeStrip(15).save(dir.filePath(QStringLiteral("GroupIcons.bmp"))));
    } else if (!content.isEmpty()) {
        QFile f(dir.filePath(QStringLiteral("GroupIcons.bmp")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    TGroupIcons icons;
    // Every failure returns false and leaves the built-in set in place, so icon 3 must still equal
    // the built-in picture.
    QVERIFY(!icons.loadGroupIcons(dir.path()));
    QCOMPARE(icons.count(), 16);
    QCOMPARE(icons.image(3), TGroupIcons::builtInImages().at(3));
}

void TestGroupIcons::cutIntoIcons_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("withMask");
    QTest::addColumn<int>("count");
    QTest::newRow("one icon") << 16 << false << 1;
    QTest::newRow("three icons") << 48 << false << 3;
    QTest::newRow("three icons, masked") << 48 << true << 3;
    // 40 pixels hold two whole icons and 8 columns of a third; that third one is dropped.
    QTest::newRow("a partial icon at the end is dropped") << 40 << false << 2;
    // Twenty icons, more than the built-in 16, shows that the count follows the strip.
    QTest::newRow("twenty icons, masked") << 320 << true << 20;
}

void TestGroupIcons::cutIntoIcons()
{
    QFETCH(int, width);
    QFETCH(bool, withMask);
    QFETCH(int, count);
    QTemporaryDir dir;
    QVERIFY(makeStrip(width).save(dir.filePath(QStringLiteral("GroupIcons.bmp"))));
    if (withMask)
        QVERIFY(makeMask(width).save(dir.filePath(QStringLiteral("GroupIconsMask.bmp"))));
    TGroupIcons icons;
    QVERIFY(icons.loadGroupIcons(dir.path()));
    QCOMPARE(icons.count(), count);
    for (int i = 0; i < count; ++i) {
        // The block of icon i, on a column the mask keeps opaque.
        QCOMPARE(icons.image(i).size(), QSize(16, 16));
        QCOMPARE(colorAt(icons.image(i), 6, 7), blockColor(i) | 0xFF000000);
        QCOMPARE(icons.pixmap(i).size(), QSize(16, 16));
    }
    // One past the last cut icon is null, not a leftover built-in picture.
    QVERIFY(icons.image(count).isNull());
}

void TestGroupIcons::withoutMaskTheImagesAreOpaque()
{
    QTemporaryDir dir;
    const QImage strip = makeStrip(32);
    QVERIFY(strip.save(dir.filePath(QStringLiteral("GroupIcons.bmp"))));
    TGroupIcons icons;
    QVERIFY(icons.loadGroupIcons(dir.path()));
    QCOMPARE(icons.count(), 2);
    for (int i = 0; i < 2; ++i) {
        const QImage image = icons.image(i);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Without a mask every pixel is opaque and equals the strip pixel at offset i *
                // 16, magenta included.
                QCOMPARE(alphaAt(image, x, y), 255);
                QCOMPARE(colorAt(image, x, y), strip.pixel(i * 16 + x, y) | 0xFF000000);
            }
    }
}

void TestGroupIcons::maskDecidesTransparency_data()
{
    QTest::addColumn<bool>("mono");
    QTest::newRow("colour mask") << false;
    QTest::newRow("monochrome mask") << true;
}

void TestGroupIcons::maskDecidesTransparency()
{
    QFETCH(bool, mono);
    QTemporaryDir dir;
    QVERIFY(makeStrip(32).save(dir.filePath(QStringLiteral("GroupIcons.bmp"))));
    QImage mask = makeMask(32);
    if (mono) {
        // The mask is pure black and white, so a threshold conversion maps each pixel to one of
        // the two mono colours unchanged.
        mask = mask.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    } else {
        // Grey counts by its lightness.
        mask.setPixel(2, 2, qRgb(200, 200, 200));
        mask.setPixel(12, 3, qRgb(60, 60, 60));
    }
    QVERIFY(mask.save(dir.filePath(QStringLiteral("GroupIconsMask.bmp"))));
    TGroupIcons icons;
    QVERIFY(icons.loadGroupIcons(dir.path()));
    QCOMPARE(icons.count(), 2);
    for (int i = 0; i < 2; ++i) {
        const QImage image = icons.image(i);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                QCOMPARE(alphaAt(image, x, y), qGray(mask.pixel(i * 16 + x, y)) < 128 ? 255 : 0);
        // Under the mask's black the background colour is drawn, not keyed out.
        QCOMPARE(colorAt(image, 0, 15), Magenta | 0xFF000000);
        // (6,6) lies in the block and in the black half, so the block colour shows at full alpha.
        QCOMPARE(colorAt(image, 6, 6), blockColor(i) | 0xFF000000);
    }
    if (!mono) {
        QCOMPARE(alphaAt(icons.image(0), 2, 2), 0);
        QCOMPARE(alphaAt(icons.image(0), 12, 3), 255);
    }
}

void TestGroupIcons::shortStripIsTransparentBelow()
{
    QTemporaryDir dir;
    // Only 12 rows high: each icon is still 16 x 16, with rows 0-11 taken from the strip and
    // opaque, and rows 12-15 transparent.
    const QImage strip = makeStrip(32, 12);
    QVERIFY(strip.save(dir.filePath(QStringLiteral("GroupIcons.bmp"))));
    TGroupIcons icons;
    QVERIFY(icons.loadGroupIcons(dir.path()));
    QCOMPARE(icons.count(), 2);
    const QImage image = icons.image(0);
    QCOMPARE(image.size(), QSize(16, 16));
    QCOMPARE(alphaAt(image, 0, 0), 255);
    QCOMPARE(alphaAt(image, 0, 11), 255);
    for (int y = 12; y < 16; ++y)
        QCOMPARE(alphaAt(image, 7, y), 0);
}

void TestGroupIcons::outsideTheListIsNoIcon_data()
{
    QTest::addColumn<int>("index");
    // -1 and other negatives are no icon, just as indices at or past count() are.
    QTest::newRow("no icon") << -1;
    QTest::newRow("below") << -5;
    QTest::newRow("one past the end") << 16;
    QTest::newRow("far past the end") << 1000;
}

void TestGroupIcons::outsideTheListIsNoIcon()
{
    QFETCH(int, index);
    const TGroupIcons icons;
    // Every accessor must agree: contains() is false, and image, pixmap and icon are all null.
    QVERIFY(!icons.contains(index));
    QVERIFY(icons.image(index).isNull());
    QVERIFY(icons.pixmap(index).isNull());
    QVERIFY(icons.icon(index).isNull());
}

QTEST_MAIN(TestGroupIcons)
#include "tst_groupicons.moc"
