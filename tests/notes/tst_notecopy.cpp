/*
 * Exercises CopyNote, which stores a number of dated copies of a note row at a step given in days,
 * along with the copy dialog that yields that step, against a real fixture database. Each test
 * makes a source row with source, calls CopyNote or the window's copy command, and finds the
 * copies through copies. That helper lists every key above the source in ascending order, and col
 * and stamp then read single columns back as text. Cases cover month and year steps, the fields
 * each copy keeps or clears, shared attachment links, and which copies get windows. They also
 * cover splitting the body into paragraphs and a refused insert that must leave no copy, link or
 * window behind.
 */
#include "NoteFixture.h"
#include "db/DbError.h"
#include "notes/CopyDlg.h"
#include "notes/NoteCopy.h"
#include "support/SearchIndexCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

namespace QTest {
// QCOMPARE prints both values through this on a mismatch; QTest frees the buffer with delete[], so
// the text is copied with qstrdup.
template <> char* toString(const TDateTime& t)
{
    return qstrdup(t.format(QStringLiteral("yyyy/mm/dd hh:nn:ss")).toUtf8().constData());
}
} // namespace QTest

// Dated copies of a note on a real database: the step, the fields each copy
// takes over, the windows opened for them, the body cut into paragraphs, and
// all or nothing when the database refuses one.
class TestNoteCopy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void increment_data();
    void increment();
    void threeDailyCopies();
    void monthStepIsAFixedDuration();
    void zeroStepKeepsTheDialogsDates();
    void endMovesWithTheStart();
    void fieldsTakenOver();
    void attachmentsShared();
    void windowsBelowFifty_data();
    void windowsBelowFifty();
    void divide_data();
    void divide();
    void refusedCopyLeavesNothing();
    void copyCommandStoresTypingFirst();
    void cancelledCopyMakesNone();

private:
    // Created fresh in init and deleted in cleanup, so every test starts from its own database.
    NoteFixture* F = nullptr;
    int32_t source(const QString& title, const QString& memo, const QString& stime,
                   const QString& etime = QString());
    QList<int32_t> copies(int32_t source);
    QString col(int32_t id, const QString& expr);
};

void TestNoteCopy::init()
{
    F = new NoteFixture;
}

void TestNoteCopy::cleanup()
{
    delete F;
    F = nullptr;
}

int32_t TestNoteCopy::source(const QString& title, const QString& memo, const QString& stime,
                             const QString& etime)
{
    // The note gets fixed bounds at left 100, top 50 so that copy positions can be checked; its
    // dates are then set directly, and an empty etime stores NULL.
    NoteFixture::Note n;
    n.title = title;
    n.memo = memo;
    n.bounds = QRect(100, 50, 300, 120);
    const int32_t id = F->addNote(n);
    F->D.exec({QStringLiteral("update Fusen set STIME='%1', ETIME=%2 where IDKEY=%3")
                   .arg(stime, etime.isEmpty() ? QStringLiteral("null")
                                               : QStringLiteral("'%1'").arg(etime))
                   .arg(id)});
    return id;
}

QList<int32_t> TestNoteCopy::copies(int32_t source)
{
    QList<int32_t> keys;
    // The list aggregate over an ordered subquery returns the keys above the source joined by
    // commas; the tests take that ascending order as copy 0, 1, 2 and so on, and SkipEmptyParts
    // gives no keys when the text comes back empty.
    const QStringList ids =
        F->D.scalar({QStringLiteral("select list(IDKEY, ',') from (select IDKEY from Fusen "
                                    "where IDKEY > %1 order by IDKEY)")
                         .arg(source)})
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& s : ids)
        keys << s.toInt();
    return keys;
}

QString TestNoteCopy::col(int32_t id, const QString& expr)
{
    // The value comes back as text, so numbers and timestamps are compared as the database prints
    // them.
    return F->D.scalar({QStringLiteral("select %1 from Fusen where IDKEY=%2").arg(expr).arg(id)});
}

static QString stamp(const QString& column)
{
    // Casting to varchar(24) gives text such as 2009-09-02 10:00:00.0000, the form every expected
    // timestamp here uses.
    return QStringLiteral("cast(%1 as varchar(24))").arg(column);
}

void TestNoteCopy::increment_data()
{
    QTest::addColumn<QList<int>>("steps"); // years, months, days, hours, minutes, seconds
    // The step the six fields make, in days.
    QTest::addColumn<double>("days");
    QTest::newRow("nothing") << QList<int>{0, 0, 0, 0, 0, 0} << 0.0;
    QTest::newRow("one day") << QList<int>{0, 0, 1, 0, 0, 0} << 1.0;
    // The table fixes each month count to a day count: one month is 31 days, two are 60, three are
    // 90, a year is 365, and a year and a month are 396.
    QTest::newRow("one month") << QList<int>{0, 1, 0, 0, 0, 0} << 31.0;
    QTest::newRow("two months") << QList<int>{0, 2, 0, 0, 0, 0} << 60.0;
    QTest::newRow("three months") << QList<int>{0, 3, 0, 0, 0, 0} << 90.0;
    QTest::newRow("one year") << QList<int>{1, 0, 0, 0, 0, 0} << 365.0;
    QTest::newRow("year and month") << QList<int>{1, 1, 0, 0, 0, 0} << 396.0;
    QTest::newRow("six hours") << QList<int>{0, 0, 0, 6, 0, 0} << 0.25;
    // One day plus 3600 + 60 + 1 seconds, taken as a fraction of the 86400 seconds in a day.
    QTest::newRow("day, hour, minute, second")
        << QList<int>{0, 0, 1, 1, 1, 1} << 1.0 + (3600 + 60 + 1) / 86400.0;
}

void TestNoteCopy::increment()
{
    QFETCH(QList<int>, steps);
    QFETCH(double, days);
    QCOMPARE(CopyIncrement(steps[0], steps[1], steps[2], steps[3], steps[4], steps[5]), days);
    // The dialog's fields give the same step.
    TCopyDialog dlg;
    // The spin boxes follow the same order as the steps list, from years to seconds.
    QList<QSpinBox*> fields{dlg.editYear, dlg.editMonth,  dlg.editDay,
                            dlg.editHour, dlg.editMinute, dlg.editSecond};
    for (int i = 0; i < 6; ++i)
        fields[i]->setValue(steps[i]);
    QCOMPARE(dlg.GetIncrement(), days);
}

void TestNoteCopy::threeDailyCopies()
{
    const int32_t id =
        source(QStringLiteral("毎日"), QStringLiteral("本文"), QStringLiteral("2009-09-01 10:00"));
    // After the key come the number of copies, whether to divide the body, the step in days, the
    // end and the start; with an empty end the copies store a NULL ETIME.
    CopyNote(F->desktop(), id, 3, false, 1.0, TDateTime(), TDateTime::fromDate(2009, 9, 1, 10, 0));
    const QList<int32_t> made = copies(id);
    QCOMPARE(made.size(), 3);
    const QStringList expected{QStringLiteral("2009-09-02 10:00:00.0000"),
                               QStringLiteral("2009-09-03 10:00:00.0000"),
                               QStringLiteral("2009-09-04 10:00:00.0000")};
    for (int k = 0; k < 3; ++k) {
        // Copy k gets the start plus k+1 steps: 2009-09-01 10:00 plus 1, 2 and 3 days.
        QCOMPARE(col(made[k], stamp(QStringLiteral("STIME"))), expected[k]);
        QCOMPARE(col(made[k], QStringLiteral("coalesce(ETIME, 'null')")), QStringLiteral("null"));
    }
    // The source stays as it was.
    QCOMPARE(col(id, stamp(QStringLiteral("STIME"))), QStringLiteral("2009-09-01 10:00:00.0000"));
}

void TestNoteCopy::monthStepIsAFixedDuration()
{
    const int32_t id = source(QString(), QString(), QStringLiteral("2009-01-31 09:00"));
    // The month step is the 31 days of the table above, so from 2009-01-31 the first copy lands on
    // 2009-03-03 after a 28-day February.
    CopyNote(F->desktop(), id, 3, false, CopyIncrement(0, 1, 0, 0, 0, 0), TDateTime(),
             TDateTime::fromDate(2009, 1, 31, 9, 0));
    const QList<int32_t> made = copies(id);
    QCOMPARE(made.size(), 3);
    // 31, 62, 93 days on: not the last day of each following month.
    QCOMPARE(col(made[0], stamp(QStringLiteral("STIME"))),
             QStringLiteral("2009-03-03 09:00:00.0000"));
    // 2009-03-03 plus 31 days is 2009-04-03, and 31 more after a 30-day April is 2009-05-04.
    QCOMPARE(col(made[1], stamp(QStringLiteral("STIME"))),
             QStringLiteral("2009-04-03 09:00:00.0000"));
    QCOMPARE(col(made[2], stamp(QStringLiteral("STIME"))),
             QStringLiteral("2009-05-04 09:00:00.0000"));
}

void TestNoteCopy::zeroStepKeepsTheDialogsDates()
{
    const int32_t id = source(QString(), QString(), QStringLiteral("2009-09-01 10:00"));
    // With a zero step every copy takes exactly the end and start passed in, 2010-01-02 03:04 to
    // 2010-02-03 04:05, instead of the source's dates.
    CopyNote(F->desktop(), id, 2, false, 0.0, TDateTime::fromDate(2010, 2, 3, 4, 5),
             TDateTime::fromDate(2010, 1, 2, 3, 4));
    for (int32_t c : copies(id)) {
        QCOMPARE(col(c, stamp(QStringLiteral("STIME"))),
                 QStringLiteral("2010-01-02 03:04:00.0000"));
        QCOMPARE(col(c, stamp(QStringLiteral("ETIME"))),
                 QStringLiteral("2010-02-03 04:05:00.0000"));
    }
    // Two copies with the same dates are still stored as two rows.
    QCOMPARE(copies(id).size(), 2);
}

void TestNoteCopy::endMovesWithTheStart()
{
    const int32_t id = source(QString(), QString(), QStringLiteral("2009-09-01 10:00"),
                              QStringLiteral("2009-09-01 12:30"));
    // Start and end both move 7 days per copy, so the 2.5-hour span stays: the second copy runs
    // from 2009-09-15 10:00 to 12:30.
    CopyNote(F->desktop(), id, 2, false, 7.0, TDateTime::fromDate(2009, 9, 1, 12, 30),
             TDateTime::fromDate(2009, 9, 1, 10, 0));
    const QList<int32_t> made = copies(id);
    QCOMPARE(made.size(), 2);
    QCOMPARE(col(made[0], stamp(QStringLiteral("ETIME"))),
             QStringLiteral("2009-09-08 12:30:00.0000"));
    QCOMPARE(col(made[1], stamp(QStringLiteral("ETIME"))),
             QStringLiteral("2009-09-15 12:30:00.0000"));
    QCOMPARE(col(made[1], stamp(QStringLiteral("STIME"))),
             QStringLiteral("2009-09-15 10:00:00.0000"));
}

void TestNoteCopy::fieldsTakenOver()
{
    F->addGroup(3, QStringLiteral("仕事"), true);
    const int32_t type = F->constType(40);
    const int32_t id = source(QStringLiteral("元"), QStringLiteral("一行目\r\n二行目\r\n"),
                              QStringLiteral("2009-09-01 10:00"));
    // Each column a copy might carry gets a distinct value, with BGCOLOR and LINKCOLOR left NULL.
    F->D.exec({QStringLiteral("update Fusen set FTYPE=%1, FGROUP=3, TEXTCOLOR=255, BGCOLOR=null,"
                              " HTEXTCOLOR=65280, LINKCOLOR=null, ALPHABLEND=200, ANCHOR=1,"
                              " COMPLETED=1, GUID='urn:x', COMPTIME='2009-08-01 08:00',"
                              " P_WIDTH=333, P_HEIGHT=144 where IDKEY=%2")
                   .arg(type)
                   .arg(id)});
    CopyNote(F->desktop(), id, 2, false, 1.0, TDateTime(), TDateTime::fromDate(2009, 9, 1, 10, 0));
    const QList<int32_t> made = copies(id);
    QCOMPARE(made.size(), 2);
    const TArrangeParams& pos = F->settings.DefaultPos;
    for (int k = 0; k < 2; ++k) {
        const int32_t c = made[k];
        // These columns must be equal on each copy and on the source.
        for (const char* same : {"USERID", "FTYPE", "FGROUP", "TITLE", "MEMO", "P_WIDTH",
                                 "P_HEIGHT", "ANCHOR", "COMPLETED", "GUID"})
            QCOMPARE(col(c, QString::fromLatin1(same)), col(id, QString::fromLatin1(same)));
        QCOMPARE(col(c, stamp(QStringLiteral("COMPTIME"))),
                 QStringLiteral("2009-08-01 08:00:00.0000"));
        QCOMPARE(col(c, QStringLiteral("TEXTCOLOR")), QStringLiteral("255"));
        QCOMPARE(col(c, QStringLiteral("HTEXTCOLOR")), QStringLiteral("65280"));
        // ALPHABLEND is 200 on the source but NULL on every copy, like the two colours that were
        // already NULL.
        for (const char* null : {"BGCOLOR", "LINKCOLOR", "ALPHABLEND"})
            QCOMPARE(col(c, QStringLiteral("coalesce(cast(%1 as varchar(12)), 'null')")
                                .arg(QString::fromLatin1(null))),
                     QStringLiteral("null"));
        // Copy k is moved k+1 DefaultPos offsets from the source's 100, 50: the first copy is at
        // left 100 + DW and top 50 + DH.
        QCOMPARE(col(c, QStringLiteral("P_TOP")).toInt(), 50 + (k + 1) * pos.DH);
        QCOMPARE(col(c, QStringLiteral("P_LEFT")).toInt(), 100 + (k + 1) * pos.DW);
    }
}

void TestNoteCopy::attachmentsShared()
{
    const int32_t id =
        source(QStringLiteral("添付"), QString(), QStringLiteral("2009-09-01 10:00"));
    F->D.exec({QStringLiteral("insert into Attachments (IDKEY, FILENAME) values (501, 'a.txt')")});
    F->D.exec({QStringLiteral("insert into Attachments (IDKEY, FILENAME) values (502, 'b.png')")});
    F->D.exec(
        {QStringLiteral("insert into AttachLink (FUSENID, ATTACHID) values (%1, 501)").arg(id)});
    F->D.exec(
        {QStringLiteral("insert into AttachLink (FUSENID, ATTACHID) values (%1, 502)").arg(id)});
    CopyNote(F->desktop(), id, 2, false, 1.0, TDateTime(), TDateTime::fromDate(2009, 9, 1, 10, 0));
    // Each copy links to the same attachment rows 501 and 502 as the source.
    for (int32_t c : copies(id))
        QCOMPARE(
            F->D.scalar({QStringLiteral("select list(ATTACHID, ',') from (select ATTACHID from "
                                        "AttachLink where FUSENID=%1 order by ATTACHID)")
                             .arg(c)}),
            QStringLiteral("501,502"));
    // Two links for the source plus two for each of the two copies make six.
    QCOMPARE(F->D.scalar({QStringLiteral("select count(*) from AttachLink")}), QStringLiteral("6"));
}

void TestNoteCopy::windowsBelowFifty_data()
{
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("shown");
    // With FusenMax set to the open count, 10 open windows leave 20 of the 30 copies shown and 11
    // leave 19; both rows end with 30 windows.
    QTest::newRow("10 open") << 10 << 20;
    QTest::newRow("11 open") << 11 << 19;
}

void TestNoteCopy::windowsBelowFifty()
{
    QFETCH(int, open);
    QFETCH(int, shown);
    F->settings.FusenMax = open;
    for (int i = 0; i < open; ++i)
        F->addNote(QStringLiteral("開いている%1").arg(i), 80);
    F->desktop().LoadDesktopNotes(false, false);
    QCOMPARE(F->desktop().notes().size(), open);
    const int32_t id =
        source(QStringLiteral("多数"), QString(), QStringLiteral("2009-09-01 10:00"));
    CopyNote(F->desktop(), id, 30, false, 1.0, TDateTime(), TDateTime::fromDate(2009, 9, 1, 10, 0));
    const QList<int32_t> made = copies(id);
    QCOMPARE(made.size(), 30);
    QCOMPARE(F->desktop().notes().size(), open + shown);
    // Only the first shown copies in key order get a window; the rest are stored without one.
    for (int k = 0; k < 30; ++k)
        QCOMPARE(F->desktop().FindNote(made[k]) != nullptr, k < shown);
    // What the window shows is what was stored.
    QCOMPARE(F->desktop().FindNote(made[0])->StartTime(), TDateTime::fromDate(2009, 9, 2, 10, 0));
}

void TestNoteCopy::divide_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("memos");

    // The body starts with a blank line and separates its paragraphs by one or two blank lines,
    // with CRLF line endings throughout.
    const QString body =
        QStringLiteral("\r\n一\r\n一の二\r\n\r\n\r\n二\r\n\r\n三\r\n三の二\r\n\r\n四\r\n");
    // A titled source keeps its title on every copy, and copy k gets paragraph k without the
    // leading or extra blank lines; the last copy takes all the rest, inner blank line included.
    QTest::newRow("titled, rest to the last")
        << QStringLiteral("会議") << body << 3
        << QStringList{QStringLiteral("会議"), QStringLiteral("会議"), QStringLiteral("会議")}
        << QStringList{QStringLiteral("一\r\n一の二\r\n"), QStringLiteral("二\r\n"),
                       QStringLiteral("三\r\n三の二\r\n\r\n四\r\n")};
    // Untitled, each copy takes the first line of its part as its title and the lines after it as
    // its memo, so the last copy's memo starts with the blank line that followed its title line.
    QTest::newRow("untitled, first lines are titles")
        << QString() << body << 2 << QStringList{QStringLiteral("一"), QStringLiteral("二")}
        << QStringList{QStringLiteral("一の二\r\n"),
                       QStringLiteral("\r\n三\r\n三の二\r\n\r\n四\r\n")};
    // The second paragraph's only line becomes a title with no memo, and copies beyond the
    // paragraphs get neither title nor body.
    QTest::newRow("untitled, more copies than paragraphs")
        << QString() << QStringLiteral("甲\r\n乙\r\n\r\n丙") << 4
        << QStringList{QStringLiteral("甲"), QStringLiteral("丙"), QString(), QString()}
        << QStringList{QStringLiteral("乙\r\n"), QString(), QString(), QString()};
    // The last paragraph gains a trailing CRLF, and the extra third copy is empty.
    QTest::newRow("titled, more copies than paragraphs")
        << QStringLiteral("件名") << QStringLiteral("甲\r\n\r\n乙") << 3
        << QStringList{QStringLiteral("件名"), QStringLiteral("件名"), QStringLiteral("件名")}
        << QStringList{QStringLiteral("甲\r\n"), QStringLiteral("乙\r\n"), QString()};
}

void TestNoteCopy::divide()
{
    QFETCH(QString, title);
    QFETCH(QString, memo);
    QFETCH(int, count);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, memos);
    const int32_t id = source(title, memo, QStringLiteral("2009-09-01 10:00"));
    // true asks CopyNote to divide the body among the copies.
    CopyNote(F->desktop(), id, count, true, 1.0, TDateTime(),
             TDateTime::fromDate(2009, 9, 1, 10, 0));
    const QList<int32_t> made = copies(id);
    QCOMPARE(made.size(), count);
    for (int k = 0; k < count; ++k) {
        QCOMPARE(col(made[k], QStringLiteral("coalesce(TITLE, '')")), titles[k]);
        QCOMPARE(col(made[k], QStringLiteral("coalesce(MEMO, '')")), memos[k]);
    }
    // The source keeps its whole body.
    QCOMPARE(col(id, QStringLiteral("MEMO")), memo);
    // Each copy is found by the list search through its own text.
    for (int32_t c : made)
        QCOMPARE(StaleSearchIndexOf(F->D.module(), c), QString());
}

void TestNoteCopy::refusedCopyLeavesNothing()
{
    const int32_t id =
        source(QStringLiteral("拒否"), QStringLiteral("本文"), QStringLiteral("2009-09-01 10:00"));
    F->D.exec({QStringLiteral("insert into Attachments (IDKEY, FILENAME) values (601, 'a.txt')")});
    F->D.exec(
        {QStringLiteral("insert into AttachLink (FUSENID, ATTACHID) values (%1, 601)").arg(id)});
    // The third copy is refused.
    F->D.exec({"create trigger TEST_REFUSE for FUSEN active before insert position 10", "as",
               "begin", "  if (new.STIME > '2009-09-03 12:00' and new.STIME < '2010-01-01') then",
               "    exception E_KWIL_PROTECTED 'test: no third copy';", "end"});
    // The copies would start on 09-02, 09-03 and 09-04 at 10:00; the trigger refuses starts after
    // 09-03 12:00, so the first two inserts pass and the third fails.
    const int before = F->count();
    bool raised = false;
    // The database's refusal has to come out of CopyNote as an EDatabaseError.
    try {
        CopyNote(F->desktop(), id, 4, false, 1.0, TDateTime(),
                 TDateTime::fromDate(2009, 9, 1, 10, 0));
    } catch (const EDatabaseError&) {
        raised = true;
    }
    QVERIFY(raised);
    NoteFixture::settle();
    // All or nothing: the two copies inserted before the refused one are gone too, and the
    // source's one attachment link is the only link left.
    QCOMPARE(F->count(), before);
    QCOMPARE(F->D.scalar({QStringLiteral("select count(*) from AttachLink")}), QStringLiteral("1"));
    // No window stays open for a copy that is not stored.
    QCOMPARE(F->openKeys(), QList<int32_t>{});
    // The unit of work is closed: the next one commits for real.
    F->desktop().CreateNewNote(1, 0);
    QCOMPARE(F->count(), before + 1);
}

void TestNoteCopy::copyCommandStoresTypingFirst()
{
    const int32_t id = source(QStringLiteral("題"), QStringLiteral("古い本文"),
                              QStringLiteral("2009-09-01 10:00"));
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w);
    w->EnterEditMode();
    w->Body()->setPlainText(QStringLiteral("題\n新しい本文"));
    // The window holds typed text that is not yet stored when the copy command runs.
    QVERIFY(w->FModified);

    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        auto* dlg = qobject_cast<TCopyDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        seen = true;
        // The dialog takes its title and start from the window's note.
        QCOMPARE(dlg->windowTitle(), QStringLiteral("付箋コピー: 題"));
        QCOMPARE(dlg->StartTime(), TDateTime::fromDate(2009, 9, 1, 10, 0));
        QVERIFY(!dlg->cboxEnd->isChecked());
        // With a 2-day step and 2 copies, the second copy starts 2009-09-01 10:00 plus 4 days, on
        // 2009-09-05.
        dlg->editDay->setValue(2);
        dlg->editCount->setValue(2);
        dlg->accept();
    });
    w->actCopyExecute();
    QVERIFY(seen);
    QVERIFY(!w->IsEditMode());
    // The command left edit mode and stored the typing, so nothing is left modified.
    QVERIFY(!w->FModified);
    const QList<int32_t> made = copies(id);
    QCOMPARE(made.size(), 2);
    QCOMPARE(col(made[1], stamp(QStringLiteral("STIME"))),
             QStringLiteral("2009-09-05 10:00:00.0000"));
    // The copy carries the typed text instead of the old stored body, which shows the window was
    // stored before the copy was made.
    QCOMPARE(col(made[0], QStringLiteral("MEMO")), QStringLiteral("新しい本文"));
    QVERIFY(F->P.errors.isEmpty());
}

void TestNoteCopy::cancelledCopyMakesNone()
{
    const int32_t id = source(QStringLiteral("題"), QString(), QStringLiteral("2009-09-01 10:00"));
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w);
    const int before = F->count();
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        auto* dlg = qobject_cast<TCopyDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        seen = true;
        dlg->editCount->setValue(5);
        // Cancelling after setting a count of 5 must store no copy.
        dlg->reject();
    });
    w->actCopyExecute();
    QVERIFY(seen);
    QCOMPARE(F->count(), before);
}

// QTEST_MAIN builds the QApplication the dialogs need and runs each private slot between init and
// cleanup.
QTEST_MAIN(TestNoteCopy)
#include "tst_notecopy.moc"
