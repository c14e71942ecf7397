/*
 * Checks that a hint written as "short|long" gives its long part as an action's tool tip and
 * status tip. It also checks that a menu prepared with showMenuHints puts that long part up as a
 * tool tip when a help event arrives over the entry.
 */
#include "platform/Hints.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>

class TestHints : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void longHint_data();
    void longHint();
    void menuShowsTheHint();
};

void TestHints::longHint_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("shown");
    // Text after "|" is what shows, and a hint without "|" shows whole. A hint with only a short
    // part shows nothing.
    QTest::newRow("short and long") << QStringLiteral("貼り付け|クリップボードの内容を貼り付ける")
                                    << QStringLiteral("クリップボードの内容を貼り付ける");
    QTest::newRow("one form") << QStringLiteral("付箋データを再読み込みする")
                              << QStringLiteral("付箋データを再読み込みする");
    QTest::newRow("long only") << QStringLiteral("|長い説明") << QStringLiteral("長い説明");
    QTest::newRow("short only") << QStringLiteral("短い|") << QString();
    QTest::newRow("none") << QString() << QString();
}

void TestHints::longHint()
{
    QFETCH(QString, hint);
    QFETCH(QString, shown);
    QCOMPARE(platform::LongHint(hint), shown);
    QAction action(QStringLiteral("項目"));
    platform::setHint(&action, hint);
    // With no hint set, QAction's toolTip falls back to the action's text ("項目"), so only a
    // non-empty expected value can be compared.
    if (!shown.isEmpty())
        QCOMPARE(action.toolTip(), shown);
    QCOMPARE(action.statusTip(), shown);
}

// The hint comes up over its entry as the pointer rests there.
void TestHints::menuShowsTheHint()
{
    QMenu menu;
    menu.addAction(QStringLiteral("ほか"));
    QAction* entry = menu.addAction(QStringLiteral("貼り付け(&P)"));
    platform::setHint(entry, QStringLiteral("貼り付け|クリップボードの内容を貼り付ける"));
    platform::showMenuHints(&menu);
    menu.popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QPoint at = menu.actionGeometry(entry).center();
    // Sending the tool-tip help event directly stands in for a resting pointer and skips the
    // tool-tip delay.
    QHelpEvent help(QEvent::ToolTip, at, menu.mapToGlobal(at));
    QApplication::sendEvent(&menu, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("クリップボードの内容を貼り付ける"));
    QToolTip::hideText();
    menu.close();
}

QTEST_MAIN(TestHints)
#include "tst_hints.moc"
