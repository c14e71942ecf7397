#include "NoteFixture.h"

#include "support/TestServer.h"

#include <QTest>
#include <QTextEdit>

// Note windows over a database on a server that goes away and comes back:
// what the user typed stays in the window and reaches the row once the
// server is back.
class TestFusenServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void typedTextSurvivesKilledServer_data();
    void typedTextSurvivesKilledServer();
    void desktopLoadAfterRestart();

private:
    TestServer S;
    NoteFixture* F = nullptr;
};

void TestFusenServer::initTestCase()
{
    QVERIFY2(S.isValid(), qPrintable(S.error()));
}

void TestFusenServer::init()
{
    F = new NoteFixture;
    F->D.serveFrom(S);
}

void TestFusenServer::cleanup()
{
    QVERIFY(S.start());
    delete F;
    F = nullptr;
}

void TestFusenServer::typedTextSurvivesKilledServer_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::newRow("view mode") << false;
    QTest::newRow("edit mode") << true;
}

void TestFusenServer::typedTextSurvivesKilledServer()
{
    QFETCH(bool, editMode);
    const int32_t id = F->addNote(QStringLiteral("買い物"), 80);
    F->desktop().LoadDesktopNotes(true, false);
    QCOMPARE(F->openKeys(), QList<int32_t>{id});
    TFusenForm* w = F->desktop().notes().first();
    if (editMode)
        w->EnterEditMode();
    w->Body()->moveCursor(QTextCursor::End);
    if (editMode)
        QTest::keyClicks(w->Body(), QStringLiteral("milk")); // read-only in view mode
    w->Body()->insertPlainText(QStringLiteral("と卵"));      // as a paste or a search result
    QVERIFY(w->FModified);
    const QString typed = w->BodyText();

    QVERIFY(S.kill());
    F->desktop().SaveChangedNotes(); // the program lost the focus
    QVERIFY(!F->P.errors.isEmpty());
    QVERIFY2(F->P.errors.first().startsWith(QStringLiteral("DBとの接続が途切れました。")),
             qPrintable(F->P.errors.first()));
    QVERIFY(w->FModified);
    QCOMPARE(w->BodyText(), typed);
    QCOMPARE(w->IsEditMode(), editMode);

    QVERIFY(S.start());
    F->P.clear();
    F->desktop().SaveChangedNotes(); // the next chance to save
    QVERIFY2(F->P.errors.isEmpty(), qPrintable(F->P.errors.join(u'\n')));
    QVERIFY(!w->FModified);
    const QString memo = F->column(id, QStringLiteral("MEMO"));
    QVERIFY2(memo.contains(editMode ? QStringLiteral("milkと卵") : QStringLiteral("と卵")),
             qPrintable(memo));
}

void TestFusenServer::desktopLoadAfterRestart()
{
    // The timer's reload on a program that sat idle while the server restarted.
    const int32_t first = F->addNote(QStringLiteral("first"), 80);
    F->desktop().LoadDesktopNotes(true, false);
    QCOMPARE(F->openKeys(), QList<int32_t>{first});
    QVERIFY(S.kill());
    QVERIFY(S.start());
    // Added by another program meanwhile (a second attachment).
    {
        auto other = F->db().OpenAttachment();
        TDbTransaction tr(*other, TDbTransaction::Mode::Wait);
        TDbQuery q(tr, {"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP, TITLE, STIME)",
                        "select 900, USERID, FTYPE, FGROUP, 'second', STIME from FUSEN",
                        "where IDKEY = :ID"});
        q.setParam("ID", first);
        q.execute();
        tr.commit();
    }
    F->desktop().LoadDesktopNotes(false, false);
    QVERIFY2(F->P.errors.isEmpty(), qPrintable(F->P.errors.join(u'\n')));
    QCOMPARE(F->openKeys().size(), 2);
}

QTEST_MAIN(TestFusenServer)
#include "tst_fusenserver.moc"
