#pragma once

#include "platform/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TFusenGroup;
class TDbTransaction;

// Which stored notes come to the desktop: the load statement and the notes
// the user has peeled off.

// The statement of the desktop load, one literal per line. The group line
// appears only when some groups are visible and some hidden.
QStringList DesktopSelectLines(const TFusenGroup& groups);

// A note the user peeled off, with its priority at that moment. Several
// entries may exist for one note; the oldest decides.
struct TPeeledEntry
{
    int32_t IDKey = 0;
    int32_t Priority = 0;
    friend bool operator==(const TPeeledEntry&, const TPeeledEntry&) = default;
};
using TPeeledList = QList<TPeeledEntry>;

// Whether a load skips a note of this priority: its first entry was peeled
// off at this priority or higher.
bool StaysPeeledOff(const TPeeledList& list, int32_t id, int priority);
// Forgets the first entry of the note; false when it had none.
bool RemoveFirstPeeled(TPeeledList& list, int32_t id);

// What a desktop selection is asked for.
struct TDesktopSelection
{
    QString UserID;
    int LowPriority = 0;
    // The group list whose visibility restricts the notes; none: every group.
    const TFusenGroup* Groups = nullptr;
    // The moment the priorities are computed for (local time).
    TDateTime Now;
    // Rows returned at most.
    int Limit = 40;
    // Notes the user peeled off; a row they keep away is passed over.
    TPeeledList Peeled;
    // Notes already on the desktop are passed over; empty: none is.
    std::function<bool(int32_t)> IsOpen;
    // Whether the rows carry their titles (one more read for the rows returned).
    bool Titles = true;
};

// One selected note.
struct TDesktopRow
{
    int32_t IDKey = 0;
    int Priority = 0;
    bool Anchor = false;
    TDateTime STime;
    TDateTime ETime; // 0: no end
    QString Title;   // when asked for
};

// The notes the desktop load opens, in its order: exactly the rows of
// DesktopSelectLines evaluated at Now (anchored first, then by priority, then
// by start, latest first), less the peeled-off and open ones, at most Limit.
// Rather than have the engine compute the priority of every candidate twice
// and sort whole rows, it reads a narrow projection of the candidates, ranks
// them here with CalcPriority and the type rows, and reads only what it
// returns. Runs in tr; database errors propagate as EDatabaseError.
QList<TDesktopRow> SelectDesktopNotes(TDbTransaction& tr, const TDesktopSelection& s);

// The statement that reads one whole note by its key (":IDKEY"), for a window.
QStringList NoteRowLines();
