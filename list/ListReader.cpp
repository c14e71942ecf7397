/*
 * Runs the list statements on a worker thread that has its own attachment and read-only
 * transaction. Callers post jobs under FMutex, and each job gets a rising ticket. run() handles
 * the jobs one at a time, queues each answer for Take() and then calls the notify callback. A job
 * of a newer generation cancels an older statement still running in the engine, and answers of
 * older generations come back as Dropped. Between jobs the reader keeps only the cursor of the
 * latest Open(), and Fetch() reads on from that cursor.
 */
#include "ListReader.h"

#include <optional>
#include <stdexcept>

namespace {
// Column indexes of the cursor, looked up once per batch.
struct TFieldIndexes
{
    int IDKEY, FTYPE, FGROUP, STIME, TITLE, MEMO, PRIORITY, TYPENAME, GROUPNAME, COMPLETED;
};

// A missing column throws logic_error, which execute() catches and reports as the job's error.
TFieldIndexes indexesOf(const TDbQuery& q)
{
    auto at = [&](const char* name) {
        const int i = q.fieldIndex(QString::fromLatin1(name));
        if (i < 0)
            throw std::logic_error(std::string("VW_FUSEN has no column ") + name);
        return i;
    };
    return {at("IDKEY"), at("FTYPE"),    at("FGROUP"),   at("STIME"),     at("TITLE"),
            at("MEMO"),  at("PRIORITY"), at("TYPENAME"), at("GROUPNAME"), at("COMPLETED")};
}

// Every parameter counts, password included: any difference makes ensureConnected() end the
// attachment and connect anew.
bool sameDatabase(const TDbParams& a, const TDbParams& b)
{
    return a.clientLibrary == b.clientLibrary && a.server == b.server && a.database == b.database &&
           a.userName == b.userName && a.password == b.password && a.roleName == b.roleName &&
           a.charSet == b.charSet;
}

// An answer with only its ticket and generation: no rows, no keys, no error.
TListResult dropped(quint64 ticket, quint64 generation)
{
    TListResult r;
    r.kind = TListResult::Dropped;
    r.Ticket = ticket;
    r.Generation = generation;
    return r;
}

bool isCancel(const EDatabaseError& e)
{
    return e.gdsCode() == fbcode::Cancelled;
}
} // namespace

// Runs of whitespace fold into one space. Leading whitespace is dropped, and trailing whitespace
// never appears because a space is added only before a following visible character. For example, "
// a\n\n b " gives "a b".
QString ListExcerpt(const QString& memo)
{
    QString out;
    // The extra character leaves room for the ellipsis.
    out.reserve(std::min<qsizetype>(memo.size(), ListExcerptLength + 1));
    bool space = false;
    for (const QChar c : memo) {
        if (c.isSpace()) {
            space = !out.isEmpty();
            continue;
        }
        if (space) {
            out += u' ';
            space = false;
        }
        // The cut happens only when another visible character follows, so a body of exactly
        // ListExcerptLength characters gets no ellipsis. A low surrogate is still appended so that
        // a pair is never split, which can leave one unit more.
        if (out.size() >= ListExcerptLength && !c.isLowSurrogate()) {
            out += QChar(0x2026); // …
            break;
        }
        out += c;
    }
    return out;
}

// Appends up to n rows. Returns false as soon as the cursor runs out and true once n rows were
// read, even if none are left. The column indexes are looked up at the first row of each call.
bool ReadListRows(TDbQuery& q, int n, QList<TListRow>& into)
{
    std::optional<TFieldIndexes> f;
    for (int count = 0; count < n; ++count) {
        if (!q.next())
            return false;
        if (!f)
            f = indexesOf(q);
        TListRow r;
        r.IDKEY = q.field(f->IDKEY).asInt();
        r.FTYPE = q.field(f->FTYPE).asInt();
        r.FGROUP = q.field(f->FGROUP).asInt();
        // Whether STIME is null is kept apart from the value read from it.
        r.HasSTIME = !q.field(f->STIME).isNull();
        r.STIME = q.field(f->STIME).asDateTime();
        r.TITLE = q.field(f->TITLE).asString();
        // Only the excerpt of the body is held, never the whole body.
        r.MEMO = ListExcerpt(q.field(f->MEMO).asString());
        r.PRIORITY = q.field(f->PRIORITY).asInt();
        r.TYPENAME = q.field(f->TYPENAME).asString();
        r.GROUPNAME = q.field(f->GROUPNAME).asString();
        r.COMPLETED = q.field(f->COMPLETED).asBool();
        into << std::move(r);
    }
    return true;
}

struct TListReader::Job
{
    // Close() posts this kind. run() never executes it, and it only closes a cursor of an older
    // generation.
    TListResult::Kind kind = TListResult::Dropped; // Dropped: close the cursor
    quint64 ticket = 0;
    quint64 generation = 0;
    TDbParams params;
    TListFilter filter;
    TListSort sort;
    TListFollow follow;
    int rows = 0;
    // 1 or 0 limits ReadKeys to that completion; any other value adds no condition.
    int completed = -1;
};

TListReader::TListReader(std::function<void()> notify) : FNotify(std::move(notify))
{
    // The thread starts at once and sleeps in run() until a job or the stop arrives.
    FThread = std::thread([this] { run(); });
}

TListReader::~TListReader()
{
    {
        // Queued jobs are discarded, and a running engine operation is cancelled so that run() can
        // return. The join must come before dropConnection(), which touches what the thread used.
        std::lock_guard lock(FMutex);
        FStop = true;
        FJobs.clear();
        if (FRunning && FConnection)
            FConnection->cancelOperation();
    }
    FWake.notify_all();
    FThread.join();
    // The thread is gone: its attachment is ours to end.
    dropConnection();
}

quint64 TListReader::post(Job job)
{
    quint64 ticket;
    {
        std::lock_guard lock(FMutex);
        // Tickets are taken under the lock and rise from 1, so WaitFor() can compare them against
        // FLastDone.
        ticket = job.ticket = ++FNextTicket;
        if (job.generation > FLatest)
            supersede(job.generation);
        FJobs.push_back(std::move(job));
    }
    FWake.notify_one();
    return ticket;
}

// With FMutex held.
void TListReader::supersede(quint64 generation)
{
    FLatest = generation;
    // FRunning is the generation being executed, 0 when idle. Only a strictly older statement is
    // cancelled, and each cancel is counted for CancelCount().
    if (FRunning && FRunning < generation && FConnection) {
        FConnection->cancelOperation();
        ++FCancelCount;
    }
}

quint64 TListReader::Open(quint64 generation, const TDbParams& params, const TListFilter& filter,
                          const TListSort& sort, const TListFollow& follow, int firstRows)
{
    Job job;
    job.kind = TListResult::Opened;
    job.generation = generation;
    job.params = params;
    job.filter = filter;
    job.sort = sort;
    job.follow = follow;
    job.rows = firstRows;
    return post(std::move(job));
}

// Reads on from the cursor kept by Open() of the same generation; with no such cursor the answer
// is empty and at its end.
quint64 TListReader::Fetch(quint64 generation, int rows)
{
    Job job;
    job.kind = TListResult::Fetched;
    job.generation = generation;
    job.rows = rows;
    return post(std::move(job));
}

quint64 TListReader::ReadKeys(quint64 generation, const TDbParams& params,
                              const TListFilter& filter, int completed)
{
    Job job;
    job.kind = TListResult::Keys;
    job.generation = generation;
    job.params = params;
    job.filter = filter;
    job.completed = completed;
    return post(std::move(job));
}

void TListReader::Close(quint64 generation)
{
    Job job;
    job.kind = TListResult::Dropped;
    job.generation = generation;
    post(std::move(job));
}

std::vector<TListResult> TListReader::Take()
{
    std::lock_guard lock(FMutex);
    // Hands over every answer queued so far, in the order the jobs finished.
    return std::exchange(FResults, {});
}

void TListReader::WaitFor(quint64 ticket)
{
    std::unique_lock lock(FMutex);
    // One thread finishes jobs in ticket order, so FLastDone only rises. The stop also releases
    // waiters.
    FDone.wait(lock, [&] { return FLastDone >= ticket || FStop; });
}

void TListReader::run()
{
    for (;;) {
        Job job;
        quint64 latest = 0;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [&] { return FStop || !FJobs.empty(); });
            if (FStop)
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            // Requests of an older list are answered without touching the engine.
            if (job.generation >= FLatest && job.kind != TListResult::Dropped)
                FRunning = job.generation;
            latest = FLatest;
        }
        TListResult result;
        result.Ticket = job.ticket;
        result.Generation = job.generation;
        if (FRunning)
            execute(job, result);
        else if (FQueryGeneration < latest)
            FQuery.reset(); // a cursor of a list nobody shows any longer
        {
            std::lock_guard lock(FMutex);
            FRunning = 0;
            // A newer generation that arrived while this job ran turns even a successful answer
            // into Dropped.
            if (result.kind != TListResult::Dropped && job.generation < FLatest)
                result = dropped(job.ticket, job.generation);
            FResults.push_back(std::move(result));
            // FLastDone is set under the lock before FDone is notified, so WaitFor() sees it.
            FLastDone = job.ticket;
        }
        FDone.notify_all();
        if (FNotify)
            FNotify();
    }
}

void TListReader::execute(Job& job, TListResult& result)
{
    // Should a cancel meant for an older statement land on this one, the
    // statement is still wanted and runs again.
    for (int attempt = 0;; ++attempt) {
        // Each attempt starts from an empty answer, so a retry never mixes rows of two runs.
        result.kind = job.kind;
        result.Rows.clear();
        result.KeyList.clear();
        result.AtEnd = true;
        result.Target = -1;
        result.Error.reset();
        try {
            switch (job.kind) {
            case TListResult::Opened: {
                // The old cursor goes before anything can fail, so a failed Open() leaves none
                // behind.
                FQuery.reset();
                FQueryGeneration = 0;
                ensureConnected(job.params);
                auto q =
                    std::make_unique<TDbQuery>(*FTransaction, BuildListSql(job.filter, job.sort));
                BindListParams(*q, job.filter);
                q->open();
                // With 100 first rows and a followed note at row 250, 251 rows are read at first.
                int wanted = std::max(job.rows, job.follow.Active ? job.follow.Row + 1 : 0);
                bool more = ReadListRows(*q, wanted, result.Rows);
                if (job.follow.Active) {
                    auto find = [&](qsizetype from) {
                        for (qsizetype i = from; i < result.Rows.size(); ++i)
                            if (result.Rows[i].IDKEY == job.follow.Key)
                                return static_cast<int>(i);
                        return -1;
                    };
                    result.Target = find(0);
                    // Reading on is worth it only when the note is there to be
                    // found: a search that dropped it would read the whole result.
                    if (result.Target < 0 && more && holds(job.filter, job.follow.Key)) {
                        // Reads on in steps of at most 500 until the note turns up, the cursor
                        // ends or Limit is reached. For example, with Limit 2000 and 251 rows
                        // held, the next step reads 500 rows.
                        while (more && result.Target < 0 && result.Rows.size() < job.follow.Limit) {
                            const qsizetype from = result.Rows.size();
                            more = ReadListRows(
                                *q, std::min<int>(500, job.follow.Limit - int(from)), result.Rows);
                            result.Target = find(from);
                        }
                    }
                }
                result.AtEnd = !more;
                // The cursor is kept only while rows remain, so a Fetch() after the end finds
                // none.
                if (more) {
                    FQuery = std::move(q);
                    FQueryGeneration = job.generation;
                }
                break;
            }
            case TListResult::Fetched:
                if (!FQuery || FQueryGeneration != job.generation)
                    break;
                result.AtEnd = !ReadListRows(*FQuery, job.rows, result.Rows);
                if (result.AtEnd)
                    FQuery.reset();
                break;
            case TListResult::Keys: {
                ensureConnected(job.params);
                QStringList sql = BuildKeysSql(job.filter);
                if (job.completed == 1)
                    sql << QStringLiteral(" and COMPLETED = 1");
                else if (job.completed == 0)
                    sql << QStringLiteral(" and COMPLETED is distinct from 1");
                TDbQuery q(*FTransaction, sql);
                BindListParams(q, job.filter);
                q.open();
                while (q.next())
                    result.KeyList << q.field(0).asInt();
                break;
            }
            case TListResult::Dropped:
                break;
            }
            return;
        } catch (const EDatabaseError& e) {
            bool wanted;
            {
                std::lock_guard lock(FMutex);
                wanted = job.generation >= FLatest && !FStop;
            }
            // After an error the cursor of an open or fetch is discarded, since it cannot be
            // trusted to go on.
            if (job.kind == TListResult::Opened || job.kind == TListResult::Fetched)
                FQuery.reset();
            // A cancel that hit a statement still wanted runs it again, up to three more times. A
            // fetch is not retried because its cursor is gone.
            if (isCancel(e) && wanted && attempt < 3 && job.kind != TListResult::Fetched)
                continue;
            // A cancel of an unwanted statement is answered as Dropped, so no error reaches the
            // user.
            if (isCancel(e) && !wanted) {
                result = dropped(job.ticket, job.generation);
                return;
            }
            result.Error = e;
            result.AtEnd = true;
            return;
        } catch (const std::exception& e) {
            FQuery.reset();
            result.Error = EDatabaseError::fromCodes(0, 0, QString::fromUtf8(e.what()));
            result.AtEnd = true;
            return;
        }
    }
}

// Needs the transaction started by ensureConnected(); it checks only whether a first row exists.
bool TListReader::holds(const TListFilter& filter, int32_t key)
{
    TDbQuery q(*FTransaction, BuildHoldsNoteSql(filter));
    BindListParams(q, filter);
    q.setParam(QStringLiteral("IDKEY"), key);
    q.open();
    return q.next();
}

void TListReader::ensureConnected(const TDbParams& params)
{
    // The same database reuses the attachment and restarts its transaction if it has ended.
    if (FConnection && sameDatabase(FConnection->params(), params)) {
        if (!FTransaction->isActive())
            FTransaction->start();
        return;
    }
    dropConnection();
    auto c = std::make_unique<TDbConnection>();
    c->connect(params);
    auto tr = std::make_unique<TDbTransaction>(*c, TDbTransaction::Mode::ReadOnly);
    tr->start();
    // Stored under FMutex because supersede() and the destructor read FConnection under that lock
    // to cancel.
    std::lock_guard lock(FMutex);
    FConnection = std::move(c);
    FTransaction = std::move(tr);
}

void TListReader::dropConnection()
{
    // The cursor goes first because it runs in the transaction ended below.
    FQuery.reset();
    FQueryGeneration = 0;
    std::unique_ptr<TDbConnection> c;
    {
        std::lock_guard lock(FMutex);
        // Taken out under the lock, so a cancel can no longer reach a connection that is being
        // ended.
        c = std::move(FConnection);
    }
    try {
        // Errors are swallowed, so ending the attachment never throws.
        if (FTransaction && FTransaction->isActive())
            FTransaction->commit();
    } catch (const EDatabaseError&) {
        // a lost attachment has nothing left to end
    }
    FTransaction.reset();
    if (c) {
        try {
            c->disconnect();
        } catch (const EDatabaseError&) {
        }
    }
}
