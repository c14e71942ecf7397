/*
 * Checks the desktop selection against a reference: the load statement from DesktopSelectLines,
 * with the VW_Fusen view inlined and its single CURRENT_TIMESTAMP turned into a :NOW parameter.
 * initTestCase seeds the database once with extra priority curves, four more groups, 4000 random
 * notes from a fixed seed and a few hand-made near-ties. It also sets ViewSource, Base and Notes,
 * which every test reads, so it must run before them. sameAsTheStatement applies the peel-off and
 * open filters to the reference rows and compares the selection against them by order key and by
 * field. priorityAgreesWithTheView compares CalcPriority, note by note, with the PRIORITY column
 * that the parameterised view yields.
 */
#include "db/DBModFusen.h"
#include "notes/DesktopSelect.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"
#include "types/FusenGroup.h"
#include "types/Priority.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <tuple>

// The desktop selection against the load statement itself, on random notes at
// fixed moments: the same notes in the same order, with the same priorities.
// The reference is the statement through the view with the view's clock
// replaced by the moment under test.
class TestDesktopSelect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void sameAsTheStatement_data();
    void sameAsTheStatement();
    void priorityAgreesWithTheView_data();
    void priorityAgreesWithTheView();
    void titlesOnRequest();
    void noRoomReadsNothing();

private:
    // One row of the reference statement.
    struct RefRow
    {
        int32_t id = 0;
        int priority = 0;
        int anchor = -1; // -1 for NULL
        // True when STIME is NULL; stime and stimeValue are then still read but carry no meaning
        // for the order.
        bool stimeNull = true;
        // The start's date and time parts as the database returns them. Ordering on these keeps
        // apart starts that differ by less than a millisecond, such as the seeded
        // tenth-of-a-millisecond rows.
        TDateTime::FbTimestamp stime;
        // The start converted to TDateTime; this is the value the selection's STime is compared
        // with.
        TDateTime stimeValue;
        TDateTime etime;
        QString title;
        // The statement's order keys: rows equal in them are true ties.
        auto orderKey() const
        {
            // Tuples compare member by member. Two rows with anchor 0, priority 40, a non-NULL
            // start and equal date and time parts give equal keys, so either may stand at that
            // position.
            return std::make_tuple(anchor, priority, stimeNull, stime.date, stime.time);
        }
    };
    // Runs the rewritten load statement and returns its rows in the statement's order. Callers
    // treat the result as the full list, before any limit.
    QList<RefRow> reference(const TFusenGroup& groups, const QString& user, int lowPriority,
                            TDateTime now);
    // Changes only the in-memory group list; the same object is then handed to both the reference
    // and the selection.
    void setVisibility(TFusenGroup& groups, const QString& pattern);
    // Minutes become a fraction of a day: 30 gives 30/1440 ≈ 0.0208 days, half an hour after Base,
    // which puts it on a whole hour because Base itself lies on a half hour.
    TDateTime moment(int offsetMinutes) const { return Base.addDays(offsetMinutes / 1440.0); }

    // Created in initTestCase before Db and deleted after it in cleanupTestCase.
    TestPlatform* P = nullptr;
    TestDatabase* Db = nullptr;
    // Holds the view's select text with its clock replaced by :NOW, ready to be wrapped in "from (
    // … )".
    QString ViewSource; // the view's select with :NOW for its clock
    TDateTime Base;
    // Row count of FUSEN after all seeding; priorityAgreesWithTheView checks that the view
    // returned exactly this many rows.
    int Notes = 0;
};

void TestDesktopSelect::initTestCase()
{
    P = new TestPlatform;
    Db = new TestDatabase;
    TdbmNotes& m = Db->module();
    // The view as the database holds it, its clock made a parameter.
    QString src = Db->scalar(
        {"select RDB$VIEW_SOURCE from RDB$RELATIONS", "where RDB$RELATION_NAME = 'VW_FUSEN'"});
    // Word boundaries keep identifiers that merely contain the word from matching; the match
    // ignores case.
    static const QRegularExpression clock(QStringLiteral("\\bCURRENT_TIMESTAMP\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Exactly one clock read is required, so the view ends up with a single :NOW. With no clock
    // read, or with several, the test stops here.
    QCOMPARE(src.count(clock), 1);
    // Trimmed so that wrapping it in parentheses gives a well-formed derived table.
    ViewSource = src.replace(clock, QStringLiteral(":NOW")).trimmed();
    QVERIFY(!ViewSource.isEmpty());

    // Curves beside the shipped ones: steep, flat, spans of 0, a curve that
    // falls to 0 and one that ends high.
    Db->exec({"insert into FUSENTYPE (IDKEY, LABEL, INITVAL, SSPAN, SVAL, EVAL, ESPAN, CLOSEVAL)",
              "values (6, 'steep', 1, 1, 100, 3, 1, 0)"});
    // Spans of 0 exercise the curve's edge case where a phase has no length.
    Db->exec({"insert into FUSENTYPE (IDKEY, LABEL, INITVAL, SSPAN, SVAL, EVAL, ESPAN, CLOSEVAL)",
              "values (7, 'zero spans', 50, 0, 90, 20, 0, 5)"});
    Db->exec({"insert into FUSENTYPE (IDKEY, LABEL, INITVAL, SSPAN, SVAL, EVAL, ESPAN, CLOSEVAL)",
              "values (8, 'long', 2, 1000, 99, 1, 1000, 100)"});
    Db->exec({"insert into FUSENTYPE (IDKEY, LABEL, INITVAL, SSPAN, SVAL, EVAL, ESPAN, CLOSEVAL)",
              "values (9, 'half', 1, 1, 2, 2, 1, 1)"});
    // Together with group 0, which must already exist, this makes the five groups that the
    // five-letter visibility patterns expect.
    for (int g = 1; g <= 4; ++g)
        Db->exec({QStringLiteral("insert into FUSENGROUP (IDKEY, LABEL, VISIBLE) values "
                                 "(%1, 'g%1', 1)")
                      .arg(g)});

    // A fixed moment on a half hour, so that whole-hour and half-hour starts fall before and after
    // it.
    Base = TDateTime::fromDate(2026, 12, 12, 9, 30, 0, 0);
    // A fixed seed yields the same 4000 notes on every run, so a failing row can be reproduced.
    QRandomGenerator rng(16001);
    // All random inserts share one transaction, committed after the loop.
    m.BeginWork();
    TDbQuery ins(
        m.UpdateTransaction(),
        {"insert into FUSEN (USERID, FTYPE, FGROUP, TITLE, STIME, ETIME, ANCHOR, COMPLETED)",
         "values (:USERID, :FTYPE, :FGROUP, :TITLE, :STIME, :ETIME, :ANCHOR, :COMPLETED)"});
    // DefaultUser fills three of the five slots, about 60% of notes. A non-ASCII user and a third
    // user test the USERID filter.
    const QStringList users = {QStringLiteral("DefaultUser"), QStringLiteral("DefaultUser"),
                               QStringLiteral("DefaultUser"), QStringLiteral("鈴木"),
                               QStringLiteral("other")};
    // 4000 notes give enough ties on start and priority for the order checks to matter.
    for (int i = 0; i < 4000; ++i) {
        ins.setParam("USERID", users[rng.bounded(static_cast<int>(users.size()))]);
        // Types 1-9 take in the curves 6-9 inserted above; 0 stores NULL.
        const int type = rng.bounded(10); // 0: no type
        if (type == 0)
            ins.setNull("FTYPE");
        else
            ins.setParam("FTYPE", type);
        // Groups 0-4 exist; 5 stores NULL, a note that belongs to no group.
        const int group = rng.bounded(6); // 5: no group
        if (group == 5)
            ins.setNull("FGROUP");
        else
            ins.setParam("FGROUP", group);
        ins.setParam("TITLE", QStringLiteral("付箋 %1").arg(i));
        // Starts on a coarse grid (whole hours and half hours) so that many
        // notes tie on start and priority; some to the millisecond.
        const int kind = rng.bounded(100);
        TDateTime stime;
        if (kind < 60)
            stime = Base.addDays((rng.bounded(24 * 80) - 24 * 60) / 24.0);
        else if (kind < 80)
            stime = Base.addDays((rng.bounded(48 * 20) - 48 * 10) / 48.0);
        else if (kind < 97)
            stime = msecsToDateTime(
                dateTimeToMSecs(Base) -
                (static_cast<int64_t>(rng.bounded(30)) * 86400000 + rng.bounded(86400000)));
        // Kinds 97 and 98 store NULL and 99 stores the zero TDateTime: 2% NULL starts and 1% zero
        // starts.
        if (kind >= 97 && kind < 99)
            ins.setNull("STIME");
        else
            ins.setParam("STIME", kind == 99 ? TDateTime() : stime);
        // 3 in 10 NULL, 2 in 10 the zero value, 4 in 10 between 1 hour and just under 20 days
        // after the start, and 1 in 10 ending 1 to 119 hours before the start.
        const int end = rng.bounded(10);
        if (end < 3)
            ins.setNull("ETIME");
        else if (end < 5)
            ins.setParam("ETIME", TDateTime()); // 1899-12-30: no end
        else if (end < 9)
            ins.setParam("ETIME", stime.addDays(rng.bounded(1, 24 * 20) / 24.0));
        else
            ins.setParam("ETIME", stime.addDays(-rng.bounded(1, 24 * 5) / 24.0));
        // 1 in 20 NULL, 1 in 20 anchored, the rest not anchored.
        const int anchor = rng.bounded(20);
        if (anchor == 0)
            ins.setNull("ANCHOR");
        else
            ins.setParam("ANCHOR", anchor == 1);
        // 1 in 20 NULL, 4 in 20 completed (values 1-4), the other 15 open.
        const int done = rng.bounded(20);
        if (done == 0)
            ins.setNull("COMPLETED");
        else
            ins.setParam("COMPLETED", done < 5);
        ins.execute();
    }
    m.CommitWork();
    // Starts the program cannot write: finer than a millisecond.
    Db->exec({"update FUSEN set STIME = dateadd(1 millisecond to STIME) + 0.000000002",
              "where mod(IDKEY, 37) = 0 and STIME is not null"});
    // Three of one type a tenth of a millisecond apart, inserted in the
    // opposite of their order, and two on the same moment.
    for (const char* at :
         {"2026-12-10 08:00:00.0000", "2026-12-10 08:00:00.0001", "2026-12-10 08:00:00.0002",
          "2026-12-10 07:00:00.0000", "2026-12-10 07:00:00.0000"})
        Db->exec({"insert into FUSEN (USERID, FTYPE, FGROUP, TITLE, STIME, ANCHOR, COMPLETED)",
                  QStringLiteral("values ('DefaultUser', 4, 0, 'fine', '%1', 0, 0)")
                      .arg(QLatin1String(at))});
    // Fails if the database stored the tenth-of-a-millisecond start at a coarser resolution, which
    // would leave the three 'fine' rows no longer distinct.
    QCOMPARE(Db->scalar({"select count(*) from FUSEN where TITLE = 'fine' and STIME = "
                         "'2026-12-10 08:00:00.0002'"}),
             QStringLiteral("1"));
    // Counted after every insert and update, so it includes the five hand-made rows.
    Notes = Db->scalar({"select count(*) from FUSEN"}).toInt();
}

void TestDesktopSelect::cleanupTestCase()
{
    // Reverse order of creation.
    delete Db;
    delete P;
}

void TestDesktopSelect::setVisibility(TFusenGroup& groups, const QString& pattern)
{
    // One letter per group in list order: v visible, h hidden.
    QCOMPARE(groups.Count(), static_cast<int>(pattern.size()));
    // Pattern letters map to groups by list position, not by group key.
    for (int i = 0; i < groups.Count(); ++i)
        groups.Items(i).VISIBLE = pattern[i] == u'v';
}

QList<TestDesktopSelect::RefRow> TestDesktopSelect::reference(const TFusenGroup& groups,
                                                              const QString& user, int lowPriority,
                                                              TDateTime now)
{
    // The statement's first line must contain the view's FROM clause, because that is the only
    // place the view is inlined.
    QStringList sql = DesktopSelectLines(groups);
    const QString from = QStringLiteral("from VW_Fusen");
    // qFatal stops the whole run, not just this test row: the reference cannot be built at all.
    if (!sql[0].contains(from))
        qFatal("the load statement no longer reads the view");
    // The derived table keeps the alias VW_Fusen, so the statement's column references still
    // resolve and :NOW becomes one more parameter to bind.
    sql[0].replace(from, QStringLiteral("from (") + ViewSource + QStringLiteral(") VW_Fusen"));
    TdbmNotes& m = Db->module();
    TDbQuery q(m.ReadTransaction(), sql);
    q.setParam("USERID", user);
    q.setParam("LOWPRIORITY", lowPriority);
    // The moment under test takes the place of the view's clock.
    q.setParam("NOW", now);
    q.open();
    QList<RefRow> rows;
    while (q.next()) {
        RefRow r;
        r.id = q.field("IDKEY").asInt();
        r.priority = q.field("PRIORITY").asInt();
        // Maps a NULL anchor to -1 so that the order key can tell it apart from 0 and 1.
        r.anchor = q.isNull("ANCHOR") ? -1 : q.field("ANCHOR").asInt();
        r.stimeNull = q.isNull("STIME");
        r.stime = q.field("STIME").asFbTimestamp();
        r.stimeValue = q.field("STIME").asDateTime();
        r.etime = q.field("ETIME").asDateTime();
        r.title = q.field("TITLE").asString();
        rows << r;
    }
    return rows;
}

void TestDesktopSelect::sameAsTheStatement_data()
{
    // One row per case: user, low priority bound, limit, group visibility, moment offset, and the
    // peel and open patterns.
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("lowPriority");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("visibility"); // groups 0-4
    QTest::addColumn<int>("offsetMinutes");  // from the base moment
    QTest::addColumn<int>("peelEvery");      // every n-th row of the statement peeled, 0 none
    QTest::addColumn<int>("openEvery");      // every n-th row already open, 0 none

    QTest::newRow("defaults") << "DefaultUser" << 0 << 40 << "vvvvv" << 0 << 0 << 0;
    QTest::newRow("every row") << "DefaultUser" << 0 << 100000 << "vvvvv" << 0 << 0 << 0;
    // A low bound of -1 at 7 minutes past Base.
    QTest::newRow("priority 0 too") << "DefaultUser" << -1 << 100000 << "vvvvv" << 7 << 0 << 0;
    QTest::newRow("low 30") << "DefaultUser" << 30 << 20 << "vvvvv" << 0 << 0 << 0;
    QTest::newRow("low 60, all") << "DefaultUser" << 60 << 100000 << "vvvvv" << 0 << 0 << 0;
    QTest::newRow("low 99") << "DefaultUser" << 99 << 40 << "vvvvv" << 0 << 0 << 0;
    QTest::newRow("one") << "DefaultUser" << 0 << 1 << "vvvvv" << 0 << 0 << 0;
    // Hides groups 1 and 3.
    QTest::newRow("groups 1,3 hidden") << "DefaultUser" << 0 << 40 << "vhvhv" << 0 << 0 << 0;
    QTest::newRow("only group 2") << "DefaultUser" << 10 << 100000 << "hhvhh" << 0 << 0 << 0;
    // All groups hidden: whatever the statement yields, the selection must yield the same.
    QTest::newRow("all hidden") << "DefaultUser" << 0 << 300 << "hhhhh" << 0 << 0 << 0;
    QTest::newRow("peeled") << "DefaultUser" << 0 << 40 << "vvvvv" << 0 << 3 << 0;
    QTest::newRow("peeled, all rows") << "DefaultUser" << 0 << 100000 << "vvhvv" << 0 << 2 << 0;
    QTest::newRow("open") << "DefaultUser" << 0 << 40 << "vvvvv" << 0 << 0 << 4;
    QTest::newRow("peeled and open") << "DefaultUser" << 20 << 40 << "vhvvh" << 0 << 5 << 3;
    // 30 minutes after Base is a whole hour, where many starts lie; the next case looks a minute
    // before it.
    QTest::newRow("on the hour") << "DefaultUser" << 0 << 100000 << "vvvvv" << 30 << 0 << 0;
    QTest::newRow("a minute before") << "DefaultUser" << 0 << 100000 << "vvvvv" << 29 << 0 << 0;
    // 7 × 1440 minutes is a week later, with every fourth row peeled off.
    QTest::newRow("a week later") << "DefaultUser" << 0 << 100 << "vvvvv" << 7 * 1440 << 4 << 0;
    // Sixty days back lies at the early end of the whole-hour starts, so most notes start after
    // this moment.
    QTest::newRow("two months ago") << "DefaultUser" << 0 << 100 << "vvvvv" << -60 * 1440 << 0 << 0;
    QTest::newRow("another user") << "鈴木" << 0 << 100000 << "vvvvh" << 0 << 0 << 0;
    // A user with no notes: both sides are empty, which checks the empty result.
    QTest::newRow("nobody") << "nobody" << 0 << 40 << "vvvvv" << 0 << 0 << 0;
}

void TestDesktopSelect::sameAsTheStatement()
{
    QFETCH(QString, user);
    QFETCH(int, lowPriority);
    QFETCH(int, limit);
    QFETCH(QString, visibility);
    QFETCH(int, offsetMinutes);
    QFETCH(int, peelEvery);
    QFETCH(int, openEvery);

    TdbmNotes& m = Db->module();
    TFusenGroup groups(m);
    groups.Load();
    setVisibility(groups, visibility);
    const TDateTime now = moment(offsetMinutes);
    // The unfiltered, ordered rows that the peel-off and open patterns are laid over.
    const QList<RefRow> all = reference(groups, user, lowPriority, now);

    // Peeled-off entries of three kinds: at the row's priority (stays off),
    // one below (comes back), and an older entry above a newer one (the
    // first decides); open notes.
    TPeeledList peeled;
    QSet<int32_t> open;
    for (int i = 0; i < all.size(); ++i) {
        if (peelEvery && i % peelEvery == 0) {
            // k cycles 0, 1, 2 over the peeled rows. With peelEvery 3, rows 0, 3, 6 and 9 get k =
            // 0, 1, 2 and 0.
            const int k = (i / peelEvery) % 3;
            if (k == 0)
                peeled << TPeeledEntry{all[i].id, all[i].priority};
            else if (k == 1)
                peeled << TPeeledEntry{all[i].id, all[i].priority - 1};
            else
                peeled << TPeeledEntry{all[i].id, all[i].priority + 5}
                       << TPeeledEntry{all[i].id, 0};
        }
        // Marks rows whose index leaves remainder 1: with openEvery 4 these are rows 1, 5, 9 and
        // so on.
        if (openEvery && i % openEvery == 1)
            open << all[i].id;
    }
    // The load's own rules over the statement's rows, without a limit.
    QList<RefRow> accepted;
    // Gives each accepted row's fields by key, because a tied row may stand at a position other
    // than its own.
    QHash<int32_t, RefRow> byId;
    for (const RefRow& r : all) {
        // The same two exclusions the selection applies, here evaluated over the whole list.
        if (StaysPeeledOff(peeled, r.id, r.priority) || open.contains(r.id))
            continue;
        accepted << r;
        byId.insert(r.id, r);
    }

    TDesktopSelection s;
    s.UserID = user;
    s.LowPriority = lowPriority;
    s.Groups = &groups;
    s.Now = now;
    s.Limit = limit;
    s.Peeled = peeled;
    // Captures open by reference; the set outlives the call that uses it.
    s.IsOpen = [&open](int32_t id) { return open.contains(id); };
    m.BeginWork();
    // Runs inside the update transaction begun just before it, then committed.
    const QList<TDesktopRow> got = SelectDesktopNotes(m.UpdateTransaction(), s);
    m.CommitWork();

    // With limit 40 and, say, 1000 accepted rows, 40 are expected; with 100000, every accepted
    // row.
    QCOMPARE(got.size(), std::min<qsizetype>(limit, accepted.size()));
    QSet<int32_t> seen;
    for (int i = 0; i < got.size(); ++i) {
        const TDesktopRow& g = got[i];
        // Each key may appear only once in the result.
        QVERIFY2(!seen.contains(g.IDKey), qPrintable(QStringLiteral("twice: %1").arg(g.IDKey)));
        seen << g.IDKey;
        // Where the statement itself leaves the order open (equal anchor,
        // priority and start), any of the tied rows may stand here.
        QVERIFY2(byId.contains(g.IDKey),
                 qPrintable(QStringLiteral("row %1: %2 is not selected").arg(i).arg(g.IDKey)));
        const RefRow& r = byId[g.IDKey];
        // The keys, not the ids, must match position by position, so rows tied in the statement
        // may swap places.
        QVERIFY2(r.orderKey() == accepted[i].orderKey(),
                 qPrintable(QStringLiteral("row %1: %2 (priority %3) where the statement has "
                                           "%4 (priority %5)")
                                .arg(i)
                                .arg(g.IDKey)
                                .arg(r.priority)
                                .arg(accepted[i].id)
                                .arg(accepted[i].priority)));
        // Once the order holds, every field of the chosen row must agree with the statement's row
        // for the same key.
        QCOMPARE(g.Priority, r.priority);
        QCOMPARE(g.Anchor, r.anchor == 1);
        QCOMPARE(g.STime, r.stimeValue);
        QCOMPARE(g.ETime, r.etime);
        QCOMPARE(g.Title, r.title);
    }
}

void TestDesktopSelect::priorityAgreesWithTheView_data()
{
    // Offsets are in milliseconds, so moments just off a whole hour can be tested.
    QTest::addColumn<qint64>("offsetMs"); // from the base moment
    const qint64 minute = 60000;
    // 29, 30 and 31 minutes lie around the whole hour after Base; 3 days plus 1 minute lies off
    // the grid.
    for (qint64 minutes : {0, 30, 29, 31, -24 * 60, 3 * 24 * 60 + 1, 10 * 24 * 60, -45 * 24 * 60})
        QTest::addRow("%lld minutes", minutes) << minutes * minute;
    // Most starts lie on whole or half hours: just before one of them.
    QTest::newRow("a millisecond before the hour") << 30 * minute - 1;
    // Paired with the previous case, this brackets the hour by one millisecond on each side.
    QTest::newRow("a millisecond after the hour") << 30 * minute + 1;
}

void TestDesktopSelect::priorityAgreesWithTheView()
{
    QFETCH(qint64, offsetMs);
    // Every note, whatever its user or state: the rule in the database and
    // here give the same integer.
    const TDateTime now = msecsToDateTime(dateTimeToMSecs(Base) + offsetMs);
    TdbmNotes& m = Db->module();
    // Every curve in FUSENTYPE by key, including the ones this test inserted.
    QHash<int32_t, TPriorityParams> curves;
    TDbQuery t(m.ReadTransaction(),
               {"select IDKEY, INITVAL, SSPAN, SVAL, EVAL, ESPAN, CLOSEVAL from FUSENTYPE"});
    t.open();
    while (t.next()) {
        TPriorityParams p;
        p.INITVAL = t.field("INITVAL").asInt();
        p.SSPAN = t.field("SSPAN").asInt();
        p.SVAL = t.field("SVAL").asInt();
        p.EVAL = t.field("EVAL").asInt();
        p.ESPAN = t.field("ESPAN").asInt();
        p.CLOSEVAL = t.field("CLOSEVAL").asInt();
        curves.insert(t.field("IDKEY").asInt(), p);
    }
    // The bare view with no user, group or completion filter, so every note is checked.
    TDbQuery q(m.ReadTransaction(), {"select V.IDKEY, V.FTYPE, V.STIME, V.ETIME, V.PRIORITY",
                                     "from (" + ViewSource + ") V"});
    q.setParam("NOW", now);
    q.open();
    int rows = 0;
    while (q.next()) {
        // QHash::value gives a default TPriorityParams for a key that is missing, the same as for
        // a NULL type.
        TPriorityParams p =
            q.isNull("FTYPE") ? TPriorityParams() : curves.value(q.field("FTYPE").asInt());
        p.STime = q.field("STIME").asDateTime();
        p.ETime = q.field("ETIME").asDateTime();
        const int id = q.field("IDKEY").asInt();
        // Any difference in integer priority for any note fails, and the message names both
        // values.
        QVERIFY2(CalcPriority(p, now) == q.field("PRIORITY").asInt(),
                 qPrintable(QStringLiteral("note %1: here %2, in the database %3")
                                .arg(id)
                                .arg(CalcPriority(p, now))
                                .arg(q.field("PRIORITY").asInt())));
        ++rows;
    }
    // Confirms the view returned every note, so no row escaped the check.
    QCOMPARE(rows, Notes);
}

void TestDesktopSelect::titlesOnRequest()
{
    TdbmNotes& m = Db->module();
    TFusenGroup groups(m);
    groups.Load();
    TDesktopSelection s;
    s.UserID = QStringLiteral("DefaultUser");
    s.Groups = &groups;
    s.Now = Base;
    s.Limit = 1200; // more keys than one read takes
    m.BeginWork();
    // Titles is left at its default here; the comparison below shows that the default reads them.
    const QList<TDesktopRow> with = SelectDesktopNotes(m.UpdateTransaction(), s);
    // Turning titles off must change nothing but the titles.
    s.Titles = false;
    const QList<TDesktopRow> without = SelectDesktopNotes(m.UpdateTransaction(), s);
    m.CommitWork();
    // More than 1000 rows means the keys really spanned more than one read.
    QVERIFY(with.size() > 1000);
    QCOMPARE(without.size(), with.size());
    for (int i = 0; i < with.size(); ++i) {
        // The same notes in the same order with and without titles.
        QCOMPARE(without[i].IDKey, with[i].IDKey);
        QVERIFY(without[i].Title.isEmpty());
        // Each title is checked against the table, one query per note.
        QCOMPARE(
            with[i].Title,
            Db->scalar(
                {QStringLiteral("select TITLE from FUSEN where IDKEY = %1").arg(with[i].IDKey)}));
    }
}

void TestDesktopSelect::noRoomReadsNothing()
{
    TdbmNotes& m = Db->module();
    TDesktopSelection s;
    s.UserID = QStringLiteral("DefaultUser");
    s.Now = Base;
    s.Limit = 0;
    m.BeginWork();
    // A limit of 0 and a negative limit both give an empty result. No Groups are set in this
    // selection.
    QVERIFY(SelectDesktopNotes(m.UpdateTransaction(), s).isEmpty());
    s.Limit = -3;
    QVERIFY(SelectDesktopNotes(m.UpdateTransaction(), s).isEmpty());
    m.CommitWork();
}

// Runs without a GUI application, since only database code is tested.
QTEST_GUILESS_MAIN(TestDesktopSelect)
#include "tst_desktopselect.moc"
