#pragma once

#include "notes/NoteJournal.h"

#include <QObject>
#include <QTimer>

class TDesktop;
class TFusenForm;

// The journal of one note window: a moment after typing pauses it writes what
// a save would store, and it drops the file once the note is saved. It never
// stands in the way of typing: a write that fails is told once and tried
// again after the next pause.
class TFusenJournal : public QObject
{
    Q_OBJECT
public:
    // How long typing must pause before the text is written.
    static constexpr int PauseMSecs = 1000;

    TFusenJournal(TFusenForm& note, TDesktop& desktop);

    // The note's text was loaded or saved as title and memo: that is now the
    // stored text, and the journal file has served its purpose.
    void NoteStored(const QString& title, const QString& memo);
    // A save failed: what was typed goes to the journal at once, since
    // nothing else holds it now.
    void SaveFailed();
    // The window goes away; changed tells whether it still holds unsaved
    // changes (a save that failed). Without them the file goes too: the note
    // was saved, deleted or discarded on purpose.
    void Closing(bool changed);
    // The window took over an entry put back from the journal: its file
    // stays until the note is saved.
    void Adopt(const TJournalEntry& e);

    // Writes now when the text differs from the stored one; true when the
    // journal holds the window's text afterwards (or nothing needs holding).
    bool WriteNow();
    bool IsPending() const { return FPause.isActive(); }
    // The key of the file that holds this window's text, empty when none.
    const QString& Key() const { return FKey; }

private:
    TFusenForm& FNote;
    TDesktop& FDesktop;
    TNoteJournal& FJournal;
    QTimer FPause;
    QString FKey;
    QString FNewKey; // the key while the note has no IDKEY
    bool FHasBase = false;
    QString FBaseTitle;
    QString FBaseMemo;
};
