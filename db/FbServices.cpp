#include "FbServices.h"

#include "DbConnection.h"
#include "DbError.h"
#include "FbClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Firebird;

namespace {
// Backup errors that are about the backup file, not the database.
constexpr int64_t GbakOpenBackupError = 336330817;    // cannot open backup file
constexpr int64_t GbakWriteError = 336330973;         // write failed on the backup file
constexpr int64_t GbakDiskSpaceExhausted = 336331022; // free disk space exhausted

// Whether the service's work still runs in the engine. The value follows the
// tag either directly or, in some versions, after a two-byte length.
bool stillRunning(IService* svc, TFbStatus& st)
{
    const unsigned char items[] = {isc_info_svc_running};
    unsigned char out[16] = {};
    svc->query(&st, 0, nullptr, sizeof items, items, sizeof out, out);
    if (failed(st)) {
        st.init();
        return false;
    }
    if (out[0] != isc_info_svc_running)
        return false;
    const unsigned char* p = (out[1] == 4 && out[2] == 0) ? out + 3 : out + 1;
    return (p[0] | p[1] | p[2] | p[3]) != 0;
}

void waitWhileRunning(IService* svc, TFbStatus& st, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (stillRunning(svc, st) && t.elapsed() < timeoutMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The engine's service threads still run for a moment after a service has
// reported its end; unloading the engine under them (at exit) crashes the
// process. Measured: gone within 50 ms; the engine is left ten times that.
constexpr qint64 ServiceGraceMs = 500;
QMutex endMutex;
QElapsedTimer lastServiceEnd;

void serviceEnded()
{
    QMutexLocker lock(&endMutex);
    lastServiceEnd.start();
}

void graceAfterServices()
{
    qint64 left = 0;
    {
        QMutexLocker lock(&endMutex);
        if (lastServiceEnd.isValid())
            left = ServiceGraceMs - lastServiceEnd.elapsed();
    }
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

// Sweeps of the embedded engine run on in this process after we return.
// They must end before the engine is unloaded at exit, or the process
// crashes on the way out and the sweep is cut short.
struct Background
{
    TFbClient* client;
    IService* service;
};
QMutex backgroundMutex;
std::vector<Background> background;

void finishBackground(bool waitForRunning)
{
    QMutexLocker lock(&backgroundMutex);
    std::vector<Background> keep;
    for (const Background& b : background) {
        IStatus* raw = b.client->master()->getStatus();
        TFbStatus st(raw);
        if (waitForRunning)
            waitWhileRunning(b.service, st, 120000);
        if (!waitForRunning && stillRunning(b.service, st)) {
            keep.push_back(b);
        } else {
            b.service->detach(&st);
            if (failed(st))
                b.service->release();
            serviceEnded();
        }
        raw->dispose();
    }
    background.swap(keep);
}

// One service attachment with its own status, detached on destruction.
class ServiceSession
{
public:
    explicit ServiceSession(const TServiceParams& sp) : FClient(TFbClient::load(sp.clientLibrary))
    {
        FRawStatus = FClient.master()->getStatus();
        FStatus = std::make_unique<TFbStatus>(FRawStatus);
        TFbStatus& st = *FStatus;
        IXpbBuilder* spb = FClient.util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        check();
        // Always sent: without a user name a non-root local call is refused.
        spb->insertString(&st, isc_spb_user_name, sp.userName.toUtf8().constData());
        spb->insertString(&st, isc_spb_password, sp.password.toUtf8().constData());
        if (sp.server.isEmpty())
            spb->insertString(&st, isc_spb_config, "Providers=Engine12");
        if (failed(st)) {
            spb->dispose();
            check();
        }
        const QByteArray name = FbServices::ServiceManagerName(sp.server).toUtf8();
        TFbSignalGuard signalGuard; // may be the engine's first start
        FService = FClient.provider()->attachServiceManager(
            &st, name.constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
        spb->dispose();
        check();
        TFbClient::attached();
        static const bool hooked = [] {
            TFbClient::addShutdownHook([] {
                finishBackground(true);
                graceAfterServices();
            });
            return true;
        }();
        (void)hooked;
    }
    ~ServiceSession()
    {
        if (FService) {
            TFbStatus& st = *FStatus;
            st.init();
            FService->detach(&st);
            if (failed(st))
                FService->release();
        }
        FStatus.reset();
        FRawStatus->dispose();
    }
    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;

    // Starts an action; build fills the SPB after the action tag.
    template <typename Build> void start(unsigned char action, Build build)
    {
        TFbStatus& st = *FStatus;
        IXpbBuilder* spb = FClient.util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        check();
        spb->insertTag(&st, action);
        build(spb, &st);
        if (failed(st)) {
            spb->dispose();
            check();
        }
        FService->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
        spb->dispose();
        check();
    }

    // Reads the service's output until it has no more; errors of the action
    // arrive here when start() accepted it.
    void wait()
    {
        TFbStatus& st = *FStatus;
        const unsigned char items[] = {isc_info_svc_line};
        std::vector<unsigned char> out(16384);
        for (;;) {
            FService->query(&st, 0, nullptr, sizeof items, items, static_cast<unsigned>(out.size()),
                            out.data());
            if (failed(st)) {
                // What the failed action left (a half-written file) is only
                // the engine's to close until its thread has ended.
                const EServiceError e = error();
                st.init();
                waitWhileRunning(FService, st, 60000);
                serviceEnded();
                throw e;
            }
            bool more = false;
            const unsigned char* p = out.data();
            const unsigned char* end = p + out.size();
            while (p < end && *p != isc_info_end) {
                const unsigned char tag = *p++;
                if (tag == isc_info_svc_line) {
                    if (end - p < 2)
                        break;
                    const unsigned len = p[0] | (p[1] << 8);
                    p += 2 + len;
                    if (len > 0)
                        more = true;
                } else if (tag == isc_info_truncated || tag == isc_info_data_not_ready) {
                    more = true;
                } else {
                    break;
                }
            }
            if (!more)
                break;
        }
        // The output ends before the engine has closed the database: detached
        // now, the service's thread would still be working on it.
        waitWhileRunning(FService, st, 60000);
        serviceEnded();
    }

    // Leaves the running service to finish on its own; it is detached once it
    // has (at the latest when the engine shuts down).
    void leaveRunning()
    {
        finishBackground(false);
        QMutexLocker lock(&backgroundMutex);
        background.push_back({&FClient, FService});
        FService = nullptr;
    }

    void check()
    {
        TFbStatus& st = *FStatus;
        if (!failed(st))
            return;
        const EServiceError e = error();
        st.init();
        throw e;
    }

    // The status's error with all its codes.
    EServiceError error()
    {
        TFbStatus& st = *FStatus;
        const intptr_t* v = st.getErrors();
        const int64_t gds = (v && v[0] == isc_arg_gds) ? v[1] : 0;
        QList<int64_t> codes;
        int osError = 0;
        for (const intptr_t* p = v; p && *p != isc_arg_end;) {
            const intptr_t tag = *p++;
            if (tag == isc_arg_gds)
                codes << *p;
            else if (tag == isc_arg_unix && osError == 0)
                osError = static_cast<int>(*p);
            p += tag == isc_arg_cstring ? 2 : 1;
        }
        return EServiceError(
            EDatabaseError::fromCodes(gds, FClient.sqlCode(v), FClient.formatStatus(&st)), codes,
            osError);
    }

private:
    TFbClient& FClient;
    IStatus* FRawStatus = nullptr;
    std::unique_ptr<TFbStatus> FStatus;
    IService* FService = nullptr;
};

QByteArray pathBytes(const TServiceParams& sp, const QString& path)
{
    return sp.server.isEmpty() ? QFile::encodeName(path) : path.toUtf8();
}

// An error of our own around a service, with the system's error number.
EServiceError osFailure(const QString& what, int err)
{
    return EServiceError(
        EDatabaseError(keOther, 0, 0,
                       what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err))),
        {}, err);
}

void runBackup(const TServiceParams& sp, const QString& database, const QString& backupFile)
{
    ServiceSession s(sp);
    const QByteArray db = pathBytes(sp, database);
    const QByteArray file = pathBytes(sp, backupFile);
    s.start(isc_action_svc_backup, [&](IXpbBuilder* spb, TFbStatus* st) {
        spb->insertString(st, isc_spb_dbname, db.constData());
        spb->insertString(st, isc_spb_bkp_file, file.constData());
        spb->insertInt(st, isc_spb_options, 0);
    });
    s.wait();
}

// A backup that ends early is not reported as an error: the engine asks for
// its next volume, takes the empty answer as the end and finishes "well".
// The indexes are built last of all, after every row and every trigger, so a
// restore cut short has none, or inactive ones; every database of ours has
// several.
void checkRestoredWhole(const TServiceParams& sp, const QString& database)
{
    TDbParams params;
    params.clientLibrary = sp.clientLibrary;
    params.database = database;
    params.userName = sp.userName;
    params.password = sp.password;
    TDbConnection c;
    c.connect(params);
    int built = 0;
    int inactive = 0;
    {
        TDbTransaction tr(c, TDbTransaction::Mode::NoWait);
        tr.start();
        TDbQuery q(
            tr,
            QStringList{QStringLiteral("select count(*),"),
                        QStringLiteral("  sum(iif(coalesce(RDB$INDEX_INACTIVE, 0) = 0, 0, 1))"),
                        QStringLiteral("from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0")});
        q.open();
        if (q.next()) {
            built = q.field(0).asInt();
            inactive = q.field(1).asInt();
        }
        q.close();
        tr.commit();
    }
    c.disconnect();
    if (built == 0 || inactive > 0)
        throw EServiceError(
            EDatabaseError(keOther, 0, 0,
                           QStringLiteral("バックアップファイルが途中で終わっています")),
            {}, 0);
}

// The finished backup on disk before it takes the old one's name, so that a
// crash right after the rename cannot leave an empty file in its place.
void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

QString FbServices::ServiceManagerName(const QString& server)
{
    return server.isEmpty() ? QStringLiteral("service_mgr")
                            : server + QStringLiteral(":service_mgr");
}

bool FbServices::BackupIsLocalFile(const TServiceParams& sp)
{
    if (sp.server.isEmpty())
        return true;
    // "host", "host/port" or "host:..." name the server; only one of this
    // machine writes into the file system we see.
    QString host = sp.server.section(u'/', 0, 0).trimmed();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
           host.startsWith(QStringLiteral("127.")) || host == QStringLiteral("::1");
}

QString FbServices::TemporaryBackupName(const QString& backupFile)
{
    // Not matching "*.FBK": an interrupted backup is never offered for a restore.
    return backupFile + QStringLiteral(".tmp");
}

void FbServices::Backup(const TServiceParams& sp, const QString& database,
                        const QString& backupFile)
{
    const QFileInfo target(backupFile);
    // A server on this machine may write where we cannot rename; then it
    // writes the file itself, as a server elsewhere does.
    const bool replace =
        BackupIsLocalFile(sp) && (sp.server.isEmpty() || QFileInfo(target.path()).isWritable());
    if (!replace) {
        runBackup(sp, database, backupFile);
        return;
    }
    const QString temporary = TemporaryBackupName(backupFile);
    const QByteArray tmp = QFile::encodeName(temporary);
    ::unlink(tmp.constData()); // left by a backup that was cut short
    try {
        runBackup(sp, database, temporary);
    } catch (...) {
        ::unlink(tmp.constData());
        throw;
    }
    if (!QFileInfo::exists(temporary))
        throw osFailure(QStringLiteral("backup not found at ") + temporary, ENOENT);
    syncFile(temporary);
    if (::rename(tmp.constData(), QFile::encodeName(backupFile).constData()) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        throw osFailure(QStringLiteral("cannot replace ") + backupFile, err);
    }
}

void FbServices::Restore(const TServiceParams& sp, const QString& backupFile,
                         const QString& database)
{
    // Only a file the restore itself creates may be removed after it; one that
    // existed before is what made the restore fail.
    const bool local = sp.server.isEmpty();
    const bool existed = local && QFileInfo::exists(database);
    try {
        ServiceSession s(sp);
        const QByteArray db = pathBytes(sp, database);
        const QByteArray file = pathBytes(sp, backupFile);
        s.start(isc_action_svc_restore, [&](IXpbBuilder* spb, TFbStatus* st) {
            spb->insertString(st, isc_spb_bkp_file, file.constData());
            spb->insertString(st, isc_spb_dbname, db.constData());
            spb->insertInt(st, isc_spb_options, isc_spb_res_create);
        });
        s.wait();
        if (local)
            checkRestoredWhole(sp, database);
    } catch (...) {
        if (local && !existed)
            QFile::remove(database);
        throw;
    }
}

void FbServices::Sweep(const TServiceParams& sp, const QString& database)
{
    ServiceSession s(sp);
    const QByteArray db = pathBytes(sp, database);
    s.start(isc_action_svc_repair, [&](IXpbBuilder* spb, TFbStatus* st) {
        spb->insertString(st, isc_spb_dbname, db.constData());
        spb->insertInt(st, isc_spb_options, isc_spb_rpr_sweep_db);
    });
    // A server finishes the sweep by itself; the embedded engine needs this
    // process to live until it has.
    if (sp.server.isEmpty())
        s.leaveRunning();
}

TBackupFault FbServices::ClassifyBackupFailure(const std::exception& e)
{
    const auto* se = dynamic_cast<const EServiceError*>(&e);
    if (!se)
        return TBackupFault::Database;
    // Our own steps around the service (the rename) carry no engine codes;
    // the engine's must name the backup file, or a system error number may
    // well be about the database file.
    bool backupFile = se->codes().isEmpty();
    for (int64_t code : se->codes()) {
        if (code == GbakDiskSpaceExhausted)
            return TBackupFault::DiskFull;
        if (code == GbakOpenBackupError || code == GbakWriteError)
            backupFile = true;
    }
    if (!backupFile)
        return TBackupFault::Database;
    switch (se->osError()) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return TBackupFault::DiskFull;
    default:
        return TBackupFault::FolderNotWritable;
    }
}
