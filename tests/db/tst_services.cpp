#include "db/FbServices.h"
#include "support/ScratchMount.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <unistd.h>

// Backups and restores that fail for real (a damaged database, a backup cut
// short, a folder that is read-only or full) must leave what was good as it
// was, and say what went wrong.
class TestServices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void failedBackupKeepsThePreviousOne();
    void backupReplacesThePreviousOneWhole();
    void backupFolderFaults_data();
    void backupFolderFaults();
    void failedRestoreLeavesNoDatabase();
    void failedRestoreKeepsAnExistingFile();
    void truncatedBackupNeverWaitsForInput();
    void localBackupTargets_data();
    void localBackupTargets();

private:
    TestPlatform* P = nullptr;
};

namespace {
TServiceParams sysdba()
{
    TServiceParams sp;
    sp.userName = QStringLiteral("SYSDBA");
    return sp;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QString probe()
{
    const QString build = qEnvironmentVariable("KWIL_BUILD_DIR");
    return (build.isEmpty() ? QCoreApplication::applicationDirPath()
                            : build + QStringLiteral("/bin")) +
           QStringLiteral("/db_probe");
}

// A table of rows no start or note ever reads, whose data pages are then
// overwritten on disk: the database opens, but a backup cannot read it whole.
void damageDatabase(TestDatabase& db)
{
    db.exec({"create table JUNK (T varchar(100))"});
    for (int i = 0; i < 300; ++i)
        db.exec({QStringLiteral("insert into JUNK values ('DAMAGE-ME-%1-qwertyuiopasdfghjkl')")
                     .arg(i)});
    db.module().Disconnect();
    QFile f(db.path());
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray data = f.readAll();
    const int pageSize =
        static_cast<unsigned char>(data[16]) | (static_cast<unsigned char>(data[17]) << 8);
    QVERIFY(pageSize >= 4096);
    int damaged = 0;
    for (qsizetype at = data.indexOf("DAMAGE-ME-"); at >= 0;
         at = data.indexOf("DAMAGE-ME-", at + 1)) {
        const qsizetype page = at / pageSize * pageSize;
        if (data[page] == char(0xff))
            continue;
        data.replace(page, pageSize, QByteArray(pageSize, char(0xff)));
        ++damaged;
    }
    QVERIFY(damaged > 0);
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(data), data.size());
}
} // namespace

void TestServices::init()
{
    P = new TestPlatform;
}

void TestServices::cleanup()
{
    delete P;
    P = nullptr;
}

void TestServices::failedBackupKeepsThePreviousOne()
{
    TestDatabase db;
    const QString backup = db.folder() + QStringLiteral("/KWIL_E.FBK");
    FbServices::Backup(sysdba(), db.path(), backup);
    const QByteArray good = contents(backup);
    QVERIFY(good.size() > 0);

    damageDatabase(db);
    if (QTest::currentTestFailed())
        return;
    try {
        FbServices::Backup(sysdba(), db.path(), backup);
        QFAIL("backed up a damaged database");
    } catch (const EDatabaseError& e) {
        QCOMPARE(FbServices::ClassifyBackupFailure(e), TBackupFault::Database);
    }
    QCOMPARE(contents(backup), good);
    QVERIFY(!QFile::exists(FbServices::TemporaryBackupName(backup)));
}

void TestServices::backupReplacesThePreviousOneWhole()
{
    TestDatabase db;
    const QString backup = db.folder() + QStringLiteral("/KWIL.FBK");
    QVERIFY(writeFile(backup, QByteArray(1 << 20, 'o'))); // larger than any backup here
    // left by a backup that was cut short
    QVERIFY(writeFile(FbServices::TemporaryBackupName(backup), "partial"));
    db.exec({"insert into FUSEN (USERID, FTYPE, FGROUP, TITLE) values ('u', 1, 0, 'kept')"});
    FbServices::Backup(sysdba(), db.path(), backup);
    QVERIFY(!QFile::exists(FbServices::TemporaryBackupName(backup)));
    QVERIFY(QFileInfo(backup).size() < (1 << 20));

    const QString restored = db.folder() + QStringLiteral("/RESTORED.FDB");
    FbServices::Restore(sysdba(), backup, restored);
    TdbmNotes r;
    r.SetServer(QString());
    r.SetDBFile(restored);
    r.SetUserName(QStringLiteral("SYSDBA"));
    r.Connect();
    TDbQuery q(r.ReadTransaction(), {"select count(*) from FUSEN where TITLE = 'kept'"});
    q.open();
    QVERIFY(q.next());
    QCOMPARE(q.field(0).asInt(), 1);
    q.close();
    r.Disconnect();
}

void TestServices::backupFolderFaults_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("fault");
    // the previous backup fits the 24 KiB, the new one (over 30 KiB) does not
    QTest::newRow("full disk") << false << int(TBackupFault::DiskFull);
    QTest::newRow("read-only folder") << true << int(TBackupFault::FolderNotWritable);
}

void TestServices::backupFolderFaults()
{
    QFETCH(bool, readOnly);
    QFETCH(int, fault);
    ScratchMount folder(24);
    if (!folder.isMounted())
        QSKIP("mounting a small tmpfs is not permitted here");
    const QString backup = folder.file(QStringLiteral("KWIL_E.FBK"));
    const QByteArray previous("the previous backup");
    QVERIFY(writeFile(backup, previous));
    if (readOnly)
        QVERIFY(folder.makeReadOnly());

    TestDatabase db;
    try {
        FbServices::Backup(sysdba(), db.path(), backup);
        QFAIL("backed up into a folder that cannot take it");
    } catch (const EDatabaseError& e) {
        QCOMPARE(int(FbServices::ClassifyBackupFailure(e)), fault);
    }
    QCOMPARE(contents(backup), previous);
    QVERIFY(!QFile::exists(FbServices::TemporaryBackupName(backup)));
    // the database itself is fine
    QCOMPARE(db.scalar({"select count(*) from FUSENGROUP"}), QStringLiteral("1"));
}

void TestServices::failedRestoreLeavesNoDatabase()
{
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("KWIL_E.FBK"));
    QVERIFY(WriteTruncatedCopy(TestDatabase::initialBackup(), cut, 20000));
    const QString target = dir.filePath(QStringLiteral("KWIL.FDB"));
    try {
        FbServices::Restore(sysdba(), cut, target);
        QFAIL("restored a backup that was cut short");
    } catch (const EDatabaseError& e) {
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(!QFile::exists(target));
    // the engine has let go of the name: a good backup restores there
    FbServices::Restore(sysdba(), TestDatabase::initialBackup(), target);
    QVERIFY(QFileInfo(target).size() > 0);
}

void TestServices::failedRestoreKeepsAnExistingFile()
{
    TestDatabase db;
    db.exec({"insert into FUSEN (USERID, FTYPE, FGROUP, TITLE) values ('u', 1, 0, 'mine')"});
    db.module().Disconnect();
    try {
        FbServices::Restore(sysdba(), TestDatabase::initialBackup(), db.path());
        QFAIL("restored over an existing database");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("already exists")), qPrintable(e.message()));
    }
    db.module().Connect();
    QCOMPARE(db.scalar({"select count(*) from FUSEN where TITLE = 'mine'"}), QStringLiteral("1"));
}

void TestServices::truncatedBackupNeverWaitsForInput()
{
    // Started from a terminal, the engine would ask for the backup's next
    // volume there; a pipe that stays open and unanswered stands for it.
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("KWIL_E.FBK"));
    QVERIFY(WriteTruncatedCopy(TestDatabase::initialBackup(), cut, 20000));
    const QString target = dir.filePath(QStringLiteral("KWIL.FDB"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(probe(), {QStringLiteral("restore"), cut, target});
    QVERIFY2(p.waitForStarted(), qPrintable(probe()));
    const bool ended = p.waitForFinished(60000);
    const QByteArray said = p.readAll();
    if (!ended) {
        p.kill();
        p.waitForFinished();
        QFAIL(
            qPrintable(QStringLiteral("the restore waited for input: ") + QString::fromUtf8(said)));
    }
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 1, said.constData());
    QVERIFY2(said.contains("failed: "), said.constData());
    QVERIFY(!QFile::exists(target));
}

void TestServices::localBackupTargets_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("local");
    QTest::newRow("embedded") << "" << true;
    QTest::newRow("localhost") << "localhost" << true;
    QTest::newRow("localhost with port") << "LocalHost/3051" << true;
    QTest::newRow("loopback address") << "127.0.0.1" << true;
    QTest::newRow("IPv6 loopback") << "[::1]" << true;
    QTest::newRow("another host") << "db.example.org" << false;
    QTest::newRow("another host with port") << "10.0.0.5/3050" << false;
}

void TestServices::localBackupTargets()
{
    QFETCH(QString, server);
    QFETCH(bool, local);
    TServiceParams sp;
    sp.server = server;
    QCOMPARE(FbServices::BackupIsLocalFile(sp), local);
}

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
