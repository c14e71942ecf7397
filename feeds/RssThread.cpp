/*
 * Runs one feed import on a worker thread. Execute attaches with the copied connection parameters,
 * opens a no-wait transaction and reads every enabled subscription with its resolved colours.
 * ImportFeed then fetches, parses and filters each feed, inserts the new items as notes, indexes
 * them and advances the feed's LASTUPDATE, with the commit coming only after the last feed. A
 * registry guarded by one mutex holds the live runs for StopAll and the last fetch or parse error
 * of each subscription for LastFeedError. FPosTop and FPosLeft carry over from feed to feed, so
 * the notes of the whole run cascade from one start position.
 */
#include "RssThread.h"

#include "FeedFetch.h"
#include "FeedFilters.h"
#include "FeedParser.h"
#include "db/DBModBase.h"
#include "db/PasswordCipher.h"
#include "db/SearchIndex.h"

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include <memory>

Q_LOGGING_CATEGORY(lcRss, "kwil.feeds")

namespace {

// Column lengths of FUSEN: a value longer than its column is cut rather
// than failing the run (and with it every later run) for good.
constexpr int TitleLength = 255;
constexpr int GuidLength = 500;

// Function-local statics are built on first use, so the registry exists whenever a run's
// constructor or destructor touches it, whatever the order of static initialisation.
QMutex& registryMutex()
{
    static QMutex m;
    return m;
}

QSet<TRssThread*>& liveRuns()
{
    static QSet<TRssThread*> s;
    return s;
}

// An entry is removed when a fetch and parse succeed, so a missing key means the last attempt went
// well or no attempt was made in this process.
QHash<QString, QString>& feedErrors()
{
    static QHash<QString, QString> h;
    return h;
}

// The newline keeps keys distinct where plain concatenation would not: user "u1" with sequence 23
// gives "u1\n23", while user "u12" with sequence 3 gives "u12\n3".
QString feedKey(const QString& userID, int seqNum)
{
    return userID + QLatin1Char('\n') + QString::number(seqNum);
}

// An empty error clears the entry instead of storing an empty string, so LastFeedError returns
// empty for both cases alike.
void setFeedError(const QString& userID, int seqNum, const QString& error)
{
    QMutexLocker lock(&registryMutex());
    if (error.isEmpty())
        feedErrors().remove(feedKey(userID, seqNum));
    else
        feedErrors().insert(feedKey(userID, seqNum), error);
}

} // namespace

// One enabled RSSCONFIG row with the colours already chosen between group and type; the password
// stays in stored form until a fetch with basic authentication deciphers it.
struct TRssThread::TFeedRow
{
    QString UserID;
    int SeqNum = 0;
    QString FeedUri;
    bool BasicAuth = false;
    QString UserName;
    QString Password; // stored form
    TDateTime LastUpdate;
    int DateSpan = 0;
    QString TitleFilter, ContFilter, CatFilter;
    int FusenType = 0, FusenGroup = 0;
    QVariant TextColor, BgColor, HTextColor;
};

// The statements are prepared once on the run's transaction and reused for every feed and item.
// Lookup compares GUIDs case-insensitively, so a key that differs only in case counts as known.
// Insert returns IDKEY for the search index, and Update locates the subscription by its old key
// columns.
struct TRssThread::TStatements
{
    explicit TStatements(TDbTransaction& tr)
        : Lookup(
              tr,
              {"select first 1 IDKEY from FUSEN",
               "where UPPER(GUID) = UPPER(CAST(:GUID as VARCHAR(500) CHARACTER SET UNICODE_FSS))"}),
          Insert(tr, {"INSERT INTO FUSEN(",
                      "USERID, FTYPE, FGROUP, TITLE, STIME, ETIME, MEMO, TEXTCOLOR,",
                      "BGCOLOR, HTEXTCOLOR, ALPHABLEND, P_TOP, P_LEFT, P_WIDTH, P_HEIGHT,",
                      "COMPLETED, ANCHOR, GUID", ")VALUES(",
                      ":USERID,:FTYPE,:FGROUP,:TITLE,:STIME,:ETIME,:MEMO,:TEXTCOLOR,",
                      ":BGCOLOR,:HTEXTCOLOR,:ALPHABLEND,:P_TOP,:P_LEFT,:P_WIDTH,:P_HEIGHT,",
                      ":COMPLETED,:ANCHOR,:GUID", ")", "RETURNING IDKEY"}),
          Index(tr), Update(tr, {"UPDATE RSSCONFIG SET ", "LASTUPDATE = :LASTUPDATE",
                                 "WHERE USERID = :OLD_USERID AND SEQNUM = :OLD_SEQNUM"})
    {}
    TDbQuery Lookup;
    TDbQuery Insert;
    TSearchIndexWriter Index;
    TDbQuery Update;
};

// The lambda copies the settings and fills Database on the calling thread before the delegated
// constructor runs, so the worker never needs db itself.
TRssThread::TRssThread(const TdbmBase& db, const TRssRunSettings& settings, QObject* parent)
    : TRssThread(
          [&] {
              TRssRunSettings s = settings;
              s.Database = db.ConnectionParams();
              return s;
          }(),
          parent)
{}

// Registering under the mutex makes the run reachable by StopAll from the moment it exists.
TRssThread::TRssThread(const TRssRunSettings& settings, QObject* parent)
    : QThread(parent), FSettings(settings), FPosTop(settings.PosTop), FPosLeft(settings.PosLeft)
{
    QMutexLocker lock(&registryMutex());
    liveRuns().insert(this);
}

// Unregistering comes first, so StopAll no longer reaches a run that is being destroyed. Setting
// FStop then aborts a fetch in progress and ends the feed loop, so wait() returns soon.
TRssThread::~TRssThread()
{
    {
        QMutexLocker lock(&registryMutex());
        liveRuns().remove(this);
    }
    FStop = true;
    wait();
}

// Holding the mutex while looping keeps any run from unregistering mid-loop; Stop only sets the
// atomic flag, so the lock is held briefly.
void TRssThread::StopAll()
{
    QMutexLocker lock(&registryMutex());
    for (TRssThread* t : liveRuns())
        t->Stop();
}

QString TRssThread::LastFeedError(const QString& userID, int seqNum)
{
    QMutexLocker lock(&registryMutex());
    return feedErrors().value(feedKey(userID, seqNum));
}

void TRssThread::run()
{
    Execute();
}

void TRssThread::Execute()
{
    TDbConnection db; // declared first: the transaction and statements end before it
    std::unique_ptr<TDbTransaction> tr;
    try {
        db.connect(FSettings.Database);
        // No wait: a subscription row another run holds fails this run at
        // once instead of stalling it.
        tr = std::make_unique<TDbTransaction>(db, TDbTransaction::Mode::NoWait);
        tr->start();
        // All rows are read and the query closed before the statements are prepared and the feeds
        // fetched.
        std::vector<TFeedRow> feeds;
        {
            TDbQuery q(*tr,
                       {"select R.*,G.TEXTCOLOR G_TCOL,G.BGCOLOR G_BCOL,G.HTEXTCOLOR G_HCOL,",
                        " T.TEXTCOLOR T_TCOL,T.BGCOLOR T_BCOL,T.HTEXTCOLOR T_HCOL from RSSCONFIG R",
                        "join FUSENTYPE T on R.FUSENTYPE=T.IDKEY",
                        "join FUSENGROUP G on R.FUSENGROUP=G.IDKEY", "where R.ENABLED=1"});
            q.open();
            while (q.next()) {
                TFeedRow f;
                f.UserID = q.field("USERID").asString();
                f.SeqNum = q.field("SEQNUM").asInt();
                f.FeedUri = q.field("FEEDURI").asString();
                f.BasicAuth = q.field("BASICAUTH").asBool();
                f.UserName = q.field("USERNAME").asString();
                f.Password = q.field("PASSWD").asString();
                f.LastUpdate = q.field("LASTUPDATE").asDateTime();
                f.DateSpan = q.field("DATESPAN").asInt();
                f.TitleFilter = q.field("TITLEFILTER").asString();
                f.ContFilter = q.field("CONTFILTER").asString();
                f.CatFilter = q.field("CATFILTER").asString();
                f.FusenType = q.field("FUSENTYPE").asInt();
                f.FusenGroup = q.field("FUSENGROUP").asInt();
                // A non-NULL group colour wins over the type's. Both may be NULL, and the NULL
                // QVariant is kept so the insert later writes NULL for it.
                auto colour = [&](const char* group, const char* type) {
                    return q.isNull(QLatin1String(group)) ? q.field(QLatin1String(type)).value()
                                                          : q.field(QLatin1String(group)).value();
                };
                f.TextColor = colour("G_TCOL", "T_TCOL");
                f.BgColor = colour("G_BCOL", "T_BCOL");
                f.HTextColor = colour("G_HCOL", "T_HCOL");
                feeds.push_back(std::move(f));
            }
        }
        TStatements st(*tr);
        // FStop is checked before each feed. Stopping skips the remaining feeds, but the feeds
        // already imported are still committed.
        for (TFeedRow& feed : feeds) {
            if (FStop)
                break;
            ImportFeed(st, feed);
        }
        tr->commit();
        FCommitted = true;
    } catch (const EDatabaseError& e) {
        // Nothing of the run stays: no note and no LASTUPDATE.
        FError = QString::fromUtf8(e.what());
        qCWarning(lcRss) << "feed import rolled back:" << e.what();
        // The rollback discards the notes already counted, so the count returns to zero.
        FImported = 0;
        // Errors from the rollback itself are swallowed, so FError keeps the original cause.
        if (tr && tr->isActive()) {
            try {
                tr->rollback();
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception& e) {
        // Any other exception also ends the run uncommitted, with FError set and the count reset.
        FError = QString::fromUtf8(e.what());
        FImported = 0;
        qCWarning(lcRss) << "feed import ended:" << e.what();
    }
    // The transaction is destroyed before the connection goes, and disconnect errors are swallowed
    // so that no exception leaves the thread.
    tr.reset();
    try {
        db.disconnect();
    } catch (const std::exception&) {
    }
}

// Fetch and parse failures are recorded for the subscription and the feed is skipped without
// throwing, so the other feeds go on. Database errors propagate and roll back the whole run.
void TRssThread::ImportFeed(TStatements& st, TFeedRow& feed)
{
    const QStringList categories = SplitCategoryList(feed.CatFilter);

    TFetchRequest req;
    req.url = feed.FeedUri;
    req.basicAuth = feed.BasicAuth;
    if (feed.BasicAuth) {
        req.userName = feed.UserName;
        req.password = DecryptPassword(feed.Password);
    }
    req.connectTimeoutMs = FSettings.ConnectTimeoutMs;
    req.totalTimeoutMs = FSettings.TotalTimeoutMs;
    req.maxBytes = FSettings.MaxBytes;
    // Passing &FStop lets Stop abort this fetch from another thread.
    const TFetchResult fetched = FetchFeed(req, &FStop);
    if (!fetched.ok) {
        setFeedError(feed.UserID, feed.SeqNum, fetched.error);
        return;
    }
    const TFeedDocument doc =
        ParseFeed(fetched.body, TDateTime::fromQDateTime(QDateTime::currentDateTime()));
    if (!doc.ok) {
        setFeedError(feed.UserID, feed.SeqNum,
                     QStringLiteral("フィードを読めません: ") + doc.error);
        return;
    }
    setFeedError(feed.UserID, feed.SeqNum, QString());

    // With DateSpan 7, an item must be newer than seven days before the run's start time.
    const TDateTime windowStart = FSettings.StartTime.addDays(-feed.DateSpan);
    TDateTime lastInserted;
    for (const TFeedItem& item : doc.items) {
        const TDateTime d = item.date;
        // Both comparisons are strict. An item dated exactly at LastUpdate is skipped, so the item
        // that set LASTUPDATE last time is not imported again.
        if (!(d > feed.LastUpdate) || !(d > windowStart))
            continue;
        if (!MatchWords(feed.TitleFilter, item.title) ||
            !MatchWords(feed.ContFilter, item.description) ||
            !MatchCategories(item.categories, categories))
            continue;
        // The key is cut once and used for both the lookup and the insert, so an overlong GUID
        // still matches its stored, cut form.
        const QString key = CutToColumn(ItemKey(item), GuidLength);
        st.Lookup.setParam("GUID", key);
        st.Lookup.open();
        const bool known = st.Lookup.next();
        st.Lookup.close();
        if (known)
            continue;

        TDbQuery& ins = st.Insert;
        ins.setParam("USERID", FSettings.UserID);
        ins.setParam("FTYPE", feed.FusenType);
        ins.setParam("FGROUP", feed.FusenGroup);
        ins.setParam("P_TOP", FPosTop);
        ins.setParam("P_LEFT", FPosLeft);
        ins.setParam("P_WIDTH", FSettings.PosWidth);
        ins.setParam("P_HEIGHT", FSettings.PosHeight);
        auto colour = [&](const char* name, const QVariant& v) {
            if (v.isNull())
                ins.setNull(QLatin1String(name));
            else
                ins.setParam(QLatin1String(name), v.toInt());
        };
        colour("BGCOLOR", feed.BgColor);
        colour("TEXTCOLOR", feed.TextColor);
        colour("HTEXTCOLOR", feed.HTextColor);
        // An AlphaBlend of 0 is stored as NULL.
        if (FSettings.AlphaBlend != 0)
            ins.setParam("ALPHABLEND", FSettings.AlphaBlend);
        else
            ins.setNull("ALPHABLEND");
        const QString title = CutToColumn(StripTags(item.title), TitleLength);
        const QString memo =
            TrimLines(StripTags(item.description)) + QStringLiteral("\r\nLink: ") + item.link;
        ins.setParam("TITLE", title);
        ins.setParam("MEMO", memo);
        ins.setParam("STIME", d);
        // An item dated at or after the run's start time gets a NULL ETIME; an older item ends at
        // the start time.
        if (d >= FSettings.StartTime)
            ins.setNull("ETIME");
        else
            ins.setParam("ETIME", FSettings.StartTime);
        ins.setParam("GUID", key);
        ins.setParam("ANCHOR", false);
        ins.setParam("COMPLETED", false);
        ins.execute();
        // The index writer uses the IDKEY returned by the insert and was built on the same
        // transaction.
        st.Index.Write(ins.field(QStringLiteral("IDKEY")).asInt(), title, memo);
        ++FImported;
        // This is the date of the last item inserted in document order.
        lastInserted = d;

        // The position steps only while the stepped note still fits the work area. With PosHeight
        // 100, StepY 20 and WorkHeight 800, FPosTop grows while it is at most 680, then stays at
        // 700. With the default WorkHeight of 0 it never steps.
        if (FPosTop + FSettings.PosHeight + FSettings.StepY <= FSettings.WorkHeight)
            FPosTop += FSettings.StepY;
        if (FPosLeft + FSettings.PosWidth + FSettings.StepX <= FSettings.WorkWidth)
            FPosLeft += FSettings.StepX;
    }
    // A zero date means nothing was inserted, and LASTUPDATE is then left as it was.
    if (!lastInserted.isZero()) {
        st.Update.setParam("LASTUPDATE", lastInserted);
        st.Update.setParam("OLD_USERID", feed.UserID);
        st.Update.setParam("OLD_SEQNUM", feed.SeqNum);
        st.Update.execute();
    }
}
