// kwil_bench_feeds: one import run of a local 10,000-item feed into a
// database of 100,000 notes (parse + key look-up + insert, every index and
// trigger of the schema in place), and one run over 100 subscriptions whose
// feeds have not changed. The feeds come from a local HTTP server
// (python3 -m http.server on 127.0.0.1).
//
//   KWIL_BENCH_NOTES (100000), KWIL_BENCH_ITEMS (10000), KWIL_BENCH_FEEDS (100)
#include "NoteGenerator.h"
#include "db/FbServices.h"
#include "feeds/FeedParser.h"
#include "feeds/RssThread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>

namespace {

int envInt(const char* name, int fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

// Builds an RSS 2.0 document of `items` entries whose titles and links carry the prefix and the
// index, so no two feeds share an item. Item i is dated i seconds before `newest` and written in
// UTC with a GMT suffix; for example, item 3 of a feed whose newest time is 12:00:00 gets
// 11:59:57.
QByteArray feed(const QString& prefix, int items, const QDateTime& newest)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss "
                     "version=\"2.0\"><channel><title>b</title>\n";
    for (int i = 0; i < items; ++i) {
        const QString date =
            newest.addSecs(-i).toUTC().toString(QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        // The description holds escaped markup (&lt;p&gt;), so the parser receives it as text
        // inside the element and not as child elements.
        doc += QStringLiteral(
                   "<item><title>%1 記事 %2 の見出し</title><link>http://bench.example/%1/%2</link>"
                   "<description>&lt;p&gt;本文 %2: 会議の予定と REPORT "
                   "の締め切り&lt;/p&gt;</description>"
                   "<category>news</category><pubDate>%3</pubDate></item>\n")
                   .arg(prefix)
                   .arg(i)
                   .arg(date)
                   .toUtf8();
    }
    return doc + "</channel></rss>\n";
}

// Writes one file into the folder the HTTP server serves; a file that cannot be opened ends the
// benchmark through qFatal.
void write(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(data);
}

// Runs one import pass on this thread through Execute and returns its wall time in seconds,
// printing the CPU time used alongside it. A run that did not commit aborts the benchmark;
// otherwise the imported count is written to *imported.
double runOnce(TRssRunSettings s, int* imported)
{
    // The settings arrive by value, so each run gets its own start time without touching the
    // caller's copy.
    s.StartTime = TDateTime::fromQDateTime(QDateTime::currentDateTime());
    TRssThread run(s);
    QElapsedTimer t;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    t.start();
    run.Execute();
    const double secs = t.nsecsElapsed() / 1e9;
    getrusage(RUSAGE_SELF, &after);
    // User plus system CPU seconds of the whole process, so work on any other thread during the
    // run counts too.
    auto cpu = [](const rusage& r) {
        return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec +
               r.ru_stime.tv_usec / 1e6;
    };
    std::printf("  (cpu %.3f s, wall %.3f s)\n", cpu(after) - cpu(before), secs);
    if (!run.Committed())
        qFatal("the run failed: %s", qPrintable(run.Error()));
    *imported = run.Imported();
    return secs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int notes = envInt("KWIL_BENCH_NOTES", 100000);
    const int items = envInt("KWIL_BENCH_ITEMS", 10000);
    const int feeds = envInt("KWIL_BENCH_FEEDS", 100);
    // One folder holds the database and the other is the server's root, so only the feed files are
    // reachable over HTTP.
    QTemporaryDir dir, served;
    const QString file = dir.filePath(QStringLiteral("BENCH.FDB"));
    TServiceParams sp;
    sp.userName = QStringLiteral("SYSDBA");
    // The database is restored from INITIALDB.FBK, which sits next to the executable.
    FbServices::Restore(sp, QCoreApplication::applicationDirPath() + "/INITIALDB.FBK", file);
    TdbmNotes m;
    // With an empty server the attach name is the file path alone, with no host prefix.
    m.SetServer(QString());
    m.SetDBFile(file);
    m.SetUserName(QStringLiteral("SYSDBA"));
    m.Connect();
    TGenOptions o;
    o.notes = notes;
    const TGenStats st = TNoteGenerator::generate(m, o);
    std::printf("database: %d notes (%d feed items)\n", st.notes, st.feed);

    const QDateTime now = QDateTime::currentDateTime();
    // The big feed's newest item is 60 s old; each small feed has 20 items whose newest is 120 s
    // old.
    const QByteArray big = feed(QStringLiteral("big"), items, now.addSecs(-60));
    write(served.filePath(QStringLiteral("big.xml")), big);
    for (int i = 0; i < feeds; ++i)
        write(served.filePath(QStringLiteral("f%1.xml").arg(i)),
              feed(QStringLiteral("f%1").arg(i), 20, now.addSecs(-120)));

    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port, and -u keeps Python's output unbuffered, so the
    // start-up line that names the port reaches the pipe at once.
    server.start(QStringLiteral("python3"), {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                             "--directory", served.path()});
    // Waits up to 10 s for that first line; without it nothing can be fetched.
    if (!server.waitForReadyRead(10000))
        qFatal("no HTTP server");
    // If the line holds no "port N", the capture is empty and the port becomes 0.
    const int port = QRegularExpression(QStringLiteral("port (\\d+)"))
                         .match(QString::fromUtf8(server.readAll()))
                         .captured(1)
                         .toInt();

    // Parsing alone, for the record.
    QElapsedTimer t;
    t.start();
    // Times the parser alone on the same bytes, with no network and no database.
    const TFeedDocument doc = ParseFeed(big, TDateTime::fromQDateTime(now));
    std::printf("parse %d items (%.1f MB): %.3f s\n", int(doc.items.size()), big.size() / 1e6,
                t.nsecsElapsed() / 1e9);

    // Each statement runs in its own unit of work; with no savepoint open, CommitWork commits the
    // update transaction.
    auto exec = [&](const QString& sql) {
        m.BeginWork();
        TDbQuery q(m.UpdateTransaction(), QStringList{sql});
        q.execute();
        m.CommitWork();
    };
    exec(QStringLiteral("insert into RSSCONFIG (USERID, TITLE, FEEDURI, DATESPAN, FUSENTYPE, "
                        "FUSENGROUP, ENABLED) "
                        "values ('DefaultUser', 'big', 'http://127.0.0.1:%1/big.xml', 7, 5, 0, 1)")
             .arg(port));
    // The run receives this module's connection parameters and the generator's main user as its
    // user.
    TRssRunSettings s;
    s.Database = m.ConnectionParams();
    s.UserID = TNoteGenerator::mainUser();
    s.WorkWidth = 1920;
    s.WorkHeight = 1080;
    int imported = 0;
    // The same run with a title filter nothing passes: fetch + parse alone.
    exec(QStringLiteral("update RSSCONFIG set TITLEFILTER = 'nothing-matches'"));
    // Every item is rejected by the title filter, so this figure covers fetching, parsing and
    // filtering only.
    const double fetchParse = runOnce(s, &imported);
    std::printf("fetch + parse + filters, nothing passes: %.3f s\n", fetchParse);
    exec(QStringLiteral("update RSSCONFIG set TITLEFILTER = null"));
    // With the filter removed, the same feed is imported in full.
    const double bigSecs = runOnce(s, &imported);
    std::printf("one run, %d items imported: %.3f s = %.0f items/s (fetch + parse + look-up + "
                "insert + commit)\n",
                imported, bigSecs, imported / bigSecs);

    // Every item known: fetch + parse + 10,000 key look-ups.
    exec(QStringLiteral("update RSSCONFIG set LASTUPDATE = null"));
    // The items are already stored by the previous run, so the look-ups find them and the count
    // shows how many still got through.
    const double lookups = runOnce(s, &imported);
    std::printf("again, every key known (%d imported): %.3f s\n", imported, lookups);

    // Disables the big subscription so that the next two runs cover only the small feeds.
    exec(QStringLiteral("update RSSCONFIG set ENABLED = 0"));
    for (int i = 0; i < feeds; ++i)
        exec(
            QStringLiteral("insert into RSSCONFIG (USERID, TITLE, FEEDURI, DATESPAN, FUSENTYPE, "
                           "FUSENGROUP, ENABLED) "
                           "values ('DefaultUser', 'f', 'http://127.0.0.1:%1/f%2.xml', 7, 5, 0, 1)")
                .arg(port)
                .arg(i));
    const double first = runOnce(s, &imported);
    std::printf("%d subscriptions, first run imports %d items: %.3f s\n", feeds, imported, first);
    // The served files are unchanged since the first run.
    const double unchanged = runOnce(s, &imported);
    std::printf("%d subscriptions, feeds unchanged (%d imported): %.3f s\n", feeds, imported,
                unchanged);

    // Kills the server and waits for it, so the Python process does not outlive the benchmark.
    server.kill();
    server.waitForFinished();
    m.Disconnect();
    return 0;
}
