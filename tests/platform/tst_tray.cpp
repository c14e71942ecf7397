/*
 * Tests TTray's icon (the sizes it offers, its yellow note shape with a folded corner, and sharp
 * pixmaps at a device pixel ratio of 2), its empty tooltip, how it hands over its menu, which
 * activations it reports as doubleClicked for each host kind, and how it detects the host.
 * initTestCase runs before every test and points the session bus at a socket that does not exist,
 * so host detection sees no bus. Tests that depend on the host kind pass it to the constructor
 * instead of relying on detection.
 */
#include "platform/Tray.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

class TestTray : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void iconIsAStickyNote_data();
    void iconIsAStickyNote();
    void iconIsDrawnForDoubledScreens_data();
    void iconIsDrawnForDoubledScreens();
    void trayShowsTheIconWithoutTooltip();
    void menuIsTheMainWindows();
    void onlyADoubleClickIsReported_data();
    void onlyADoubleClickIsReported();
    void contextRequestOpensTheMenuOnlyOnAStatusNotifierHost_data();
    void contextRequestOpensTheMenuOnlyOnAStatusNotifierHost();
    void noSessionBusMeansAnXEmbedTray();
};

// Runs before every other test function. With the bus address aimed at a path that does not exist,
// no session bus connection made during the run can reach a running panel, and currentHost() has
// no bus to query.
void TestTray::initTestCase()
{
    // Nothing here may reach the developer's own panel.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kwil-no-bus");
}

void TestTray::iconIsAStickyNote_data()
{
    QTest::addColumn<int>("size");
    // Each size becomes a row named by its number, for example row "22" with size 22.
    for (const int s : {16, 22, 32, 48, 64, 96, 128})
        QTest::newRow(qPrintable(QString::number(s))) << s;
}

void TestTray::iconIsDrawnForDoubledScreens_data()
{
    QTest::addColumn<int>("size");
    for (const int s : {16, 22, 24, 32, 48, 64, 128})
        QTest::newRow(qPrintable(QString::number(s))) << s;
}

void TestTray::iconIsDrawnForDoubledScreens()
{
    // At a scale of 2 the icon is asked for twice the pixels; it must have
    // them, not a smaller picture stretched.
    QFETCH(int, size);
    // Asking for a 16×16 pixmap at ratio 2.0 must give a 32×32 image tagged with ratio 2. A 16×16
    // image scaled up would keep the wrong ratio or the wrong pixel size.
    const QPixmap pm = TTray::programIcon().pixmap(QSize(size, size), 2.0);
    QCOMPARE(pm.size(), QSize(2 * size, 2 * size));
    QCOMPARE(pm.devicePixelRatio(), 2.0);
}

void TestTray::iconIsAStickyNote()
{
    QFETCH(int, size);
    const QIcon icon = TTray::programIcon();
    // The icon must hold an image drawn at exactly this size, not just one that gets scaled to it.
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage img = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(img.size(), QSize(size, size));

    // Mostly yellow paper.
    int paper = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QColor c = img.pixelColor(x, y);
            // Counts only opaque pixels with high red, high green and low blue, which is the
            // yellow range of the paper.
            if (c.alpha() == 255 && c.red() > 220 && c.green() > 190 && c.blue() < 140)
                ++paper;
        }
    // More than a third of the pixels must be paper. At 48 that means more than 768 of 2304. On
    // failure, the count is printed.
    QVERIFY2(paper > size * size / 3, qPrintable(QString::number(paper)));
    // Transparent around it, and the bottom-right corner folded away.
    QCOMPARE(img.pixelColor(size - 1, 0).alpha(), 0);
    QCOMPARE(img.pixelColor(size - 1, size - 1).alpha(), 0);
    // Only that corner: the lower left is still the sheet.
    QVERIFY(img.pixelColor(size / 4, size * 3 / 4).alpha() == 255);
}

void TestTray::trayShowsTheIconWithoutTooltip()
{
    TTray tray;
    QVERIFY(!tray.icon()->icon().isNull());
    // The tray shows the same icon as programIcon(), compared here by the sizes both offer.
    QCOMPARE(tray.icon()->icon().availableSizes(), TTray::programIcon().availableSizes());
    QVERIFY(tray.icon()->toolTip().isEmpty());
}

void TestTray::menuIsTheMainWindows()
{
    TTray tray;
    QMenu menu;
    menu.addAction(QStringLiteral("終了"));
    tray.setMenu(&menu);
    // setMenu keeps the pointer and also gives the same menu to the QSystemTrayIcon as its context
    // menu.
    QCOMPARE(tray.menu(), &menu);
    QCOMPARE(tray.icon()->contextMenu(), &menu);
}

void TestTray::onlyADoubleClickIsReported_data()
{
    // Each row pairs a host kind with an activation reason, plus the number of doubleClicked
    // emissions expected.
    QTest::addColumn<TTray::THost>("host");
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<int>("expected");
    const auto xembed = TTray::THost::XEmbed;
    QTest::newRow("double click") << xembed << QSystemTrayIcon::DoubleClick << 1;
    QTest::newRow("single click") << xembed << QSystemTrayIcon::Trigger << 0;
    QTest::newRow("middle button") << xembed << QSystemTrayIcon::MiddleClick << 0;
    QTest::newRow("context menu") << xembed << QSystemTrayIcon::Context << 0;
    // A panel without double-clicks sends its activate request instead
    // (Qt reports it as a single click).
    const auto sni = TTray::THost::StatusNotifier;
    // On a StatusNotifier host, the Trigger reason is the one that counts as a double click.
    QTest::newRow("panel: activate") << sni << QSystemTrayIcon::Trigger << 1;
    QTest::newRow("panel: secondary activate") << sni << QSystemTrayIcon::MiddleClick << 0;
    QTest::newRow("panel: context menu") << sni << QSystemTrayIcon::Context << 0;
}

void TestTray::onlyADoubleClickIsReported()
{
    QFETCH(TTray::THost, host);
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(int, expected);
    // The host is passed in, so the result does not depend on what currentHost() detects.
    TTray tray(nullptr, host);
    QCOMPARE(tray.host(), host);
    QSignalSpy spy(&tray, &TTray::doubleClicked);
    // Emitting the icon's activated signal directly runs TTray's handler without a real tray.
    Q_EMIT tray.icon()->activated(reason);
    QCOMPARE(spy.count(), expected);
}

void TestTray::contextRequestOpensTheMenuOnlyOnAStatusNotifierHost_data()
{
    QTest::addColumn<TTray::THost>("host");
    QTest::addColumn<bool>("opens");
    // An XEmbed tray's right click is Qt's to answer; doing it here too
    // would open the menu twice.
    QTest::newRow("xembed") << TTray::THost::XEmbed << false;
    QTest::newRow("panel") << TTray::THost::StatusNotifier << true;
}

void TestTray::contextRequestOpensTheMenuOnlyOnAStatusNotifierHost()
{
    QFETCH(TTray::THost, host);
    QFETCH(bool, opens);
    TTray tray(nullptr, host);
    QMenu menu;
    menu.addAction(QStringLiteral("終了"));
    tray.setMenu(&menu);
    Q_EMIT tray.icon()->activated(QSystemTrayIcon::Context);
    // Only the StatusNotifier host shows the menu for Context. On XEmbed, Qt opens it itself, so
    // the menu stays hidden here.
    QCOMPARE(menu.isVisible(), opens);
    menu.hide();
}

void TestTray::noSessionBusMeansAnXEmbedTray()
{
    // The bus address set in initTestCase leaves no bus to ask, so detection falls back to XEmbed.
    QCOMPARE(TTray::currentHost(), TTray::THost::XEmbed);
}

// QTEST_MAIN builds the application object before any test runs, unlike the hand-written main of
// the Wayland test.
QTEST_MAIN(TestTray)
#include "tst_tray.moc"
