#include "db/DBModFusen.h"
#include "db/FbServices.h"
#include "support/TestPlatform.h"
#include "support/TestServer.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The connection module against a real Firebird server on 127.0.0.1 (its own
// private instance, started for this test): attaching over TCP, units of
// work, the services of the server's service manager, and a server that is
// killed and started again under a connected module.
class TestServerMode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void connectsOverTcp();
    void unitsOfWork_data();
    void unitsOfWork();
    void servicesOfTheServer();

    void killedMidUnitOfWork();
    void nextCommandAfterRestart_data();
    void nextCommandAfterRestart();
    void timerReloadAfterRestart();
    void workerAttachmentReconnects();
    void noReconnectInsideUnitOfWork();

private:
    // A fresh database on the server and a module connected to it.
    std::unique_ptr<TdbmNotes> connected(const QString& name = QStringLiteral("KWIL.FDB"));
    void insertNote(TdbmNotes& m, const QString& title);
    // Notes with this title, counted on an attachment of its own.
    int stored(TdbmNotes& m, const QString& title);
    void restart();

    TestServer S;
    QTemporaryDir* Dir = nullptr;
    TestPlatform* P = nullptr;
};

void TestServerMode::initTestCase()
{
    QVERIFY2(S.isValid(), qPrintable(S.error()));
}

void TestServerMode::init()
{
    P = new TestPlatform;
    Dir = new QTemporaryDir;
    QVERIFY(Dir->isValid());
}

void TestServerMode::cleanup()
{
    // A test that failed with the server down leaves it up for the next.
    QVERIFY(S.start());
    delete Dir;
    Dir = nullptr;
    delete P;
    P = nullptr;
}

std::unique_ptr<TdbmNotes> TestServerMode::connected(const QString& name)
{
    const QString path = Dir->filePath(name);
    S.createDatabase(path);
    auto m = std::make_unique<TdbmNotes>();
    S.configure(*m, path);
    m->Connect();
    return m;
}

void TestServerMode::insertNote(TdbmNotes& m, const QString& title)
{
    TDbQuery q(m.UpdateTransaction(), {"insert into FUSEN (USERID, FTYPE, FGROUP, TITLE, STIME)",
                                       "values ('u', 1, 0, :TITLE, current_timestamp)"});
    q.setParam("TITLE", title);
    q.execute();
}

int TestServerMode::stored(TdbmNotes& m, const QString& title)
{
    auto other = m.OpenAttachment();
    TDbTransaction tr(*other, TDbTransaction::Mode::NoWait);
    TDbQuery q(tr, {"select count(*) from FUSEN where TITLE = :T"});
    q.setParam("T", title);
    q.open();
    q.next();
    const int n = q.field(0).asInt();
    q.close();
    tr.commit();
    return n;
}

void TestServerMode::restart()
{
    QVERIFY(S.kill());
    QVERIFY(S.start());
}

void TestServerMode::connectsOverTcp()
{
    auto m = connected();
    TDbQuery q(m->ReadTransaction(),
               {"select MON$REMOTE_PROTOCOL, MON$REMOTE_ADDRESS", "from MON$ATTACHMENTS",
                "where MON$ATTACHMENT_ID = current_connection"});
    q.open();
    QVERIFY(q.next());
    QCOMPARE(q.field(0).asString(), QStringLiteral("TCPv4"));
    QVERIFY2(q.field(1).asString().startsWith(QStringLiteral("127.0.0.1/")),
             qPrintable(q.field(1).asString()));
    q.close();
    QCOMPARE(m->DBName(), S.server() + u':' + Dir->filePath(QStringLiteral("KWIL.FDB")));
    // Japanese text and a character outside the basic plane, both ways.
    const QString title = QStringLiteral("買い物リスト 日本語 \U0001F600");
    m->BeginWork();
    insertNote(*m, title);
    m->CommitWork();
    QCOMPARE(stored(*m, title), 1);
    QVERIFY(m->NextFusenID() > 0);
    m->Disconnect();
    QVERIFY(!m->IsConnected());
    QVERIFY(P->errors.isEmpty());
}

void TestServerMode::unitsOfWork_data()
{
    QTest::addColumn<bool>("rollbackInner");
    QTest::addColumn<bool>("rollbackOuter");
    QTest::newRow("both commit") << false << false;
    QTest::newRow("inner rolls back") << true << false;
    QTest::newRow("outer rolls back") << false << true;
}

void TestServerMode::unitsOfWork()
{
    QFETCH(bool, rollbackInner);
    QFETCH(bool, rollbackOuter);
    auto m = connected();
    m->BeginWork();
    insertNote(*m, QStringLiteral("outer"));
    m->BeginWork();
    insertNote(*m, QStringLiteral("inner"));
    QCOMPARE(m->Savepoints().size(), 2);
    QCOMPARE(stored(*m, QStringLiteral("outer")), 0); // not committed yet
    if (rollbackInner)
        m->RollbackWork();
    else
        m->CommitWork();
    if (rollbackOuter)
        m->RollbackWork();
    else
        m->CommitWork();
    QVERIFY(m->Savepoints().isEmpty());
    QCOMPARE(stored(*m, QStringLiteral("outer")), rollbackOuter ? 0 : 1);
    QCOMPARE(stored(*m, QStringLiteral("inner")), rollbackOuter || rollbackInner ? 0 : 1);
    QVERIFY(P->errors.isEmpty());
}

void TestServerMode::servicesOfTheServer()
{
    auto m = connected();
    m->BeginWork();
    insertNote(*m, QStringLiteral("saved"));
    m->CommitWork();
    const TServiceParams sp = S.serviceParams();
    QCOMPARE(FbServices::ServiceManagerName(sp.server),
             S.server() + QStringLiteral(":service_mgr"));
    const QString backup = Dir->filePath(QStringLiteral("KWIL.FBK"));
    // While the module holds the database, as at exit.
    FbServices::Backup(sp, m->DBPath(), backup);
    QVERIFY(QFileInfo(backup).size() > 0);
    FbServices::Sweep(sp, m->DBPath());

    const QString restored = Dir->filePath(QStringLiteral("RESTORED.FDB"));
    FbServices::Restore(sp, backup, restored);
    {
        TdbmNotes r;
        S.configure(r, restored);
        r.Connect();
        QCOMPARE(stored(r, QStringLiteral("saved")), 1);
    }
    try {
        FbServices::Restore(sp, backup, restored);
        QFAIL("restored over an existing database");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("already exists")), qPrintable(e.message()));
    }
    TServiceParams wrong = sp;
    wrong.password = QStringLiteral("not-the-password");
    try {
        FbServices::Backup(wrong, m->DBPath(), Dir->filePath(QStringLiteral("W.FBK")));
        QFAIL("a wrong password was accepted");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.gdsCode(), qint64(335544472)); // login refused
    }
    QVERIFY(!QFileInfo::exists(Dir->filePath(QStringLiteral("W.FBK"))));
    QVERIFY(P->errors.isEmpty());
}

void TestServerMode::killedMidUnitOfWork()
{
    auto m = connected();
    int reconnects = 0;
    m->SetOnReconnect([&] { ++reconnects; });
    const QString typed = QStringLiteral("入力したばかりの文");

    m->BeginWork();
    insertNote(*m, typed);
    QVERIFY(S.kill());
    try {
        m->CommitWork();
        QFAIL("committed on a killed server");
    } catch (const EDatabaseError& e) {
        QCOMPARE(int(e.kind()), int(keLostConnect));
    }
    QCOMPARE(P->errors.size(), 1);
    QVERIFY2(P->errors.first().startsWith(QStringLiteral("DBとの接続が途切れました。\r\nCODE:")),
             qPrintable(P->errors.first()));
    m->RollbackWork(); // what a caller does next: nothing left to undo, no second error
    QCOMPARE(P->errors.size(), 1);
    QVERIFY(m->Savepoints().isEmpty());
    QVERIFY(m->IsConnected());

    // While the server is away every command says so, and nothing breaks.
    for (int i = 0; i < 2; ++i) {
        try {
            m->BeginWork();
            insertNote(*m, typed);
            m->CommitWork();
            QFAIL("wrote with the server down");
        } catch (const EDatabaseError& e) {
            QCOMPARE(int(e.kind()), int(keLostConnect));
            m->RollbackWork();
        }
    }
    QCOMPARE(P->errors.size(), 3);
    QCOMPARE(reconnects, 0);

    // Back: the next command attaches again and the text reaches the row.
    QVERIFY(S.start());
    m->BeginWork();
    insertNote(*m, typed);
    m->CommitWork();
    QCOMPARE(reconnects, 1);
    QCOMPARE(P->errors.size(), 3);
    QCOMPARE(stored(*m, typed), 1);
    m->Disconnect();
}

void TestServerMode::nextCommandAfterRestart_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("unit of work") << true;
    QTest::newRow("read (list, options)") << false;
}

void TestServerMode::nextCommandAfterRestart()
{
    QFETCH(bool, write);
    auto m = connected();
    m->BeginWork();
    insertNote(*m, QStringLiteral("before"));
    m->CommitWork();
    int reconnects = 0;
    m->SetOnReconnect([&] { ++reconnects; });
    restart(); // while the program sat idle

    if (write) {
        m->BeginWork();
        insertNote(*m, QStringLiteral("after"));
        m->CommitWork();
        QCOMPARE(stored(*m, QStringLiteral("after")), 1);
    } else {
        TDbQuery q(m->ReadTransaction(), {"select count(*) from FUSEN where TITLE = 'before'"});
        q.open();
        QVERIFY(q.next());
        QCOMPARE(q.field(0).asInt(), 1);
    }
    QVERIFY2(P->errors.isEmpty(), qPrintable(P->errors.join(u'\n')));
    QCOMPARE(reconnects, 1);
}

void TestServerMode::timerReloadAfterRestart()
{
    // The periodic desktop load and the generators on a module that has been
    // idle across a restart.
    auto m = connected();
    restart();
    QVERIFY(m->NextFusenID() > 0);
    m->BeginWork();
    TDbQuery q(m->UpdateTransaction(),
               {"select first 40 IDKEY from VW_FUSEN where USERID = :U order by PRIORITY desc"});
    q.setParam("U", QStringLiteral("u"));
    q.open();
    while (q.next()) {
    }
    m->CommitWork();
    QVERIFY2(P->errors.isEmpty(), qPrintable(P->errors.join(u'\n')));
}

void TestServerMode::workerAttachmentReconnects()
{
    auto m = connected();
    std::vector<EDatabaseError> reported;
    auto worker = m->OpenAttachment([&](const EDatabaseError& e) { reported.push_back(e); });
    auto importOne = [&](const QString& title) {
        TDbTransaction tr(*worker, TDbTransaction::Mode::NoWait);
        TDbQuery q(tr, {"insert into FUSEN (USERID, FTYPE, FGROUP, TITLE, STIME)",
                        "values ('u', 1, 0, :TITLE, current_timestamp)"});
        q.setParam("TITLE", title);
        q.execute();
        tr.commit();
    };
    importOne(QStringLiteral("first run"));
    QVERIFY(S.kill());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, importOne(QStringLiteral("server down")));
    QCOMPARE(int(reported.back().kind()), int(keLostConnect));
    QVERIFY(worker->isConnected());
    QVERIFY(S.start());
    const size_t before = reported.size();
    importOne(QStringLiteral("after restart"));
    QCOMPARE(reported.size(), before);
    QCOMPARE(stored(*m, QStringLiteral("after restart")), 1);
    QCOMPARE(stored(*m, QStringLiteral("server down")), 0);
    // Killed and back while the worker was idle: its next run just works.
    restart();
    importOne(QStringLiteral("idle restart"));
    QCOMPARE(reported.size(), before);
    QCOMPARE(stored(*m, QStringLiteral("idle restart")), 1);
    QVERIFY(P->errors.isEmpty()); // a worker's errors are not shown by the module
}

void TestServerMode::noReconnectInsideUnitOfWork()
{
    // A restart in the middle of a unit of work lost its first statements:
    // attaching again silently there would commit only the later ones.
    auto m = connected();
    m->BeginWork();
    insertNote(*m, QStringLiteral("first half"));
    restart();
    try {
        m->BeginWork(); // nested: a savepoint on the dead attachment
        insertNote(*m, QStringLiteral("second half"));
        m->CommitWork();
        m->CommitWork();
        QFAIL("the unit of work went on on a new attachment");
    } catch (const EDatabaseError& e) {
        QCOMPARE(int(e.kind()), int(keLostConnect));
        m->RollbackWork();
        m->RollbackWork();
    }
    QVERIFY(m->Savepoints().isEmpty());
    QCOMPARE(stored(*m, QStringLiteral("first half")), 0);
    QCOMPARE(stored(*m, QStringLiteral("second half")), 0);
    m->BeginWork();
    insertNote(*m, QStringLiteral("next unit"));
    m->CommitWork();
    QCOMPARE(stored(*m, QStringLiteral("next unit")), 1);
}

QTEST_GUILESS_MAIN(TestServerMode)
#include "tst_server.moc"
