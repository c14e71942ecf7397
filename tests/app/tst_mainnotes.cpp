/*
 * Checks that the options and group filter commands, which close every note before opening their
 * dialog, stop when a note cannot be stored. A trigger refuses every FUSEN update while a test
 * sequence is nonzero. With the sequence at 1, the command must leave the dialog closed and the
 * note open, modified and unchanged, with an error reported and the main timer running. With the
 * sequence back at 0, the same command must store the note and open its dialog.
 */
#include "app/Main.h"
#include "db/DBModFusen.h"
#include "notes/Desktop.h"
#include "notes/Fusen.h"
#include "platform/ProgramFolder.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <functional>

// The main window's commands that close every note (the options dialog and
// the group filter) over a note the database refuses to store.
class TestMainNotes : public QObject
{
    Q_OBJECT
private slots:
    void desktopDialogWaitsForAnUnsavedNote_data();
    void desktopDialogWaitsForAnUnsavedNote();
};

using Command = std::function<void(TMainForm&)>;
// Registers the std::function type with the meta-type system so that QTest data columns and QFETCH
// can carry it.
Q_DECLARE_METATYPE(Command)

namespace {

// Runs the lines as one statement in a unit of work of its own, so DDL and sequence changes are
// committed before the form acts on the database.
void exec(TdbmNotes& m, const QStringList& sql)
{
    m.BeginWork();
    TDbQuery q(m.UpdateTransaction(), sql);
    q.execute();
    m.CommitWork();
}

// Returns the first column of the first row as text, or a null QString when the query yields no
// row.
QString scalar(TdbmNotes& m, const QString& sql)
{
    m.BeginWork();
    TDbQuery q(m.UpdateTransaction(), QStringList{sql});
    q.open();
    const QString v = q.next() ? q.field(0).asString() : QString();
    q.close();
    m.CommitWork();
    return v;
}

} // namespace

void TestMainNotes::desktopDialogWaitsForAnUnsavedNote_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("options") << Command([](TMainForm& f) { f.actOptionsExecute(); });
    QTest::newRow("group filter") << Command([](TMainForm& f) { f.acrGroupFilterExecute(); });
}

void TestMainNotes::desktopDialogWaitsForAnUnsavedNote()
{
    QFETCH(Command, command);
    TestPlatform platform;
    QTemporaryDir dir;
    // Makes the form build its database in the temporary directory from the copied backup; the
    // override is cleared after the block so later code sees the real folder.
    TProgramFolder::setOverride(dir.path());
    QVERIFY(QFile::copy(TestDatabase::initialBackup(), dir.filePath("INITIALDB.FBK")));
    // QFile::copy keeps the source's permissions, which may be read-only; the owner needs to be
    // able to write the copy.
    QFile::setPermissions(dir.filePath("INITIALDB.FBK"), QFile::ReadOwner | QFile::WriteOwner);
    {
        TdbmNotes db;
        TMainForm form(db);
        QVERIFY(form.FormCreate());
        // Drops whatever startup reported, so the errors check later sees only the refused save.
        platform.clear();
        exec(db, {"create sequence TEST_REFUSE"});
        // gen_id with a step of 0 reads the sequence without advancing it, so the trigger refuses
        // updates only once the sequence is restarted at 1.
        exec(db, {"create trigger TEST_REFUSE for FUSEN active before update position 10", "as",
                  "begin", "  if (gen_id(TEST_REFUSE, 0) <> 0) then",
                  "    exception E_KWIL_PROTECTED 'test: the row refuses';", "end"});

        // The QPointer turns null if the note window is deleted, which is how the test sees
        // whether the command closed it.
        QPointer<TFusenForm> w = form.desktop()->CreateNewNote(1, 0);
        QVERIFY(w);
        QTest::keyClicks(w->Body(), QStringLiteral("Plans"));
        const int32_t key = w->FIDKey;
        exec(db, {"alter sequence TEST_REFUSE restart with 1"});

        command(form);
        QCoreApplication::processEvents();
        // The dialog did not open and the note is still there with its text.
        QVERIFY(!form.desktopDialog());
        QVERIFY(w);
        QVERIFY(!w->IsReleased());
        QCOMPARE(form.desktop()->FindNote(key), w.data());
        QCOMPARE(w->BodyText(), QStringLiteral("Plans\n"));
        QVERIFY(w->FModified);
        QVERIFY(!platform.errors.isEmpty());
        QVERIFY(form.TimerM.isActive());

        // Accepted again, the command stores the note and opens its dialog.
        exec(db, {"alter sequence TEST_REFUSE restart with 0"});
        command(form);
        QVERIFY(form.desktopDialog());
        QCOMPARE(scalar(db, QStringLiteral("select TITLE from FUSEN where IDKEY = ") +
                                QString::number(key)),
                 QStringLiteral("Plans"));
        // Rejected inside the block so that the form and the database are destroyed with no dialog
        // open.
        form.desktopDialog()->reject();
        QCoreApplication::processEvents();
    }
    TProgramFolder::setOverride(QString());
}

QTEST_MAIN(TestMainNotes)
#include "tst_mainnotes.moc"
