/*
 * Keeps an unsaved-text journal for one note window. Each change to the body restarts a one-shot
 * timer. When the timer fires, WriteNow compares the window's texts with the base (the title and
 * memo last loaded or stored), then either removes the journal file or writes a TJournalEntry
 * through the desktop's TNoteJournal. The window calls NoteStored, SaveFailed, Closing and Adopt
 * as it loads, saves, closes or takes back an entry; each stops the pending timer first so a late
 * timed write cannot follow the state they set. FKey names the file now held, and FNewKey keeps
 * one key for a note without IDKEY.
 */
#include "FusenJournal.h"

#include "db/DBModFusen.h"
#include "notes/Desktop.h"
#include "notes/Fusen.h"
#include "notes/NoteText.h"
#include "platform/Platform.h"

#include <QLoggingCategory>
#include <QTextDocument>
#include <QTextEdit>

Q_DECLARE_LOGGING_CATEGORY(lcJournal)

TFusenJournal::TFusenJournal(TFusenForm& note, TDesktop& desktop)
    : QObject(&note), FNote(note), FDesktop(desktop), FJournal(desktop.journal())
{
    // Single-shot and restarted by every change, so WriteNow fires once, a second after the last
    // edit.
    FPause.setSingleShot(true);
    FPause.setInterval(PauseMSecs);
    connect(&FPause, &QTimer::timeout, this, &TFusenJournal::WriteNow);
    // Every change restarts the pause, loads included: a load leaves the
    // stored text, which WriteNow recognises and leaves alone.
    connect(FNote.Body()->document(), &QTextDocument::contentsChange, this,
            [this](int, int, int) { FPause.start(); });
}

void TFusenJournal::NoteStored(const QString& title, const QString& memo)
{
    FPause.stop();
    FHasBase = true;
    FBaseTitle = title;
    FBaseMemo = memo;
    // FKey is cleared only when removal succeeds, so a file that could not be removed is tried
    // again by a later call.
    if (!FKey.isEmpty() && FJournal.remove(FKey))
        FKey.clear();
}

void TFusenJournal::SaveFailed()
{
    FPause.stop();
    WriteNow();
}

void TFusenJournal::Closing(bool changed)
{
    FPause.stop();
    if (changed)
        WriteNow();
    else if (!FKey.isEmpty() && FJournal.remove(FKey))
        FKey.clear();
}

void TFusenJournal::Adopt(const TJournalEntry& e)
{
    FPause.stop();
    FKey = e.key;
    if (e.idKey == 0)
        FNewKey = e.key;
    FHasBase = e.hasBase;
    FBaseTitle = e.baseTitle;
    FBaseMemo = e.baseMemo;
}

bool TFusenJournal::WriteNow()
{
    FPause.stop();
    const TTitleMemo now = FNote.SavedTexts();
    if (SameNoteText(now.title, now.memo, FBaseTitle, FBaseMemo)) {
        // Typed and taken back: nothing to hold.
        if (!FKey.isEmpty() && FJournal.remove(FKey))
            FKey.clear();
        // True only when no file is left; a failed removal leaves FKey set and returns false.
        return FKey.isEmpty();
    }
    TJournalEntry e;
    if (FNote.FIDKey != 0) {
        e.key = TNoteJournal::keyForNote(FNote.FIDKey);
    } else {
        if (FNewKey.isEmpty())
            FNewKey = TNoteJournal::newNoteKey();
        e.key = FNewKey;
    }
    e.database = FDesktop.db().DBName();
    e.idKey = FNote.FIDKey;
    e.title = now.title;
    e.memo = now.memo;
    e.hasBase = FHasBase && FNote.FIDKey != 0;
    e.baseTitle = FBaseTitle;
    e.baseMemo = FBaseMemo;
    e.typeID = FNote.FTypeID;
    e.groupID = FNote.FGroupID;
    e.bounds = FNote.geometry();
    e.written = QDateTime::currentDateTimeUtc();
    QString error;
    if (!FJournal.write(e, &error)) {
        qCWarning(lcJournal) << "cannot write the journal:" << error;
        // Only the journal's first failure is shown to the user; later ones are only logged, and
        // the next edit restarts the pause and retries.
        if (FJournal.firstFailure())
            platform::messages().showError(QStringLiteral("編集中の付箋を一時保存できません: ") +
                                           FJournal.folder());
        return false;
    }
    // The note got its key since the last write: one file per note.
    if (!FKey.isEmpty() && FKey != e.key)
        FJournal.remove(FKey);
    FKey = e.key;
    return true;
}
