/*
 * Runs the RSS import thread end to end against a local Python feed server that is started once
 * for the whole test case and serves RSS 2.0 files written into a temporary directory. Before each
 * test, init builds a fresh TestPlatform and TestDatabase. A test then writes feeds with
 * writeFeed, subscribes to them through RSSCONFIG rows with addFeed, and runs a TRssThread to
 * completion with run(). Afterwards it checks the FUSEN notes, RSSCONFIG.LASTUPDATE and
 * TRssThread::LastFeedError. FNow is the run's start time cut to whole seconds, so dates written
 * as RFC 822 text compare equal to what the thread stores.
 */
#include "db/PasswordCipher.h"
#include "feeds/RssThread.h"
#include "support/SearchIndexCheck.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One RSS item as writeFeed emits it; an empty link or date leaves that element out entirely.
struct TItem
{
    QString title;
    QString link;
    QString date; // RFC 822, empty for none
    QString description;
    QStringList categories;
};

// RFC 822 text has whole-second precision, which is why init drops FNow's milliseconds before any
// date is built from it.
QString rfc822(const QDateTime& local)
{
    return local.toUTC().toString(QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

QString esc(QString s)
{
    // '&' must be replaced before '<': done the other way round, "<" would become "&lt;" and then
    // "&amp;lt;". Example: "a<b&c" becomes "a&lt;b&amp;c".
    return s.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"));
}

} // namespace

class TestRssThread : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void noSubscriptionCommitsNothing();
    void importsItemsAsNotes();
    void dateWindow_data();
    void dateWindow();
    void lastUpdateIsTheLastInsertedInFeedOrder();
    void filters_data();
    void filters();
    void keyIsCaseInsensitiveAndSeesEveryNote();
    void twoFeedsOneLinkImportedOnce();
    void deletedNoteIsImportedAgain();
    void overlongValuesAreCutNotFatal();
    void placementCascade();
    void databaseErrorRollsBackTheWholeRun();
    void failingFeedsAreSkipped_data();
    void failingFeedsAreSkipped();
    void basicAuthentication();
    void redirectsAreFollowed();
    void stopAbortsASlowFetch();
    void httpsIsVerified();

private:
    void writeFeed(const QString& name, const QList<TItem>& items);
    int addFeed(const QString& path, const QString& extraColumns = {},
                const QString& extraValues = {});
    TRssRunSettings settings() const;
    // Blocks until the thread ends; FRun keeps the finished thread so Committed, Error and
    // Imported can still be read afterwards.
    TRssThread& run(const TRssRunSettings& s);
    TRssThread& run() { return run(settings()); }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path);
    }
    // The default "1=1" counts every FUSEN row, including rows a test inserted by hand.
    int count(const QString& where = QStringLiteral("1=1"));

    // Root the feed server serves; the server also writes requests.log here, which
    // basicAuthentication reads.
    QTemporaryDir FServed;
    QProcess FServer;
    // Zero until initTestCase reads the server's port, so url() is only meaningful after that.
    int FPort = 0;
    std::unique_ptr<TestPlatform> FPlatform;
    std::unique_ptr<TestDatabase> FDb;
    // Reset in cleanup before FDb, so the thread object is gone before its database is torn down.
    std::unique_ptr<TRssThread> FRun;
    QDateTime FNow;
};

void TestRssThread::initTestCase()
{
    FServer.setProgram(QStringLiteral("python3"));
    // The served directory is passed as an argument; the server prints its listening port as its
    // first line of output.
    FServer.setArguments({QFINDTESTDATA("feed_server.py"), FServed.path()});
    FServer.start();
    QVERIFY(FServer.waitForStarted());
    QVERIFY(FServer.waitForReadyRead(10000));
    // toInt yields 0 on unparsable output, which the next check turns into a failure.
    FPort = FServer.readLine().trimmed().toInt();
    QVERIFY(FPort > 0);
}

void TestRssThread::cleanupTestCase()
{
    FServer.kill();
    FServer.waitForFinished();
}

void TestRssThread::init()
{
    FPlatform = std::make_unique<TestPlatform>();
    FDb = std::make_unique<TestDatabase>();
    FNow = QDateTime::currentDateTime();
    // Example: 10:15:30.734 becomes 10:15:30.000, matching what an RFC 822 round trip gives back.
    FNow = FNow.addMSecs(-FNow.time().msec());
}

void TestRssThread::cleanup()
{
    // Teardown runs in reverse order of dependency: the thread first, then the database, then the
    // platform.
    FRun.reset();
    FDb.reset();
    FPlatform.reset();
}

void TestRssThread::writeFeed(const QString& name, const QList<TItem>& items)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss "
                     "version=\"2.0\"><channel><title>t</title>\n";
    for (const TItem& i : items) {
        doc += "<item><title>" + esc(i.title).toUtf8() + "</title>";
        if (!i.link.isEmpty())
            doc += "<link>" + esc(i.link).toUtf8() + "</link>";
        doc += "<description>" + esc(i.description).toUtf8() + "</description>";
        for (const QString& c : i.categories)
            doc += "<category>" + esc(c).toUtf8() + "</category>";
        // The date is not escaped; rfc822 output contains neither '&' nor '<'.
        if (!i.date.isEmpty())
            doc += "<pubDate>" + i.date.toUtf8() + "</pubDate>";
        doc += "</item>\n";
    }
    doc += "</channel></rss>\n";
    // WriteOnly truncates, so tests can rewrite a feed under the same name between runs of one
    // subscription.
    QFile f(FServed.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(doc);
}

int TestRssThread::addFeed(const QString& path, const QString& extraColumns,
                           const QString& extraValues)
{
    // Every subscription belongs to User1, with DATESPAN 7, FUSENTYPE 5, group 0 and enabled.
    // Optional columns and values are appended after a leading comma. A path starting with "http"
    // is used as given; any other path is appended to the local server's address.
    FDb->exec({QStringLiteral("insert into RSSCONFIG (USERID, TITLE, FEEDURI, DATESPAN, FUSENTYPE, "
                              "FUSENGROUP, ENABLED%1) values ('User1', 'feed', '%2', 7, 5, 0, 1%3)")
                   .arg(extraColumns.isEmpty() ? QString() : QStringLiteral(", ") + extraColumns,
                        path.startsWith(QLatin1String("http")) ? path : url(path),
                        extraValues.isEmpty() ? QString() : QStringLiteral(", ") + extraValues)});
    // Takes the highest SEQNUM as the new row's key, which relies on the keys growing with each
    // insert.
    return FDb->scalar({QStringLiteral("select max(SEQNUM) from RSSCONFIG")}).toInt();
}

TRssRunSettings TestRssThread::settings() const
{
    TRssRunSettings s;
    s.Database = FDb->params();
    s.StartTime = TDateTime::fromQDateTime(FNow);
    // The notes' owner "Me" differs from the subscriptions' USERID User1, so tests can tell the
    // two apart: notes carry Me, and LastFeedError is looked up by User1.
    s.UserID = QStringLiteral("Me");
    s.AlphaBlend = 200;
    s.WorkWidth = 1024;
    s.WorkHeight = 768;
    s.TotalTimeoutMs = 5000;
    return s;
}

TRssThread& TestRssThread::run(const TRssRunSettings& s)
{
    // Replacing FRun destroys the previous, already finished thread of an earlier run in the same
    // test.
    FRun = std::make_unique<TRssThread>(s);
    FRun->start();
    // qFatal aborts the whole binary rather than letting a still running thread outlive the test
    // objects.
    if (!FRun->wait(60000))
        qFatal("the run did not end");
    return *FRun;
}

int TestRssThread::count(const QString& where)
{
    return FDb->scalar({QStringLiteral("select count(*) from FUSEN where ") + where}).toInt();
}

void TestRssThread::noSubscriptionCommitsNothing()
{
    // The item is dated one day back, inside the span, so only the disabled flag keeps it out.
    writeFeed(QStringLiteral("a.xml"), {{"A", "http://x/a", rfc822(FNow.addDays(-1)), "", {}}});
    addFeed(QStringLiteral("/feed/a.xml"));
    FDb->exec({"update RSSCONFIG set ENABLED = 0"});
    QVERIFY(run().Committed());
    QCOMPARE(count(), 0);
    QVERIFY(FPlatform->log.isEmpty());
}

void TestRssThread::importsItemsAsNotes()
{
    // d1 falls inside the seven-day span; d2 lies an hour after the run's start.
    const QDateTime d1 = FNow.addDays(-2), d2 = FNow.addSecs(3600);
    writeFeed(QStringLiteral("a.xml"),
              {{"<b>Sale</b> 50% off", "http://x/1", rfc822(d1), "  Hello \n world ", {}},
               {"Second", "http://x/2", rfc822(d2), "", {}}});
    addFeed(QStringLiteral("/feed/a.xml"));
    TRssThread& r = run();
    QVERIFY2(r.Committed(), qPrintable(r.Error()));
    QCOMPARE(r.Imported(), 2);
    QCOMPARE(count(), 2);
    TDbQuery q(FDb->module().ReadTransaction(), {"select * from FUSEN order by IDKEY"});
    q.open();
    QVERIFY(q.next());
    QCOMPARE(q.field("USERID").asString(), QStringLiteral("Me"));
    QCOMPARE(q.field("FTYPE").asInt(), 5);
    QCOMPARE(q.field("FGROUP").asInt(), 0);
    // The markup is stripped from the title, while the literal "50%" stays.
    QCOMPARE(q.field("TITLE").asString(), QStringLiteral("Sale 50% off"));
    // Each description line is trimmed, and the lines are joined with CRLF. A blank line and
    // "Link: " plus the link follow, so "  Hello \n world " becomes "Hello\r\nworld".
    QCOMPARE(q.field("MEMO").asString(), QStringLiteral("Hello\r\nworld\r\n\r\nLink: http://x/1"));
    QCOMPARE(q.field("GUID").asString(), QStringLiteral("http://x/1"));
    QCOMPARE(q.field("STIME").asDateTime().toQDateTime(), d1);
    QCOMPARE(q.field("ETIME").asDateTime().toQDateTime(), FNow); // dated before the run
    QCOMPARE(q.field("BGCOLOR").asInt(), 13166335);              // the type's, the group has none
    QCOMPARE(q.field("TEXTCOLOR").asInt(), 0);
    QCOMPARE(q.field("ALPHABLEND").asInt(), 200);
    // The first note opens at top 150 and left 200 with size 400 by 100; each later note moves 20
    // down and 10 right, as the second one shows.
    QCOMPARE(q.field("P_TOP").asInt(), 150);
    QCOMPARE(q.field("P_LEFT").asInt(), 200);
    QCOMPARE(q.field("P_WIDTH").asInt(), 400);
    QCOMPARE(q.field("P_HEIGHT").asInt(), 100);
    QCOMPARE(q.field("COMPLETED").asInt(), 0);
    QCOMPARE(q.field("ANCHOR").asInt(), 0);
    QVERIFY(q.next());
    QCOMPARE(q.field("MEMO").asString(), QStringLiteral("\r\nLink: http://x/2"));
    QVERIFY(q.isNull("ETIME")); // dated after the run's start
    QCOMPARE(q.field("P_TOP").asInt(), 170);
    QCOMPARE(q.field("P_LEFT").asInt(), 210);
    q.close();
    // every item is found by the list search through its bit set
    QCOMPARE(StaleSearchIndex(FDb->module()), QStringList());

    // Group colours win over the type's; alpha 0 stores NULL.
    FDb->exec({"update FUSENGROUP set BGCOLOR = 255 where IDKEY = 0"});
    // After the first run, LASTUPDATE holds d2 (one hour ahead). The third item is two hours
    // ahead, so it still passes the window on the same subscription.
    writeFeed(QStringLiteral("a.xml"),
              {{"Third", "http://x/3", rfc822(FNow.addSecs(7200)), "", {}}});
    TRssRunSettings s = settings();
    s.AlphaBlend = 0;
    QVERIFY(run(s).Committed());
    // scalar returns text, hence the comparison against a string.
    QCOMPARE(FDb->scalar({"select BGCOLOR from FUSEN where GUID = 'http://x/3'"}),
             QStringLiteral("255"));
    QCOMPARE(count(QStringLiteral("GUID = 'http://x/3' and ALPHABLEND is null")), 1);
}

void TestRssThread::dateWindow_data()
{
    QTest::addColumn<int>("itemOffsetSecs"); // from the run's start; INT_MIN: no date
    QTest::addColumn<int>("lastUpdateOffsetSecs");
    QTest::addColumn<int>("dateSpan");
    QTest::addColumn<bool>("imported");
    const int day = 86400;
    // Rows show that the lower bound is the later of the span start and LASTUPDATE, with
    // LASTUPDATE itself excluded. They also show that span 0 admits only items dated after the
    // run's start, plus undated ones.
    QTest::newRow("inside span") << -3 * day << -10 * day << 7 << true;
    QTest::newRow("before span") << -8 * day << -10 * day << 7 << false;
    QTest::newRow("at last update") << -3 * day << -3 * day << 7 << false;
    QTest::newRow("a second after last update") << -3 * day + 1 << -3 * day << 7 << true;
    QTest::newRow("span 0, past") << -60 << -10 * day << 0 << false;
    QTest::newRow("span 0, future") << 60 << -10 * day << 0 << true;
    QTest::newRow("span 0, no date") << INT_MIN << -10 * day << 0 << true;
}

void TestRssThread::dateWindow()
{
    QFETCH(int, itemOffsetSecs);
    QFETCH(int, lastUpdateOffsetSecs);
    QFETCH(int, dateSpan);
    QFETCH(bool, imported);
    writeFeed(QStringLiteral("w.xml"),
              {{"W",
                "http://x/w",
                itemOffsetSecs == INT_MIN ? QString() : rfc822(FNow.addSecs(itemOffsetSecs)),
                "",
                {}}});
    // LASTUPDATE is stored as local wall-clock text, matching FNow's time zone.
    addFeed(
        QStringLiteral("/feed/w.xml"), QStringLiteral("LASTUPDATE"),
        QStringLiteral("'%1'").arg(
            FNow.addSecs(lastUpdateOffsetSecs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    // This overrides the DATESPAN of 7 that addFeed always writes.
    FDb->exec({QStringLiteral("update RSSCONFIG set DATESPAN = %1").arg(dateSpan)});
    QVERIFY(run().Committed());
    QCOMPARE(count(), imported ? 1 : 0);
    // An undated item takes the time of parsing, so it both starts at or after FNow and has no end
    // time.
    if (itemOffsetSecs == INT_MIN) {
        // The parse time: after the run's start, so no end time.
        QCOMPARE(count(QStringLiteral("ETIME is null")), 1);
        QCOMPARE(count(QStringLiteral("STIME >= '%1'")
                           .arg(FNow.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))),
                 1);
        // A second run does not import the undated item again.
        QVERIFY(run().Committed());
        // The item already exists by its link, so the second run adds nothing even though its date
        // is new.
        QCOMPARE(count(), 1);
    }
}

void TestRssThread::lastUpdateIsTheLastInsertedInFeedOrder()
{
    // The feed lists the newer item before the older one, so the last inserted item is not the
    // newest.
    const QDateTime newer = FNow.addDays(-1), older = FNow.addDays(-2);
    writeFeed(QStringLiteral("o.xml"), {{"A", "http://x/a", rfc822(newer), "", {}},
                                        {"B", "http://x/b", rfc822(older), "", {}},
                                        {"C", "http://x/c", rfc822(FNow.addDays(-30)), "", {}}});
    // The third item is 30 days old, outside the seven-day span, and is never inserted, so it
    // cannot set LASTUPDATE.
    const int seq = addFeed(QStringLiteral("/feed/o.xml"));
    QVERIFY(run().Committed());
    QCOMPARE(count(), 2);
    TDbQuery q(FDb->module().ReadTransaction(),
               {"select LASTUPDATE from RSSCONFIG where SEQNUM = :S"});
    q.setParam("S", seq);
    q.open();
    QVERIFY(q.next());
    // LASTUPDATE takes B's date, the last item inserted in feed order, not the maximum date seen.
    QCOMPARE(q.field("LASTUPDATE").asDateTime().toQDateTime(), older);
    q.close();
    // Nothing inserted: LASTUPDATE stays.
    QVERIFY(run().Committed());
    // Reopening the same query re-reads the row after the second run.
    q.open();
    QVERIFY(q.next());
    QCOMPARE(q.field("LASTUPDATE").asDateTime().toQDateTime(), older);
}

void TestRssThread::filters_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("imported");
    // Space-separated words match any one word, ignoring case: "banana" matches "Big Banana".
    QTest::newRow("title words") << "TITLEFILTER"
                                 << "apple banana" << QStringList{"Big Banana", "red apple pie"};
    // A comma does not split title words, so "apple,banana" matches as a single word and finds
    // nothing.
    QTest::newRow("title comma") << "TITLEFILTER"
                                 << "apple,banana" << QStringList{};
    QTest::newRow("title phrase") << "TITLEFILTER"
                                  << "\"red apple\"" << QStringList{"red apple pie"};
    // A filter made only of blanks imports nothing rather than everything.
    QTest::newRow("title blanks") << "TITLEFILTER"
                                  << "   " << QStringList{};
    // The content filter matches the description "a fruit" ignoring case.
    QTest::newRow("content") << "CONTFILTER"
                             << "FRUIT" << QStringList{"Big Banana"};
    // Only "red apple pie" carries a matching category ("NEWS"); cherry's "other" does not match.
    QTest::newRow("categories") << "CATFILTER"
                                << "news, sports" << QStringList{"red apple pie"};
}

void TestRssThread::filters()
{
    QFETCH(QString, column);
    QFETCH(QString, filter);
    QFETCH(QStringList, imported);
    writeFeed(QStringLiteral("f.xml"),
              {{"Big Banana", "http://x/1", rfc822(FNow.addDays(-1)), "a fruit", {}},
               {"red apple pie", "http://x/2", rfc822(FNow.addDays(-1)), "", {"NEWS"}},
               {"cherry", "http://x/3", rfc822(FNow.addDays(-1)), "", {"other"}}});
    QString quoted = filter;
    // Single quotes are doubled so the filter survives as an SQL string literal.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    addFeed(QStringLiteral("/feed/f.xml"), column, QLatin1Char('\'') + quoted + QLatin1Char('\''));
    QVERIFY(run().Committed());
    QStringList titles;
    TDbQuery q(FDb->module().ReadTransaction(), {"select TITLE from FUSEN order by IDKEY"});
    q.open();
    while (q.next())
        titles << q.field("TITLE").asString();
    QCOMPARE(titles, imported);
}

void TestRssThread::keyIsCaseInsensitiveAndSeesEveryNote()
{
    // Notes of another user and completed notes block their items too.
    FDb->exec({"insert into FUSEN (USERID, TITLE, GUID, COMPLETED) values ('Other', 'o', "
               "'HTTP://X/ONE', 0)"});
    FDb->exec({"insert into FUSEN (USERID, TITLE, GUID, COMPLETED) values ('Me', 'c', "
               "'http://x/two', 1)"});
    writeFeed(QStringLiteral("k.xml"),
              {{"one", "http://x/one", rfc822(FNow.addDays(-1)), "", {}},
               {"two", "http://X/TWO", rfc822(FNow.addDays(-1)), "", {}},
               {"three", "http://x/three", rfc822(FNow.addDays(-1)), "", {}},
               {"three again", "HTTP://x/three", rfc822(FNow.addDays(-1)), "", {}}});
    addFeed(QStringLiteral("/feed/k.xml"));
    QVERIFY(run().Committed());
    // Two hand-inserted rows plus one import: "three" is taken, and "three again" collides with it
    // inside the same run.
    QCOMPARE(count(), 3);
    QCOMPARE(count(QStringLiteral("TITLE = 'three'")), 1);
    QCOMPARE(count(QStringLiteral("TITLE = 'three again'")), 0);
}

void TestRssThread::twoFeedsOneLinkImportedOnce()
{
    // Both feeds link the same address. The first feed's insert blocks the second within one run.
    writeFeed(QStringLiteral("1.xml"),
              {{"first", "http://x/same", rfc822(FNow.addDays(-1)), "", {}}});
    writeFeed(QStringLiteral("2.xml"),
              {{"second", "http://x/same", rfc822(FNow.addDays(-1)), "", {}}});
    addFeed(QStringLiteral("/feed/1.xml"));
    addFeed(QStringLiteral("/feed/2.xml"));
    QVERIFY(run().Committed());
    QCOMPARE(count(), 1);
}

void TestRssThread::deletedNoteIsImportedAgain()
{
    writeFeed(QStringLiteral("d.xml"),
              {{"gone", "http://x/gone", rfc822(FNow.addDays(-1)), "", {}}});
    addFeed(QStringLiteral("/feed/d.xml"));
    QVERIFY(run().Committed());
    QCOMPARE(count(), 1);
    FDb->exec({"delete from FUSEN"});
    // Without clearing LASTUPDATE, the item's date would equal it and the date window would drop
    // it. Only the missing note then decides the outcome.
    FDb->exec({"update RSSCONFIG set LASTUPDATE = null"});
    QVERIFY(run().Committed());
    QCOMPARE(count(), 1);
}

void TestRssThread::overlongValuesAreCutNotFatal()
{
    const QString longTitle = QString(300, QChar(0x3042)); // あ x 300
    const QString longLink = QStringLiteral("http://x/") + QString(600, QLatin1Char('a'));
    writeFeed(QStringLiteral("l.xml"), {{longTitle, longLink, rfc822(FNow.addDays(-1)), "", {}}});
    addFeed(QStringLiteral("/feed/l.xml"));
    TRssThread& r = run();
    QVERIFY2(r.Committed(), qPrintable(r.Error()));
    QCOMPARE(count(), 1);
    // The title is cut to 255 characters and the GUID to 500, while the memo keeps the full link.
    QCOMPARE(FDb->scalar({"select TITLE from FUSEN"}), longTitle.left(255));
    QCOMPARE(FDb->scalar({"select GUID from FUSEN"}), longLink.left(500));
    QVERIFY(FDb->scalar({"select MEMO from FUSEN"}).endsWith(longLink));
    // The cut key is found again: no second import.
    FDb->exec({"update RSSCONFIG set LASTUPDATE = null"});
    // With the window reopened, the item is found by its cut key, so it is not imported a second
    // time.
    QVERIFY(run().Committed());
    QCOMPARE(count(), 1);
}

void TestRssThread::placementCascade()
{
    QList<TItem> items;
    for (int i = 0; i < 10; ++i)
        items.append({QStringLiteral("n%1").arg(i),
                      QStringLiteral("http://x/n%1").arg(i),
                      rfc822(FNow.addDays(-1)),
                      "",
                      {}});
    // Five items per feed, so the cascade has to carry across two subscriptions.
    writeFeed(QStringLiteral("p.xml"), items.mid(0, 5));
    writeFeed(QStringLiteral("q.xml"), items.mid(5));
    addFeed(QStringLiteral("/feed/p.xml"));
    addFeed(QStringLiteral("/feed/q.xml"));
    TRssRunSettings s = settings();
    // Worked example: from 170, 170 + 120 = 290 fits, so the top goes to 190; from 190, 310
    // exceeds 300, so every later note stays at 190.
    s.WorkHeight = 300; // top stops once top + 100 + 20 would pass 300
    s.WorkWidth = 1024;
    QVERIFY(run(s).Committed());
    TDbQuery q(FDb->module().ReadTransaction(), {"select P_TOP, P_LEFT from FUSEN order by IDKEY"});
    q.open();
    const int tops[] = {150, 170, 190, 190, 190, 190, 190, 190, 190, 190};
    for (int i = 0; i < 10; ++i) {
        QVERIFY(q.next());
        // Left never stops growing: 200, 210, and so on up to 290 for the tenth note.
        QCOMPARE(q.field("P_LEFT").asInt(), 200 + 10 * i); // one cascade across both feeds
        QCOMPARE(q.field("P_TOP").asInt(), tops[i]);
    }
}

void TestRssThread::databaseErrorRollsBackTheWholeRun()
{
    writeFeed(QStringLiteral("1.xml"), {{"one", "http://x/1", rfc822(FNow.addDays(-1)), "", {}}});
    writeFeed(QStringLiteral("2.xml"), {{"two", "http://x/2", rfc822(FNow.addDays(-1)), "", {}}});
    writeFeed(QStringLiteral("3.xml"), {{"boom", "http://x/3", rfc822(FNow.addDays(-1)), "", {}}});
    addFeed(QStringLiteral("/feed/1.xml"));
    addFeed(QStringLiteral("/feed/2.xml"));
    addFeed(QStringLiteral("/feed/3.xml"));
    // The trigger refuses only the third feed's item, after the first two feeds have already
    // inserted theirs.
    FDb->exec({"create exception E_REFUSE 'refused'"});
    FDb->exec({"create trigger FUSEN_REFUSE for FUSEN before insert as begin",
               "  if (NEW.TITLE = 'boom') then exception E_REFUSE; end"});
    // The exception and trigger are committed so that the thread's own connection sees them.
    FDb->module().CommitAll();
    TRssThread& r = run();
    QVERIFY(!r.Committed());
    QVERIFY(!r.Error().isEmpty());
    // The refusal undoes every feed's inserts and LASTUPDATE writes, not just those of the failing
    // feed.
    QCOMPARE(count(), 0);
    QCOMPARE(FDb->scalar({"select count(*) from RSSCONFIG where LASTUPDATE is not null"}),
             QStringLiteral("0"));
    QVERIFY(FPlatform->log.isEmpty()); // the run reports nothing
}

void TestRssThread::failingFeedsAreSkipped_data()
{
    QTest::addColumn<QString>("path");
    // /error, /big and /slow are server routes producing a 500, an oversized body and a body that
    // never ends.
    QTest::newRow("500") << "/error";
    QTest::newRow("404") << "/feed/missing.xml";
    QTest::newRow("not a feed") << "/feed/page.html";
    QTest::newRow("50 MB body") << "/big";
    QTest::newRow("endless body") << "/slow";
    QTest::newRow("no host") << "nonsense";
    QTest::newRow("closed port") << "http://127.0.0.1:1/feed/a.xml";
    QTest::newRow("other scheme") << "file:///etc/passwd";
    // TLS against a plain server: the request went to the named port and
    // failed there, it did not fall back to plain HTTP.
    QTest::newRow("https to a plain port")
        << QStringLiteral("https://127.0.0.1:%1/feed/ok.xml").arg(FPort);
}

void TestRssThread::failingFeedsAreSkipped()
{
    QFETCH(QString, path);
    // Gives the "not a feed" row an HTML page to fetch.
    QFile html(FServed.filePath(QStringLiteral("page.html")));
    QVERIFY(html.open(QIODevice::WriteOnly));
    html.write("<html><body>hi</body></html>");
    html.close();
    writeFeed(QStringLiteral("ok.xml"), {{"ok", "http://x/ok", rfc822(FNow.addDays(-1)), "", {}}});
    const int bad = addFeed(path.startsWith(QLatin1Char('/')) ? path : path);
    // The good feed comes after the bad one, so the test shows that the run continues past a
    // failure.
    const int good = addFeed(QStringLiteral("/feed/ok.xml"));
    TRssRunSettings s = settings();
    // The 3-second total timeout bounds the slow and oversized bodies, and the 20-second check
    // below enforces that bound.
    s.TotalTimeoutMs = 3000;
    QElapsedTimer t;
    t.start();
    QVERIFY(run(s).Committed());
    QVERIFY(t.elapsed() < 20000);
    QCOMPARE(count(), 1); // the good feed after the bad one still runs
    QCOMPARE(
        FDb->scalar({QStringLiteral(
                         "select count(*) from RSSCONFIG where LASTUPDATE is null and SEQNUM = %1")
                         .arg(bad)}),
        QStringLiteral("1"));
    // A failing feed records an error under its owner and SEQNUM, while a feed that succeeded
    // records none.
    QVERIFY(!TRssThread::LastFeedError(QStringLiteral("User1"), bad).isEmpty());
    QVERIFY(TRssThread::LastFeedError(QStringLiteral("User1"), good).isEmpty());
}

void TestRssThread::basicAuthentication()
{
    writeFeed(QStringLiteral("s.xml"),
              {{"secret", "http://x/s", rfc822(FNow.addDays(-1)), "", {}}});
    writeFeed(QStringLiteral("u.xml"), {{"inurl", "http://x/u", rfc822(FNow.addDays(-1)), "", {}}});
    writeFeed(QStringLiteral("n.xml"), {{"plain", "http://x/n", rfc822(FNow.addDays(-1)), "", {}}});
    writeFeed(QStringLiteral("w.xml"), {{"wrong", "http://x/w", rfc822(FNow.addDays(-1)), "", {}}});
    // The password is stored enciphered, so the thread must decipher it. The served path carries
    // the expected credentials, with "ä" percent-encoded as UTF-8.
    const QString stored = EncryptPassword(QStringLiteral("pässword"));
    addFeed(QStringLiteral("/auth/bob/p%C3%A4ssword/s.xml"),
            QStringLiteral("BASICAUTH, USERNAME, PASSWD"),
            QStringLiteral("1, 'bob', '%1'").arg(stored));
    // Credentials can also come from the URL's user-info part instead of RSSCONFIG columns.
    addFeed(QStringLiteral("http://amy:pw@127.0.0.1:%1/auth/amy/pw/u.xml").arg(FPort));
    addFeed(QStringLiteral("/feed/n.xml"));
    // The path expects a different password than the stored one, so this feed must fail.
    const int wrong = addFeed(QStringLiteral("/auth/bob/other/w.xml"),
                              QStringLiteral("BASICAUTH, USERNAME, PASSWD"),
                              QStringLiteral("1, 'bob', '%1'").arg(stored));
    QVERIFY(run().Committed());
    QCOMPARE(count(QStringLiteral("TITLE in ('secret', 'inurl', 'plain')")), 3);
    QCOMPARE(count(QStringLiteral("TITLE = 'wrong'")), 0);
    QVERIFY(!TRssThread::LastFeedError(QStringLiteral("User1"), wrong).isEmpty());
    // A feed without credentials of its own sends none.
    QFile log(FServed.filePath(QStringLiteral("requests.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    bool sawPlain = false;
    for (const QByteArray& line : log.readAll().split('\n'))
        if (line.startsWith("/feed/n.xml ")) {
            sawPlain = true;
            // The plain feed's log line must read exactly its path followed by " -".
            QCOMPARE(line, QByteArray("/feed/n.xml -"));
        }
    QVERIFY(sawPlain);
}

void TestRssThread::redirectsAreFollowed()
{
    writeFeed(QStringLiteral("r.xml"), {{"moved", "http://x/r", rfc822(FNow.addDays(-1)), "", {}}});
    writeFeed(QStringLiteral("rr.xml"),
              {{"too far", "http://x/rr", rfc822(FNow.addDays(-1)), "", {}}});
    // Three hops are followed; the twenty-hop feed is given up and imports nothing.
    addFeed(QStringLiteral("/redirect/3/r.xml"));
    addFeed(QStringLiteral("/redirect/20/rr.xml"));
    QVERIFY(run().Committed());
    QCOMPARE(count(QStringLiteral("TITLE = 'moved'")), 1);
    QCOMPARE(count(QStringLiteral("TITLE = 'too far'")), 0);
}

void TestRssThread::stopAbortsASlowFetch()
{
    const int seq = addFeed(QStringLiteral("/slow"));
    TRssRunSettings s = settings();
    // The timeout is far longer than the test waits, so only StopAll can end the fetch in time.
    s.TotalTimeoutMs = 120000;
    FRun = std::make_unique<TRssThread>(s);
    FRun->start();
    QTest::qWait(1500); // inside the endless body by now
    QElapsedTimer t;
    t.start();
    // StopAll is static and reaches the running thread without going through FRun.
    TRssThread::StopAll();
    QVERIFY(FRun->wait(10000));
    // Stopping must abort the blocked read within two seconds, not wait for it to end.
    QVERIFY(t.elapsed() < 2000);
    QVERIFY(FRun->Committed()); // what was done stays; the rest is skipped
    // The stopped feed records this fixed message as its last error.
    QCOMPARE(TRssThread::LastFeedError(QStringLiteral("User1"), seq),
             QStringLiteral("中断しました"));
}

// A TLS server whose certificate no authority signed: its feed is refused,
// so an https subscription cannot be served by whoever sits in between.
void TestRssThread::httpsIsVerified()
{
    QTemporaryDir tls;
    const QString cert = tls.filePath(QStringLiteral("cert.pem")),
                  key = tls.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                   "-out", cert});
    // Where openssl is missing or fails, the test is skipped rather than failed.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        QSKIP("openssl cannot make a certificate here");
    QProcess server;
    // Given a certificate and key, the same server script serves TLS on a port of its own,
    // separate from FPort.
    server.start(QStringLiteral("python3"),
                 {QFINDTESTDATA("feed_server.py"), FServed.path(), cert, key});
    QVERIFY(server.waitForReadyRead(10000));
    const int port = server.readLine().trimmed().toInt();
    QVERIFY(port > 0);
    writeFeed(QStringLiteral("tls.xml"),
              {{"tls", "http://x/tls", rfc822(FNow.addDays(-1)), "", {}}});
    const int seq = addFeed(QStringLiteral("https://127.0.0.1:%1/feed/tls.xml").arg(port));
    QVERIFY(run().Committed());
    QCOMPARE(count(), 0);
    const QString error = TRssThread::LastFeedError(QStringLiteral("User1"), seq);
    // The error must name the certificate, which shows that the connection reached the TLS
    // handshake.
    QVERIFY2(error.contains(QLatin1String("certificate"), Qt::CaseInsensitive), qPrintable(error));
    // The server was reached (the handshake got as far as the certificate).
    server.kill();
    server.waitForFinished();
}

// Builds a main without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRssThread)
#include "tst_rssthread.moc"
