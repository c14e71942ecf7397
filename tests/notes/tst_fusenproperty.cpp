/*
 * Checks the note properties dialog against a fixture database that each test builds afresh in
 * init and drops in cleanup. Tests either build the dialog directly and load it from an open note
 * window with a chosen current time, or run the window's properties command through execute. In
 * execute, a zero-delay timer reaches the modal dialog from inside its event loop and lets the
 * test act on it. After OK or Cancel, the test compares the window's dates, type, group and time
 * label. It then releases the window and settles the fixture before reading the stored row back.
 */
#include "NoteFixture.h"
#include "notes/DateTime.h"
#include "notes/FusenProperty.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QTest>

// Registering TDateTime lets it be a data column that QFETCH reads in the opening rows.
Q_DECLARE_METATYPE(TDateTime)

namespace QTest {
// QCOMPARE prints both values through this on a mismatch; QTest frees the returned buffer with
// delete[], so the text is copied with qstrdup instead of being returned from the temporary
// QByteArray.
template <> char* toString(const TDateTime& t)
{
    return qstrdup(t.format(QStringLiteral("yyyy/mm/dd hh:nn:ss")).toUtf8().constData());
}
} // namespace QTest

// The properties of a note: what the dialog shows for it, what OK changes in
// the window and, with the next save, in the database, and that Cancel
// changes nothing.
class TestFusenProperty : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void frameDropsSeconds();
    void opening_data();
    void opening();
    void endCheckBoxCaptions();
    void typeAndGroupLines();
    void roundTrip_data();
    void roundTrip();
    void cancelChangesNothing();
    void timeLabelDoubleClickOpens();
    void noteClosedWhileOpen();

private:
    // Created fresh in init and deleted in cleanup, so no note, group or type made by one test is
    // seen by the next.
    NoteFixture* F = nullptr;
    TFusenForm* openNote(const QString& stime, const QString& etime = QString());
    // Runs the properties command, with answer working on the dialog.
    void execute(TFusenForm* w, const std::function<void(TPropertyDlg*)>& answer);
};

void TestFusenProperty::init()
{
    F = new NoteFixture;
}

void TestFusenProperty::cleanup()
{
    delete F;
    F = nullptr;
}

// A click on the box itself: its caption changes length as it is clicked.
static void clickBox(QCheckBox* box)
{
    // Six pixels in from the left edge at half height lands on the indicator whatever width the
    // caption has at that moment.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

TFusenForm* TestFusenProperty::openNote(const QString& stime, const QString& etime)
{
    NoteFixture::Note n;
    n.title = QStringLiteral("予定");
    // The note row is written first and its dates are updated directly in the table, so the window
    // opened from the row sees them; an empty etime writes NULL instead of a quoted string.
    const int32_t id = F->addNote(n);
    F->D.exec({QStringLiteral("update Fusen set STIME='%1', ETIME=%2 where IDKEY=%3")
                   .arg(stime, etime.isEmpty() ? QStringLiteral("null")
                                               : QStringLiteral("'%1'").arg(etime))
                   .arg(id)});
    return F->desktop().OpenNoteByKey(id);
}

void TestFusenProperty::execute(TFusenForm* w, const std::function<void(TPropertyDlg*)>& answer)
{
    // actPropertyExecute runs the dialog modally and returns only once it closes, so answer runs
    // from a zero timer that fires inside the dialog's own event loop; answer must accept or
    // reject, or the call never returns.
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        auto* dlg = qobject_cast<TPropertyDlg*>(QApplication::activeModalWidget());
        // A failing QVERIFY here only leaves the lambda, so seen stays false and the check after
        // the call reports that no dialog was reached.
        QVERIFY(dlg);
        seen = true;
        answer(dlg);
    });
    w->actPropertyExecute();
    QVERIFY(seen);
}

void TestFusenProperty::frameDropsSeconds()
{
    // The frame keeps only date, hour and minute: 10:20:35.500 goes in and 10:20:00 comes back
    // out, while a new calendar date and spin values are read back exactly as set.
    TDTFrame frame;
    frame.SetDateTime(TDateTime::fromDate(2009, 9, 1, 10, 20, 35, 500));
    QCOMPARE(frame.Cal->selectedDate(), QDate(2009, 9, 1));
    QCOMPARE(frame.spinHour->value(), 10);
    QCOMPARE(frame.spinMinute->value(), 20);
    QCOMPARE(frame.GetDateTime(), TDateTime::fromDate(2009, 9, 1, 10, 20));
    frame.Cal->setSelectedDate(QDate(2010, 2, 28));
    frame.spinHour->setValue(23);
    frame.spinMinute->setValue(59);
    QCOMPARE(frame.GetDateTime(), TDateTime::fromDate(2010, 2, 28, 23, 59));
}

void TestFusenProperty::opening_data()
{
    QTest::addColumn<QString>("stime");
    QTest::addColumn<QString>("etime");
    QTest::addColumn<TDateTime>("now");
    QTest::addColumn<bool>("endOn");
    QTest::addColumn<TDateTime>("end");

    // With no stored end, the end field offers the later of now and the start, without seconds:
    // now 2009-09-05 08:30:12 is after the 2009-09-01 10:00 start, so 2009-09-05 08:30 is shown.
    QTest::newRow("no end, now later") << QStringLiteral("2009-09-01 10:00") << QString()
                                       << TDateTime::fromDate(2009, 9, 5, 8, 30, 12) << false
                                       << TDateTime::fromDate(2009, 9, 5, 8, 30);
    // Here now falls a month before the start, so the end field offers the start itself.
    QTest::newRow("no end, now earlier")
        << QStringLiteral("2009-09-01 10:00") << QString() << TDateTime::fromDate(2009, 8, 1, 8, 30)
        << false << TDateTime::fromDate(2009, 9, 1, 10, 0);
    QTest::newRow("with end") << QStringLiteral("2009-09-01 10:00")
                              << QStringLiteral("2009-09-03 17:45")
                              << TDateTime::fromDate(2009, 9, 5, 8, 30) << true
                              << TDateTime::fromDate(2009, 9, 3, 17, 45);
}

void TestFusenProperty::opening()
{
    QFETCH(QString, stime);
    QFETCH(QString, etime);
    QFETCH(TDateTime, now);
    QFETCH(bool, endOn);
    QFETCH(TDateTime, end);
    TFusenForm* w = openNote(stime, etime);
    QVERIFY(w);
    TPropertyDlg dlg(F->types, F->groups);
    // Passing now in keeps the proposed end independent of the clock.
    dlg.LoadFrom(*w, now);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("プロパティ: 予定"));
    QCOMPARE(dlg.dateStart->GetDateTime(), TDateTime::fromDate(2009, 9, 1, 10, 0));
    QCOMPARE(dlg.cboxEnd->isChecked(), endOn);
    // isVisibleTo is used because the dialog is never shown here; isVisible would be false in
    // every row.
    QCOMPARE(dlg.dateEnd->isVisibleTo(&dlg), endOn);
    QCOMPARE(dlg.labelStart->text(),
             endOn ? QStringLiteral("開始日時") : QStringLiteral("指定日時"));
    QCOMPARE(dlg.cboxEnd->text(),
             endOn ? QStringLiteral("終了日時") : QStringLiteral("終了日時を有効にする"));
    QCOMPARE(dlg.dateEnd->GetDateTime(), end);
    // EndTime gives an empty TDateTime while the box is off, even though the hidden field holds a
    // time.
    QCOMPARE(dlg.EndTime(), endOn ? end : TDateTime());
}

void TestFusenProperty::endCheckBoxCaptions()
{
    TPropertyDlg dlg(F->types, F->groups);
    // Shown so that isVisible below reflects the end field's own state.
    dlg.show();
    QVERIFY(!dlg.cboxEnd->isChecked());
    clickBox(dlg.cboxEnd);
    QVERIFY(dlg.cboxEnd->isChecked());
    QVERIFY(dlg.dateEnd->isVisible());
    QCOMPARE(dlg.labelStart->text(), QStringLiteral("開始日時"));
    QCOMPARE(dlg.cboxEnd->text(), QStringLiteral("終了日時"));
    clickBox(dlg.cboxEnd);
    QVERIFY(!dlg.dateEnd->isVisible());
    QCOMPARE(dlg.labelStart->text(), QStringLiteral("指定日時"));
    QCOMPARE(dlg.cboxEnd->text(), QStringLiteral("終了日時を有効にする"));
}

void TestFusenProperty::typeAndGroupLines()
{
    F->addGroup(7, QStringLiteral("家"), true);
    TFusenForm* w = openNote(QStringLiteral("2009-09-01 10:00"));
    QVERIFY(w);
    TPropertyDlg dlg(F->types, F->groups);
    // The constructor fills the combos from the fixture lists in their order, and each line
    // carries its key as item data.
    QCOMPARE(dlg.comboType->count(), F->types.count());
    for (int i = 0; i < F->types.count(); ++i) {
        QCOMPARE(dlg.comboType->itemText(i), F->types.at(i).LABEL);
        QCOMPARE(dlg.comboType->itemData(i).toInt(), F->types.at(i).IDKEY);
    }
    QCOMPARE(dlg.comboGroup->count(), F->groups.Count());
    // The line for group key 7 sits at the same index as that group in the list.
    QCOMPARE(dlg.comboGroup->findData(7), F->groups.IndexOfID(7));
    dlg.LoadFrom(*w, platform::now());
    QCOMPARE(dlg.comboType->currentData().toInt(), w->FTypeID);
    QCOMPARE(dlg.comboGroup->currentData().toInt(), w->FGroupID);
    // A key that is not listed selects no line, and OK then keeps it.
    w->FGroupID = 99;
    dlg.LoadFrom(*w, platform::now());
    QCOMPARE(dlg.comboGroup->currentIndex(), -1);
}

void TestFusenProperty::roundTrip_data()
{
    // Each row changes one field in the dialog and names a column expression whose text after the
    // store must equal stored.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::newRow("start") << "start"
                           << "cast(STIME as varchar(24))"
                           << "2010-04-05 06:07:00.0000";
    QTest::newRow("end") << "end"
                         << "cast(ETIME as varchar(24))"
                         << "2010-05-06 07:08:00.0000";
    // No end is stored as day 0 or as NULL; both read as no end.
    QTest::newRow("end removed")
        << "noend"
        << "iif(ETIME is null or ETIME = timestamp '1899-12-30 00:00', 'none', 'set')"
        << "none";
    QTest::newRow("type") << "type"
                          << "FTYPE"
                          << "140";
    QTest::newRow("group") << "group"
                           << "FGROUP"
                           << "7";
}

void TestFusenProperty::roundTrip()
{
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    F->addGroup(7, QStringLiteral("家"), true);
    const int32_t type = F->constType(40);
    TFusenForm* w =
        openNote(QStringLiteral("2009-09-01 10:00"), QStringLiteral("2009-09-02 11:00"));
    QVERIFY(w);
    const int32_t id = w->FIDKey;
    // The note starts unmodified, so any store after Release comes from what OK changed.
    QVERIFY(!w->FModified);
    execute(w, [&](TPropertyDlg* dlg) {
        // The start is set with 8 seconds, which the frame drops: the window reads 06:07 and the
        // row stores 06:07:00.
        if (field == QLatin1String("start"))
            dlg->dateStart->SetDateTime(TDateTime::fromDate(2010, 4, 5, 6, 7, 8));
        else if (field == QLatin1String("end"))
            dlg->dateEnd->SetDateTime(TDateTime::fromDate(2010, 5, 6, 7, 8));
        else if (field == QLatin1String("noend"))
            clickBox(dlg->cboxEnd);
        else if (field == QLatin1String("type"))
            dlg->comboType->setCurrentIndex(dlg->comboType->findData(type));
        else
            dlg->comboGroup->setCurrentIndex(dlg->comboGroup->findData(7));
        // Accepting ends the modal run with the result that makes the command apply the dialog's
        // fields.
        dlg->accept();
    });
    if (field == QLatin1String("start"))
        QCOMPARE(w->StartTime(), TDateTime::fromDate(2010, 4, 5, 6, 7));
    else if (field == QLatin1String("end"))
        QCOMPARE(w->EndTime(), TDateTime::fromDate(2010, 5, 6, 7, 8));
    else if (field == QLatin1String("noend"))
        QCOMPARE(w->EndTime(), TDateTime());
    else if (field == QLatin1String("type"))
        QCOMPARE(w->FTypeID, type);
    else
        QCOMPARE(w->FGroupID, 7);
    // The time label follows the dates at once.
    QCOMPARE(w->TimeLabel(),
             TimeLabelText(w->StartTime(), w->EndTime(), w->FPriority, platform::now()));
    // Closing the note is enough to store it.
    QVERIFY(w->Release());
    // Whatever Release left pending must finish before the row is read.
    NoteFixture::settle();
    QCOMPARE(F->column(id, column), stored);
    QVERIFY(F->P.errors.isEmpty());
}

void TestFusenProperty::cancelChangesNothing()
{
    F->addGroup(7, QStringLiteral("家"), true);
    const int32_t type = F->constType(40);
    TFusenForm* w =
        openNote(QStringLiteral("2009-09-01 10:00"), QStringLiteral("2009-09-02 11:00"));
    QVERIFY(w);
    const int32_t id = w->FIDKey;
    // Everything the dialog could change is captured before it opens.
    const TDateTime start = w->StartTime();
    const TDateTime end = w->EndTime();
    const int32_t oldType = w->FTypeID;
    const QString label = w->TimeLabel();
    execute(w, [&](TPropertyDlg* dlg) {
        dlg->dateStart->SetDateTime(TDateTime::fromDate(2010, 4, 5, 6, 7));
        // The note has an end, so this click turns the end off.
        clickBox(dlg->cboxEnd);
        dlg->comboType->setCurrentIndex(dlg->comboType->findData(type));
        dlg->comboGroup->setCurrentIndex(dlg->comboGroup->findData(7));
        dlg->reject();
    });
    QCOMPARE(w->StartTime(), start);
    QCOMPARE(w->EndTime(), end);
    QCOMPARE(w->FTypeID, oldType);
    // The note was added with no group, so its group key is 0 in the window and, below, in the
    // row.
    QCOMPARE(w->FGroupID, 0);
    QCOMPARE(w->TimeLabel(), label);
    QVERIFY(!w->FModified);
    QVERIFY(w->Release());
    NoteFixture::settle();
    QCOMPARE(F->column(id, QStringLiteral("cast(STIME as varchar(24))")),
             QStringLiteral("2009-09-01 10:00:00.0000"));
    QCOMPARE(F->column(id, QStringLiteral("FGROUP")), QStringLiteral("0"));
}

void TestFusenProperty::timeLabelDoubleClickOpens()
{
    TFusenForm* w = openNote(QStringLiteral("2009-09-01 10:00"));
    QVERIFY(w);
    auto* label = w->findChild<QLabel*>(QStringLiteral("labelTime"));
    QVERIFY(label);
    QString caption;
    // A repeating poll is used because the dialog appears only after the double-click has been
    // handled; each tick rejects any properties dialog it finds and records its title.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto* dlg = qobject_cast<TPropertyDlg*>(QApplication::activeModalWidget())) {
            caption = dlg->windowTitle();
            dlg->reject();
        }
    });
    poll.start(20);
    const QPoint before = w->pos();
    QTest::mouseDClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    // QTRY_COMPARE keeps processing events until the caption matches or its timeout runs out.
    QTRY_COMPARE(caption, QStringLiteral("プロパティ: 予定"));
    // The double-click must not move the note window.
    QCOMPARE(w->pos(), before);
}

void TestFusenProperty::noteClosedWhileOpen()
{
    TFusenForm* w = openNote(QStringLiteral("2009-09-01 10:00"));
    QVERIFY(w);
    const int32_t id = w->FIDKey;
    // The guarded pointer becomes null once the window is deleted, which is checked after the
    // dialog closes.
    QPointer<TFusenForm> alive(w);
    execute(w, [&](TPropertyDlg* dlg) {
        dlg->dateStart->SetDateTime(TDateTime::fromDate(2010, 4, 5, 6, 7));
        // The window is released while its dialog is still open, and settle lets that finish
        // before OK.
        QVERIFY(w->Release());
        NoteFixture::settle();
        dlg->accept();
    });
    NoteFixture::settle();
    // The window is gone, and the start set in the dialog never reached the row.
    QVERIFY(!alive);
    QCOMPARE(F->column(id, QStringLiteral("cast(STIME as varchar(24))")),
             QStringLiteral("2009-09-01 10:00:00.0000"));
}

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot, with init and
// cleanup around each.
QTEST_MAIN(TestFusenProperty)
#include "tst_fusenproperty.moc"
