/*
 * Tests how the main form runs RSS checks, against a local feed server started from a Python
 * script. initTestCase starts that server once, reads its port from the first line it prints and
 * writes one feed file holding a single item; cleanupTestCase kills the server. Before each test,
 * init makes a fresh program folder with a copy of the initial database backup, a test platform
 * with its clock set to now, and a created form. Each test then adds one subscription row and
 * starts a run by the menu command, by a timer tick or directly. It checks the running-thread
 * count, the desktop reloads the form records, and the imported rows.
 */
#include "app/Main.h"
#include "db/DBModFusen.h"
#include "platform/ProgramFolder.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The main window with its desktop loads recorded.
class RecordingForm : public TMainForm
{
public:
    using TMainForm::TMainForm;
    // One entry per desktop load, with both flags written as 0 or 1; a call with arrange false and
    // beep true gives "load:0:1".
    QStringList loads;
    void LoadDesktopNotes(bool arrange, bool beep) override
    {
        loads << QStringLiteral("load:%1:%2").arg(arrange).arg(beep);
        TMainForm::LoadDesktopNotes(arrange, beep);
    }
};

// Runs one statement in its own unit of work and commits it before returning.
void exec(TdbmNotes& db, const QString& sql)
{
    db.BeginWork();
    TDbQuery q(db.UpdateTransaction(), QStringList{sql});
    q.execute();
    db.CommitWork();
}

// First column of the first row as a string, or an empty string when the query returns no rows.
QString scalar(TdbmNotes& db, const QString& sql)
{
    TDbQuery q(db.ReadTransaction(), QStringList{sql});
    q.open();
    return q.next() ? q.field(0).asString() : QString();
}

} // namespace

class TestRssWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void manualRunImportsAndReloads();
    void manualCommandWhileRunActive();
    void periodicRunDoesNotReload();
    void quitDuringSlowFetch();

private:
    void subscribe(const QString& path);
    QTemporaryDir FServed;
    QProcess FServer;
    int FPort = 0;
    std::unique_ptr<QTemporaryDir> FFolder;
    std::unique_ptr<TestPlatform> FPlatform;
    std::unique_ptr<TdbmNotes> FDb;
    std::unique_ptr<RecordingForm> FForm;
};

void TestRssWiring::initTestCase()
{
    FServer.setProgram(QStringLiteral("python3"));
    FServer.setArguments({QFINDTESTDATA("feed_server.py"), FServed.path()});
    FServer.start();
    QVERIFY(FServer.waitForStarted());
    // The server prints its port as its first line; the ten-second wait bounds its start-up.
    QVERIFY(FServer.waitForReadyRead(10000));
    FPort = FServer.readLine().trimmed().toInt();
    QVERIFY(FPort > 0);
    // The item is dated one hour before now, in the GMT form RSS uses for pubDate.
    const QString date = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(
        QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    QFile f(FServed.filePath(QStringLiteral("a.xml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<rss version=\"2.0\"><channel><item><title>取り込み</title>"
                           "<link>http://x/1</link><pubDate>%1</pubDate></item></channel></rss>")
                .arg(date)
                .toUtf8());
}

void TestRssWiring::cleanupTestCase()
{
    FServer.kill();
    FServer.waitForFinished();
}

void TestRssWiring::init()
{
    FFolder = std::make_unique<QTemporaryDir>();
    TProgramFolder::setOverride(FFolder->path());
    const QString target = FFolder->filePath(QStringLiteral("INITIALDB.FBK"));
    QVERIFY(QFile::copy(TestDatabase::initialBackup(), target));
    // QFile::copy keeps the source's permissions, so the copy is made owner-writable here.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    FPlatform = std::make_unique<TestPlatform>();
    FPlatform->setNow(TDateTime::fromQDateTime(QDateTime::currentDateTime()));
    FDb = std::make_unique<TdbmNotes>();
    FForm = std::make_unique<RecordingForm>(*FDb);
    QVERIFY(FForm->FormCreate());
    // Clears what FormCreate recorded, so each test sees only its own loads and platform output.
    FForm->loads.clear();
    FPlatform->clear(); // the start-up restore has spoken
}

void TestRssWiring::cleanup()
{
    // A test that already exited the form, like quitDuringSlowFetch, is not exited a second time.
    if (FForm && !FForm->FExitRequested)
        FForm->actExitExecute();
    FForm.reset();
    FDb.reset();
    FPlatform.reset();
    TProgramFolder::setOverride(QString());
    FFolder.reset();
}

void TestRssWiring::subscribe(const QString& path)
{
    // The feed URI is the local server's port followed by the given path; the row is enabled for
    // DefaultUser.
    exec(*FDb, QStringLiteral("insert into RSSCONFIG (USERID, TITLE, FEEDURI, DATESPAN, FUSENTYPE, "
                              "FUSENGROUP, ENABLED) values ('DefaultUser', 'f', "
                              "'http://127.0.0.1:%1%2', 7, 5, 0, 1)")
                   .arg(FPort)
                   .arg(path));
}

void TestRssWiring::manualRunImportsAndReloads()
{
    subscribe(QStringLiteral("/feed/a.xml"));
    FForm->actRssCheckExecute();
    // The thread count is 1 right after the command and must drop to 0 within 20 s. A manual run
    // then reloads the desktop once with arrange off and beep on.
    QCOMPARE(FForm->FRssThreadCount.load(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(FForm->FRssThreadCount.load(), 0, 20000);
    QCOMPARE(FForm->loads, QStringList{QStringLiteral("load:0:1")});
    QCOMPARE(scalar(*FDb, QStringLiteral("select TITLE from FUSEN where GUID = 'http://x/1'")),
             QStringLiteral("取り込み"));
    QVERIFY(FPlatform->log.isEmpty());
}

void TestRssWiring::manualCommandWhileRunActive()
{
    // The /slow path keeps the first run busy while the second command arrives.
    subscribe(QStringLiteral("/slow"));
    FForm->actRssCheckExecute();
    QCOMPARE(FForm->FRssThreadCount.load(), 1);
    FForm->actRssCheckExecute();
    QCOMPARE(FForm->FRssThreadCount.load(), 1); // nothing more started
    QCOMPARE(FPlatform->messages, QStringList{QStringLiteral("フィードの取り込み処理中です")});
}

void TestRssWiring::periodicRunDoesNotReload()
{
    subscribe(QStringLiteral("/feed/a.xml"));
    // With the tick count at zero, the timer handler starts a run. A run started this way imports
    // the item but never reloads the desktop.
    FForm->FTickCount = 0;
    FForm->TimerMTimer(); // tick 0 starts a run
    QCOMPARE(FForm->FRssThreadCount.load(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(FForm->FRssThreadCount.load(), 0, 20000);
    QVERIFY(FForm->loads.isEmpty());
    QCOMPARE(scalar(*FDb, QStringLiteral("select count(*) from FUSEN where GUID = 'http://x/1'")),
             QStringLiteral("1"));
}

void TestRssWiring::quitDuringSlowFetch()
{
    subscribe(QStringLiteral("/slow"));
    FForm->StartRssThread(false);
    // Gives the run time to be inside the slow fetch before the exit.
    QTest::qWait(1500);
    QCOMPARE(FForm->FRssThreadCount.load(), 1);
    QElapsedTimer t;
    t.start();
    FForm->actExitExecute();
    // Exit must take under 3 s and leave no thread counted, so it does not wait for the slow fetch
    // to end.
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(FForm->FRssThreadCount.load(), 0);
}

QTEST_MAIN(TestRssWiring)
#include "tst_rsswiring.moc"
