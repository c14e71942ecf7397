/*
 * Creates each test's database by copying a template that is restored once per process from the
 * initial backup. It then sets up a TdbmNotes module for embedded access to that copy as SYSDBA.
 * exec and scalar run SQL through the module's transactions. serveFrom reattaches the module to
 * the same file through a test server.
 */
#include "TestDatabase.h"

#include "TestServer.h"
#include "db/FbServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <stdexcept>

namespace {
// One restore per test process; every fixture copies its result, which is
// many times faster than a restore and gives the same database.
QString templateDatabase()
{
    // Function-local statics are built once. The mutex keeps two threads from restoring at the
    // same time, and later calls return the cached path.
    static QMutex mutex;
    static QTemporaryDir dir; // removed at exit; the template is never attached
    static QString file;
    QMutexLocker lock(&mutex);
    // An empty path means no restore has finished yet. A throw leaves it empty, so the next
    // fixture tries again.
    if (!file.isEmpty())
        return file;
    const QString backup = TestDatabase::initialBackup();
    if (!QFile::exists(backup))
        throw std::runtime_error(
            ("no initial backup at " + backup + " (build the kwil_initialdb target)")
                .toStdString());
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString target = dir.filePath(QStringLiteral("TEMPLATE.FDB"));
    TServiceParams sp;
    sp.userName = QStringLiteral("SYSDBA");
    FbServices::Restore(sp, backup, target);
    file = target;
    return file;
}
} // namespace

QString TestDatabase::initialBackup()
{
    // With KWIL_BUILD_DIR=/b the path is /b/bin/INITIALDB.FBK. When the variable is unset and an
    // application exists, the path is next to the executable.
    const QString build = qEnvironmentVariable("KWIL_BUILD_DIR");
    if (build.isEmpty() && QCoreApplication::instance()) // a test run by hand from bin/
        return QCoreApplication::applicationDirPath() + QStringLiteral("/INITIALDB.FBK");
    return build + QStringLiteral("/bin/INITIALDB.FBK");
}

TestDatabase::TestDatabase(bool connect)
{
    if (!FDir.isValid())
        throw std::runtime_error("no temporary folder");
    if (!QFile::copy(templateDatabase(), path()))
        throw std::runtime_error("cannot copy the template database");
    // Gives the owner read and write on the copy, so the module can write to it.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    FModule = std::make_unique<TdbmNotes>();
    // An empty server name and an empty password match the embedded SYSDBA attachment the header
    // describes.
    FModule->SetServer(QString());
    FModule->SetDBFolder(FDir.path());
    FModule->SetDBFile(QStringLiteral("KWIL.FDB"));
    FModule->SetUserName(QStringLiteral("SYSDBA"));
    FModule->SetPassword(QString());
    FModule->SetCharSet(QStringLiteral("UNICODE_FSS"));
    if (connect)
        FModule->Connect();
}

TestDatabase::~TestDatabase()
{
    // Releases the module's attachment before the temporary folder and its database file are
    // removed.
    FModule.reset(); // detaches before the folder goes
}

QString TestDatabase::path() const
{
    return FDir.filePath(QStringLiteral("KWIL.FDB"));
}

TDbParams TestDatabase::params() const
{
    return FModule->ConnectionParams();
}

void TestDatabase::serveFrom(const TestServer& server)
{
    // The module must be disconnected before it is given the server's settings, and connected
    // again afterwards.
    FModule->Disconnect();
    server.configure(*FModule, path());
    FModule->Connect();
}

void TestDatabase::exec(const QStringList& sql)
{
    // Any failure rolls the unit of work back and rethrows, so the next exec starts clean.
    FModule->BeginWork();
    try {
        TDbQuery q(FModule->UpdateTransaction(), sql);
        q.execute();
        FModule->CommitWork();
    } catch (...) {
        FModule->RollbackWork();
        throw;
    }
}

QString TestDatabase::scalar(const QStringList& sql)
{
    TDbQuery q(FModule->ReadTransaction(), sql);
    q.open();
    // Reads only the first row. An empty result gives an empty string.
    return q.next() ? q.field(0).asString() : QString();
}
