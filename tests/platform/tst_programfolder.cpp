#include "platform/ProgramFolder.h"

#include <QDir>
#include <QtTest>

class TestProgramFolder : public QObject
{
    Q_OBJECT
private slots:
    void stateFolder_data();
    void stateFolder();
    void stateFolderIgnoresTheProgramFolder();
};

void TestProgramFolder::stateFolder_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // "~" stands for the home folder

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
    const bool had = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    if (set)
        qputenv("XDG_STATE_HOME", value.toLocal8Bit());
    else
        qunsetenv("XDG_STATE_HOME");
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
    TProgramFolder::setOverride(QStringLiteral("/opt/kwil"));
    const QString got = TProgramFolder::stateFolder();
    TProgramFolder::setOverride(QString());
    QCOMPARE(got, QStringLiteral("/home/a/.local/state/kwil"));
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
