/*
 * Checks where the program keeps its database, backups and settings for each layout.
 * InstallFixture builds a temporary prefix with bin/kwil and puts the initial backup either under
 * share/kwil (installed) or beside the program (portable). It also points XDG_CONFIG_HOME and
 * XDG_DATA_HOME into a temporary home and makes bin the program folder, and its destructor puts
 * all three back. Each test runs FormCreate, then checks which folders and files appear and their
 * permission bits through modeOf. A tree() snapshot of the prefix taken before and after shows
 * that the installation itself is not written to. Two tests put a plain file where a folder has to
 * be made, to drive the failure paths.
 */
#include "app/Main.h"
#include "db/DBModFusen.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Returns the permission and special bits of path, or -1 when stat fails. The 07777 mask drops the
// file-type bits, so a folder made for its owner alone gives 0700 whatever its type bits are.
int modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// Every file and folder below root, relative to it, sorted.
QStringList tree(const QString& root)
{
    // Hidden is included so dot-folders such as .local and dot-files take part in the
    // before-and-after comparison.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A program laid out as an installation: <prefix>/bin/kwil and
// <prefix>/share/kwil/INITIALDB.FBK (or, for a portable copy, the initial
// backup beside the program), with the user's XDG folders not made yet.
class InstallFixture
{
public:
    // portable decides where the initial backup is placed, and the tests show that
    // TProgramFolder::layout() then reports Portable or Installed.
    explicit InstallFixture(bool portable)
    {
        QDir root(FRoot.path());
        root.mkpath(QStringLiteral("prefix/bin"));
        root.mkpath(QStringLiteral("prefix/share/kwil"));
        QFile program(bin() + QStringLiteral("/kwil"));
        program.open(QIODevice::WriteOnly);
        program.close();
        const QString initial = portable ? bin() + QStringLiteral("/INITIALDB.FBK")
                                         : prefix() + QStringLiteral("/share/kwil/INITIALDB.FBK");
        QFile::copy(TestDatabase::initialBackup(), initial);
        // The copy is given owner read and write bits whatever the source file's permissions are.
        QFile::setPermissions(initial, QFile::ReadOwner | QFile::WriteOwner);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home() + QStringLiteral("/.local/share")));
        // Makes bin the program folder for the code under test; the destructor clears the override
        // with an empty path.
        TProgramFolder::setOverride(bin(), std::nullopt);
    }
    ~InstallFixture()
    {
        TProgramFolder::setOverride(QString());
        qputenv("XDG_CONFIG_HOME", FConfig);
        qputenv("XDG_DATA_HOME", FData);
    }
    InstallFixture(const InstallFixture&) = delete;
    InstallFixture& operator=(const InstallFixture&) = delete;

    QString prefix() const { return FRoot.filePath(QStringLiteral("prefix")); }
    QString bin() const { return prefix() + QStringLiteral("/bin"); }
    QString home() const { return FRoot.filePath(QStringLiteral("home")); }
    QString data() const { return home() + QStringLiteral("/.local/share/kwil"); }
    QString config() const { return home() + QStringLiteral("/.config/kwil"); }

private:
    // Deleted with the whole tree, including the home folder the tests make, when the fixture
    // ends.
    QTemporaryDir FRoot;
    // Member initializers run before the constructor body, so these hold the caller's values
    // before the constructor overwrites the variables. The destructor puts them back.
    QByteArray FConfig = qgetenv("XDG_CONFIG_HOME");
    QByteArray FData = qgetenv("XDG_DATA_HOME");
};

} // namespace

class TestInstalledLayout : public QObject
{
    Q_OBJECT
private slots:
    void firstStartKeepsDataInTheUsersFolders();
    void settingsComeFromTheUsersConfigFolder();
    void dataFolderThatCannotBeMadeEndsTheStart();
    void settingsFolderThatCannotBeMadeIsReported();
    void portableCopyKeepsEverythingBesideTheProgram();
};

void TestInstalledLayout::firstStartKeepsDataInTheUsersFolders()
{
    TestPlatform platform;
    InstallFixture install(false);
    const QStringList before = tree(install.prefix());
    // The initial backup sits under share/kwil, so the program folder is taken as an installation.
    QCOMPARE(TProgramFolder::layout(), TProgramFolder::TLayout::Installed);
    {
        TdbmNotes db;
        TMainForm form(db);
        QVERIFY(form.FormCreate());
        QCOMPARE(platform.messages,
                 QStringList{QStringLiteral("データベースファイルが初期化されました")});
        QVERIFY(platform.errors.isEmpty());
        QVERIFY(db.IsConnected());
        QCOMPARE(db.DBName(), install.data() + QStringLiteral("/KWIL.FDB"));
        QVERIFY(QFile::exists(install.data() + QStringLiteral("/KWIL.FDB")));
        // made for this user alone, parents included
        QCOMPARE(modeOf(install.data()), 0700);
        QCOMPARE(modeOf(install.home() + QStringLiteral("/.local/share")), 0700);

        // backups go beside the database, settings to the config folder
        QCOMPARE(form.BackupDatabase(QStringLiteral("_S")),
                 install.data() + QStringLiteral("/KWIL_S.FBK"));
        QVERIFY(QFile::exists(install.data() + QStringLiteral("/KWIL_S.FBK")));
        QString error;
        QVERIFY2(form.SaveIniSettings(&error), qPrintable(error));
        QVERIFY(QFile::exists(install.config() + QStringLiteral("/Kwil.ini")));
        QCOMPARE(modeOf(install.config()), 0700);
        TIniFile ini(install.config() + QStringLiteral("/Kwil.ini"));
        // The default "?" would come back if the key were missing, so an empty result shows the
        // key was written with no folder: the data folder is the default one and is not recorded.
        QCOMPARE(ini.readString(QStringLiteral("LocalDB"), QStringLiteral("DBFolder"),
                                QStringLiteral("?")),
                 QString());
        db.Disconnect();
    }
    // nothing was written into the installation
    QCOMPARE(tree(install.prefix()), before);
}

void TestInstalledLayout::settingsComeFromTheUsersConfigFolder()
{
    TestPlatform platform;
    InstallFixture install(false);
    QVERIFY(QDir().mkpath(install.config()));
    {
        TIniFile ini(install.config() + QStringLiteral("/Kwil.ini"));
        // Only the file name is set; the folder still comes from the XDG data folder.
        ini.writeString(QStringLiteral("LocalDB"), QStringLiteral("DBFile"),
                        QStringLiteral("MINE.FDB"));
        QVERIFY(ini.save());
    }
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    QVERIFY(QFile::exists(install.data() + QStringLiteral("/MINE.FDB")));
    QVERIFY(!QFile::exists(install.data() + QStringLiteral("/KWIL.FDB")));
    db.Disconnect();
}

void TestInstalledLayout::dataFolderThatCannotBeMadeEndsTheStart()
{
    TestPlatform platform;
    InstallFixture install(false);
    // a file where the data folder's parent should be
    QVERIFY(QDir().mkpath(install.home() + QStringLiteral("/.local")));
    {
        QFile blocker(install.home() + QStringLiteral("/.local/share"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QStringList before = tree(install.prefix());
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(!form.FormCreate());
    QVERIFY(form.endRequested());
    // Exactly one error, naming the full data folder that could not be made.
    QCOMPARE(platform.errors,
             QStringList{QStringLiteral("データフォルダを作成できません: ") + install.data()});
    QVERIFY(!db.IsConnected());
    // The failed start wrote nothing into the prefix either.
    QCOMPARE(tree(install.prefix()), before);
}

void TestInstalledLayout::settingsFolderThatCannotBeMadeIsReported()
{
    TestPlatform platform;
    InstallFixture install(false);
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.FormCreate());
    // a file where the settings folder should be
    QVERIFY(QDir().mkpath(install.home() + QStringLiteral("/.config")));
    {
        QFile blocker(install.config());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QString error;
    QVERIFY(!form.SaveIniSettings(&error));
    QVERIFY2(error.contains(install.config()), qPrintable(error));
    // The save did not remove or replace the blocking file.
    QVERIFY(QFileInfo(install.config()).isFile());
    db.Disconnect();
}

void TestInstalledLayout::portableCopyKeepsEverythingBesideTheProgram()
{
    TestPlatform platform;
    InstallFixture install(true);
    QCOMPARE(TProgramFolder::layout(), TProgramFolder::TLayout::Portable);
    {
        TdbmNotes db;
        TMainForm form(db);
        QVERIFY(form.FormCreate());
        // In the portable layout the database is restored into bin, beside the program.
        QVERIFY(QFile::exists(install.bin() + QStringLiteral("/KWIL.FDB")));
        // An empty suffix gives the plain backup name KWIL.FBK, written beside the database.
        QCOMPARE(form.BackupDatabase(QString()), install.bin() + QStringLiteral("/KWIL.FBK"));
        QVERIFY(form.SaveIniSettings(nullptr));
        QVERIFY(QFile::exists(install.bin() + QStringLiteral("/Kwil.ini")));
        db.Disconnect();
    }
    // the user's folders were never made
    QVERIFY(!QFileInfo::exists(install.home()));
}

QTEST_MAIN(TestInstalledLayout)
#include "tst_installedlayout.moc"
