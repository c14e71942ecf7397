#pragma once

#include "ListQuery.h"
#include "db/DbConnection.h"
#include "platform/DateTime.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One row of the list as the grid shows it. The body is kept as a one-line
// excerpt: a grid over a hundred thousand notes must not hold every body.
struct TListRow
{
    int32_t IDKEY = 0;
    int32_t FTYPE = 0;
    int32_t FGROUP = 0;
    TDateTime STIME;
    bool HasSTIME = false;
    QString TITLE;
    QString MEMO;
    int PRIORITY = 0;
    QString TYPENAME;
    QString GROUPNAME;
    bool COMPLETED = false;
};

// The body folded into one line of at most ExcerptLength characters.
QString ListExcerpt(const QString& memo);
constexpr int ListExcerptLength = 120;

// Reads up to n rows of an open list statement into `into`; false when the
// cursor has delivered its last row (it is then closed).
bool ReadListRows(TDbQuery& q, int n, QList<TListRow>& into);

// What an opening reads beyond its first rows: on to the note the grid
// stood on, when that note is in the result, and at least to the row number
// the grid stood at.
struct TListFollow
{
    bool Active = false;
    int32_t Key = 0;
    int Row = -1;
    int Limit = 0; // rows read at most to find the note
};

// The answer to one request of the reader.
struct TListResult
{
    enum Kind
    {
        Opened,  // the first rows of a statement (or its error)
        Fetched, // more rows of the open statement (or the error that ended it)
        Keys,    // every key of a statement (or its error)
        Dropped, // superseded by a newer request, or a close
    };
    Kind kind = Dropped;
    quint64 Ticket = 0;
    quint64 Generation = 0;
    QList<TListRow> Rows;
    QList<int32_t> KeyList;
    bool AtEnd = true;
    int Target = -1; // Opened: the followed note's row, -1 when not there
    std::optional<EDatabaseError> Error;
};

// The list statement run on a thread of its own, on an attachment of its
// own, so that a search the engine takes seconds over never holds up the
// window. Requests are queued; each carries the generation of the list it
// belongs to, and a newer generation both drops the older requests still
// waiting and cancels the statement running for one of them.
//
// Results are collected for the owner to take() on its own thread; notify
// is called (on the reader's thread) whenever one is ready.
class TListReader
{
public:
    explicit TListReader(std::function<void()> notify);
    // Cancels what runs, joins the thread and detaches.
    ~TListReader();
    TListReader(const TListReader&) = delete;
    TListReader& operator=(const TListReader&) = delete;

    // Each returns the ticket of its result. A request of a newer generation
    // than the last makes that generation current.
    quint64 Open(quint64 generation, const TDbParams& params, const TListFilter& filter,
                 const TListSort& sort, const TListFollow& follow, int firstRows);
    quint64 Fetch(quint64 generation, int rows);
    // Every key of the filter's rows, ordered by nothing in particular; only
    // IDKEY is read, never a body. completed >= 0 narrows to COMPLETED = completed.
    quint64 ReadKeys(quint64 generation, const TDbParams& params, const TListFilter& filter,
                     int completed);
    // Ends the generation: its statement is cancelled and its cursor closed.
    void Close(quint64 generation);

    std::vector<TListResult> Take();
    // Blocks until the result of ticket is among those to take.
    void WaitFor(quint64 ticket);

    // Statements stopped in the engine by a newer request (for tests).
    int CancelCount() const { return FCancelCount; }

private:
    struct Job;
    quint64 post(Job job);
    void supersede(quint64 generation);
    void run();
    void execute(Job& job, TListResult& result);
    bool holds(const TListFilter& filter, int32_t key);
    void ensureConnected(const TDbParams& params);
    void dropConnection();

    std::function<void()> FNotify;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FDone;
    std::deque<Job> FJobs;
    std::vector<TListResult> FResults;
    quint64 FNextTicket = 0;
    quint64 FLastDone = 0;
    quint64 FLatest = 0;  // the current generation
    quint64 FRunning = 0; // generation of the statement in the engine, 0 when idle
    bool FStop = false;
    std::atomic_int FCancelCount{0};

    // The reader thread's own.
    std::unique_ptr<TDbConnection> FConnection; // replaced under FMutex
    std::unique_ptr<TDbTransaction> FTransaction;
    std::unique_ptr<TDbQuery> FQuery;
    quint64 FQueryGeneration = 0;
    std::thread FThread;
};
