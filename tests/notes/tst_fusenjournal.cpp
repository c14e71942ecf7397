/*
 * Tests the journal that keeps typing in note windows across a crash. Typing is written to one
 * file per note under the kwil folder of XDG_STATE_HOME, either after a pause or at once when a
 * save fails. RestoreJournal puts these files back into windows at the next start. init gives each
 * test its own temporary state folder and a fresh NoteFixture, and cleanup tears both down and
 * puts the environment back. The writing tests drive a TFusenForm through the keyboard and check
 * the files and the stored row. The restore tests write entries directly with typedOver, then
 * check windows, rows and leftover files.
 */
#include "NoteFixture.h"
#include "support/SearchIndexCheck.h"

#include "notes/FusenJournal.h"
#include "notes/JournalRestore.h"
#include "notes/NoteJournal.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {
// Memo text in the row ends its lines with CR LF. A body typed in the window reaches the journal
// with one at the end, as in "milk and eggs" plus Crlf.
const QString Crlf = QStringLiteral("\r\n");
// The message RestoreJournal reports through the fixture after putting anything back. Tests
// compare F->P.messages with it to tell a restore from a skip.
const QString Restored = QStringLiteral("前回保存されなかった付箋の内容を復元しました");
// Long enough for a pause of typing to reach the journal on a busy machine.
const int WriteWaitMSecs = TFusenJournal::PauseMSecs + 4000;
} // namespace

class TestFusenJournal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typingReachesTheJournalAfterAPause();
    void saveDropsTheJournal();
    void loadWritesNothing();
    void undoneTypingLeavesNoFile();
    void newNoteGetsItsOwnFile();
    void failedSaveWritesAtOnce();
    void failedInsertWritesAtOnce();
    void unwritableFolderIsToldOnce();
    void deletedNoteLeavesNoFile();

    void restoreIntoItsNote();
    void restoreOpensAClosedNote();
    void restoreRewrittenUntilSaved();
    void restoreSkipsWhatWasSaved();
    void restoreGoneNoteAsNew();
    void restoreConflictKeepsBoth();
    void restoreNeverStoredNote();
    void restoreLeavesOtherDatabases();
    void restoreSurvivesACorruptFile();

private:
    // A journal over the same folder the program uses, since init points XDG_STATE_HOME at FState
    // and checks that stateFolder equals this path.
    TNoteJournal journal() const { return TNoteJournal(FState->filePath(QStringLiteral("kwil"))); }
    // Path of the file a stored note with this id would have. Most tests only check whether it
    // exists.
    QString fileOf(int32_t id) const { return journal().fileOf(TNoteJournal::keyForNote(id)); }
    QStringList journalFiles() const
    {
        // Hidden files count too, so a test that expects an empty folder also sees a dot file left
        // behind.
        return QDir(FState->filePath(QStringLiteral("kwil"))).entryList(QDir::Files | QDir::Hidden);
    }
    TFusenForm* openNote(const QString& title, const QString& memo)
    {
        NoteFixture::Note n;
        n.title = title;
        n.memo = memo;
        // Adds the row through the fixture and opens its window. Q_ASSERT is compiled out in
        // release builds, so the null check only holds in debug builds.
        TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
        Q_ASSERT(w);
        return w;
    }
    // An entry as a window would have left it: typed over a row that held
    // base title and memo.
    TJournalEntry typedOver(int32_t id, const QString& baseTitle, const QString& baseMemo,
                            const QString& title, const QString& memo)
    {
        TJournalEntry e;
        // An id of zero stands for a note never stored. It gets the key of a new note and, below,
        // no base to compare with.
        e.key = id ? TNoteJournal::keyForNote(id) : TNoteJournal::newNoteKey();
        e.database = F->db().DBName();
        e.idKey = id;
        e.hasBase = id != 0;
        e.baseTitle = baseTitle;
        e.baseMemo = baseMemo;
        e.title = title;
        e.memo = memo;
        // Type 2 and group 0 are what restoreGoneNoteAsNew expects back on the window.
        // restoreNeverStoredNote overrides typeID to test a type that is gone.
        e.typeID = 2;
        e.groupID = 0;
        // Restoring a closed note places it by its row, not by these bounds:
        // restoreOpensAClosedNote stores 300,260 in the row and expects that back, not 240,180.
        e.bounds = QRect(240, 180, 320, 150);
        e.written = QDateTime::currentDateTimeUtc();
        return e;
    }
    // A before-update trigger that raises E_KWIL_PROTECTED for any row whose stored title is
    // 'fail'. SaveNote on such a note fails, while other rows save as usual.
    void failingUpdateTrigger()
    {
        F->D.exec({"create trigger TEST_FAIL for FUSEN active before update position 10", "as",
                   "begin", "  if (old.TITLE = 'fail') then",
                   "    exception E_KWIL_PROTECTED 'test: this row refuses';", "end"});
    }

    // Reset only after F is deleted and the variable is restored, so the fixture's windows go
    // while their folder still exists.
    std::unique_ptr<QTemporaryDir> FState;
    // The value of XDG_STATE_HOME before init, put back in cleanup. An unset variable comes back
    // as an empty value.
    QByteArray FPreviousState;
    NoteFixture* F = nullptr;
};

void TestFusenJournal::init()
{
    // The environment must be set before NoteFixture is made, so that the windows it opens find
    // the temporary folder. The QCOMPARE stops the test if the program would look elsewhere.
    FState = std::make_unique<QTemporaryDir>();
    FPreviousState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", FState->path().toLocal8Bit());
    QCOMPARE(TProgramFolder::stateFolder(), FState->filePath(QStringLiteral("kwil")));
    F = new NoteFixture;
}

void TestFusenJournal::cleanup()
{
    // The reverse of init: fixture first, then environment, then the folder.
    delete F;
    F = nullptr;
    qputenv("XDG_STATE_HOME", FPreviousState);
    FState.reset();
}

// --- writing ---------------------------------------------------------------------------

void TestFusenJournal::typingReachesTheJournalAfterAPause()
{
    TFusenForm* w = openNote(QStringLiteral("Shopping"), QStringLiteral("milk"));
    w->EnterEditMode();
    w->Body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Body(), QStringLiteral(" and eggs"));
    // Not while typing: only once it pauses.
    QVERIFY(w->Journal().IsPending());
    QVERIFY(!QFileInfo::exists(fileOf(w->FIDKey)));
    // Polls until the pause has passed and the file appears. WriteWaitMSecs allows four seconds
    // beyond PauseMSecs.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(fileOf(w->FIDKey)), WriteWaitMSecs);

    const QList<TJournalEntry> all = journal().readAll();
    QCOMPARE(all.size(), 1);
    const TJournalEntry& e = all.first();
    // What a save in edit mode would store.
    QCOMPARE(e.idKey, w->FIDKey);
    QCOMPARE(e.title, QStringLiteral("Shopping"));
    // The body "milk" plus the typed " and eggs" gives "milk and eggs" with a CR LF at the end.
    // baseMemo below keeps the row's text as it was stored, without one.
    QCOMPARE(e.memo, QStringLiteral("milk and eggs") + Crlf);
    QVERIFY(e.hasBase);
    QCOMPARE(e.baseTitle, QStringLiteral("Shopping"));
    QCOMPARE(e.baseMemo, QStringLiteral("milk"));
    QCOMPARE(e.database, F->db().DBName());
    QCOMPARE(e.typeID, w->FTypeID);
    // The row itself is untouched until the note is saved.
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), QStringLiteral("milk"));
}

void TestFusenJournal::saveDropsTheJournal()
{
    TFusenForm* w = openNote(QStringLiteral("Shopping"), QStringLiteral("milk"));
    w->EnterEditMode();
    w->Body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Body(), QStringLiteral(" and eggs"));
    // WriteNow writes the pending text at once and reports whether the file was written, so the
    // test needs no timed wait.
    QVERIFY(w->Journal().WriteNow());
    QVERIFY(QFileInfo::exists(fileOf(w->FIDKey)));

    // Stores every modified window. For this one the row gets the typed text and its journal file
    // is removed.
    F->desktop().SaveChangedNotes();
    QVERIFY(!w->FModified);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), QStringLiteral("milk and eggs") + Crlf);
    QVERIFY(!QFileInfo::exists(fileOf(w->FIDKey)));
    // A pause that was still pending writes nothing after the save.
    QTest::qWait(TFusenJournal::PauseMSecs + 300);
    QVERIFY(journalFiles().isEmpty());
}

void TestFusenJournal::loadWritesNothing()
{
    openNote(QStringLiteral("One"), QStringLiteral("first"));
    TFusenForm* w = openNote(QStringLiteral("Two"), QStringLiteral("second\r\nline"));
    w->EnterEditMode(); // the body is rebuilt, the text is the same
    w->LeaveEditMode();
    // Waits past the pause: if opening or rebuilding the body counted as typing, a file would have
    // appeared by now.
    QTest::qWait(TFusenJournal::PauseMSecs + 500);
    QVERIFY(journalFiles().isEmpty());
}

void TestFusenJournal::undoneTypingLeavesNoFile()
{
    TFusenForm* w = openNote(QStringLiteral("Title"), QStringLiteral("body"));
    w->EnterEditMode();
    w->Body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Body(), QStringLiteral("xyz"));
    QVERIFY(w->Journal().WriteNow());
    QVERIFY(QFileInfo::exists(fileOf(w->FIDKey)));
    // Three backspaces take back "xyz", so the body again equals the stored row. The next write
    // then removes the file rather than keeping an unchanged entry.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w->Body(), Qt::Key_Backspace);
    QVERIFY(w->Journal().WriteNow());
    QVERIFY(journalFiles().isEmpty());
}

void TestFusenJournal::newNoteGetsItsOwnFile()
{
    // CreateNewNote stores an empty row at once, so the window already has a positive key. Its
    // journal file is named after that key like any stored note's.
    TFusenForm* w = F->desktop().CreateNewNote(1, 0);
    QVERIFY(w->FIDKey > 0);
    QTest::keyClicks(w->Body(), QStringLiteral("Call the bank"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(fileOf(w->FIDKey)), WriteWaitMSecs);
    const QList<TJournalEntry> all = journal().readAll();
    QCOMPARE(all.size(), 1);
    // The single typed line becomes the title, and with no further line the memo is empty.
    QCOMPARE(all.first().title, QStringLiteral("Call the bank"));
    QCOMPARE(all.first().memo, QString());
    // The insert stored an empty note: that is where the typing began.
    QVERIFY(all.first().hasBase);
    QCOMPARE(all.first().baseTitle, QString());
}

void TestFusenJournal::failedSaveWritesAtOnce()
{
    failingUpdateTrigger();
    // The title 'fail' is what the trigger refuses, so every update of this row fails.
    TFusenForm* w = openNote(QStringLiteral("fail"), QStringLiteral("old"));
    w->EnterEditMode();
    w->Body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Body(), QStringLiteral(" new words"));
    QVERIFY(!QFileInfo::exists(fileOf(w->FIDKey)));

    // A failed save writes the journal at once instead of waiting for the pause.
    QVERIFY(!w->SaveNote()); // the row refuses
    QVERIFY(!F->P.errors.isEmpty());
    QVERIFY(w->FModified);
    // No pause needed: nothing else holds the text now.
    QVERIFY(QFileInfo::exists(fileOf(w->FIDKey)));
    const QList<TJournalEntry> all = journal().readAll();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().memo, QStringLiteral("old new words") + Crlf);

    // The window goes with its save failing again: the file stays for the
    // next start.
    const int32_t id = w->FIDKey;
    // settle runs pending events, so the window has really gone when the file is checked.
    w->Release();
    NoteFixture::settle();
    QVERIFY(QFileInfo::exists(fileOf(id)));
}

void TestFusenJournal::failedInsertWritesAtOnce()
{
    // A user name longer than the column refuses the insert.
    F->settings.UserID = QStringLiteral("u").repeated(101);
    // The insert fails, so the window keeps key 0. Errors from it are cleared so that only the
    // later SaveNote counts.
    TFusenForm* w = F->desktop().CreateNewNote(1, 0);
    QCOMPARE(w->FIDKey, 0);
    F->P.errors.clear();
    QTest::keyClicks(w->Body(), QStringLiteral("never stored"));
    QVERIFY(!w->SaveNote());
    QStringList files = journalFiles();
    QCOMPARE(files.size(), 1);
    // A note with no key gets a file named from newNoteKey, which begins with "new-" rather than
    // the per-note key.
    QVERIFY(files.first().startsWith(QStringLiteral("new-")));
    const TJournalEntry e = journal().readAll().first();
    QCOMPARE(e.idKey, 0);
    QVERIFY(!e.hasBase);
    QCOMPARE(e.title, QStringLiteral("never stored"));

    // Once stored after all, the file goes.
    F->settings.UserID = QStringLiteral("DefaultUser");
    // With a valid user the insert succeeds, the window gets its key, and the "new-" file is
    // removed.
    QVERIFY(w->SaveNote());
    QVERIFY(w->FIDKey > 0);
    QVERIFY(journalFiles().isEmpty());
}

void TestFusenJournal::unwritableFolderIsToldOnce()
{
    // The state folder cannot be made: a file stands where it should be.
    QFile blocker(FState->filePath(QStringLiteral("kwil")));
    // An empty file at the folder's path makes every later attempt to create the folder fail.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    TFusenForm* a = openNote(QStringLiteral("A"), QStringLiteral("a"));
    TFusenForm* b = openNote(QStringLiteral("B"), QStringLiteral("b"));
    a->EnterEditMode();
    QTest::keyClicks(a->Body(), QStringLiteral("typed "));
    QVERIFY(!a->Journal().WriteNow());
    // Exactly one message with this prefix is expected, though the later writes for a and for b
    // fail too.
    QCOMPARE(F->P.errors.size(), 1);
    QVERIFY(F->P.errors.first().startsWith(QStringLiteral("編集中の付箋を一時保存できません")));
    // Typing goes on as before, and further failures say nothing.
    QTest::keyClicks(a->Body(), QStringLiteral("more"));
    QVERIFY(a->BodyText().startsWith(QStringLiteral("typed more")));
    QVERIFY(!a->Journal().WriteNow());
    b->EnterEditMode();
    QTest::keyClicks(b->Body(), QStringLiteral("x"));
    QTest::qWait(TFusenJournal::PauseMSecs + 500);
    QCOMPARE(F->P.errors.size(), 1);
    // Saving is not hindered.
    F->desktop().SaveChangedNotes();
    // "typed more" was keyed at the start of the body, ahead of the title "A". In edit mode the
    // first line is the title, so the stored title becomes "typed moreA".
    QCOMPARE(F->column(a->FIDKey, QStringLiteral("TITLE")), QStringLiteral("typed moreA"));
    QCOMPARE(F->P.errors.size(), 1);
}

void TestFusenJournal::deletedNoteLeavesNoFile()
{
    TFusenForm* w = openNote(QStringLiteral("Gone"), QStringLiteral("soon"));
    w->EnterEditMode();
    QTest::keyClicks(w->Body(), QStringLiteral("x"));
    QVERIFY(w->Journal().WriteNow());
    const int32_t id = w->FIDKey;
    QVERIFY(QFileInfo::exists(fileOf(id)));
    // Answers the delete question ahead of time, so actDeleteExecute goes on without a dialog and
    // the journal file goes with the row.
    F->P.answerNextConfirm(true);
    w->actDeleteExecute();
    NoteFixture::settle();
    QCOMPARE(F->count(), 0);
    QVERIFY(!QFileInfo::exists(fileOf(id)));
}

// --- putting back ----------------------------------------------------------------------

void TestFusenJournal::restoreIntoItsNote()
{
    TFusenForm* w = openNote(QStringLiteral("Shopping"), QStringLiteral("milk"));
    const int32_t id = w->FIDKey;
    QVERIFY(journal().write(typedOver(id, QStringLiteral("Shopping"), QStringLiteral("milk"),
                                      QStringLiteral("Shopping list"),
                                      QStringLiteral("milk\r\neggs\r\n"))));

    // RestoreJournal returns how many entries it put back. Here the row still matches the entry's
    // base, so the text goes into the window already open.
    QCOMPARE(RestoreJournal(F->desktop()), 1);
    QCOMPARE(F->P.messages, QStringList{Restored});
    QCOMPARE(F->desktop().notes().size(), 1); // the same window, no second one
    QCOMPARE(w->Title(), QStringLiteral("Shopping list"));
    // The window shows line feeds. CR LF comes back only when the save writes the row.
    QCOMPARE(w->BodyText(), QStringLiteral("milk\neggs\n"));
    QVERIFY(w->FModified);
    // The file stays until the note is saved ...
    QVERIFY(QFileInfo::exists(fileOf(id)));
    QCOMPARE(F->column(id, QStringLiteral("TITLE")), QStringLiteral("Shopping"));
    // ... by the ordinary save.
    F->desktop().SaveChangedNotes();
    QCOMPARE(F->column(id, QStringLiteral("TITLE")), QStringLiteral("Shopping list"));
    QCOMPARE(F->column(id, QStringLiteral("MEMO")), QStringLiteral("milk\r\neggs\r\n"));
    // The restored text goes through the ordinary save, so no stale search index is reported for
    // the row either.
    QCOMPARE(StaleSearchIndexOf(F->D.module(), id), QString());
    QVERIFY(journalFiles().isEmpty());
}

void TestFusenJournal::restoreOpensAClosedNote()
{
    NoteFixture::Note n;
    n.title = QStringLiteral("Away");
    n.memo = QStringLiteral("peeled");
    n.bounds = QRect(300, 260, 280, 130);
    const int32_t id = F->addNote(n);
    // No window is open for the note, so restore must open one.
    QVERIFY(F->desktop().notes().isEmpty());
    QVERIFY(journal().write(typedOver(id, QStringLiteral("Away"), QStringLiteral("peeled"),
                                      QStringLiteral("Away"), QStringLiteral("peeled off"))));
    QCOMPARE(RestoreJournal(F->desktop()), 1);
    QCOMPARE(F->openKeys(), QList<int32_t>{id});
    TFusenForm* w = F->desktop().notes().first();
    QCOMPARE(w->BodyText(), QStringLiteral("peeled off"));
    // The row's place, 300,260, not the entry's 240,180.
    QCOMPARE(w->geometry().topLeft(), QPoint(300, 260));
    QVERIFY(w->FModified);
}

void TestFusenJournal::restoreRewrittenUntilSaved()
{
    // Put back, typed on, and cut off again: the second start still has all.
    TFusenForm* w = openNote(QStringLiteral("T"), QStringLiteral("one"));
    const int32_t id = w->FIDKey;
    QVERIFY(journal().write(typedOver(id, QStringLiteral("T"), QStringLiteral("one"),
                                      QStringLiteral("T"), QStringLiteral("one two"))));
    QCOMPARE(RestoreJournal(F->desktop()), 1);
    w->EnterEditMode();
    w->Body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Body(), QStringLiteral(" three"));
    // The journal for a restored window is written like any other, and it replaces the entry read
    // at the start.
    QVERIFY(w->Journal().WriteNow());
    const QList<TJournalEntry> all = journal().readAll();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().memo, QStringLiteral("one two three") + Crlf);
    // still measured against the row as it is stored
    QCOMPARE(all.first().baseMemo, QStringLiteral("one"));
}

void TestFusenJournal::restoreSkipsWhatWasSaved()
{
    // Saved, then cut off before the file went: nothing to put back.
    TFusenForm* w = openNote(QStringLiteral("Done"), QStringLiteral("all saved"));
    const int32_t id = w->FIDKey;
    // The entry's base "all" differs from the row, but its text counts as what the row already
    // holds. So nothing is restored and the leftover file is removed.
    QVERIFY(journal().write(typedOver(id, QStringLiteral("Done"), QStringLiteral("all"),
                                      QStringLiteral("Done"), QStringLiteral("all saved\r\n"))));
    QCOMPARE(RestoreJournal(F->desktop()), 0);
    QVERIFY(F->P.messages.isEmpty());
    QVERIFY(!w->FModified);
    QVERIFY(journalFiles().isEmpty());
}

void TestFusenJournal::restoreGoneNoteAsNew()
{
    NoteFixture::Note n;
    n.title = QStringLiteral("Deleted");
    const int32_t id = F->addNote(n);
    // Deleted straight in the database, so only the journal still knows the note.
    F->D.exec({QStringLiteral("delete from FUSEN where IDKEY = %1").arg(id)});
    QVERIFY(journal().write(typedOver(id, QStringLiteral("Deleted"), QString(),
                                      QStringLiteral("Still wanted"), QStringLiteral("text"))));
    QCOMPARE(RestoreJournal(F->desktop()), 1);
    QCOMPARE(F->P.messages, QStringList{Restored});
    QCOMPARE(F->desktop().notes().size(), 1);
    TFusenForm* w = F->desktop().notes().first();
    // With no row to go back to, the window becomes a new note: key 0, the entry's type 2, nothing
    // stored until the save.
    QCOMPARE(w->FIDKey, 0);
    QCOMPARE(w->FTypeID, 2);
    QCOMPARE(w->Title(), QStringLiteral("Still wanted"));
    QVERIFY(w->FModified);
    QCOMPARE(F->count(), 0);

    F->desktop().SaveChangedNotes();
    // The save inserts a fresh row with a new key; the deleted id is not reused.
    QVERIFY(w->FIDKey > 0 && w->FIDKey != id);
    QCOMPARE(F->count(), 1);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), QStringLiteral("Still wanted"));
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), QStringLiteral("text"));
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("FTYPE")), QStringLiteral("2"));
    QVERIFY(journalFiles().isEmpty());
}

void TestFusenJournal::restoreConflictKeepsBoth()
{
    // The row holds something else than where the typing began: neither
    // text may win over the other.
    TFusenForm* w = openNote(QStringLiteral("Row"), QStringLiteral("stored later"));
    const int32_t id = w->FIDKey;
    // The base "earlier" matches neither the row "stored later" nor the typed text. Restore leaves
    // the open window as it is and opens a second window holding the typed text.
    QVERIFY(journal().write(typedOver(id, QStringLiteral("Row"), QStringLiteral("earlier"),
                                      QStringLiteral("Row"), QStringLiteral("typed"))));
    QCOMPARE(RestoreJournal(F->desktop()), 1);
    QCOMPARE(w->BodyText(), QStringLiteral("stored later"));
    QVERIFY(!w->FModified);
    QCOMPARE(F->desktop().notes().size(), 2);
    TFusenForm* copy = F->desktop().notes().last();
    QCOMPARE(copy->BodyText(), QStringLiteral("typed"));
    F->desktop().SaveChangedNotes();
    // The copy is saved as its own new row, so the table holds two.
    QCOMPARE(F->count(), 2);
    QCOMPARE(F->column(id, QStringLiteral("MEMO")), QStringLiteral("stored later"));
    QCOMPARE(F->column(copy->FIDKey, QStringLiteral("MEMO")), QStringLiteral("typed"));
}

void TestFusenJournal::restoreNeverStoredNote()
{
    // A type that no longer exists gives way to the first one.
    TJournalEntry e =
        typedOver(0, QString(), QString(), QStringLiteral("Brand new"), QStringLiteral("line\r\n"));
    // 999 names no type of the fixture, so the window takes the fixture's first type.
    e.typeID = 999;
    QVERIFY(journal().write(e));
    QCOMPARE(RestoreJournal(F->desktop()), 1);
    QCOMPARE(F->desktop().notes().size(), 1);
    TFusenForm* w = F->desktop().notes().first();
    QCOMPARE(w->FTypeID, F->types.at(0).IDKEY);
    F->desktop().SaveChangedNotes();
    QVERIFY(w->FIDKey > 0);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), QStringLiteral("Brand new"));
    QVERIFY(journalFiles().isEmpty());
}

void TestFusenJournal::restoreLeavesOtherDatabases()
{
    TFusenForm* w = openNote(QStringLiteral("Here"), QStringLiteral("text"));
    TJournalEntry e = typedOver(w->FIDKey, QStringLiteral("Here"), QStringLiteral("text"),
                                QStringLiteral("Elsewhere"), QStringLiteral("other"));
    // An entry for another database is neither restored nor removed. Its file stays for a start
    // against that database.
    e.database = QStringLiteral("/somewhere/else/KWIL.FDB");
    QVERIFY(journal().write(e));
    QCOMPARE(RestoreJournal(F->desktop()), 0);
    QVERIFY(F->P.messages.isEmpty());
    QCOMPARE(w->Title(), QStringLiteral("Here"));
    QVERIFY(QFileInfo::exists(fileOf(w->FIDKey)));
}

void TestFusenJournal::restoreSurvivesACorruptFile()
{
    TFusenForm* w = openNote(QStringLiteral("Good"), QStringLiteral("text"));
    QVERIFY(journal().write(typedOver(w->FIDKey, QStringLiteral("Good"), QStringLiteral("text"),
                                      QStringLiteral("Good"), QStringLiteral("text, more"))));
    // note-777 is a key no note here uses. Its file holds JSON cut off inside a string, and that
    // must not stop the good entry from being restored.
    QFile bad(journal().fileOf(QStringLiteral("note-777")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("{\"format\":1,\"title\":\"cut");
    bad.close();
    QCOMPARE(RestoreJournal(F->desktop()), 1);
    QCOMPARE(w->BodyText(), QStringLiteral("text, more"));
    // The unreadable file is kept under a ".bad" name rather than read again at every start.
    QVERIFY(QFileInfo::exists(bad.fileName() + QStringLiteral(".bad")));
}

QTEST_MAIN(TestFusenJournal)
#include "tst_fusenjournal.moc"
