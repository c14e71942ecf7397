/*
 * Drives the picture decoders on bytes built in memory: the built-in BMP and JPEG readers,
 * DecodePicture's choice between built-in readers and loaded plug-ins, the TImagePlugins loader
 * with its search folders and extension list, and the save dialog's filter strings. Helpers build
 * valid PNG, GIF, WEBP and the test plug-in's KWTS data. Rows cut or patch these to check that
 * broken or oversized input ends in a null image or EInvalidGraphic rather than a picture.
 * TImagePlugins is one shared instance, so each test loads just the plug-ins it needs and cleanup
 * empties it again.
 */
#include "TestPictures.h"
#include "viewer/ImagePlugins.h"
#include "viewer/PictureDecode.h"
#include "viewer/PictureFormats.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <webp/encode.h>

// The decoders the viewer tries in turn, the plug-in loader and the order
// rules, on real bytes.
class TestPictureDecode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void bmp();
    void jpeg_data();
    void jpeg();
    void brokenJpeg_data();
    void brokenJpeg();
    void oversizedHeadersAreRefused_data();
    void oversizedHeadersAreRefused();
    void decoderOrder_data();
    void decoderOrder();
    void pluginKinds_data();
    void pluginKinds();
    void pluginSearchFolders();
    void pluginExtensions();
    void brokenPluginData();
    void shippedPlugin_data();
    void shippedPlugin();
    void shippedPluginOnBrokenFiles_data();
    void shippedPluginOnBrokenFiles();
    void fuzzCorpus_data();
    void fuzzCorpus();
    void saveFilterList();
    void saveFilterFor_data();
    void saveFilterFor();
};

namespace {

// Builds the test plug-in's KWTS picture: the four-letter tag, then width and height as four bytes
// each with the lowest byte first, then w*h*4 pixel bytes of 0x7f. For example, kwts(3, 2) is 4 +
// 8 + 24 = 36 bytes.
QByteArray kwts(quint32 w, quint32 h)
{
    QByteArray d("KWTS");
    for (quint32 v : {w, h})
        for (int i = 0; i < 4; ++i)
            d.append(static_cast<char>((v >> (8 * i)) & 0xff));
    // The cast comes before the multiply, so the product is taken in qsizetype rather than in
    // quint32.
    d.append(QByteArray(static_cast<qsizetype>(w) * h * 4, '\x7f'));
    return d;
}

// A w x h PNG in one translucent colour. ARGB32 is not premultiplied, so the alpha of 200 comes
// back exactly and shippedPlugin can compare pixel (0, 0) with QColor(0, 128, 255, 200).
QByteArray pngBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(0, 128, 255, 200));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// One red pixel (colour 0 of a two-colour table).
QByteArray gifBytes()
{
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                      43);
}

// A lossless WEBP of one opaque green, so the decoded pixel equals QColor(0, 200, 0) exactly. The
// rows are packed, hence the stride of w * 4 bytes.
QByteArray webpBytes(int w, int h)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 0;
        px[i + 1] = 200;
        px[i + 2] = 0;
        px[i + 3] = 255;
    }
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(px.data(), w, h, w * 4, &out);
    // The encoder's buffer is copied into the QByteArray before WebPFree releases it.
    QByteArray d(reinterpret_cast<const char*>(out), static_cast<qsizetype>(n));
    WebPFree(out);
    return d;
}

// Path of a test plug-in variant; "ok" gives TESTSPI_DIR/ok/testspi_ok.spi.
QString testSpi(const char* variant)
{
    return QStringLiteral(TESTSPI_DIR "/%1/testspi_%1.spi").arg(QLatin1String(variant));
}

} // namespace

// QtTest calls this after every test function and data row. Without it, a plug-in loaded by one
// test would still answer in the next, and shippedPlugin's first check, which needs no plug-in
// loaded, would fail.
void TestPictureDecode::cleanup()
{
    TImagePlugins::instance().Clear();
}

void TestPictureDecode::bmp()
{
    const QImage img = DecodeBmp(bmpBytes(100, 50, Qt::green));
    QCOMPARE(img.size(), QSize(100, 50));
    QCOMPARE(img.pixelColor(10, 10), QColor(Qt::green));
    // DecodeBmp reports bad or empty input with a null image, not an exception.
    QVERIFY(DecodeBmp(QByteArray("not a bitmap")).isNull());
    QVERIFY(DecodeBmp(QByteArray()).isNull());
}

void TestPictureDecode::jpeg_data()
{
    QTest::addColumn<bool>("gray");
    QTest::newRow("colour") << false;
    QTest::newRow("grey") << true;
}

void TestPictureDecode::jpeg()
{
    QFETCH(bool, gray);
    const QImage img = DecodeJpeg(jpegBytes(64, 32, gray));
    QCOMPARE(img.size(), QSize(64, 32));
    // The checks expect jpegBytes to paint the left half near 200 and the right half near 50 in
    // grey, or red left and blue right in colour. The pixels at x = 8 and x = 56 sit well inside
    // each half of the 64-pixel width.
    const QColor left = img.pixelColor(8, 16);
    const QColor right = img.pixelColor(56, 16);
    // JPEG is lossy, so grey levels may stray by up to 7, and colours only have to lean clearly
    // one way.
    if (gray) {
        QVERIFY(qAbs(left.red() - 200) < 8);
        QVERIFY(qAbs(right.red() - 50) < 8);
    } else {
        QVERIFY2(left.red() > 230 && left.blue() < 25, qPrintable(left.name()));
        QVERIFY2(right.blue() > 230 && right.red() < 25, qPrintable(right.name()));
    }
}

void TestPictureDecode::brokenJpeg_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = jpegBytes(16, 16, false);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("hello, this is no picture");
    // A valid file cut off after 20 bytes.
    QTest::newRow("header only") << good.left(20);
    QTest::newRow("start marker only") << QByteArray("\xff\xd8\xff", 3);
}

void TestPictureDecode::brokenJpeg()
{
    QFETCH(QByteArray, data);
    // The same bytes give two answers: DecodeJpeg returns a null image, while DecodePicture, with
    // no plug-ins, turns the failure into EInvalidGraphic.
    QVERIFY(DecodeJpeg(data).isNull());
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic,
                             DecodePicture(data, QStringLiteral("x.jpg"), nullptr));
}

void TestPictureDecode::oversizedHeadersAreRefused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("name");
    // A JPEG whose frame header claims 60000 x 60000: patch the SOF0 size.
    QByteArray j = jpegBytes(16, 16, false);
    const qsizetype sof = j.indexOf(QByteArray("\xff\xc0", 2));
    // The frame marker is searched for rather than assumed at a fixed offset; QVERIFY fails the
    // data function if jpegBytes writes no such marker.
    QVERIFY(sof > 0);
    j[sof + 5] = static_cast<char>(0xea);
    j[sof + 6] = static_cast<char>(0x60);
    j[sof + 7] = static_cast<char>(0xea);
    j[sof + 8] = static_cast<char>(0x60);
    QTest::newRow("jpeg") << j << QStringLiteral("big.jpg");
    // A BMP header claiming 30000 x 30000 pixels with a few bytes behind it.
    QByteArray b = bmpBytes(4, 4, Qt::red);
    // The side goes in lowest byte first at offsets 18 and 22, while the file still holds only its
    // 4 x 4 pixels, so the header and the bytes behind it disagree.
    const quint32 side = 30000;
    for (int i = 0; i < 4; ++i) {
        b[18 + i] = static_cast<char>((side >> (8 * i)) & 0xff);
        b[22 + i] = static_cast<char>((side >> (8 * i)) & 0xff);
    }
    QTest::newRow("bmp") << b << QStringLiteral("big.bmp");
}

void TestPictureDecode::oversizedHeadersAreRefused()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, name);
    // Both rows must end in EInvalidGraphic. At four bytes a pixel, 60000 x 60000 alone would be
    // 14.4 billion bytes.
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, DecodePicture(data, name, nullptr));
}

void TestPictureDecode::decoderOrder_data()
{
    // A .bmp name in any letter case sends the data to the built-in reader first, which gives the
    // real 20 x 10. Any other name asks the plug-in first, which answers 1 x 1. With no plug-in
    // loaded, the built-in reader still gets the data.
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // The test plug-in answers BMP data with one pixel.
    QTest::newRow(".BMP: built-in first") << true << QStringLiteral("a.BMP") << QSize(20, 10);
    QTest::newRow(".bmp any case") << true << QStringLiteral("a.bmp") << QSize(20, 10);
    QTest::newRow("other name: plug-in first") << true << QStringLiteral("a.dat") << QSize(1, 1);
    QTest::newRow("other name, no plug-in") << false << QStringLiteral("a.dat") << QSize(20, 10);
}

void TestPictureDecode::decoderOrder()
{
    QFETCH(bool, plugin);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    TImagePlugins& p = TImagePlugins::instance();
    // Only the plug-in rows load it; cleanup empties the list again afterwards.
    if (plugin)
        QVERIFY(p.Load(testSpi("ok")));
    QCOMPARE(DecodePicture(bmpBytes(20, 10, Qt::blue), name, &p).size(), size);
}

void TestPictureDecode::pluginKinds_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("image import") << QStringLiteral("ok") << true;
    QTest::newRow("another kind") << QStringLiteral("refuse") << false;
    QTest::newRow("incomplete") << QStringLiteral("incomplete") << false;
    QTest::newRow("not a library") << QStringLiteral("text") << false;
}

void TestPictureDecode::pluginKinds()
{
    QFETCH(QString, variant);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QString path = testSpi(variant.toLatin1().constData());
    // The text row needs a file that exists but is no library, so one is written into a temporary
    // folder that lives until the row ends.
    if (variant == QLatin1String("text")) {
        path = dir.filePath(QStringLiteral("text.spi"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a shared library");
    }
    TImagePlugins& p = TImagePlugins::instance();
    QCOMPARE(p.Load(path), accepted);
    // A refused file must leave nothing loaded, so count() stays 0.
    QCOMPARE(p.count(), accepted ? 1 : 0);
    // Only the ok plug-in reads x.kwts, so the image is null exactly when loading was refused, and
    // DecodePicture then has no reader left and throws.
    const QImage img = p.Decode(kwts(3, 2), QStringLiteral("x.kwts"));
    QCOMPARE(img.isNull(), !accepted);
    if (accepted)
        QCOMPARE(img.size(), QSize(3, 2));
    if (!accepted)
        QVERIFY_THROWS_EXCEPTION(EInvalidGraphic,
                                 DecodePicture(kwts(3, 2), QStringLiteral("x.kwts"), &p));
}

void TestPictureDecode::pluginSearchFolders()
{
    // c.spi and the refused d.spi share the current folder, so the count of 2 below also shows
    // that a refused file is skipped rather than counted.
    QTemporaryDir spi, program, current;
    QVERIFY(QFile::copy(testSpi("ok"), spi.filePath(QStringLiteral("a.spi"))));
    QVERIFY(QFile::copy(testSpi("ok"), program.filePath(QStringLiteral("b.spi"))));
    QVERIFY(QFile::copy(testSpi("ok"), current.filePath(QStringLiteral("c.spi"))));
    QVERIFY(QFile::copy(testSpi("refuse"), current.filePath(QStringLiteral("d.spi"))));
    TImagePlugins& p = TImagePlugins::instance();
    // The SpiPath folder alone when it exists ...
    QCOMPARE(p.Search(spi.path(), program.path(), current.path()), 1);
    QCOMPARE(p.files(), QStringList{spi.filePath(QStringLiteral("a.spi"))});
    p.Clear();
    // ... else the program folder, then the current folder.
    QCOMPARE(p.Search(spi.filePath(QStringLiteral("missing")), program.path(), current.path()), 2);
    QCOMPARE(p.files(), QStringList({program.filePath(QStringLiteral("b.spi")),
                                     current.filePath(QStringLiteral("c.spi"))}));
}

void TestPictureDecode::pluginExtensions()
{
    TImagePlugins& p = TImagePlugins::instance();
    QVERIFY(p.Load(testSpi("ok")));
    // The list is compared in order and in upper case.
    QCOMPARE(p.Extensions(), QStringList({QStringLiteral("KWTS"), QStringLiteral("BMP")}));
}

void TestPictureDecode::brokenPluginData()
{
    TImagePlugins& p = TImagePlugins::instance();
    QVERIFY(p.Load(testSpi("ok")));
    // A full kwts(100, 100) is 12 + 40000 bytes; cut to 500, the header is intact but only 488
    // pixel bytes follow.
    QByteArray truncated = kwts(100, 100);
    truncated.truncate(500);
    QVERIFY(p.Decode(truncated, QStringLiteral("t.kwts")).isNull());
    // More pixels than allowed: refused by the plug-in before allocating.
    QByteArray huge("KWTS\xff\xff\x00\x00\xff\xff\x00\x00", 12);
    // Only the 12 header bytes, laid out as kwts writes them, with no pixels behind them.
    QVERIFY(p.Decode(huge, QStringLiteral("h.kwts")).isNull());
}

void TestPictureDecode::shippedPlugin_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");
    // The names are in mixed case, such as a.PNG, so the extension match is tested as well as the
    // decoding.
    QTest::newRow("png") << pngBytes(7, 5) << QStringLiteral("a.PNG") << QSize(7, 5)
                         << QColor(0, 128, 255, 200);
    QTest::newRow("gif") << gifBytes() << QStringLiteral("a.gif") << QSize(1, 1)
                         << QColor(255, 0, 0);
    QTest::newRow("webp") << webpBytes(9, 4) << QStringLiteral("a.webp") << QSize(9, 4)
                          << QColor(0, 200, 0);
}

void TestPictureDecode::shippedPlugin()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);
    TImagePlugins& p = TImagePlugins::instance();
    // Without the plug-in these are no pictures.
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, DecodePicture(data, name, &p));
    // Since cleanup leaves no plug-in loaded, the check above sees only the built-in readers;
    // after this Load, the same call must succeed.
    QVERIFY(p.Load(QStringLiteral(IMAGES_SPI)));
    QCOMPARE(p.Extensions(),
             QStringList({QStringLiteral("PNG"), QStringLiteral("GIF"), QStringLiteral("WEBP")}));
    const QImage img = DecodePicture(data, name, &p);
    QCOMPARE(img.size(), size);
    QCOMPARE(img.pixelColor(0, 0), colour);
}

void TestPictureDecode::shippedPluginOnBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    // Cut files: the first 60 bytes of a 40 x 40 PNG, 20 bytes of the GIF and 30 bytes of a 30 x
    // 30 WEBP.
    QTest::newRow("png cut") << pngBytes(40, 40).left(60);
    QTest::newRow("png signature only") << QByteArray("\x89PNG\r\n\x1a\n", 8);
    QTest::newRow("gif cut") << gifBytes().left(20);
    QTest::newRow("gif header only") << QByteArray("GIF89a");
    QTest::newRow("webp cut") << webpBytes(30, 30).left(30);
    QTest::newRow("webp riff only") << QByteArray("RIFF\x00\x00\x00\x00WEBP", 12);
    // A GIF whose screen claims 65535 x 65535 pixels.
    QByteArray g = gifBytes();
    g[6] = g[7] = g[8] = g[9] = static_cast<char>(0xff);
    QTest::newRow("gif too large") << g;
}

void TestPictureDecode::shippedPluginOnBrokenFiles()
{
    QFETCH(QByteArray, data);
    TImagePlugins& p = TImagePlugins::instance();
    QVERIFY(p.Load(QStringLiteral(IMAGES_SPI)));
    // The name x has no extension, so no row is steered by name; Decode must report each failure
    // as a null image.
    QVERIFY(p.Decode(data, QStringLiteral("x")).isNull());
}

void TestPictureDecode::fuzzCorpus_data()
{
    // The fuzzers' seeds and every input that once crashed a decoder.
    QTest::addColumn<QString>("path");
    // Sorting by name keeps the rows in the same order on every run. The QVERIFY fails the test
    // when FUZZ_CORPUS names an empty or missing folder, instead of letting it pass with no rows.
    const QDir corpus(QStringLiteral(FUZZ_CORPUS));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString& f : files)
        QTest::newRow(qPrintable(f)) << corpus.filePath(f);
}

void TestPictureDecode::fuzzCorpus()
{
    QFETCH(QString, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    TImagePlugins& p = TImagePlugins::instance();
    QVERIFY(p.Load(QStringLiteral(IMAGES_SPI)));
    // Each file is tried under three names, so the name-based order sends it to a different reader
    // first each time.
    for (const char* name : {"x.bmp", "x.jpg", "x.png"}) {
        try {
            const QImage img = DecodePicture(data, QLatin1String(name), &p);
            // Either a refusal or a picture within MaxPicturePixels passes. Width times height is
            // taken in qint64 so it cannot overflow int before the compare. Any other exception
            // escapes and fails the row.
            QVERIFY(qint64(img.width()) * img.height() <= MaxPicturePixels);
        } catch (const EInvalidGraphic&) {
        }
    }
}

// The save dialog's file types: the program's own picture formats and every
// extension a plug-in reads, all of them together first.
void TestPictureDecode::saveFilterList()
{
    // GIF is a format the program reads itself, and three of the names are unusable. Only PNG and
    // WEBP gain an entry, each named "X 画像" and appended after the program's own formats, and
    // their extensions join the all-pictures entry.
    const QStringList filters =
        PictureSaveFilters({QStringLiteral("PNG"), QStringLiteral("GIF"), QStringLiteral("WEBP"),
                            QStringLiteral("BAD NAME"), QStringLiteral("*"), QString()});
    const QStringList expected = {
        QStringLiteral("すべての画像 (*.gif *.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.png *.webp)"),
        QStringLiteral("compuserve graphic (*.gif)"),
        QStringLiteral("jpeg (*.jpg *.jpeg)"),
        QStringLiteral("ビットマップ (*.bmp)"),
        QStringLiteral("アイコン (*.ico)"),
        QStringLiteral("拡張メタファイル (*.emf)"),
        QStringLiteral("メタファイル (*.wmf)"),
        QStringLiteral("PNG 画像 (*.png)"),
        QStringLiteral("WEBP 画像 (*.webp)"),
    };
    QCOMPARE(filters, expected);
    // Without plug-ins: the program's own only.
    QCOMPARE(PictureSaveFilters({}).size(), 7);
    QVERIFY(!PictureSaveFilters({}).first().contains(QStringLiteral("png")));
}

void TestPictureDecode::saveFilterFor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");
    // Rows whose expected text has no closing bracket expect the all-pictures entry,
    // filters.first(); saveFilterFor tells the two kinds apart by the trailing ')'.
    const QString all = QStringLiteral("すべての画像");
    QTest::newRow("png") << QStringLiteral("photo.png") << QStringLiteral("PNG 画像 (*.png)");
    QTest::newRow("PNG upper case")
        << QStringLiteral("PHOTO.PNG") << QStringLiteral("PNG 画像 (*.png)");
    QTest::newRow("jpeg") << QStringLiteral("a.jpeg") << QStringLiteral("jpeg (*.jpg *.jpeg)");
    QTest::newRow("JPG") << QStringLiteral("a.JPG") << QStringLiteral("jpeg (*.jpg *.jpeg)");
    QTest::newRow("gif") << QStringLiteral("anim.gif")
                         << QStringLiteral("compuserve graphic (*.gif)");
    // Only the last suffix counts, so x.tar.bmp is a bitmap.
    QTest::newRow("bmp") << QStringLiteral("x.tar.bmp") << QStringLiteral("ビットマップ (*.bmp)");
    QTest::newRow("no extension") << QStringLiteral("scan") << all;
    // A bare bmp has no dot, so it has no suffix.
    QTest::newRow("named like a type") << QStringLiteral("bmp") << all;
    QTest::newRow("other type") << QStringLiteral("doc.pdf") << all;
    // A trailing dot leaves an empty suffix.
    QTest::newRow("dot only") << QStringLiteral("odd.") << all;
}

void TestPictureDecode::saveFilterFor()
{
    QFETCH(QString, name);
    QFETCH(QString, selected);
    const QStringList filters = PictureSaveFilters({QStringLiteral("PNG"), QStringLiteral("WEBP")});
    const QString got = PictureSaveFilterFor(filters, name);
    QVERIFY(filters.contains(got));
    if (selected.endsWith(QLatin1Char(')')))
        QCOMPARE(got, selected);
    else
        QCOMPARE(got, filters.first());
    // For every row, the chosen entry must start with the first word of the expected one; for the
    // all-pictures rows, that word is すべての画像.
    QVERIFY(got.startsWith(selected.section(QLatin1Char(' '), 0, 0)));
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPictureDecode)
#include "tst_picturedecode.moc"
