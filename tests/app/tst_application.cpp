#include "app/Application.h"

#include <QFile>
#include <QtTest>

class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void namesTheInstalledMenuEntry();
};

void TestApplication::namesTheInstalledMenuEntry()
{
    const QString id = QGuiApplication::desktopFileName();
    QCOMPARE(id, QStringLiteral("io.github.kwil.Kwil"));
    // the entry that the installation ships under that name
    QVERIFY(
        QFile::exists(QStringLiteral(KWIL_SOURCE_DIR "/data/") + id + QStringLiteral(".desktop")));
}

// The program's own application object, as main makes it.
int main(int argc, char* argv[])
{
    TKwilApplication app(argc, argv);
    TestApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_application.moc"
