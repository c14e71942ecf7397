#pragma once

#include "DbError.h"

#include <QList>
#include <QString>

// Who to ask for a service: the local engine's service manager, or a server's.
struct TServiceParams
{
    QString clientLibrary = QStringLiteral("libfbclient.so.2");
    QString server; // empty = local ("service_mgr"), else "server:service_mgr"
    QString userName;
    QString password; // plain
};

// A service's failure with every error code of its status and the system's
// error number when the engine gave one (0 otherwise): what tells a backup
// folder that cannot take the file from a database that cannot be read.
class EServiceError : public EDatabaseError
{
public:
    EServiceError(const EDatabaseError& e, const QList<int64_t>& codes, int osError)
        : EDatabaseError(e), FCodes(codes), FOsError(osError)
    {}
    const QList<int64_t>& codes() const { return FCodes; }
    int osError() const { return FOsError; }

private:
    QList<int64_t> FCodes;
    int FOsError;
};

// Why a backup was not made, as far as the user can act on it.
enum class TBackupFault
{
    Database,          // the database could not be read (or anything else)
    FolderNotWritable, // the backup file could not be created or replaced
    DiskFull,          // the backup file did not fit
};

// The services the program uses, each on its own service attachment that is
// detached again in every case. Failures throw EDatabaseError carrying the
// engine's message; nothing is shown (the callers show their own texts).
namespace FbServices {

// A full backup of database into backupFile. Where this process can reach
// the backup folder (the embedded engine, or a server on this machine writing
// into a folder we may write too) the backup goes to a temporary file beside
// it that replaces backupFile only once complete, so a failed backup leaves
// the previous one as it was. A server elsewhere writes backupFile itself.
void Backup(const TServiceParams& sp, const QString& database, const QString& backupFile);
// Creates database from backupFile; fails when the database file exists, and
// for a local database also when the backup ended early (which the engine
// itself takes for a good end). A local database file the failed restore had
// begun is removed again: a half-made database (no triggers, no or inactive
// indexes) must not be taken for a good one at the next start.
void Restore(const TServiceParams& sp, const QString& backupFile, const QString& database);
// Starts a sweep of database and returns without waiting for its end. A sweep
// of the embedded engine runs in this process: TFbClient::shutdownAll (at the
// latest at exit) waits for it before the engine goes.
void Sweep(const TServiceParams& sp, const QString& database);

// The service manager's name for the settings.
QString ServiceManagerName(const QString& server);

// Whether a backup through these settings writes a file this process can
// rename: the embedded engine, or a server on this machine (loopback).
bool BackupIsLocalFile(const TServiceParams& sp);
// The name a backup is written under until it is complete.
QString TemporaryBackupName(const QString& backupFile);
// Sorts a failure of Backup.
TBackupFault ClassifyBackupFailure(const std::exception& e);

} // namespace FbServices
