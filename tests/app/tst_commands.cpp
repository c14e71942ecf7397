/*
 * Tests the command actions against a real test database: the due list text with its selection and
 * order under the settings, resolving type and group names, inserting a new note, iCalendar export
 * with its folding and escaping, whole-file writes, and RunCommandDirectly, which finds its
 * database through the ini in the program folder. The Notes helper writes rows with plain SQL, so
 * each test sets the exact priority, group, user, times and flags of every note. Exported
 * calendars are read back by Python's icalendar module as a second, separate parser.
 */
#include "app/Commands.h"

#include "db/Settings.h"
#include "platform/SingleInstance.h"
#include "support/ProgramFolderFixture.h"
#include "support/ScratchMount.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"
#include "types/FusenGroup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

TDateTime at(int y, int mo, int d, int h, int mi)
{
    return TDateTime::fromDate(y, mo, d, h, mi);
}

// Notes straight into a test database, with types whose priority is constant
// after the start (the curve ends at once and stays at CLOSEVAL).
class Notes
{
public:
    explicit Notes(TestDatabase& d) : D(d) {}

    // Priority p always maps to type id 100 + p, made only the first time it is asked for, so
    // notes of equal priority share one type; p = 50 gives id 150, labelled P50.
    int32_t type(int p)
    {
        const int32_t id = 100 + p;
        // scalar returns text, so the count is compared with the string "0".
        if (D.scalar({QStringLiteral("select count(*) from FusenType where IDKEY=%1").arg(id)}) ==
            QLatin1String("0"))
            D.exec({QStringLiteral("insert into FusenType (IDKEY, LABEL, INITVAL, SSPAN, SVAL, "
                                   "EVAL, ESPAN, CLOSEVAL, TEXTCOLOR, BGCOLOR, HTEXTCOLOR, "
                                   "LINKCOLOR, R, G, B)"),
                    QStringLiteral("values (%1, 'P%2', 1, 0, 1, 1, 0, %2, 0, 12648447, 0, "
                                   "16711680, 1, 1, 0)")
                        .arg(id)
                        .arg(p)});
        return id;
    }
    void group(int32_t id, const QString& label, bool visible)
    {
        // A group is written with a chosen id; a hidden group is how a test takes its notes out of
        // the due list.
        D.exec(
            {QStringLiteral("insert into FusenGroup (IDKEY, LABEL, VISIBLE) values (%1, '%2', %3)")
                 .arg(id)
                 .arg(label)
                 .arg(visible ? 1 : 0)});
    }
    // The defaults describe an open, unanchored note of DefaultUser with priority 50 in group 0,
    // started on 2026-01-10 at 09:05, with no end, memo or completion time.
    struct Note
    {
        QString title;
        int priority = 50;
        int32_t group = 0;
        TDateTime start = at(2026, 1, 10, 9, 5);
        TDateTime end{};
        bool anchor = false;
        bool completed = false;
        QString user = QStringLiteral("DefaultUser");
        QString memo{};
        TDateTime compTime{};
    };
    // The id comes from the module's own counter, the same one the program uses, and the row is
    // committed at once so the code under test sees it; the id is returned for expected output.
    int32_t add(const Note& n)
    {
        TdbmNotes& db = D.module();
        const int32_t id = db.NextFusenID();
        const int32_t t = type(n.priority);
        db.BeginWork();
        TDbQuery q(db.UpdateTransaction(),
                   {QStringLiteral("insert into Fusen (IDKEY, USERID, FTYPE, FGROUP, TITLE, MEMO,"),
                    QStringLiteral("STIME, ETIME, ANCHOR, COMPLETED, COMPTIME) values (:IDKEY, "
                                   ":USERID, :FTYPE, :FGROUP, :TITLE, :MEMO,"),
                    QStringLiteral(":STIME, :ETIME, :ANCHOR, :COMPLETED, :COMPTIME)")});
        q.setParam(QStringLiteral("IDKEY"), static_cast<int>(id));
        q.setParam(QStringLiteral("USERID"), n.user);
        q.setParam(QStringLiteral("FTYPE"), static_cast<int>(t));
        q.setParam(QStringLiteral("FGROUP"), static_cast<int>(n.group));
        q.setParam(QStringLiteral("TITLE"), n.title);
        q.setParam(QStringLiteral("MEMO"), n.memo);
        q.setParam(QStringLiteral("STIME"), n.start);
        // A zero time is stored as NULL, so the note has no due time, not a due time at a zero
        // date.
        if (n.end.isZero())
            q.setNull(QStringLiteral("ETIME"));
        else
            q.setParam(QStringLiteral("ETIME"), n.end);
        q.setParam(QStringLiteral("ANCHOR"), n.anchor);
        q.setParam(QStringLiteral("COMPLETED"), n.completed);
        if (n.compTime.isZero())
            q.setNull(QStringLiteral("COMPTIME"));
        else
            q.setParam(QStringLiteral("COMPTIME"), n.compTime);
        q.execute();
        db.CommitWork();
        return id;
    }

    TestDatabase& D;
};

// Titles of the due lines, in their order.
QStringList titles(const QString& text)
{
    // A due line is id, priority, start, end and title, split by tabs; section from field 4 keeps
    // the title whole even when it holds a tab.
    QStringList out;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        out << line.section(u'\t', 4);
    return out;
}

// The calendar as an independent parser reads it: one JSON object per task.
QJsonArray parseICalendar(const QString& file, QString* error)
{
    // The script turns each VTODO into plain JSON fields; dates go through isoformat, so a UTC
    // time carries +00:00 while a floating local time has no offset.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, json, icalendar\n"
                            "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                            "out = []\n"
                            "for t in cal.walk('VTODO'):\n"
                            "    d = {}\n"
                            "    for k in ('UID','SUMMARY','DESCRIPTION','STATUS'):\n"
                            "        if k in t: d[k] = str(t[k])\n"
                            "    for k in ('DTSTART','DUE','COMPLETED'):\n"
                            "        if k in t: d[k] = t.decoded(k).isoformat()\n"
                            "    if 'PRIORITY' in t: d['PRIORITY'] = int(t['PRIORITY'])\n"
                            "    if 'CATEGORIES' in t: d['CATEGORIES'] = [str(c) for c in "
                            "t['CATEGORIES'].cats]\n"
                            "    out.append(d)\n"
                            "print(json.dumps(out))\n"),
             file});
    // A missing python3 or module, a parse error or a 30-second timeout yield an empty array, with
    // the script's stderr as the error.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QJsonObject byTitle(const QJsonArray& todos, const QString& title)
{
    // A missing title yields an empty object, so the checks that follow fail instead of crashing.
    for (const QJsonValue& v : todos)
        if (v.toObject().value(QStringLiteral("SUMMARY")).toString() == title)
            return v.toObject();
    return {};
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dueLines();
    void dueSelection_data();
    void dueSelection();
    void newNoteDefaults();
    void unknownTypeOrGroup_data();
    void unknownTypeOrGroup();
    void icalendarReadByAnotherParser();
    void icalendarLinesFoldAt75Octets();
    void icalendarEscapes_data();
    void icalendarEscapes();
    void failedWriteKeepsTheOldFile();
    void writeIntoMissingFolderMakesNothing();
    void directRunOnTheSettingsDatabase();
    void directRunWithoutDatabaseMakesNone();
};

void TestCommands::dueLines()
{
    TestPlatform P;
    TestDatabase D;
    Notes n(D);
    const int32_t a = n.add({.title = QStringLiteral("朝会"), .priority = 50});
    Notes::Note withEnd{
        .title = QStringLiteral("締切"), .priority = 40, .start = at(2026, 2, 1, 23, 59)};
    withEnd.end = at(2030, 3, 4, 18, 30);
    const int32_t b = n.add(withEnd);
    TSettings s;
    TFusenGroup groups(D.module());
    groups.Load();
    // A limit of 0 leaves the count to FusenMax from the settings.
    const QString text = DueNotesText(D.module(), s, groups, 0);
    const QStringList lines = text.split(u'\n');
    // Each line ends with a newline, so two notes split into three pieces, the last one empty.
    QCOMPARE(lines.size(), 3);
    // The priority shows as 50, the end field stays empty and the start is printed to the minute.
    QCOMPARE(lines.at(0), QStringLiteral("%1\t50\t2026-01-10 09:05\t\t朝会").arg(a));
    // The end is printed; the priority is whatever the curve gives before it.
    const QRegularExpression second(
        QStringLiteral("^%1\t\\d+\t2026-02-01 23:59\t2030-03-04 18:30\t締切$").arg(b));
    QVERIFY2(second.match(lines.at(1)).hasMatch(), qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), QString());
}

void TestCommands::dueSelection_data()
{
    QTest::addColumn<int>("lowPriority");
    QTest::addColumn<int>("fusenMax");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("hideWork");
    QTest::addColumn<QStringList>("expected");

    // Anchored first (even completed), then priority, then the later start.
    const QStringList all{"anchoredDone", "work80", "high70", "mid50new", "mid50old", "low10"};
    // The zero-priority note, the completed unanchored note and another user's note never show,
    // even with LowPriority 0.
    QTest::newRow("defaults") << 0 << 20 << 0 << false << all;
    QTest::newRow("FusenMax") << 0 << 3 << 0 << false << all.mid(0, 3);
    // A given limit replaces FusenMax: 5 overrides 3.
    QTest::newRow("limit over FusenMax") << 0 << 3 << 5 << false << all.mid(0, 5);
    // LowPriority 50 drops both notes at 50 and the anchored one at 10: anchoring puts a note
    // first but does not free it from the threshold.
    QTest::newRow("LowPriority") << 50 << 20 << 0 << false << QStringList{"work80", "high70"};
    // At 9 the notes at priority 10 pass, so a note needs a priority strictly above LowPriority.
    QTest::newRow("LowPriority below anchored") << 9 << 20 << 0 << false << all;
    QTest::newRow("hidden group") << 0 << 20 << 0 << true
                                  << QStringList{"anchoredDone", "high70", "mid50new", "mid50old",
                                                 "low10"};
}

void TestCommands::dueSelection()
{
    QFETCH(int, lowPriority);
    QFETCH(int, fusenMax);
    QFETCH(int, limit);
    QFETCH(bool, hideWork);
    TestPlatform P;
    TestDatabase D;
    Notes n(D);
    n.group(7, QStringLiteral("work"), !hideWork);
    // Equal priorities: the note that started later comes first.
    n.add({.title = QStringLiteral("mid50old"), .priority = 50, .start = at(2026, 1, 1, 8, 0)});
    n.add({.title = QStringLiteral("mid50new"), .priority = 50, .start = at(2026, 1, 2, 8, 0)});
    n.add({.title = QStringLiteral("high70"), .priority = 70});
    n.add({.title = QStringLiteral("work80"), .priority = 80, .group = 7});
    n.add({.title = QStringLiteral("low10"), .priority = 10});
    n.add({.title = QStringLiteral("zero"), .priority = 0});
    n.add({.title = QStringLiteral("done"), .priority = 90, .completed = true});
    n.add({.title = QStringLiteral("anchoredDone"),
           .priority = 10,
           .anchor = true,
           .completed = true});
    n.add({.title = QStringLiteral("otherUser"), .priority = 99, .user = QStringLiteral("Other")});
    TSettings s;
    s.LowPriority = lowPriority;
    s.FusenMax = fusenMax;
    TFusenGroup groups(D.module());
    // Groups are loaded so the list knows which ones are hidden.
    groups.Load();
    QTEST(titles(DueNotesText(D.module(), s, groups, limit)), "expected");
}

void TestCommands::newNoteDefaults()
{
    TestPlatform P;
    TestDatabase D;
    Notes n(D);
    n.group(7, QStringLiteral("仕事"), true);
    int32_t type = -1, group = -1;
    QString error;
    // Empty names pick the lowest type id and group 0.
    QVERIFY(ResolveTypeAndGroup(D.module(), QString(), QString(), &type, &group, &error));
    QCOMPARE(group, 0);
    QCOMPARE(QString::number(type), D.scalar({"select min(IDKEY) from FusenType"}));
    QVERIFY(
        ResolveTypeAndGroup(D.module(), QString(), QStringLiteral("仕事"), &type, &group, &error));
    QCOMPARE(group, 7);

    TSettings s;
    const TDateTime now = at(2026, 5, 6, 7, 8);
    // A new note goes to DefaultUser at top 150 and left 200, 400 wide and 100 high, neither
    // anchored nor completed.
    const int32_t id = InsertNewNote(D.module(), s, type, group, QStringLiteral("題"),
                                     QStringLiteral("一行目\n二行目"), now);
    QCOMPARE(
        D.scalar({QStringLiteral(
                      "select USERID || '|' || FGROUP || '|' || TITLE || '|' || "
                      "P_TOP || '|' || P_LEFT || '|' || P_WIDTH || '|' || "
                      "P_HEIGHT || '|' || ANCHOR || '|' || COMPLETED from Fusen where IDKEY=%1")
                      .arg(id)}),
        QStringLiteral("DefaultUser|7|題|150|200|400|100|0|0"));
    // Memo lines are stored with CR LF, and the last line gets one as well.
    QCOMPARE(D.scalar({QStringLiteral("select MEMO from Fusen where IDKEY=%1").arg(id)}),
             QStringLiteral("一行目\r\n二行目\r\n"));
    // The start is stored at the given minute with zero seconds.
    QCOMPARE(D.scalar({QStringLiteral("select cast(STIME as varchar(30)) from Fusen where IDKEY=%1")
                           .arg(id)}),
             QStringLiteral("2026-05-06 07:08:00.0000"));
}

void TestCommands::unknownTypeOrGroup_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("message");
    QTest::newRow("type") << "無い種類"
                          << ""
                          << "種類が見つかりません: 無い種類";
    QTest::newRow("group") << ""
                           << "無いグループ"
                           << "グループが見つかりません: 無いグループ";
}

void TestCommands::unknownTypeOrGroup()
{
    QFETCH(QString, type);
    QFETCH(QString, group);
    TestPlatform P;
    TestDatabase D;
    int32_t t = 0, g = 0;
    QString error;
    QVERIFY(!ResolveTypeAndGroup(D.module(), type, group, &t, &g, &error));
    // The message is a fixed prefix followed by the name that matched nothing.
    QTEST(error, "message");
}

void TestCommands::icalendarReadByAnotherParser()
{
    TestPlatform P;
    TestDatabase D;
    Notes n(D);
    // The comma and semicolon in the group label have to be escaped inside CATEGORIES.
    n.group(7, QStringLiteral("仕事,会議; 他"), true);
    // 200 three-octet characters force folding in the middle of the memo, and the tail brings a
    // backslash, a comma and a semicolon to escape.
    const QString longMemo = QString(200, QChar(0x3042)) + QStringLiteral("\nback\\slash, semi;");
    Notes::Note open{.title = QStringLiteral("Plan, review; \"ship\""),
                     .priority = 100,
                     .group = 7,
                     .start = at(2026, 3, 1, 10, 0),
                     .memo = longMemo};
    // The end lies after the start, so both DTSTART and DUE appear.
    open.end = at(2026, 3, 5, 17, 30);
    const int32_t a = n.add(open);
    const int32_t b = n.add({.title = QStringLiteral("済んだ"),
                             .priority = 0,
                             .completed = true,
                             .compTime = at(2026, 3, 2, 12, 0)});
    // Another user's note stays out of the export, which leaves three tasks from four notes.
    n.add({.title = QStringLiteral("someone else's"), .user = QStringLiteral("Other")});
    Notes::Note backwards{.title = QStringLiteral("ends first"), .start = at(2026, 3, 9, 9, 0)};
    backwards.end = at(2026, 3, 8, 9, 0);
    n.add(backwards);

    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("todo.ics"));
    QString error;
    QVERIFY(WriteFileWhole(
        file, NotesToICalendar(D.module(), QStringLiteral("DefaultUser"), at(2026, 3, 3, 0, 0)),
        &error));
    const QJsonArray todos = parseICalendar(file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(todos.size(), 3);

    const QJsonObject t = byTitle(todos, QStringLiteral("Plan, review; \"ship\""));
    QVERIFY(!t.isEmpty());
    QCOMPARE(t.value("DESCRIPTION").toString(), longMemo);
    QCOMPARE(t.value("DTSTART").toString(), QStringLiteral("2026-03-01T10:00:00"));
    QCOMPARE(t.value("DUE").toString(), QStringLiteral("2026-03-05T17:30:00"));
    QCOMPARE(t.value("STATUS").toString(), QStringLiteral("NEEDS-ACTION"));
    // One category; the parser of Debian 12 splits at escaped commas too, so
    // the parts are joined again (the raw line is checked as well).
    QStringList categories;
    for (const QJsonValue& c : t.value("CATEGORIES").toArray())
        categories << c.toString();
    QCOMPARE(categories.join(u','), QStringLiteral("仕事,会議; 他"));
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(
        raw.readAll().contains(QStringLiteral("\r\nCATEGORIES:仕事\\,会議\\; 他\r\n").toUtf8()));
    const QString uid = t.value("UID").toString();
    // The UID starts with kwil- and the note's id, which ties the task to its note.
    QVERIFY2(uid.startsWith(QStringLiteral("kwil-%1@").arg(a)), qPrintable(uid));

    const QJsonObject done = byTitle(todos, QStringLiteral("済んだ"));
    QCOMPARE(done.value("STATUS").toString(), QStringLiteral("COMPLETED"));
    // The completed note had no end, so it gets no DUE.
    QVERIFY(!done.contains("DUE"));
    // A note in group 0 carries that group's label as its category.
    QCOMPARE(done.value("CATEGORIES").toArray(),
             QJsonArray{D.scalar({"select LABEL from FusenGroup where IDKEY=0"})});
    // Tokyo is 9 hours ahead of UTC.
    QCOMPARE(done.value("COMPLETED").toString(), QStringLiteral("2026-03-02T03:00:00+00:00"));
    QVERIFY(done.value("UID").toString().startsWith(QStringLiteral("kwil-%1@").arg(b)));
    // A due time before the start would make the task invalid: only the end.
    const QJsonObject backwardsTask = byTitle(todos, QStringLiteral("ends first"));
    QCOMPARE(backwardsTask.value("DUE").toString(), QStringLiteral("2026-03-08T09:00:00"));
    QVERIFY(!backwardsTask.contains("DTSTART"));

    // The same note keeps its UID from one export to the next.
    QVERIFY(WriteFileWhole(
        file, NotesToICalendar(D.module(), QStringLiteral("DefaultUser"), at(2027, 1, 1, 0, 0)),
        &error));
    const QJsonArray again = parseICalendar(file, &error);
    // Exporting at a different time still gives the same UID for the same note.
    QCOMPARE(byTitle(again, QStringLiteral("済んだ")).value("UID"), done.value("UID"));
}

void TestCommands::icalendarLinesFoldAt75Octets()
{
    // Three-octet characters against the 75-octet limit: no line may be
    // longer and no character may be cut.
    for (int n : {10, 24, 25, 26, 60, 500}) {
        // "SUMMARY:" takes 8 octets, so the first line holds at most 22 three-octet characters (74
        // octets), since a 23rd would make 77; n = 10 gives one line of 39 octets, and the larger
        // counts go around and well past that boundary.
        const QString text = QStringLiteral("SUMMARY:") + QString(n, QChar(0x3042)) + u'x';
        const QByteArray folded = ICalendarLine(text);
        QVERIFY(folded.endsWith("\r\n"));
        // Lines are split at LF; every one but the last must end in CR, so each break is CR LF.
        const QList<QByteArray> lines = folded.chopped(2).split('\n');
        QByteArray unfolded;
        for (int i = 0; i < lines.size(); ++i) {
            QByteArray l = lines.at(i);
            if (i + 1 < lines.size()) {
                QVERIFY(l.endsWith('\r'));
                l.chop(1);
            }
            QVERIFY2(l.size() <= 75, l.constData());
            if (i > 0) {
                // Each continuation line starts with exactly one space, which unfolding removes.
                QVERIFY(l.startsWith(' '));
                l.remove(0, 1);
            }
            // A multi-octet character cut in two would not decode and encode back to the same
            // bytes.
            QVERIFY2(QString::fromUtf8(l).toUtf8() == l, "a character was cut");
            unfolded += l;
        }
        // Unfolding must give back the exact input text.
        QCOMPARE(QString::fromUtf8(unfolded), text);
    }
}

void TestCommands::icalendarEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "abc"
                           << "abc";
    QTest::newRow("comma") << "a,b"
                           << "a\\,b";
    QTest::newRow("semicolon") << "a;b"
                               << "a\\;b";
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\b";
    QTest::newRow("newline") << "a\nb"
                             << "a\\nb";
    // CR LF becomes a single \n escape rather than two line breaks.
    QTest::newRow("crlf") << "a\r\nb"
                          << "a\\nb";
    // Control characters are dropped, not escaped.
    QTest::newRow("control") << QStringLiteral("a\x01\x1b") + "b"
                             << "ab";
}

void TestCommands::icalendarEscapes()
{
    QFETCH(QString, text);
    QTEST(ICalendarText(text), "escaped");
}

void TestCommands::failedWriteKeepsTheOldFile()
{
    ScratchMount m(64);
    if (!m.isMounted())
        QSKIP("mounting a scratch file system is not permitted here");
    const QString file = m.file(QStringLiteral("todo.ics"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old calendar");
    }
    // Larger than the file system: the write fails part way.
    QString error;
    // The write fails part way; the error names the file.
    QVERIFY(!WriteFileWhole(file, QByteArray(256 * 1024, 'x'), &error));
    QVERIFY(error.contains(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old content survives the failed write untouched.
    QCOMPARE(f.readAll(), QByteArray("old calendar"));
    QCOMPARE(QDir(m.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("todo.ics")});
}

void TestCommands::writeIntoMissingFolderMakesNothing()
{
    QTemporaryDir tmp;
    QString error;
    // Missing folders are not created for the file.
    QVERIFY(!WriteFileWhole(tmp.filePath(QStringLiteral("no/such/todo.ics")), "x", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QDir(tmp.path()).isEmpty());
}

void TestCommands::directRunOnTheSettingsDatabase()
{
    TestPlatform P;
    TestDatabase D;
    Notes n(D);
    const int32_t a = n.add({.title = QStringLiteral("one"), .priority = 60});
    n.add({.title = QStringLiteral("two"), .priority = 50});
    n.add({.title = QStringLiteral("three"), .priority = 40});
    ProgramFolderFixture folder;
    {
        QFile ini(folder.file(QStringLiteral("Kwil.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The ini points DBFolder and DBFile at the test database and sets FusenMax to 2.
        ini.write(QStringLiteral("[Params]\nFusenMax=2\n[LocalDB]\nDBFolder=%1\nDBFile=%2\n")
                      .arg(QFileInfo(D.path()).path(), QFileInfo(D.path()).fileName())
                      .toUtf8());
    }

    TCommand due;
    due.What = TCommand::Due;
    TInstanceReply r = RunCommandDirectly(due);
    QCOMPARE(r.Err, QString());
    QCOMPARE(r.Status, ExitOk);
    // FusenMax 2 from the ini cuts the three notes to the two highest, and the list starts with
    // the first note's id.
    QCOMPARE(titles(r.Out), (QStringList{"one", "two"}));
    QVERIFY(r.Out.startsWith(QString::number(a) + u'\t'));

    TCommand add;
    add.What = TCommand::New;
    add.Title = QStringLiteral("from cron");
    // A new note prints its id, which looks up the row.
    r = RunCommandDirectly(add);
    QCOMPARE(r.Status, ExitOk);
    QCOMPARE(
        D.scalar({QStringLiteral("select TITLE from Fusen where IDKEY=%1").arg(r.Out.trimmed())}),
        QStringLiteral("from cron"));

    add.TypeName = QStringLiteral("無い種類");
    r = RunCommandDirectly(add);
    QCOMPARE(r.Status, ExitFailure);
    // Failure messages go to Err and end with a newline.
    QCOMPARE(r.Err, QStringLiteral("種類が見つかりません: 無い種類\n"));

    add.TypeName.clear();
    add.Body = QString(20000, u'x');
    r = RunCommandDirectly(add);
    QCOMPARE(r.Status, ExitFailure);
    QVERIFY(!r.Err.isEmpty());
    // The 20000-character body is refused, and the count of 1 shows that no second row was
    // written.
    QCOMPARE(D.scalar({"select count(*) from Fusen where TITLE='from cron'"}), QStringLiteral("1"));

    QTemporaryDir tmp;
    TCommand ics;
    ics.What = TCommand::ExportIcs;
    ics.File = tmp.filePath(QStringLiteral("a.ics"));
    r = RunCommandDirectly(ics);
    QCOMPARE(r.Status, ExitOk);
    QString error;
    // Four tasks: the three notes plus the one added from cron.
    QCOMPARE(parseICalendar(ics.File, &error).size(), 4);
    ics.File = tmp.filePath(QStringLiteral("missing/a.ics"));
    r = RunCommandDirectly(ics);
    QCOMPARE(r.Status, ExitFailure);
    // A missing folder fails, and the error names the path.
    QVERIFY(r.Err.contains(ics.File));
}

void TestCommands::directRunWithoutDatabaseMakesNone()
{
    TestPlatform P;
    ProgramFolderFixture folder;
    TCommand due;
    due.What = TCommand::Due;
    const TInstanceReply r = RunCommandDirectly(due);
    QCOMPARE(r.Status, ExitFailure);
    QCOMPARE(r.Err, QStringLiteral("データベースファイルが存在しないため、実行できません\n"));
    // Without a database the run fails with a message and creates no database file.
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("KWIL.FDB"))));
}

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
