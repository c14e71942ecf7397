/*
 * Reads the test server's directory, control script, SYSDBA password and port from environment
 * variables, and records an error instead when the directory, the script or a positive port is
 * missing. The address, the service parameters and a module's connection settings are all built
 * from those values. kill and start run the control script with a command and the directory.
 */
#include "TestServer.h"

#include "TestDatabase.h"
#include "db/DBModBase.h"

#include <QProcess>

TestServer::TestServer()
{
    FDir = qEnvironmentVariable("KWIL_FBSERVER_DIR");
    FCtl = qEnvironmentVariable("KWIL_FBSERVER_CTL");
    FPassword = qEnvironmentVariable("KWIL_FBSERVER_PASSWORD");
    FPort = qEnvironmentVariableIntValue("KWIL_FBSERVER_PORT");
    // Only the directory, script and port decide validity, so an empty password is accepted; an
    // unset or non-numeric port reads as 0 and fails here.
    if (FDir.isEmpty() || FCtl.isEmpty() || FPort <= 0)
        FError = QStringLiteral("no test server: run as tests/support/fbserver.sh run DIR -- TEST");
}

QString TestServer::server() const
{
    return QStringLiteral("127.0.0.1/%1").arg(FPort);
}

TServiceParams TestServer::serviceParams() const
{
    TServiceParams sp;
    sp.server = server();
    sp.userName = QStringLiteral("SYSDBA");
    sp.password = FPassword;
    return sp;
}

void TestServer::configure(TdbmBase& module, const QString& database) const
{
    module.SetServer(server());
    module.SetDBFile(database);
    module.SetUserName(QStringLiteral("SYSDBA"));
    module.SetPassword(FPassword);
    module.SetCharSet(QStringLiteral("UNICODE_FSS"));
}

void TestServer::createDatabase(const QString& path) const
{
    FbServices::Restore(serviceParams(), TestDatabase::initialBackup(), path);
}

bool TestServer::control(const QString& command) const
{
    if (!isValid())
        return false;
    // QProcess::execute returns the script's exit code, or a negative value when it cannot start
    // or crashes, so only exit code 0 counts as success.
    return QProcess::execute(FCtl, {command, FDir}) == 0;
}

bool TestServer::kill() const
{
    return control(QStringLiteral("kill"));
}

bool TestServer::start() const
{
    return control(QStringLiteral("start"));
}
