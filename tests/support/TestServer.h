#pragma once

#include "db/FbServices.h"

#include <QString>

class TdbmBase;

// The private Firebird server that tests/support/fbserver.sh started for this
// test process (the test runs as "fbserver.sh run DIR -- test"): its address
// on 127.0.0.1, its SYSDBA password, and control over its life.
//
//   TestServer server;
//   QVERIFY2(server.isValid(), qPrintable(server.error()));
//   server.kill();   // as a crash would
//   server.start();  // again, on the same port
class TestServer
{
public:
    TestServer();

    bool isValid() const { return FError.isEmpty(); }
    QString error() const { return FError; }

    // "127.0.0.1/PORT", the value of the Server setting.
    QString server() const;
    QString password() const { return FPassword; }
    TServiceParams serviceParams() const;

    // Points a module at database (a path the server can write) on the server.
    void configure(TdbmBase& module, const QString& database) const;
    // A fresh database at path, restored from the initial backup by the server.
    void createDatabase(const QString& path) const;

    // Kills the server with SIGKILL, or starts it again; false on failure.
    bool kill() const;
    bool start() const;

private:
    bool control(const QString& command) const;
    QString FDir, FCtl, FPassword, FError;
    int FPort = 0;
};
