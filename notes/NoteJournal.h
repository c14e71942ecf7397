#pragma once

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

// The journal of typing not yet saved: one small file per note being edited,
// in the user's state folder, so that a killed program, a crash or a power
// cut loses at most the last moment of typing. A note's file goes away once
// the note is saved; what is left at the next start is put back.
//
// Every file is written whole to a temporary file, synced and renamed over
// the old one, so a file is either the previous entry or the new one, never
// half of each.

// One note's unsaved text.
struct TJournalEntry
{
    // The file's name without its extension: "note-" + IDKEY, or "new-" and
    // a random part for a note that was never stored.
    QString key;
    // The composed database name the note lives in.
    QString database;
    int32_t idKey = 0; // 0: never stored
    // TITLE and MEMO as a save would store them now.
    QString title;
    QString memo;
    // The stored TITLE and MEMO the typing started from; hasBase is false for
    // a note that was never stored.
    bool hasBase = false;
    QString baseTitle;
    QString baseMemo;
    // Enough of the note to make it again when its row is gone.
    int32_t typeID = 0;
    int32_t groupID = 0;
    QRect bounds;
    QDateTime written; // UTC
};

// What the next start does with an entry.
enum class TJournalAction
{
    Keep,             // another database's note: left for when it is open again
    Discard,          // the row already holds the text, or there is nothing to put back
    RestoreIntoNote,  // the row is still what the typing started from
    RestoreAsNewNote, // the row is gone or has moved on: a new note, so neither text is lost
};

// The stored row of an entry's note as the start finds it.
struct TJournalRow
{
    bool exists = false;
    QString title;
    QString memo;
};

// database: the database now open.
TJournalAction JournalAction(const TJournalEntry& e, const QString& database,
                             const TJournalRow& row);

// Whether two pairs of TITLE and MEMO hold the same text: line breaks in
// either form, and breaks at the memo's end, do not count (a note saved in
// edit mode ends every line with one, the same note in view mode does not).
bool SameNoteText(const QString& title1, const QString& memo1, const QString& title2,
                  const QString& memo2);

class TNoteJournal
{
public:
    explicit TNoteJournal(const QString& folder);

    const QString& folder() const { return FFolder; }
    // The file of an entry.
    QString fileOf(const QString& key) const;

    static QString keyForNote(int32_t idKey);
    // A fresh key for a note that was never stored.
    static QString newNoteKey();

    // Writes the entry (its key names the file), creating the folder private
    // to the user when missing. False with a reason when it could not; the
    // entry's previous file, if any, is then left as it was.
    bool write(const TJournalEntry& e, QString* error = nullptr) const;
    // Removes the entry's file; true when no file of that key is left.
    bool remove(const QString& key) const;

    // Every entry of the folder, oldest first. A file that cannot be read as
    // an entry is renamed aside (its name followed by ".bad") and named in
    // setAside; it is never read again nor deleted.
    QList<TJournalEntry> readAll(QStringList* setAside = nullptr) const;

    // A failed write is told to the user once per journal: the first call
    // answers true, later ones false.
    bool firstFailure();

private:
    QString FFolder;
    bool FFailureTold = false;
};
