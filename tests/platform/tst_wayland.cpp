/*
 * Tests the decision to force Qt's xcb platform plugin on a Wayland session. ShouldSelectXcb is a
 * pure function of four environment values and is checked row by row. SelectXcbOnWayland reads the
 * real process environment and writes QT_QPA_PLATFORM. main starts the tests without creating an
 * application object, because the platform variable only matters if it is set before one exists.
 */
#include "platform/Wayland.h"

#include <QtTest>

class TestWayland : public QObject
{
    Q_OBJECT
private slots:
    void decision_data();
    void decision();
    void selectsXcbBeforeTheApplication();
    void leavesTheUsersChoice();
};

void TestWayland::decision_data()
{
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<bool>("xcb");

    // The rows show the rule: xcb is chosen when a Wayland display name or a "wayland" session
    // type is present, an X display is set, and no platform was chosen.
    QTest::newRow("wayland with xwayland") << QByteArray("wayland-0") << QByteArray("wayland")
                                           << QByteArray(":0") << QByteArray() << true;
    QTest::newRow("wayland display only")
        << QByteArray("wayland-1") << QByteArray() << QByteArray(":1") << QByteArray() << true;
    QTest::newRow("session type only")
        << QByteArray() << QByteArray("wayland") << QByteArray(":0") << QByteArray() << true;
    // Without an X display there is nothing for xcb to reach, so the answer is false even on
    // Wayland.
    QTest::newRow("wayland without x") << QByteArray("wayland-0") << QByteArray("wayland")
                                       << QByteArray() << QByteArray() << false;
    QTest::newRow("user chose wayland") << QByteArray("wayland-0") << QByteArray("wayland")
                                        << QByteArray(":0") << QByteArray("wayland") << false;
    QTest::newRow("user chose offscreen") << QByteArray("wayland-0") << QByteArray()
                                          << QByteArray(":0") << QByteArray("offscreen") << false;
    // An empty but non-null choice counts as no choice, so xcb is still selected.
    QTest::newRow("empty choice is none")
        << QByteArray("wayland-0") << QByteArray() << QByteArray(":0") << QByteArray("") << true;
    // An x11 session with no Wayland display name is left alone.
    QTest::newRow("plain x11") << QByteArray() << QByteArray("x11") << QByteArray(":0")
                               << QByteArray() << false;
    QTest::newRow("tty") << QByteArray() << QByteArray("tty") << QByteArray() << QByteArray()
                         << false;
}

void TestWayland::decision()
{
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, session);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, qpa);
    QFETCH(bool, xcb);
    QCOMPARE(platform::ShouldSelectXcb(wayland, session, display, qpa), xcb);
}

void TestWayland::selectsXcbBeforeTheApplication()
{
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DISPLAY", ":5");
    // With the platform variable unset, a Wayland display name and DISPLAY ":5", the call must
    // write "xcb".
    qunsetenv("QT_QPA_PLATFORM");
    platform::SelectXcbOnWayland();
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
}

void TestWayland::leavesTheUsersChoice()
{
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DISPLAY", ":5");
    // A platform the user already chose is never overwritten.
    qputenv("QT_QPA_PLATFORM", "wayland");
    platform::SelectXcbOnWayland();
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland"));
}

// No application object: the choice is made before one exists, as in the
// program.
int main(int argc, char* argv[])
{
    // qExec runs the test object directly, so no QApplication exists while SelectXcbOnWayland
    // runs.
    TestWayland t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_wayland.moc"
