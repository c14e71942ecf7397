/*
 * Runs at start to put back the journal. Every entry is read from TNoteJournal, and the note's
 * current row is fetched when the entry belongs to the open database. JournalAction then decides
 * whether to keep, drop or restore the entry. Restoring into a note opens it and replaces its
 * texts, while restoring as a new note creates a fresh window with the saved geometry, type and
 * group. Either way the window's TFusenJournal adopts the entry. Each entry runs in its own try
 * block, so one failure does not stop the rest.
 */
#include "JournalRestore.h"

#include "db/DBModFusen.h"
#include "notes/Desktop.h"
#include "notes/Fusen.h"
#include "notes/FusenJournal.h"
#include "notes/NoteGeometry.h"
#include "notes/NoteJournal.h"
#include "platform/Platform.h"
#include "types/FusenGroup.h"
#include "types/TypeList.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcJournal)

namespace {

TJournalRow readRow(TdbmNotes& db, int32_t id)
{
    TJournalRow row;
    // The read has its own transaction: any exception rolls it back and propagates, and it commits
    // only after the query closes.
    db.BeginWork();
    try {
        TDbQuery q(db.UpdateTransaction(),
                   QStringList{QStringLiteral("select TITLE, MEMO from Fusen"),
                               QStringLiteral("where IDKEY=:IDKEY")});
        q.setParam(QStringLiteral("IDKEY"), static_cast<int>(id));
        q.open();
        // With no row, exists stays false for JournalAction.
        if (q.next()) {
            row.exists = true;
            row.title = q.field(QStringLiteral("TITLE")).asString();
            row.memo = q.field(QStringLiteral("MEMO")).asString();
        }
        q.close();
    } catch (...) {
        db.RollbackWork();
        throw;
    }
    db.CommitWork();
    return row;
}

// The note's type and group when they still exist, else the first type and
// no group, so the new note can be stored at all.
int32_t typeFor(const TDesktop& desktop, int32_t type)
{
    const TTypeList& types = desktop.types();
    // An empty type list keeps the id, as there is no first type to fall back to.
    if (types.indexOfID(type) >= 0 || types.count() == 0)
        return type;
    return types.at(0).IDKEY;
}

int32_t groupFor(const TDesktop& desktop, int32_t group)
{
    const TFusenGroup& groups = desktop.groups();
    for (int i = 0; i < groups.Count(); ++i)
        if (groups.Items(i).IDKEY == group)
            return group;
    return 0;
}

TFusenForm* restoreAsNewNote(TDesktop& desktop, const TJournalEntry& e)
{
    TFusenForm* w = desktop.newNoteWindow();
    try {
        w->SetBlend(true);
        // Bounds without a positive width and height keep the new window's default geometry;
        // others are pulled back into the current work areas.
        if (e.bounds.width() > 0 && e.bounds.height() > 0)
            w->setGeometry(PullBackIntoWorkAreas(e.bounds, platform::screens().workAreas()));
        w->RememberBounds(true);
        w->SetType(typeFor(desktop, e.typeID));
        w->SetGroup(groupFor(desktop, e.groupID));
    } catch (...) {
        // Marked unmodified before Release so the half-built window is not treated as changed; the
        // error goes on to RestoreJournal's handlers.
        w->FModified = false;
        w->Release();
        throw;
    }
    w->RestoreTexts(e.title, e.memo);
    // Never stored: the whole text is new, whatever the old note held.
    TJournalEntry adopted = e;
    adopted.hasBase = false;
    adopted.baseTitle.clear();
    adopted.baseMemo.clear();
    w->Journal().Adopt(adopted);
    w->BringToFront();
    return w;
}

} // namespace

int RestoreJournal(TDesktop& desktop)
{
    TNoteJournal& journal = desktop.journal();
    const QList<TJournalEntry> entries = journal.readAll();
    const QString database = desktop.db().DBName();
    int restored = 0;
    for (const TJournalEntry& e : entries) {
        try {
            TJournalRow row;
            // Only entries of the open database that have an IDKEY read a row; others pass an
            // empty one.
            if (e.idKey != 0 && e.database == database)
                row = readRow(desktop.db(), e.idKey);
            switch (JournalAction(e, database, row)) {
            case TJournalAction::Keep:
                break;
            case TJournalAction::Discard:
                journal.remove(e.key);
                break;
            case TJournalAction::RestoreIntoNote:
                // When the note cannot be opened, nothing is counted and the entry's file stays.
                if (TFusenForm* w = desktop.OpenNoteByKey(e.idKey)) {
                    w->RestoreTexts(e.title, e.memo);
                    w->Journal().Adopt(e);
                    ++restored;
                }
                break;
            case TJournalAction::RestoreAsNewNote:
                if (restoreAsNewNote(desktop, e))
                    ++restored;
                break;
            }
        } catch (const EDatabaseError&) {
            // shown by the module's hook; the file stays for the next start
        } catch (const std::exception& ex) {
            qCWarning(lcJournal) << "cannot put back" << journal.fileOf(e.key) << ex.what();
        }
    }
    if (restored > 0) {
        qCInfo(lcJournal).noquote() << "put back" << restored << "note(s) from" << journal.folder();
        platform::messages().showMessage(
            QStringLiteral("前回保存されなかった付箋の内容を復元しました"));
    }
    return restored;
}
