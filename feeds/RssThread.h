#pragma once

#include "db/DbConnection.h"
#include "platform/DateTime.h"

#include <QString>
#include <QThread>

#include <atomic>

class TdbmBase;

// What one run takes from the main window, copied on the main thread.
struct TRssRunSettings
{
    TDbParams Database;  // the run attaches on its own with these
    TDateTime StartTime; // the run's "now"
    QString UserID;
    int PosTop = 150, PosLeft = 200, PosWidth = 400, PosHeight = 100;
    int StepX = 10, StepY = 20;
    int AlphaBlend = 255;
    int WorkWidth = 0, WorkHeight = 0;
    // HTTP limits; tests shorten them.
    int ConnectTimeoutMs = 15000;
    int TotalTimeoutMs = 60000;
    qint64 MaxBytes = 16 * 1024 * 1024;
};

// One feed import run: every enabled subscription is fetched, its new items
// pass the date window and the filters and become notes, all in one
// transaction on an attachment of the run's own, committed at the end.
// The thread reads nothing of the main window after construction; finished()
// is the end handler's signal.
class TRssThread : public QThread
{
    Q_OBJECT
public:
    TRssThread(const TdbmBase& db, const TRssRunSettings& settings, QObject* parent = nullptr);
    explicit TRssThread(const TRssRunSettings& settings, QObject* parent = nullptr);
    ~TRssThread() override;

    // The run itself; run() calls it on the thread, tests may call it directly.
    void Execute();

    // Aborts a fetch in progress and skips the remaining feeds.
    void Stop() { FStop = true; }
    // Stop() for every run alive (the program is ending).
    static void StopAll();

    // After the run: whether it committed, and how many notes it added.
    bool Committed() const { return FCommitted; }
    int Imported() const { return FImported; }
    const QString& Error() const { return FError; }

    // The last fetch or parse error of a subscription in this process, empty
    // when its last fetch went well (shown as the grid's hint).
    static QString LastFeedError(const QString& userID, int seqNum);

protected:
    void run() override;

private:
    struct TFeedRow;
    struct TStatements;
    void ImportFeed(TStatements& st, TFeedRow& feed);

    TRssRunSettings FSettings;
    int FPosTop, FPosLeft;
    std::atomic_bool FStop{false};
    bool FCommitted = false;
    int FImported = 0;
    QString FError;
};
