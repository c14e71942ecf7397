/*
 * Tests the group filter dialog, mostly opened through ExecuteGroupFilter on a TestOptionsHost
 * over five seeded groups. Opening closes all notes, stops the host timer and leaves a modal
 * dialog that the host reports as its desktop dialog. On OK, every group's visibility is saved in
 * one step and the desktop notes are reloaded. Afterwards the timer runs again and the dialog
 * deletes itself later, so tests flush deferred deletes before checking. Other tests build the
 * dialog directly to check its look, icons, label placement, keyboard toggling and layout.
 */
#include "OptionsTestHost.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"
#include "types/GroupFilter.h"
#include "types/Options.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

namespace {
// Five groups, two of them visible: 未分類 (0) and 家 (2).
void addGroups(TestDatabase& db)
{
    // Group 0 comes from the initial database and is made visible here, so the stored flags start
    // as "10100".
    db.exec({"update FusenGroup set VISIBLE=1 where IDKEY=0"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(1,'仕事',1,0)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(2,'家',2,1)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(3,'趣味',null,0)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(4,'買い物',7,0)"});
}

TGroupFilterDlg* openFilter(TOptionsHost& host)
{
    // The dialog is still open on return; the cast yields null if the host holds no group filter
    // dialog.
    ExecuteGroupFilter(host);
    return qobject_cast<TGroupFilterDlg*>(host.desktopDialog());
}

void closeWindow(QDialog* dlg)
{
    QVERIFY(dlg);
    // close returns false when the dialog refuses. Delivering the deferred deletes removes a
    // dialog that deletes itself on closing before the next check runs.
    QVERIFY(dlg->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<bool> checks(const TGroupFilterDlg& dlg)
{
    QList<bool> out;
    // One flag per line, in list order, true where the line is checked.
    for (int i = 0; i < dlg.clistGroup->count(); ++i)
        out << (dlg.clistGroup->item(i)->checkState() == Qt::Checked);
    return out;
}

// VISIBLE of groups 0 to 4 as stored, e.g. "10100".
QString storedFlags(TestDatabase& db)
{
    QString out;
    for (int key = 0; key < 5; ++key)
        out += db.scalar({"select VISIBLE from FusenGroup where IDKEY=" + QString::number(key)});
    return out;
}

QList<bool> memoryFlags(TOptionsHost& host)
{
    QList<bool> out;
    // Read from the host's group list, so tests can tell memory apart from what the database
    // stored.
    for (int i = 0; i < host.groups().Count(); ++i)
        out << host.groups().Items(i).VISIBLE;
    return out;
}
} // namespace

class TestGroupFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shape();
    void buttonsAndOk_data();
    void buttonsAndOk();
    void spaceMovesOn_data();
    void spaceMovesOn();
    void closedWithoutOk();
    void failingSave();
    void linesShowTheirIcons();
    void labelsFitTheirLines();
    void secondCallRaises();
    void okKeepsColours();
    void layoutFits();
};

void TestGroupFilter::shape()
{
    TestPlatform platform;
    TestDatabase db;
    addGroups(db);
    TestOptionsHost host(db.module(), db.folder());
    TGroupFilterDlg dlg(host.groupIcons());
    dlg.SetGroups(host.groups());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("グループフィルタ"));
    QVERIFY(dlg.windowFlags().testFlag(Qt::Tool));
    QCOMPARE(dlg.size(), QSize(242, 266));
    QCOMPARE(dlg.btnAllSelect->text(), QStringLiteral("全選択"));
    QCOMPARE(dlg.btnAllClear->text(), QStringLiteral("全クリア"));
    QCOMPARE(dlg.btnToggle->text(), QStringLiteral("反転"));
    QCOMPARE(dlg.BitBtn1->text(), QStringLiteral("OK"));
    // Four push buttons: the three selection buttons and OK.
    QCOMPARE(dlg.findChildren<QPushButton*>().size(), 4); // no Cancel
    QCOMPARE(dlg.clistGroup->font().pixelSize(), 15);
    QStringList labels;
    for (int i = 0; i < dlg.clistGroup->count(); ++i)
        labels << dlg.clistGroup->item(i)->text();
    QCOMPARE(labels, (QStringList{"未分類", "仕事", "家", "趣味", "買い物"}));
    QCOMPARE(checks(dlg), (QList<bool>{true, false, true, false, false}));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Checked only once the dialog is shown, when each line has its real height of 20 pixels.
    QCOMPARE(dlg.clistGroup->visualItemRect(dlg.clistGroup->item(0)).height(), 20);
    // Refilling replaces the lines.
    dlg.SetGroups(host.groups());
    QCOMPARE(dlg.clistGroup->count(), 5);
}

void TestGroupFilter::buttonsAndOk_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<bool>>("expected");
    QTest::addColumn<QString>("stored");
    // Toggling the starting flags 10100 gives 01011: three of five checked.
    QTest::newRow("反転: two of five checked leaves three")
        << "btnToggle" << QList<bool>{false, true, false, true, true} << "01011";
    QTest::newRow("全クリア") << "btnAllClear" << QList<bool>{false, false, false, false, false}
                              << "00000";
    QTest::newRow("全選択") << "btnAllSelect" << QList<bool>{true, true, true, true, true}
                            << "11111";
}

void TestGroupFilter::buttonsAndOk()
{
    QFETCH(QString, button);
    QFETCH(QList<bool>, expected);
    QFETCH(QString, stored);
    TestPlatform platform;
    TestDatabase db;
    addGroups(db);
    TestOptionsHost host(db.module(), db.folder());
    // Started so the test can see opening stop it and OK start it again.
    host.timer().start();
    QCOMPARE(storedFlags(db), QStringLiteral("10100"));

    TGroupFilterDlg* dlg = openFilter(host);
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->isModal());
    QVERIFY(!host.timer().isActive());
    // Opening makes exactly one host call, closing the notes, before anything is shown.
    QCOMPARE(host.calls, QStringList{QStringLiteral("CloseAllNotes")});
    QTest::mouseClick(dlg->findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(checks(*dlg), expected);
    QCOMPARE(storedFlags(db), QStringLiteral("10100")); // nothing stored before OK

    // QPointer becomes null when the dialog is deleted, so the check below proves OK disposed of
    // it.
    QPointer<TGroupFilterDlg> guard = dlg;
    QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QCOMPARE(storedFlags(db), stored);
    QCOMPARE(memoryFlags(host), expected);
    // After the save the dialog asks for the desktop notes with arrange on and beep off, recorded
    // as 1 and 0.
    QCOMPARE(host.calls, (QStringList{"CloseAllNotes", "LoadDesktopNotes(1,0)"}));
    QVERIFY(host.timer().isActive());
    QVERIFY(!host.desktopDialog());
    QVERIFY(platform.errors.isEmpty());
    QVERIFY(db.module().Savepoints().isEmpty());
}

void TestGroupFilter::spaceMovesOn_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("after");
    QTest::newRow("first line") << 0 << 1;
    QTest::newRow("middle line") << 2 << 3;
    // Space on the last line toggles it, but there is no next line, so the focus stays.
    QTest::newRow("last line keeps the focus") << 4 << 4;
}

void TestGroupFilter::spaceMovesOn()
{
    QFETCH(int, start);
    QFETCH(int, after);
    TestPlatform platform;
    TestDatabase db;
    addGroups(db);
    TestOptionsHost host(db.module(), db.folder());
    TGroupFilterDlg dlg(host.groupIcons());
    dlg.SetGroups(host.groups());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.clistGroup->setFocus();
    // The current row decides which line Space toggles, so it is set before the key press.
    dlg.clistGroup->setCurrentRow(start);
    QList<bool> expected = checks(dlg);
    expected[start] = !expected[start];
    QTest::keyClick(dlg.clistGroup, Qt::Key_Space);
    QCOMPARE(checks(dlg), expected);
    QCOMPARE(dlg.clistGroup->currentRow(), after);
    // Space again toggles the line now focused.
    expected[after] = !expected[after];
    QTest::keyClick(dlg.clistGroup, Qt::Key_Space);
    QCOMPARE(checks(dlg), expected);
}

void TestGroupFilter::closedWithoutOk()
{
    TestPlatform platform;
    TestDatabase db;
    addGroups(db);
    TestOptionsHost host(db.module(), db.folder());
    host.timer().start();
    TGroupFilterDlg* dlg = openFilter(host);
    // Called directly instead of clicking; without OK neither the database nor the in-memory list
    // changes.
    dlg->btnAllSelectClick();
    closeWindow(dlg);
    QCOMPARE(storedFlags(db), QStringLiteral("10100"));
    QCOMPARE(memoryFlags(host), (QList<bool>{true, false, true, false, false}));
    // The notes stay closed until the next automatic load.
    QCOMPARE(host.calls, QStringList{QStringLiteral("CloseAllNotes")});
    QVERIFY(host.timer().isActive());
    QVERIFY(!host.desktopDialog());
}

void TestGroupFilter::failingSave()
{
    TestPlatform platform;
    TestDatabase db;
    addGroups(db);
    // All five groups start visible, and the constraint forbids hiding group 3.
    db.exec({"update FusenGroup set VISIBLE=1"});
    // Group 3 may not be hidden: the third of five updates fails.
    db.exec({"alter table FusenGroup add constraint CK_TEST_VISIBLE check (IDKEY <> 3 or VISIBLE = "
             "1)"});
    TestOptionsHost host(db.module(), db.folder());
    host.timer().start();
    TGroupFilterDlg* dlg = openFilter(host);
    // Clearing all and pressing OK writes groups 0, 1 and 2 before the write for group 3 fails.
    dlg->btnAllClearClick();
    QPointer<TGroupFilterDlg> guard = dlg;
    QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(platform.errors.size(), 1);
    // The error text carries the database's error code; the whole text is printed if the check
    // fails.
    QVERIFY2(platform.errors.first().contains(QStringLiteral("CODE:")),
             qPrintable(platform.errors.first()));
    // All or nothing, in the database and in memory; no desktop load.
    QCOMPARE(storedFlags(db), QStringLiteral("11111"));
    QCOMPARE(memoryFlags(host), (QList<bool>{true, true, true, true, true}));
    QCOMPARE(host.calls, QStringList{QStringLiteral("CloseAllNotes")});
    QVERIFY(host.timer().isActive());
    // The dialog is deleted even after a failed save, and the desktop is not reloaded.
    QVERIFY(guard.isNull());
    QVERIFY(!host.desktopDialog());
    QVERIFY(db.module().Savepoints().isEmpty());
}

void TestGroupFilter::linesShowTheirIcons()
{
    TestPlatform platform;
    TestDatabase db;
    // Four lines share a label and a check state. Their icon indices differ: 3, 8, -1 for none,
    // and 40, which is past the list.
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(1,'同じ',3,1)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(2,'同じ',8,1)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(3,'同じ',-1,1)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(4,'同じ',40,1)"});
    TestOptionsHost host(db.module(), db.folder());
    TGroupFilterDlg dlg(host.groupIcons());
    dlg.SetGroups(host.groups());
    // Row 0 holds the current-row highlight, so rows 1 to 4, which are compared, are drawn alike
    // except for their icons.
    dlg.clistGroup->setCurrentRow(0);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The viewport is grabbed once, and each line is then cut out of that one image by its item
    // rectangle.
    const QImage shot = dlg.clistGroup->viewport()->grab().toImage();
    auto line = [&](int row) {
        return shot.copy(dlg.clistGroup->visualItemRect(dlg.clistGroup->item(row)));
    };
    // Same label and check state: only the icon tells them apart.
    QVERIFY(line(1) != line(2));
    QVERIFY(line(1) != line(3));
    // No icon for -1 or an index past the list.
    QCOMPARE(line(3), line(4));
}

void TestGroupFilter::labelsFitTheirLines()
{
    // The label of a line is drawn inside its 20 pixels, in the middle: the
    // next line's fill cuts off what runs past them, and how far a label
    // hung from the top runs depends on the desktop's font settings.
    TestPlatform platform;
    TestDatabase db;
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(1,'買い物メモ',-1,1)"});
    TestOptionsHost host(db.module(), db.folder());
    TGroupFilterDlg dlg(host.groupIcons());
    dlg.SetGroups(host.groups());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QListWidget* list = dlg.clistGroup;
    // A desktop's Japanese font, whose line at 15 pixels is taller than 20
    // pixels less the margin.
    QFont font = list->font();
    font.setFamily(QStringLiteral("Noto Sans CJK JP"));
    list->setFont(font);
    // A font whose line fits in 18 pixels would fit anyway and prove nothing, so the test is
    // skipped when no taller font is installed.
    if (QFontMetrics(font).height() <= 18)
        QSKIP("no Japanese font with a tall line here (fonts-noto-cjk)");
    const QRect first = list->visualItemRect(list->item(1));
    QCOMPARE(first.height(), 20);

    // The line is painted at y 20 to 39 on a 60-pixel white canvas, so any ink outside it would be
    // seen.
    QImage canvas(first.width(), 60, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.font = list->font();
    option.fontMetrics = QFontMetrics(list->font());
    option.rect = QRect(0, 20, first.width(), 20);
    option.state = QStyle::State_Enabled;
    option.widget = list;
    QPainter p(&canvas);
    // Row 1 is painted with the list's own delegate, as the list would paint it.
    list->itemDelegate()->paint(&p, option, list->model()->index(1, 0));
    p.end();

    // The label's ink: dark pixels right of the check box and the icon.
    int top = canvas.height(), bottom = -1;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 45; x < canvas.width(); ++x)
            if (qGray(canvas.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    QVERIFY2(bottom >= 0, "no label drawn");
    // above is the gap from the line's top (20) to the first ink, and below is the gap from the
    // last ink to the bottom (39). Ink from 24 to 35 gives 4 and 4, which is centred; the two may
    // differ by at most 3 pixels.
    const int above = top - 20, below = 39 - bottom;
    QVERIFY2(above >= 0 && below >= 0 && std::abs(above - below) <= 3,
             qPrintable(QStringLiteral("the label spans %1 to %2").arg(top).arg(bottom)));
}

void TestGroupFilter::secondCallRaises()
{
    TestPlatform platform;
    TestDatabase db;
    addGroups(db);
    TestOptionsHost host(db.module(), db.folder());
    TGroupFilterDlg* dlg = openFilter(host);
    QVERIFY(dlg);
    // A second call while it is open only raises it: the notes are not
    // closed again and no second dialog appears.
    ExecuteGroupFilter(host);
    // The host still holds the first dialog, so no second one was made.
    QCOMPARE(host.desktopDialog(), dlg);
    QCOMPARE(host.calls.count(QStringLiteral("CloseAllNotes")), 1);
    closeWindow(dlg);
    QCOMPARE(storedFlags(db), QStringLiteral("10100"));
}

// OK writes every group back; the colours must come back as they were read,
// black included, or each OK would strip black from every group.
void TestGroupFilter::okKeepsColours()
{
    TestPlatform platform;
    TestDatabase db;
    addGroups(db);
    db.exec({"update FusenGroup set TEXTCOLOR=0, BGCOLOR=null, HTEXTCOLOR=0, LINKCOLOR=255 "
             "where IDKEY=1"});
    db.exec({"update FusenGroup set TEXTCOLOR=null, BGCOLOR=0, HTEXTCOLOR=null, LINKCOLOR=0 "
             "where IDKEY=2"});
    // Lists every group as key:text,bg,highlight,link with - for NULL, in key order and separated
    // by spaces.
    const QString colours = "select list(IDKEY||':'||coalesce(cast(TEXTCOLOR as varchar(11)),'-')"
                            "||','||coalesce(cast(BGCOLOR as varchar(11)),'-')"
                            "||','||coalesce(cast(HTEXTCOLOR as varchar(11)),'-')"
                            "||','||coalesce(cast(LINKCOLOR as varchar(11)),'-'), ' ') "
                            "from (select * from FusenGroup order by IDKEY)";
    const QString before = db.scalar({colours});
    QCOMPARE(before, QStringLiteral("0:-,-,-,- 1:0,-,0,255 2:-,0,-,0 3:-,-,-,- 4:-,-,-,-"));
    TestOptionsHost host(db.module(), db.folder());
    TGroupFilterDlg* dlg = openFilter(host);
    QVERIFY(dlg);
    // Toggling turns 10100 into 01011, so OK writes every group back.
    dlg->btnToggleClick();
    QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(platform.errors.isEmpty());
    QCOMPARE(storedFlags(db), QStringLiteral("01011"));
    // The colours match the text read before OK, black included.
    QCOMPARE(db.scalar({colours}), before);
}

void TestGroupFilter::layoutFits()
{
    TestPlatform platform;
    TestDatabase db;
    addGroups(db);
    TestOptionsHost host(db.module(), db.folder());
    TGroupFilterDlg* dlg = openFilter(host);
    // Waiting for the window to be exposed lets the layout settle before its geometry is checked.
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    checkLayout(*dlg);
    saveShot(*dlg, QStringLiteral("group-filter.png"));
    closeWindow(dlg);
}

// QTEST_MAIN makes a full QApplication, which these tests need because they show widgets.
QTEST_MAIN(TestGroupFilter)
#include "tst_groupfilter.moc"
