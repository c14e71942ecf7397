/*
 * Checks how TProgramFolder picks the settings file, data, state, initial-backup and plugin
 * locations. It uses the XDG variables when their values are absolute, and falls back to the home
 * folder otherwise. A folder holding INITIALDB.FBK, Kwil.ini or KWIL.FDB counts as a portable
 * layout that keeps everything beside the program. The program folder is process-wide state set
 * through setOverride, and each test clears it again with an empty path. makeFolder must create
 * missing folders, ancestors included, as 0700 and leave existing ones unchanged.
 */
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Sets an environment variable for a scope and puts the old value back.
class TEnv
{
public:
    // A null value unsets the variable for the scope. The name pointer is stored, not copied, so
    // its text must outlive the object.
    TEnv(const char* name, const QByteArray* value) : FName(name)
    {
        // qgetenv gives an empty value both for an unset variable and for one set to "", so
        // whether it was set is recorded separately and the destructor can restore the right case.
        FHad = qEnvironmentVariableIsSet(name);
        FBefore = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~TEnv()
    {
        if (FHad)
            qputenv(FName, FBefore);
        else
            qunsetenv(FName);
    }
    TEnv(const TEnv&) = delete;
    TEnv& operator=(const TEnv&) = delete;

private:
    const char* FName;
    bool FHad;
    QByteArray FBefore;
};

// Creates the file empty, or truncates it, and reports only whether it could be opened for
// writing.
bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// Returns the permission bits including setuid, setgid and sticky, or -1 if stat fails. The mask
// drops the file-type bits, so a directory with st_mode 040700 gives 0700.
int modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}
} // namespace

class TestProgramFolder : public QObject
{
    Q_OBJECT
private slots:
    void stateFolder_data();
    void stateFolder();
    void stateFolderIgnoresTheProgramFolder();
    void userFolders_data();
    void userFolders();
    void portableLayout_data();
    void portableLayout();
    void installedLayoutUsesTheUsersFolders();
    void portableLayoutKeepsEverythingBesideTheProgram();
    void makeFolderMakesPrivateFolders();
    void makeFolderLeavesExistingFoldersAlone();
    void makeFolderReportsWhatIsInTheWay();
};

void TestProgramFolder::stateFolder_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // "~" stands for the home folder

    // The value counts only when absolute: "/var/state/u/" loses its trailing separator, while "",
    // unset and "state" all fall back to the home folder.
    QTest::newRow("set") << true << "/var/state/u"
                         << "/var/state/u/kwil";
    QTest::newRow("trailing separator") << true << "/var/state/u/"
                                        << "/var/state/u/kwil";
    QTest::newRow("unset") << false << ""
                           << "~/.local/state/kwil";
    QTest::newRow("empty") << true << ""
                           << "~/.local/state/kwil";
    QTest::newRow("relative") << true << "state"
                              << "~/.local/state/kwil";
}

void TestProgramFolder::stateFolder()
{
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // The variable is restored before QCOMPARE, because a failing QCOMPARE returns from the
    // function and would otherwise leave it changed for later tests.
    const bool had = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    if (set)
        qputenv("XDG_STATE_HOME", value.toLocal8Bit());
    else
        qunsetenv("XDG_STATE_HOME");
    // The home folder is known only at run time, so "~" in the data row is expanded here.
    expected.replace(QStringLiteral("~"), QDir::homePath());
    const QString got = TProgramFolder::stateFolder();
    if (had)
        qputenv("XDG_STATE_HOME", before);
    else
        qunsetenv("XDG_STATE_HOME");
    QCOMPARE(got, expected);
}

void TestProgramFolder::stateFolderIgnoresTheProgramFolder()
{
    // Per user, never beside the program that every user shares.
    qputenv("XDG_STATE_HOME", "/home/a/.local/state");
    // Even with a program folder set, the state folder still comes from XDG_STATE_HOME.
    TProgramFolder::setOverride(QStringLiteral("/opt/kwil"));
    const QString got = TProgramFolder::stateFolder();
    // Cleared before comparing so that a failed comparison does not leave the override set.
    TProgramFolder::setOverride(QString());
    QCOMPARE(got, QStringLiteral("/home/a/.local/state/kwil"));
}

void TestProgramFolder::userFolders_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // "~" stands for the home folder

    // The config variable leads to the Kwil.ini file inside a kwil folder, and the data variable
    // to the kwil folder itself. A trailing separator is not doubled, and relative values fall
    // back to the home defaults.
    QTest::newRow("config set") << QByteArray("XDG_CONFIG_HOME") << true << "/c/u/"
                                << "/c/u/kwil/Kwil.ini";
    QTest::newRow("config unset") << QByteArray("XDG_CONFIG_HOME") << false << ""
                                  << "~/.config/kwil/Kwil.ini";
    QTest::newRow("config relative") << QByteArray("XDG_CONFIG_HOME") << true << "cfg"
                                     << "~/.config/kwil/Kwil.ini";
    QTest::newRow("data set") << QByteArray("XDG_DATA_HOME") << true << "/d/u"
                              << "/d/u/kwil";
    QTest::newRow("data empty") << QByteArray("XDG_DATA_HOME") << true << ""
                                << "~/.local/share/kwil";
    QTest::newRow("data relative") << QByteArray("XDG_DATA_HOME") << true << "share"
                                   << "~/.local/share/kwil";
}

void TestProgramFolder::userFolders()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    expected.replace(QStringLiteral("~"), QDir::homePath());
    // The bin folder holds none of the marker files, so the layout is installed and the XDG
    // variables are consulted.
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    const QByteArray v = value.toLocal8Bit();
    // v is declared before env, so it outlives the TEnv that keeps a pointer to its name only. The
    // old value comes back when env leaves scope.
    TEnv env(variable.constData(), set ? &v : nullptr);
    TProgramFolder::setOverride(prefix.filePath(QStringLiteral("bin")), std::nullopt);
    // The variable name chooses which getter the row checks.
    const QString got = variable == "XDG_CONFIG_HOME" ? TProgramFolder::settingsFile()
                                                      : TProgramFolder::dataFolder();
    TProgramFolder::setOverride(QString());
    QCOMPARE(got, expected);
}

void TestProgramFolder::portableLayout_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("portable");

    // Only the exact names INITIALDB.FBK, Kwil.ini and KWIL.FDB make a folder portable. The
    // program alone, a KWIL_S.FBK backup or a "kwil.ini" in other case do not.
    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("the program alone") << QStringList{"kwil"} << false;
    QTest::newRow("initial backup") << QStringList{"kwil", "INITIALDB.FBK"} << true;
    QTest::newRow("settings file") << QStringList{"kwil", "Kwil.ini"} << true;
    QTest::newRow("database") << QStringList{"kwil", "KWIL.FDB"} << true;
    QTest::newRow("a backup only") << QStringList{"kwil", "KWIL_S.FBK"} << false;
    QTest::newRow("settings in other case") << QStringList{"kwil", "kwil.ini"} << false;
}

void TestProgramFolder::portableLayout()
{
    QFETCH(QStringList, files);
    QFETCH(bool, portable);
    QTemporaryDir dir;
    for (const QString& f : files)
        QVERIFY(touch(dir.filePath(f)));
    // The predicate is checked directly, and layout() must agree with it once the same folder is
    // the program folder.
    QCOMPARE(TProgramFolder::holdsPortableLayout(dir.path()), portable);
    TProgramFolder::setOverride(dir.path(), std::nullopt);
    const TProgramFolder::TLayout got = TProgramFolder::layout();
    TProgramFolder::setOverride(QString());
    QCOMPARE(got,
             portable ? TProgramFolder::TLayout::Portable : TProgramFolder::TLayout::Installed);
}

void TestProgramFolder::installedLayoutUsesTheUsersFolders()
{
    // An installed layout with the program in PREFIX/bin takes its shared files from beside bin:
    // PREFIX/share/kwil for initial backups and PREFIX/lib/kwil/plugins for plugins. The per-user
    // locations come from the XDG variables.
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(touch(prefix.filePath(QStringLiteral("bin/kwil"))));
    const QByteArray config = "/home/u/.config";
    const QByteArray data = "/home/u/.local/share";
    const QByteArray state = "/home/u/.local/state";
    TEnv c("XDG_CONFIG_HOME", &config);
    TEnv d("XDG_DATA_HOME", &data);
    TEnv s("XDG_STATE_HOME", &state);
    TProgramFolder::setOverride(prefix.filePath(QStringLiteral("bin")), std::nullopt);
    // The guard clears the override even when a QCOMPARE below returns early.
    const auto reset = qScopeGuard([] { TProgramFolder::setOverride(QString()); });

    QCOMPARE(TProgramFolder::layout(), TProgramFolder::TLayout::Installed);
    QCOMPARE(TProgramFolder::path(), prefix.filePath(QStringLiteral("bin")));
    QCOMPARE(TProgramFolder::settingsFile(), QStringLiteral("/home/u/.config/kwil/Kwil.ini"));
    QCOMPARE(TProgramFolder::dataFolder(), QStringLiteral("/home/u/.local/share/kwil"));
    QCOMPARE(TProgramFolder::stateFolder(), QStringLiteral("/home/u/.local/state/kwil"));
    QCOMPARE(TProgramFolder::initialBackupFolder(), prefix.filePath(QStringLiteral("share/kwil")));
    QCOMPARE(TProgramFolder::pluginFolder(), prefix.filePath(QStringLiteral("lib/kwil/plugins")));
}

void TestProgramFolder::portableLayoutKeepsEverythingBesideTheProgram()
{
    // INITIALDB.FBK beside the program makes the layout portable. The XDG variables are set only
    // to show that they are then ignored, and there is no plugin folder.
    QTemporaryDir folder;
    QVERIFY(touch(folder.filePath(QStringLiteral("kwil"))));
    QVERIFY(touch(folder.filePath(QStringLiteral("INITIALDB.FBK"))));
    const QByteArray config = "/home/u/.config";
    const QByteArray data = "/home/u/.local/share";
    TEnv c("XDG_CONFIG_HOME", &config);
    TEnv d("XDG_DATA_HOME", &data);
    TProgramFolder::setOverride(folder.path(), std::nullopt);
    const auto reset = qScopeGuard([] { TProgramFolder::setOverride(QString()); });

    QCOMPARE(TProgramFolder::layout(), TProgramFolder::TLayout::Portable);
    QCOMPARE(TProgramFolder::settingsFile(), folder.filePath(QStringLiteral("Kwil.ini")));
    QCOMPARE(TProgramFolder::dataFolder(), folder.path());
    QCOMPARE(TProgramFolder::initialBackupFolder(), folder.path());
    QCOMPARE(TProgramFolder::pluginFolder(), QString());
}

// Each missing ancestor is created 0700 as well: .local, .local/share and kwil are all private.
void TestProgramFolder::makeFolderMakesPrivateFolders()
{
    QTemporaryDir home;
    const QString target = home.filePath(QStringLiteral(".local/share/kwil"));
    QString error;
    QVERIFY2(TProgramFolder::makeFolder(target, &error), qPrintable(error));
    QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(modeOf(target), 0700);
    QCOMPARE(modeOf(home.filePath(QStringLiteral(".local/share"))), 0700);
    QCOMPARE(modeOf(home.filePath(QStringLiteral(".local"))), 0700);
    // a second call finds it made
    QVERIFY(TProgramFolder::makeFolder(target, &error));
}

// A folder that already exists keeps its 0755 mode, and only the newly created kwil folder is
// 0700.
void TestProgramFolder::makeFolderLeavesExistingFoldersAlone()
{
    QTemporaryDir home;
    const QString shared = home.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
    QVERIFY(TProgramFolder::makeFolder(shared + QStringLiteral("/kwil")));
    QCOMPARE(modeOf(shared), 0755);
    QCOMPARE(modeOf(shared + QStringLiteral("/kwil")), 0700);
}

// A plain file at the target path makes makeFolder fail, and the error text names that path. A
// target below the file fails too, and nothing gets created there.
void TestProgramFolder::makeFolderReportsWhatIsInTheWay()
{
    // A file where a folder should be stops even the superuser.
    QTemporaryDir home;
    QVERIFY(touch(home.filePath(QStringLiteral("kwil"))));
    QString error;
    QVERIFY(!TProgramFolder::makeFolder(home.filePath(QStringLiteral("kwil")), &error));
    QVERIFY(error.contains(home.filePath(QStringLiteral("kwil"))));
    error.clear();
    QVERIFY(!TProgramFolder::makeFolder(home.filePath(QStringLiteral("kwil/data")), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("kwil/data"))));
}

// The tests need no GUI, so the GUI-less test main is used.
QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
