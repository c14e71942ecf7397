/*
 * Drives TMainForm through start-up, database upgrades, backups, the periodic timer, exit and
 * session end, against a real database in a temporary program folder. TestPlatform records
 * messages, errors, log lines and picker answers, so no dialog is shown and the tests compare what
 * was recorded. Three subclasses override the periodic hooks: one only records them, one counts
 * them and lets them run, and one throws after a real desktop load. makeVersion11 and
 * makeVersion10 strip a current test database back to an older schema so that FormCreate has to
 * upgrade it. Results are read back with TestDatabase::scalar, often after reconnecting through
 * connectAsTheProgram, so a check sees what the next start would see. Several tests run FormCreate
 * two or three times on one folder, and the order of those blocks is what they test.
 */
#include "app/Main.h"
#include "db/DBModFusen.h"
#include "db/FbServices.h"
#include "notes/Desktop.h"
#include "notes/Fusen.h"
#include "notes/NoteJournal.h"
#include "platform/Autostart.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SessionEnd.h"
#include "support/ProgramFolderFixture.h"
#include "support/ScratchMount.h"
#include "support/SearchIndexCheck.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"
#include "types/GroupFilter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSessionManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

// Records what the timer asks for instead of doing it.
class TickForm : public TMainForm
{
public:
    using TMainForm::TMainForm;
    // Each hook appends one entry. The bool arguments are written as 0 or 1, so
    // StartRssThread(false) is recorded as "rss:0".
    QStringList calls;
    void StartRssThread(bool reload) override { calls << QStringLiteral("rss:%1").arg(reload); }
    void LoadDesktopNotes(bool arrange, bool beep) override
    {
        calls << QStringLiteral("load:%1:%2").arg(arrange).arg(beep);
    }
    void RefreshNotePriorities() override { calls << QStringLiteral("refresh"); }
};

// Counts the periodic work and lets it run for real.
class CountingForm : public TMainForm
{
public:
    using TMainForm::TMainForm;
    QStringList calls;
    // Records the call before running the real work, so the entry stays even when the base call
    // throws.
    void StartRssThread(bool reload) override
    {
        calls << QStringLiteral("rss");
        TMainForm::StartRssThread(reload);
    }
    void LoadDesktopNotes(bool arrange, bool beep) override
    {
        calls << QStringLiteral("load");
        TMainForm::LoadDesktopNotes(arrange, beep);
    }
    void RefreshNotePriorities() override
    {
        calls << QStringLiteral("refresh");
        TMainForm::RefreshNotePriorities();
    }
};

// A start-up whose desktop load meets an error nobody expected.
class BrokenStartForm : public TMainForm
{
public:
    using TMainForm::TMainForm;
    // The real load runs first, so the exception arrives with the database connected and the
    // desktop loaded, late in FormCreate.
    void LoadDesktopNotes(bool arrange, bool beep) override
    {
        TMainForm::LoadDesktopNotes(arrange, beep);
        throw std::logic_error("unexpected state in the desktop load");
    }
};

void insertNote(TdbmNotes& db, int key, const QString& title, TDateTime stime, int completed,
                int anchor)
{
    // Each insert runs in its own transaction and is committed at once, so the rows are visible to
    // the form's own queries straight away.
    db.BeginWork();
    TDbQuery q(
        db.UpdateTransaction(),
        QStringList{"insert into Fusen(IDKEY,USERID,FTYPE,FGROUP,TITLE,STIME,COMPLETED,ANCHOR)",
                    "values(:K,'DefaultUser',1,0,:T,:S,:C,:A)"});
    q.setParam(QStringLiteral("K"), key);
    q.setParam(QStringLiteral("T"), title);
    q.setParam(QStringLiteral("S"), stime);
    q.setParam(QStringLiteral("C"), completed);
    q.setParam(QStringLiteral("A"), anchor);
    q.execute();
    db.CommitWork();
}

// Turns a current database into one of schema 1.1: no search bit sets.
void makeVersion11(TestDatabase& db)
{
    // VERINFO keeps its 1.0 and 1.1 rows; only the 1.2 row is deleted.
    db.exec({"drop trigger FUSEN_AU_SIG"});
    db.exec({"drop trigger FUSEN_AI_SIG"});
    db.exec({"drop table FUSENSIG"});
    db.exec({"delete from VERINFO where VERSION = '1.2'"});
}

// Turns a current database into one made by the first release: no version
// table, no authentication columns, the narrower password domain.
void makeVersion10(TestDatabase& db)
{
    // Builds on the 1.1 shape, then removes what 1.1 added.
    makeVersion11(db);
    db.exec({"drop table VERINFO"});
    // INTERVAL is quoted because it is a reserved word in SQL.
    db.exec({"alter table RSSCONFIG drop BASICAUTH, drop USERNAME, drop PASSWD, drop PORT, drop "
             "\"INTERVAL\""});
    db.exec({"drop domain D_PASSWORD"});
    // Back at 32 characters; the upgrade test below expects the domain widened to 80.
    db.exec({"create domain D_PASSWORD as VARCHAR(32) CHARACTER SET ASCII"});
}

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartRestoresTheInitialBackup();
    void missingDatabaseOffersBackupsNewestFirst();
    void pickerCancelledEnds();
    void noBackupAtAllEnds();
    void upgradesAVersion10DatabaseWithOneRestart();
    void versionRowOneZeroOnlyEndsWithDuplicateKey();
    void upgradesAVersion11DatabaseInTheSameStart();
    void failedUpgradeLeavesTheDatabaseAsItWas_data();
    void failedUpgradeLeavesTheDatabaseAsItWas();
    void failedIndexFillIsFinishedByTheNextStart();
    void settingsFileKeepsTheDatabaseBesideTheProgram();
    void backupFileNames_data();
    void backupFileNames();
    void manualBackup();
    void missingBackupFolder();
    void deletesExpiredCompletedNotes_data();
    void deletesExpiredCompletedNotes();
    void tickSchedule();
    void closeHidesExitEnds();
    void exitWaitsForRunningWorker();
    void sessionEndSkipsBackupAndExpiry();
    void failedRestoreAtStartLeavesNoDatabase();
    void backupFolderFaultsLetTheProgramStart_data();
    void backupFolderFaultsLetTheProgramStart();
    void endBackupHoldsUnsavedEdits();
    void tickCountsOnWhenTheWorkFails();
    void unexpectedStartupErrorEndsCleanly();
    void laterStartWithoutTrayShowsTheList_data();
    void laterStartWithoutTrayShowsTheList();
    void listWindowCentred_data();
    void listWindowCentred();
    void trayMenuShowsHints();
    void sessionManagerEndSkipsBackupAndExpiry_data();
    void sessionManagerEndSkipsBackupAndExpiry();
    void trayGroupFilterIsTheCommand();
    void startPutsBackTheJournal();
};

// Opens the program folder's database the way a start of the program
// would: through the settings file.
static void connectAsTheProgram(TdbmNotes& db)
{
    // Folder, file name and credentials are read from the settings file, not taken from the
    // fixture, so the connection goes wherever a start of the program would go.
    TSettings s;
    LoadIniSettings(s, db, TProgramFolder::settingsFile());
    db.Connect();
}

void TestMainForm::firstStartRestoresTheInitialBackup()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    // With INITIALDB.FBK and no KWIL.FDB in the folder, the start restores that backup without
    // showing the picker.
    QVERIFY(form.FormCreate());
    QCOMPARE(platform.messages,
             QStringList{QStringLiteral("データベースファイルが初期化されました")});
    QVERIFY(platform.picks.isEmpty());
    QVERIFY(QFile::exists(folder.file(QStringLiteral("KWIL.FDB"))));
    QVERIFY(db.IsConnected());
    // The one-minute timer is started only after a start that succeeds.
    QVERIFY(form.TimerM.isActive());
    QCOMPARE(form.TimerM.interval(), 60000);
    // the initial database is current: no upgrade, no restart
    QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select count(*) from VERINFO")),
             QStringLiteral("3"));
    QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select max(VERSION) from VERINFO")),
             QStringLiteral("1.2"));
    QVERIFY(platform.errors.isEmpty());
}

void TestMainForm::missingDatabaseOffersBackupsNewestFirst()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    // Two backups whose file times are nine days apart. The picker lists them newest first, each
    // line as "time | path", and preselects the first line.
    folder.copyInitialBackup(QStringLiteral("KWIL_E.FBK"),
                             QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    folder.copyInitialBackup(QStringLiteral("KWIL_S.FBK"),
                             QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
    // The picker's next answer is row 0, the newest backup.
    platform.answerNextPick(0);
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    QCOMPARE(platform.picks.size(), 1);
    const auto& pick = platform.picks.first();
    QCOMPARE(pick.caption, QStringLiteral("復元するファイルを選択してください"));
    QCOMPARE(pick.lines.size(), 2);
    QCOMPARE(pick.lines[0],
             QStringLiteral("2026/12/10 09:00:00 | ") + folder.file(QStringLiteral("KWIL_S.FBK")));
    QCOMPARE(pick.lines[1],
             QStringLiteral("2026/12/01 09:00:00 | ") + folder.file(QStringLiteral("KWIL_E.FBK")));
    QCOMPARE(pick.preselected, 0);
    QCOMPARE(platform.messages,
             QStringList{QStringLiteral("データベースファイルが復元されました")});
    QVERIFY(db.IsConnected());
}

void TestMainForm::pickerCancelledEnds()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup(QStringLiteral("KWIL_E.FBK"));
    // -1 answers the picker as cancelled.
    platform.answerNextPick(-1);
    TdbmNotes db;
    TMainForm form(db);
    QSignalSpy ended(&form, &TMainForm::terminateRequested);
    QVERIFY(!form.FormCreate());
    QVERIFY(form.endRequested());
    // A cancelled pick emits terminateRequested exactly once, and FormCreate returns false.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(platform.messages,
             QStringList{QStringLiteral("データベースファイルが存在しないため、実行できません")});
    QVERIFY(!db.IsConnected());
    QVERIFY(!form.TimerM.isActive());
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("KWIL.FDB"))));
}

void TestMainForm::noBackupAtAllEnds()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    TdbmNotes db;
    TMainForm form(db);
    // An empty folder ends the start with a message; no picker is shown.
    QVERIFY(!form.FormCreate());
    QCOMPARE(platform.messages,
             QStringList{
                 QStringLiteral("データベース復元のためのバックアップファイルが見つかりません")});
    QVERIFY(!db.IsConnected());
}

void TestMainForm::upgradesAVersion10DatabaseWithOneRestart()
{
    TestPlatform platform;
    TestDatabase old;
    makeVersion10(old);
    // One note with a body, so the upgrade has an existing note to build a bit set for.
    old.exec({"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP, TITLE, MEMO, STIME, COMPLETED)",
              "values (1, 'DefaultUser', 1, 0, '古い付箋', '以前からある本文', "
              "'2020-01-01 10:00', 1)"});
    ProgramFolderFixture folder;
    folder.copyDatabase(old);

    {
        TdbmNotes db;
        TMainForm form(db);
        // From 1.0 the start upgrades, asks for a restart and returns false without starting the
        // timer.
        QVERIFY(!form.FormCreate());
        QCOMPARE(platform.messages,
                 QStringList{QStringLiteral(
                     "データベースをバージョンアップしました。再起動してください。")});
        QVERIFY(!form.TimerM.isActive());
    }
    platform.clear();
    {
        TdbmNotes db;
        TMainForm form(db);
        // The second start finishes the upgrade without any message.
        QVERIFY(form.FormCreate());
        QVERIFY(platform.messages.isEmpty());
        QVERIFY(platform.errors.isEmpty());
        QCOMPARE(
            TestDatabase::scalar(
                db,
                QStringLiteral(
                    "select list(VERSION) from (select VERSION from VERINFO order by VERSION)")),
            QStringLiteral("1.0,1.1,1.2"));
        QCOMPARE(TestDatabase::scalar(
                     db, QStringLiteral("select MEMO from VERINFO where VERSION='1.0'")),
                 QStringLiteral("初期リリース"));
        // the notes of before have their bit sets
        QCOMPARE(StaleSearchIndex(db), QStringList());
        QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select count(*) from FUSENSIG")),
                 QStringLiteral("1"));
        // All five RSSCONFIG columns removed by makeVersion10 are back.
        QCOMPARE(
            TestDatabase::scalar(
                db,
                QStringLiteral(
                    "select count(*) from rdb$relation_fields where rdb$relation_name='RSSCONFIG' "
                    "and rdb$field_name in ('BASICAUTH','USERNAME','PASSWD','PORT','INTERVAL')")),
            QStringLiteral("5"));
        // D_PASSWORD widened from 32 to 80 characters.
        QCOMPARE(TestDatabase::scalar(
                     db, QStringLiteral("select f.rdb$field_length from rdb$fields f where "
                                        "f.rdb$field_name='D_PASSWORD'")),
                 QStringLiteral("80"));
    }
    platform.clear();
    {
        // and the next start changes nothing
        TdbmNotes db;
        TMainForm form(db);
        QVERIFY(form.FormCreate());
        // A third start adds no version rows: still three.
        QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select count(*) from VERINFO")),
                 QStringLiteral("3"));
    }
}

void TestMainForm::upgradesAVersion11DatabaseInTheSameStart()
{
    TestPlatform platform;
    TestDatabase old;
    makeVersion11(old);
    old.exec({"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP, TITLE, MEMO, STIME, COMPLETED)",
              "values (1, 'DefaultUser', 1, 0, '古い付箋', '以前からある本文', "
              "'2020-01-01 10:00', 1)"});
    old.exec({"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP, TITLE, STIME, COMPLETED)",
              "values (2, 'Other', 1, 0, '本文なし', '2020-01-02 10:00', 1)"});
    ProgramFolderFixture folder;
    folder.copyDatabase(old);

    TdbmNotes db;
    TMainForm form(db);
    // From 1.1 the last step runs within this start, so FormCreate succeeds with no restart
    // message.
    QVERIFY(form.FormCreate());
    QVERIFY(form.TimerM.isActive());
    QVERIFY(platform.messages.isEmpty());
    QVERIFY(platform.errors.isEmpty());
    QCOMPARE(
        TestDatabase::scalar(
            db, QStringLiteral(
                    "select list(VERSION) from (select VERSION from VERINFO order by VERSION)")),
        QStringLiteral("1.0,1.1,1.2"));
    QCOMPARE(
        TestDatabase::scalar(db, QStringLiteral("select MEMO from VERINFO where VERSION='1.2'")),
        QStringLiteral("一覧検索の索引,本文での並べ替え"));
    QCOMPARE(StaleSearchIndex(db), QStringList());
    // Two rows: note 2 has no MEMO and still gets its row.
    QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select count(*) from FUSENSIG")),
             QStringLiteral("2"));
    // the trigger came with it: a body written without its bit set drops it
    TestDatabase::exec(db, {QStringLiteral("update FUSEN set MEMO = 'x' where IDKEY = 1")});
    QCOMPARE(StaleSearchIndex(db), QStringList{QStringLiteral("1: no bit set")});
    // and a deleted note takes its row along
    TestDatabase::exec(db, {QStringLiteral("delete from FUSEN where IDKEY = 2")});
    QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select list(FUSENID) from FUSENSIG")),
             QStringLiteral("1"));
}

void TestMainForm::failedUpgradeLeavesTheDatabaseAsItWas_data()
{
    QTest::addColumn<bool>("from10");
    QTest::addColumn<QString>("collision"); // an object in the way of the 1.2 step
    // Each row puts an object with a name the 1.2 step creates in the way, so the step fails
    // partway through.
    QTest::newRow("1.1, a table in the way") << false << "table";
    QTest::newRow("1.1, a trigger in the way") << false << "trigger";
    QTest::newRow("1.0, a trigger in the way") << true << "trigger";
}

void TestMainForm::failedUpgradeLeavesTheDatabaseAsItWas()
{
    QFETCH(bool, from10);
    QFETCH(QString, collision);
    TestPlatform platform;
    TestDatabase old;
    if (from10) {
        makeVersion10(old);
        // the start that made the version table and asked for a restart
        old.exec({"create table VERINFO (VERSION VARCHAR(10) NOT NULL PRIMARY KEY,",
                  "UPDTIME TIMESTAMP DEFAULT 'NOW' NOT NULL, MEMO VARCHAR(100))"});
    } else {
        makeVersion11(old);
    }
    // Either a table named FUSENSIG with an unrelated column, or a do-nothing trigger named
    // FUSEN_AU_SIG.
    if (collision == QLatin1String("table"))
        old.exec({"create table FUSENSIG (SOMETHING varchar(10))"});
    else
        old.exec({"create trigger FUSEN_AU_SIG for FUSEN active before update position 5",
                  "as begin end"});
    ProgramFolderFixture folder;
    folder.copyDatabase(old);
    {
        TdbmNotes db;
        TMainForm form(db);
        // The failed upgrade ends the start with exactly one error box and no timer.
        QVERIFY(!form.FormCreate());
        QVERIFY(form.endRequested());
        QCOMPARE(platform.errors.size(), 1);
        QVERIFY(!form.TimerM.isActive());
    }
    TdbmNotes db;
    // A fresh connection, to see what the next start would find.
    connectAsTheProgram(db);
    QCOMPARE(
        TestDatabase::scalar(
            db, QStringLiteral(
                    "select list(VERSION) from (select VERSION from VERINFO order by VERSION)")),
        from10 ? QString() : QStringLiteral("1.0,1.1"));
    QCOMPARE(
        TestDatabase::scalar(
            db, QStringLiteral(
                    "select count(*) from rdb$relation_fields where rdb$relation_name='RSSCONFIG' "
                    "and rdb$field_name='BASICAUTH'")),
        from10 ? QStringLiteral("0") : QStringLiteral("1"));
    // the step's own objects are gone with it, the one in the way untouched
    QCOMPARE(TestDatabase::scalar(
                 db, QStringLiteral("select list(trim(rdb$field_name)) from rdb$relation_fields "
                                    "where rdb$relation_name='FUSENSIG'")),
             collision == QLatin1String("table") ? QStringLiteral("SOMETHING") : QString());
    // The colliding object is left as the test made it, and FUSEN_AI_SIG does not exist whichever
    // case failed.
    QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select count(*) from rdb$triggers "
                                                     "where rdb$trigger_name='FUSEN_AU_SIG'")),
             collision == QLatin1String("trigger") ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select count(*) from rdb$triggers "
                                                     "where rdb$trigger_name='FUSEN_AI_SIG'")),
             QStringLiteral("0"));
}

void TestMainForm::failedIndexFillIsFinishedByTheNextStart()
{
    TestPlatform platform;
    TestDatabase old;
    makeVersion11(old);
    old.exec({"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP, TITLE, MEMO, STIME, COMPLETED)",
              "values (1, 'DefaultUser', 1, 0, '古い付箋', '以前からある本文', "
              "'2020-01-01 10:00', 1)"});
    // the version row of 1.2 is refused once
    old.exec({"create trigger TEST_REFUSE_12 for VERINFO active before insert position 0", "as",
              "begin", "  if (new.VERSION = '1.2') then", "    exception E_KWIL_PROTECTED;",
              "end"});
    ProgramFolderFixture folder;
    folder.copyDatabase(old);
    {
        TdbmNotes db;
        TMainForm form(db);
        // The refused 1.2 row ends this start with one error.
        QVERIFY(!form.FormCreate());
        QVERIFY(form.endRequested());
        QCOMPARE(platform.errors.size(), 1);
    }
    {
        // the objects are made, the rows of the notes and the version are not
        TdbmNotes db;
        connectAsTheProgram(db);
        // FUSENSIG exists but is empty, and VERINFO has only its two rows: the step's objects
        // remain while its fill and version row do not.
        QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select count(*) from FUSENSIG")),
                 QStringLiteral("0"));
        QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select count(*) from VERINFO")),
                 QStringLiteral("2"));
        // The refusing trigger is removed, so the next start can record 1.2.
        TestDatabase::exec(db, {QStringLiteral("drop trigger TEST_REFUSE_12")});
    }
    platform.clear();
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    QVERIFY(platform.errors.isEmpty());
    // The second start finishes what the first left: three version rows and no stale bit sets.
    QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select count(*) from VERINFO")),
             QStringLiteral("3"));
    QCOMPARE(StaleSearchIndex(db), QStringList());
}

void TestMainForm::versionRowOneZeroOnlyEndsWithDuplicateKey()
{
    TestPlatform platform;
    TestDatabase old;
    makeVersion10(old);
    old.exec({"create table VERINFO (VERSION VARCHAR(10) NOT NULL PRIMARY KEY,",
              "UPDTIME TIMESTAMP DEFAULT 'NOW' NOT NULL, MEMO VARCHAR(100))"});
    // The table holds only the 1.0 row, so the upgrade's own 1.0 row meets the primary key.
    old.exec({"insert into VERINFO(VERSION,MEMO) values('1.0','初期リリース')"});
    ProgramFolderFixture folder;
    folder.copyDatabase(old);
    {
        TdbmNotes db;
        TMainForm form(db);
        QVERIFY(!form.FormCreate());
        QVERIFY(form.endRequested());
        // The duplicate-key text and code are shown as the only error.
        QCOMPARE(platform.errors,
                 QStringList{QStringLiteral("キーが重複しています。\r\nCODE:335544665")});
        QVERIFY(!form.TimerM.isActive());
    }
    // the upgrade's earlier statements were rolled back with it
    TdbmNotes db;
    connectAsTheProgram(db);
    QCOMPARE(
        TestDatabase::scalar(
            db, QStringLiteral(
                    "select count(*) from rdb$relation_fields where rdb$relation_name='RSSCONFIG' "
                    "and rdb$field_name='BASICAUTH'")),
        QStringLiteral("0"));
    // BASICAUTH is absent and VERINFO still holds only its one row, so nothing from that upgrade
    // stayed.
    QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select count(*) from VERINFO")),
             QStringLiteral("1"));
}

void TestMainForm::settingsFileKeepsTheDatabaseBesideTheProgram()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    {
        QFile f(TProgramFolder::settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A password written in brackets is read as plain text. The [Mine] section belongs to
        // nobody in the program and has to survive the save.
        f.write("[LocalDB]\nPassword=[secret]\n[Mine]\nkeep=1\n");
    }
    TSettings s;
    TdbmNotes db;
    LoadIniSettings(s, db, TProgramFolder::settingsFile());
    // With no DBFolder in the file, the database is KWIL.FDB in the program folder, local, with
    // user SYSDBA.
    QCOMPARE(db.DBFolder(), folder.path());
    QCOMPARE(db.DBFile(), QStringLiteral("KWIL.FDB"));
    QCOMPARE(db.DBName(), folder.file(QStringLiteral("KWIL.FDB")));
    QCOMPARE(db.Server(), QString());
    QCOMPARE(db.GetUserName(), QStringLiteral("SYSDBA"));
    QCOMPARE(db.GetPassword(), QStringLiteral("secret"));
    QVERIFY(SaveIniSettings(s, db, TProgramFolder::settingsFile()));

    TIniFile ini(TProgramFolder::settingsFile());
    // Sections already in the file keep their place, and those the program writes are appended
    // after them.
    QCOMPARE(ini.sections(), (QStringList{"LocalDB", "Mine", "Account", "Params", "DefaultPos",
                                          "Cascade", "Tile"}));
    // The program folder is not stored: DBFolder is present with an empty value, so the default
    // "x" does not come back.
    QCOMPARE(
        ini.readString(QStringLiteral("LocalDB"), QStringLiteral("DBFolder"), QStringLiteral("x")),
        QString());
    const QString stored =
        ini.readString(QStringLiteral("LocalDB"), QStringLiteral("Password"), {});
    // The save rewrites the password in a form that no longer starts with '[', while the next load
    // still gives "secret".
    QVERIFY(!stored.startsWith(u'['));
    QCOMPARE(ini.readString(QStringLiteral("Mine"), QStringLiteral("keep"), {}),
             QStringLiteral("1"));
    // Settings missing from the file are written with their defaults; FusenMax becomes 20.
    QCOMPARE(ini.readInteger(QStringLiteral("Params"), QStringLiteral("FusenMax"), 0), 20);

    // a database elsewhere keeps its folder in the file
    db.SetDBFolder(QStringLiteral("/data"));
    QVERIFY(SaveIniSettings(s, db, TProgramFolder::settingsFile()));
    TSettings s2;
    TdbmNotes db2;
    LoadIniSettings(s2, db2, TProgramFolder::settingsFile());
    QCOMPARE(db2.DBName(), QStringLiteral("/data/KWIL.FDB"));
    QCOMPARE(db2.GetPassword(), QStringLiteral("secret"));
}

void TestMainForm::backupFileNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("backup");
    QTest::newRow("start") << "KWIL.FDB"
                           << "_S"
                           << "KWIL_S.FBK";
    QTest::newRow("exit") << "KWIL.FDB"
                          << "_E"
                          << "KWIL_E.FBK";
    QTest::newRow("manual") << "KWIL.FDB"
                            << ""
                            << "KWIL.FBK";
    QTest::newRow("lower case") << "data.fdb"
                                << "_S"
                                << "data_S.FBK";
    QTest::newRow("no extension") << "notes"
                                  << "_E"
                                  << "notes_E.FBK";
    QTest::newRow("dots in the name") << "my.notes.fdb"
                                      << ""
                                      << "my.notes.FBK";
}

// BackupFileName drops the last extension in any case, adds the suffix and ".FBK". For example
// "my.notes.fdb" with "" keeps "my.notes" and gives "my.notes.FBK", and "notes" has no extension,
// so "_E" gives "notes_E.FBK".
void TestMainForm::backupFileNames()
{
    QFETCH(QString, file);
    QFETCH(QString, suffix);
    QFETCH(QString, backup);
    QCOMPARE(BackupFileName(file, suffix), backup);
}

void TestMainForm::manualBackup()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    platform.clear();
    // A manual backup uses no suffix and writes KWIL.FBK beside the database, and its message
    // names that path.
    form.actBackupExecute();
    const QString path = folder.file(QStringLiteral("KWIL.FBK"));
    QCOMPARE(platform.messages, QStringList{QStringLiteral("バックアップ完了 - ") + path});
    QVERIFY(QFileInfo(path).size() > 0);
    // and a second backup of the same name replaces the first
    platform.clear();
    // A second run over the existing KWIL.FBK gives one message and no error.
    form.actBackupExecute();
    QCOMPARE(platform.messages.size(), 1);
    QVERIFY(platform.errors.isEmpty());
}

void TestMainForm::missingBackupFolder()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    platform.clear();
    // The configured folder does not exist: the message names it, and no backup is written to the
    // program folder in its place.
    form.settings().BackupFolder = folder.file(QStringLiteral("no-such-folder"));
    form.actBackupExecute();
    QCOMPARE(platform.messages, QStringList{QStringLiteral("バックアップフォルダが存在しません: ") +
                                            folder.file(QStringLiteral("no-such-folder"))});
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("KWIL.FBK"))));
}

void TestMainForm::deletesExpiredCompletedNotes_data()
{
    QTest::addColumn<int>("autoDelete");
    QTest::addColumn<QString>("remaining"); // titles, in key order
    // With 30 days, "old" (31 days, completed) and the 40-day note go. "anchored old" stays for
    // its anchor, "open old" because it is not completed, and "recent" at 29 days. With 0, nothing
    // is deleted.
    QTest::newRow("30 days") << 30 << "anchored old,open old,recent";
    QTest::newRow("never")
        << 0 << "old,anchored old,open old,recent,completed yesterday but started long ago";
}

void TestMainForm::deletesExpiredCompletedNotes()
{
    QFETCH(int, autoDelete);
    QFETCH(QString, remaining);
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    const TDateTime now = platform.now();
    struct Note
    {
        const char* title;
        double age; // days since STIME
        int completed, anchor;
    };
    const Note notes[] = {{"old", 31, 1, 0},
                          {"anchored old", 31, 1, 1},
                          {"open old", 31, 0, 0},
                          {"recent", 29, 1, 0},
                          {"completed yesterday but started long ago", 40, 1, 0}};
    // Keys start at 100 so the notes of the initial database stay outside the check.
    int key = 100;
    for (const Note& n : notes) {
        db.BeginWork();
        TDbQuery q(
            db.UpdateTransaction(),
            QStringList{"insert into "
                        "Fusen(IDKEY,USERID,FTYPE,FGROUP,TITLE,STIME,COMPLETED,ANCHOR,COMPTIME)",
                        "values(:K,'DefaultUser',1,0,:T,:S,:C,:A,:CT)"});
        q.setParam(QStringLiteral("K"), key++);
        q.setParam(QStringLiteral("T"), QString::fromUtf8(n.title));
        q.setParam(QStringLiteral("S"), now.addDays(-n.age));
        q.setParam(QStringLiteral("C"), n.completed);
        q.setParam(QStringLiteral("A"), n.anchor);
        // Every note was completed a day ago, so only its age since STIME can make it expire.
        q.setParam(QStringLiteral("CT"), now.addDays(-1));
        q.execute();
        db.CommitWork();
    }
    form.settings().AutoDelete = autoDelete;
    form.DeleteExpiredNotes();
    QCOMPARE(TestDatabase::scalar(
                 db, QStringLiteral("select list(TITLE) from (select TITLE from Fusen where "
                                    "IDKEY>=100 order by IDKEY)")),
             remaining);
    // The deletion leaves no savepoint open.
    QVERIFY(db.Savepoints().isEmpty());
}

void TestMainForm::tickSchedule()
{
    TestPlatform platform;
    TdbmNotes db;
    TickForm form(db);
    form.settings().Beep = false;
    // The form is never created, so TickForm's hooks only record. After 20 calls each of the three
    // hooks has run twice, in the order shown.
    for (int i = 0; i < 20; ++i)
        form.TimerMTimer();
    QCOMPARE(form.FTickCount, 20);
    QCOMPARE(form.calls,
             (QStringList{"rss:0", "load:0:0", "refresh", "rss:0", "load:0:0", "refresh"}));
    form.calls.clear();
    form.settings().Beep = true;
    for (int i = 0; i < 5; ++i)
        form.TimerMTimer();
    // With Beep on, the load's second argument becomes 1. These five ticks bring one more rss and
    // load but no refresh, so refresh does not run on the same ticks as those two.
    QCOMPARE(form.calls, (QStringList{"rss:0", "load:0:1"}));
}

void TestMainForm::closeHidesExitEnds()
{
    TestPlatform platform;
    TdbmNotes db;
    TickForm form(db);
    QSignalSpy ended(&form, &TMainForm::terminateRequested);
    // Closing and minimizing both only hide the list window. Minimizing takes effect later, hence
    // QTRY_VERIFY. Only Exit emits terminateRequested and sets FExitRequested.
    form.actShowGridExecute();
    QVERIFY(form.isVisible());
    form.close();
    QVERIFY(!form.isVisible());
    QCOMPARE(ended.size(), 0);
    form.actShowGridExecute();
    form.showMinimized();
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(ended.size(), 0);
    form.actExitExecute();
    QCOMPARE(ended.size(), 1);
    QVERIFY(form.FExitRequested);
}

void TestMainForm::exitWaitsForRunningWorker()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    // A run is counted as going until a timer clears it after 400 ms. The exit has to process
    // events while it waits, or the timer could never fire. The 350 ms bound below leaves slack
    // for timer imprecision.
    form.FRssThreadCount = 1;
    bool workerDone = false;
    QTimer::singleShot(400, &form, [&] {
        workerDone = true;
        form.FRssThreadCount = 0;
    });
    QElapsedTimer t;
    t.start();
    form.actExitExecute();
    QVERIFY(workerDone);
    QVERIFY(t.elapsed() >= 350);
    // the end backup ran after the worker had ended
    QVERIFY(QFile::exists(folder.file(QStringLiteral("KWIL_E.FBK"))));
    QVERIFY(!form.TimerM.isActive());
}

void TestMainForm::sessionEndSkipsBackupAndExpiry()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    {
        TdbmNotes db;
        TMainForm form(db);
        QVERIFY(form.FormCreate());
        // Expired under the default AutoDelete of 30 days: the exit would delete it.
        QCOMPARE(form.settings().AutoDelete, 30);
        // Completed and started 40 days ago, it is past the 30-day limit.
        insertNote(db, 100, QStringLiteral("expired"), platform.now().addDays(-40), 1, 0);
        QSignalSpy ended(&form, &TMainForm::terminateRequested);
        // A session end emits terminateRequested once and stops the timer, but writes no end
        // backup and deletes nothing.
        form.EndSession();
        QCOMPARE(ended.size(), 1);
        QVERIFY(!form.TimerM.isActive());
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("KWIL_E.FBK"))));
    }
    // the database was left cleanly: it opens again at once
    TdbmNotes again;
    connectAsTheProgram(again);
    QVERIFY(again.IsConnected());
    QCOMPARE(TestDatabase::scalar(again, QStringLiteral("select TITLE from Fusen where IDKEY=100")),
             QStringLiteral("expired"));
}

void TestMainForm::tickCountsOnWhenTheWorkFails()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    CountingForm form(db);
    QVERIFY(form.FormCreate());
    // Stopped so that only the explicit calls below tick.
    form.TimerM.stop();
    insertNote(db, 100, QStringLiteral("due"), platform.now(), 0, 0);
    // From here on every desktop load fails in the database, as after a lost
    // connection: the view's priority raises an error.
    db.BeginWork();
    // The exception is committed on its own first, so the function body below can name it.
    TDbQuery(db.UpdateTransaction(),
             QStringList{"create exception E_TEST_LOST 'test: the connection is gone'"})
        .execute();
    db.CommitWork();
    db.BeginWork();
    TDbQuery(db.UpdateTransaction(),
             QStringList{"alter function KWIL_PRIORITY (", "  S TIMESTAMP, E TIMESTAMP,",
                         "  INITVAL INTEGER, SSPAN INTEGER, SVAL INTEGER, EVAL INTEGER,",
                         "  ESPAN INTEGER, CLOSEVAL INTEGER, T TIMESTAMP)", "returns INTEGER as",
                         "begin", "  exception E_TEST_LOST;", "end"})
        .execute();
    db.CommitWork();
    form.calls.clear();
    platform.clear();

    int failures = 0;
    // TimerMTimer lets the EDatabaseError out of a failing load. In 20 ticks two loads fail, each
    // with one error box, yet FTickCount still reaches 20 and each hook is still called twice,
    // refresh included.
    for (int i = 0; i < 20; ++i) {
        try {
            form.TimerMTimer();
        } catch (const EDatabaseError&) {
            ++failures;
        }
    }
    QCOMPARE(failures, 2);
    QCOMPARE(platform.errors.size(), 2); // the module's box, once a failing load
    QCOMPARE(form.FTickCount, 20);
    QCOMPARE(form.calls, (QStringList{"rss", "load", "refresh", "rss", "load", "refresh"}));
}

void TestMainForm::unexpectedStartupErrorEndsCleanly()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    {
        TdbmNotes db;
        BrokenStartForm form(db);
        QSignalSpy ended(&form, &TMainForm::terminateRequested);
        bool created = true;
        try {
            // FormCreate has to catch the exception itself: it returns false, emits
            // terminateRequested once, shows the exception's text as the only error and stops the
            // timer, without marking the session as ended.
            created = form.FormCreate();
        } catch (...) {
            QFAIL("the start-up let an exception escape");
        }
        QVERIFY(!created);
        QCOMPARE(ended.size(), 1);
        QVERIFY(form.endRequested());
        QVERIFY(!form.sessionEnded());
        QVERIFY(!form.TimerM.isActive());
        QCOMPARE(platform.errors,
                 QStringList{QStringLiteral("unexpected state in the desktop load")});
    }
    // The form's end disconnected: the database opens again at once.
    TdbmNotes again;
    connectAsTheProgram(again);
    QVERIFY(again.IsConnected());
}

void TestMainForm::laterStartWithoutTrayShowsTheList_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("no tray") << false;
    QTest::newRow("tray") << true;
}

void TestMainForm::laterStartWithoutTrayShowsTheList()
{
    QFETCH(bool, tray);
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    // The tray's presence is asked of a function, answered here by the data row.
    form.setTrayAvailable([tray] { return tray; });
    QVERIFY(form.FormCreate());
    form.actShowGridExecute();
    QVERIFY(form.isVisible());
    // The tray's commands, the very same actions, in the list window's menu
    // bar exactly when there is no tray to carry them.
    QCOMPARE(form.menuBar()->isVisible(), !tray);
    const QList<QAction*> barMenus = form.menuBar()->actions();
    // The menu bar holds a single menu whose actions are the tray popup's own QAction objects,
    // Exit and Options among them.
    QCOMPARE(barMenus.size(), 1);
    QVERIFY(barMenus.first()->menu());
    QCOMPARE(barMenus.first()->menu()->actions(), form.PopupMenu.actions());
    QVERIFY(form.PopupMenu.actions().contains(form.popExit));
    QVERIFY(form.PopupMenu.actions().contains(form.popOptions));

    form.close();
    QVERIFY(!form.isVisible());
    form.BringToFront(); // what a later start asks for
    // Without a tray the list window is shown again; with one it stays hidden.
    QCOMPARE(form.isVisible(), !tray);
    // The single log entry is the first start's message.
    QCOMPARE(platform.log.size(), 1); // only the first start's message
}

void TestMainForm::listWindowCentred_data()
{
    QTest::addColumn<QRect>("area");
    QTest::newRow("large") << QRect(0, 0, 1920, 1080);
    QTest::newRow("panel on the left") << QRect(200, 30, 1000, 800);
}

void TestMainForm::listWindowCentred()
{
    QFETCH(QRect, area);
    TestPlatform platform;
    platform.setWorkAreas({area});
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    form.actShowGridExecute();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Kwil!"));
    QCOMPARE(form.size(), QSize(638, 470));
    // The 638 by 470 window is centred on the work area. For the left-panel area the centre is
    // (699, 429), so the window goes to (380, 194); for the large area, (640, 304).
    QCOMPARE(form.pos(), area.center() - QPoint(319, 235));
}

void TestMainForm::trayMenuShowsHints()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    // Tooltips are switched on for the tray menu so that its actions' hints show.
    QVERIFY(form.PopupMenu.toolTipsVisible());
    QCOMPARE(form.popReload->toolTip(), QStringLiteral("付箋データを再読み込みする"));
}

void TestMainForm::sessionManagerEndSkipsBackupAndExpiry_data()
{
    QTest::addColumn<bool>("startupEntry");
    QTest::addColumn<int>("restartHint");
    QTest::newRow("startup entry off") << false << int(QSessionManager::RestartNever);
    QTest::newRow("startup entry on") << true << int(QSessionManager::RestartIfRunning);
}

void TestMainForm::sessionManagerEndSkipsBackupAndExpiry()
{
    QFETCH(bool, startupEntry);
    QFETCH(int, restartHint);
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    const QString program = TProgramFolder::programFile();
    if (startupEntry)
        QVERIFY(CreateStartupShortcut(program, GetStartupFolder()));
    // The scope guard removes the startup entry even when a failing check returns early.
    const auto removeEntry =
        qScopeGuard([&] { DeleteStartupShortcut(program, GetStartupFolder()); });
    auto* manager = qApp->findChild<QSessionManager*>();
    QVERIFY(manager);
    // Set to a value neither row expects, so the check below shows the hint was changed by the
    // program.
    manager->setRestartHint(QSessionManager::RestartImmediately);
    {
        TdbmNotes db;
        TMainForm form(db);
        TSessionEnd sessionEnd;
        form.AttachSessionEnd(sessionEnd);
        QVERIFY(form.FormCreate());
        insertNote(db, 100, QStringLiteral("expired"), platform.now().addDays(-40), 1, 0);
        form.actShowGridExecute();
        QSignalSpy ended(&form, &TMainForm::terminateRequested);

        // The session manager asks to save, then lets the session end: Qt
        // closes every visible window on its way out.
        Q_EMIT qApp->commitDataRequest(*manager);
        // With a startup entry the hint becomes RestartIfRunning, without one RestartNever.
        QCOMPARE(int(manager->restartHint()), restartHint);
        QVERIFY(form.isVisible());
        QCOMPARE(ended.size(), 0);
        // The same close that only hides in closeHidesExitEnds ends the program here once
        // commitDataRequest has been seen: one terminateRequested, sessionEnded() true and the
        // timer stopped.
        QApplication::closeAllWindows();
        QVERIFY(!form.isVisible());
        QCOMPARE(ended.size(), 1);
        QVERIFY(form.sessionEnded());
        QVERIFY(!form.TimerM.isActive());
    }
    // No end backup, and the expired note is still in the database.
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("KWIL_E.FBK"))));
    TdbmNotes again;
    connectAsTheProgram(again);
    QCOMPARE(TestDatabase::scalar(again, QStringLiteral("select TITLE from Fusen where IDKEY=100")),
             QStringLiteral("expired"));
    QVERIFY(platform.errors.isEmpty());
}

// The tray's "グループフィルタ" is the command itself, not a submenu: one
// choice opens the group filter over the desktop.
void TestMainForm::trayGroupFilterIsTheCommand()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    QVERIFY(form.TimerM.isActive());
    QVERIFY(form.popGroup);
    QCOMPARE(form.popGroup->text(), QStringLiteral("グループフィルタ"));
    // The action has no submenu: triggering it opens the dialog directly.
    QVERIFY(!form.popGroup->menu());
    QVERIFY(form.PopupMenu.actions().contains(form.popGroup));
    QVERIFY(form.popGroup->isEnabled());

    form.popGroup->trigger();
    auto* dlg = qobject_cast<TGroupFilterDlg*>(form.desktopDialog());
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    // One list row for each group the form holds.
    QCOMPARE(dlg->clistGroup->count(), form.FGroups.Count());
    QVERIFY(!form.TimerM.isActive()); // paused while the filter is open
    QVERIFY(dlg->close());
    // The dialog is deleted later; processing the pending deferred deletes lets desktopDialog()
    // return null and the timer resume.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!form.desktopDialog());
    QVERIFY(form.TimerM.isActive());
    QVERIFY(platform.errors.isEmpty());
}

void TestMainForm::startPutsBackTheJournal()
{
    // The journal lives under XDG_STATE_HOME, here pointed at a temporary folder; the earlier
    // value is restored at the end.
    QTemporaryDir state;
    const QByteArray previousState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    QString database;
    {
        TdbmNotes db;
        TMainForm form(db);
        QVERIFY(form.FormCreate());
        // completed, so the desktop load leaves it closed
        db.BeginWork();
        TDbQuery q(db.UpdateTransaction(),
                   QStringList{"insert into Fusen(IDKEY,USERID,FTYPE,FGROUP,TITLE,MEMO,STIME,"
                               "COMPLETED,ANCHOR,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT)",
                               "values(200,'DefaultUser',1,0,'Plan','first',:S,1,0,100,100,300,"
                               "120)"});
        q.setParam(QStringLiteral("S"), platform.now());
        q.execute();
        db.CommitWork();
        // Saved so the journal entry can name the same database file.
        database = db.DBName();
    }
    // What a window typing into the note left behind when the program was
    // killed.
    TJournalEntry e;
    // The base title and memo equal what is stored, while memo holds the unsaved second line with
    // CRLF line ends.
    e.key = TNoteJournal::keyForNote(200);
    e.database = database;
    e.idKey = 200;
    e.hasBase = true;
    e.baseTitle = QStringLiteral("Plan");
    e.baseMemo = QStringLiteral("first");
    e.title = QStringLiteral("Plan");
    e.memo = QStringLiteral("first\r\nsecond\r\n");
    e.typeID = 1;
    e.bounds = QRect(100, 100, 300, 120);
    e.written = QDateTime::currentDateTimeUtc();
    QVERIFY(TNoteJournal(TProgramFolder::stateFolder()).write(e));
    platform.clear();

    {
        TdbmNotes db;
        TMainForm form(db);
        QVERIFY(form.FormCreate());
        // The start restores the entry into the note's window and says so once.
        QCOMPARE(platform.messages,
                 QStringList{QStringLiteral("前回保存されなかった付箋の内容を復元しました")});
        TFusenForm* w = form.desktop()->FindNote(200);
        QVERIFY(w);
        // The window shows the body with LF line ends, and it is marked as modified.
        QCOMPARE(w->BodyText(), QStringLiteral("first\nsecond\n"));
        QVERIFY(w->FModified);
        QVERIFY(form.TimerM.isActive());
        // The database is still unchanged: restoring does not save.
        QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select MEMO from Fusen where IDKEY=200")),
                 QStringLiteral("first"));
        // The ordinary save stores it and empties the journal.
        form.desktop()->SaveChangedNotes();
        QCOMPARE(TestDatabase::scalar(db, QStringLiteral("select MEMO from Fusen where IDKEY=200")),
                 QStringLiteral("first\r\nsecond\r\n"));
        QVERIFY(TNoteJournal(TProgramFolder::stateFolder()).readAll().isEmpty());
    }
    qputenv("XDG_STATE_HOME", previousState);
}

void TestMainForm::failedRestoreAtStartLeavesNoDatabase()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    // the only backup ends early: the restore fails half-way
    QVERIFY(WriteTruncatedCopy(TestDatabase::initialBackup(),
                               folder.file(QStringLiteral("INITIALDB.FBK")), 20000));
    {
        TdbmNotes db;
        TMainForm form(db);
        QVERIFY(!form.FormCreate());
        QVERIFY(form.endRequested());
        QCOMPARE(platform.messages,
                 QStringList{QStringLiteral("バックアップファイルが破損している可能性があります")});
        QCOMPARE(platform.errors.size(), 1);
        QVERIFY(!db.IsConnected());
    }
    // nothing half-made is left for the next start to take as the database
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("KWIL.FDB"))));

    platform.clear();
    // The broken copy is replaced with a whole one for the second start.
    QVERIFY(QFile::remove(folder.file(QStringLiteral("INITIALDB.FBK"))));
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    QCOMPARE(platform.messages,
             QStringList{QStringLiteral("データベースファイルが初期化されました")});
    // Every user trigger is active after the restore: the count of active ones equals the count of
    // all.
    QCOMPARE(TestDatabase::scalar(
                 db, QStringLiteral("select count(*) from rdb$triggers where "
                                    "rdb$system_flag = 0 and rdb$trigger_inactive = 0")),
             TestDatabase::scalar(db, QStringLiteral("select count(*) from rdb$triggers where "
                                                     "rdb$system_flag = 0")));
}

void TestMainForm::backupFolderFaultsLetTheProgramStart_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("message");
    QTest::newRow("full disk") << false << "バックアップフォルダの空き容量が足りません: ";
    QTest::newRow("read-only folder") << true << "バックアップフォルダに書き込めません: ";
}

void TestMainForm::backupFolderFaultsLetTheProgramStart()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, message);
    ScratchMount backups(24); // room for the previous backup, not for a new one beside it
    if (!backups.isMounted())
        QSKIP("mounting a small tmpfs is not permitted here");
    {
        QFile f(backups.file(QStringLiteral("KWIL_S.FBK")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The previous backup's content, 25 bytes. The size check below compares against sizeof of
        // the literal minus its terminating NUL, to show the old file was neither replaced nor
        // truncated.
        f.write("the previous start backup");
    }
    if (readOnly)
        QVERIFY(backups.makeReadOnly());
    TestPlatform platform;
    ProgramFolderFixture folder;
    {
        TestDatabase existing(false);
        QVERIFY(QFile::copy(existing.path(), folder.file(QStringLiteral("KWIL.FDB"))));
    }
    {
        QFile f(TProgramFolder::settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Turns on the backup at start and sends it to the small mount.
        f.write("[Params]\nBackupStart=1\nBackupFolder=" + backups.path().toUtf8() + "\n");
    }
    TdbmNotes db;
    TMainForm form(db);
    // The start succeeds with only a message naming the backup folder, and no error.
    QVERIFY(form.FormCreate());
    QCOMPARE(platform.messages, QStringList{message + backups.path()});
    QVERIFY(platform.errors.isEmpty());
    QVERIFY(db.IsConnected());
    QVERIFY(form.TimerM.isActive());
    QCOMPARE(QFile(backups.file(QStringLiteral("KWIL_S.FBK"))).size(),
             qint64(sizeof "the previous start backup" - 1));
    // a manual backup says the same and no completion
    platform.clear();
    form.actBackupExecute();
    QCOMPARE(platform.messages, QStringList{message + backups.path()});
}

void TestMainForm::endBackupHoldsUnsavedEdits()
{
    TestPlatform platform;
    ProgramFolderFixture folder;
    folder.copyInitialBackup();
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    // A new note whose body is edited, so it is marked modified before the exit.
    TFusenForm* w = form.desktop()->CreateNewNote(1, 0);
    QVERIFY(w);
    w->Body()->setPlainText(QStringLiteral("終了前の編集\n本文"));
    QVERIFY(w->FModified);
    form.actExitExecute();
    // The exit saved the edit before ending.
    QVERIFY(!w->FModified);

    // what the end backup holds, restored elsewhere
    QTemporaryDir elsewhere;
    const QString restored = elsewhere.filePath(QStringLiteral("R.FDB"));
    TServiceParams sp;
    sp.userName = QStringLiteral("SYSDBA");
    // The end backup is restored into a separate folder and opened there, so the check reads the
    // backup itself and not the live database.
    FbServices::Restore(sp, folder.file(QStringLiteral("KWIL_E.FBK")), restored);
    TdbmNotes r;
    r.SetServer(QString());
    r.SetDBFile(restored);
    r.SetUserName(QStringLiteral("SYSDBA"));
    r.Connect();
    // The title is the first line of the edited body, which shows the edit reached the backup.
    QCOMPARE(TestDatabase::scalar(
                 r, QStringLiteral("select TITLE from FUSEN where IDKEY = %1").arg(w->FIDKey)),
             QStringLiteral("終了前の編集"));
    r.Disconnect();
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
