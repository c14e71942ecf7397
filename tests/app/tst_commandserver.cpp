/*
 * Tests the command channel of a running instance from end to end. The Running fixture starts the
 * main form on a fresh program folder, claims the single-instance channel and attaches a
 * TCommandServer to both. Each test then sends a JSON request through a second TSingleInstance
 * with the same name and runtime folder, as a later start of the program would. The reply's
 * status, output and error text are compared with the database, the desktop's windows and what
 * RunCommandDirectly gives for the same command. The server answers only after setReady(true), and
 * one test delays that call to show that a request waits for it rather than failing.
 */
#include "app/CommandServer.h"
#include "app/Commands.h"
#include "app/Main.h"
#include "db/DBModFusen.h"
#include "notes/Desktop.h"
#include "notes/Fusen.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"
#include "support/ProgramFolderFixture.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

// The channel's name: both the running end and every later end must use it, with the same runtime
// folder, to reach each other.
const QString Name = QStringLiteral("Kwil2009");

// The running program with its end of the channel, and a later start's end.
struct Running
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    TdbmNotes db;
    std::unique_ptr<TMainForm> form;
    QTemporaryDir runtime;
    std::unique_ptr<TSingleInstance> first;
    std::unique_ptr<TCommandServer> server;

    // Builds in dependency order: the database comes from the folder's initial backup, the form
    // needs it, and the server needs both the form and the claimed channel. It returns false if
    // the form cannot start or the channel cannot be claimed. With ready false the server holds
    // requests until setReady(true).
    bool start(bool ready = true)
    {
        folder.copyInitialBackup();
        form = std::make_unique<TMainForm>(db);
        if (!form->FormCreate())
            return false;
        first = std::make_unique<TSingleInstance>(Name, runtime.path());
        if (!first->start())
            return false;
        server = std::make_unique<TCommandServer>(*form, *first);
        server->setReady(ready);
        return true;
    }
    // Takes down the server first, then the channel it listens on, then the form it drives, before
    // the remaining members are destroyed.
    ~Running()
    {
        server.reset();
        first.reset();
        form.reset();
    }
    // Each call opens a new later end, so every request is claimed and answered on its own. Any
    // outcome other than Answered becomes status -1 with the error "no answer", so the test's
    // comparisons fail visibly instead of reading an empty reply.
    TInstanceReply send(const QJsonObject& request)
    {
        TSingleInstance later(Name, runtime.path());
        TInstanceReply reply;
        if (later.claim(request, &reply, 3000, 30000) != TSingleInstance::TClaim::Answered)
            reply = {-1, QString(), QStringLiteral("no answer")};
        return reply;
    }
};

} // namespace

class TestCommandServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newNoteOpensAtOnce();
    void dueIsTheDirectRunsOutput();
    void unknownTypeIsRefused();
    void importIsRefusedWhileOneRuns();
    void requestsWaitForTheStart();
    void showBringsUpTheListWindow();
};

void TestCommandServer::newNoteOpensAtOnce()
{
    Running r;
    QVERIFY(r.start());
    // The clipboard is given known text so the check at the end can show that the note's body did
    // not come from it.
    platform::clipboard().setText(QStringLiteral("CLIPBOARD"));
    const TInstanceReply reply = r.send(
        {{"command", "new"}, {"title", QStringLiteral("転送")}, {"body", QStringLiteral("本文")}});
    QCOMPARE(reply.Err, QString());
    QCOMPARE(reply.Status, ExitOk);
    // The output is the new note's key as text, trimmed to drop the line end, so a key of 7 comes
    // back as "7\n" and reads as 7.
    const int32_t id = reply.Out.trimmed().toInt();
    QVERIFY(id > 0);
    TFusenForm* w = r.form->desktop()->FindNote(id);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(!w->FModified);
    // The stored memo gains a CRLF line end, so the body "本文" is stored as "本文\r\n" after the
    // title and separator.
    QCOMPARE(
        TestDatabase::scalar(
            r.db, QStringLiteral("select TITLE || '|' || MEMO from Fusen where IDKEY=%1").arg(id)),
        QStringLiteral("転送|本文\r\n"));
    // A command is no typing: the note is shown, not opened for editing,
    // and nothing comes from the clipboard.
    QVERIFY(!w->IsEditMode());
    QVERIFY(!w->Body()->toPlainText().contains(QStringLiteral("CLIPBOARD")));
    QVERIFY(r.platform.errors.isEmpty());
}

void TestCommandServer::dueIsTheDirectRunsOutput()
{
    Running r;
    QVERIFY(r.start());
    // Three notes, so that a limit of 2 has to cut the list.
    for (const char* title : {"a", "b", "c"})
        QCOMPARE(r.send({{"command", "new"}, {"title", title}}).Status, ExitOk);
    const TInstanceReply forwarded = r.send({{"command", "due"}, {"limit", 2}});
    QCOMPARE(forwarded.Status, ExitOk);
    // The limit holds: two lines, each ending in a newline.
    QCOMPARE(forwarded.Out.count(u'\n'), 2);
    TCommand due;
    due.What = TCommand::Due;
    due.Limit = 2;
    // The same due query run in this process without the server; the forwarded output must match
    // it character for character.
    const TInstanceReply direct = RunCommandDirectly(due);
    QCOMPARE(direct.Err, QString());
    QCOMPARE(forwarded.Out, direct.Out);
}

void TestCommandServer::unknownTypeIsRefused()
{
    Running r;
    QVERIFY(r.start());
    const TInstanceReply reply =
        r.send({{"command", "new"}, {"title", "x"}, {"type", QStringLiteral("無い種類")}});
    QCOMPARE(reply.Status, ExitFailure);
    QCOMPARE(reply.Err, QStringLiteral("種類が見つかりません: 無い種類\n"));
    // The refused request wrote nothing: the fresh database still has no notes.
    QCOMPARE(TestDatabase::scalar(r.db, QStringLiteral("select count(*) from Fusen")),
             QStringLiteral("0"));
}

void TestCommandServer::importIsRefusedWhileOneRuns()
{
    Running r;
    QVERIFY(r.start());
    // With FRssThreadCount above zero the server refuses an import. It is put back to 0 before the
    // assertions, so a failing comparison cannot leave it set for the second request.
    r.form->FRssThreadCount = 1;
    const TInstanceReply reply = r.send({{"command", "import-feeds"}});
    r.form->FRssThreadCount = 0;
    QCOMPARE(reply.Status, ExitFailure);
    QCOMPARE(reply.Err, QStringLiteral("フィードの取り込み処理中です\n"));
    // Without a run going, one is made and its count told.
    const TInstanceReply done = r.send({{"command", "import-feeds"}});
    QCOMPARE(done.Status, ExitOk);
    // With no run going, the import is carried out and answered with ImportedText(0), the text for
    // zero imported items.
    QCOMPARE(done.Out, ImportedText(0));
}

void TestCommandServer::requestsWaitForTheStart()
{
    Running r;
    QVERIFY(r.start(false));
    // The server is made ready 1500 ms after the request is sent. The 1400 ms bound in the check
    // leaves 100 ms of slack for timer imprecision.
    QTimer::singleShot(1500, r.server.get(), [&r] { r.server->setReady(true); });
    QElapsedTimer t;
    t.start();
    const TInstanceReply reply = r.send({{"command", "due"}});
    QCOMPARE(reply.Status, ExitOk);
    QVERIFY2(t.elapsed() >= 1400, "answered before the start was done");
}

void TestCommandServer::showBringsUpTheListWindow()
{
    Running r;
    QVERIFY(r.start());
    // A successful start leaves the list window hidden; only the show command brings it up.
    QVERIFY(!r.form->isVisible());
    QCOMPARE(r.send({{"command", "show"}}).Status, ExitOk);
    QVERIFY(r.form->isVisible());
}

QTEST_MAIN(TestCommandServer)
#include "tst_commandserver.moc"
