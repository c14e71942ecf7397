/*
 * Keeps the note windows on screen: FFusenList holds the open ones in display order, and FWindows
 * holds guarded pointers to every window made. Loading and opening notes runs inside database
 * units of work (BeginWork, CommitWork). During these the shared timer is paused and FNotesReady
 * is lowered while the list changes. Saves are put off while a savepoint is open and retried by
 * FSaveLater. Cascade, tile, resume and pull-back work by computing rectangles from the windows'
 * geometry and applying them. It also saves when the program loses focus, and pulls notes back
 * when screens change.
 */
#include "Desktop.h"

#include "db/DBModFusen.h"
#include "db/Settings.h"
#include "notes/Fusen.h"
#include "platform/Platform.h"
#include "platform/ProgramFolder.h"
#include "platform/TimerPause.h"
#include "types/FusenGroup.h"
#include "types/Priority.h"
#include "types/TypeList.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

// How often a save put off by an open unit of work looks again.
const int SaveRetryMSecs = 100;

// Holds a flag false for a scope and puts back its previous value.
class FlagDown
{
public:
    // The previous value is restored, not true. When CascadeNotes runs inside LoadDesktopNotes,
    // the flag is already false, and it stays false afterwards; only finish() raises it.
    explicit FlagDown(bool& flag) : FFlag(flag), FWas(flag) { FFlag = false; }
    ~FlagDown() { FFlag = FWas; }
    FlagDown(const FlagDown&) = delete;
    FlagDown& operator=(const FlagDown&) = delete;

private:
    bool& FFlag;
    bool FWas;
};

} // namespace

TDesktop::TDesktop(TdbmNotes& db, const TSettings& settings, const TTypeList& types,
                   const TFusenGroup& groups, const TGroupIcons& icons, QTimer& timer,
                   QObject* parent)
    : QObject(parent), FDB(db), FSettings(settings), FTypes(types), FGroups(groups), FIcons(icons),
      FTimer(timer), FWorkArea(platform::screens().primaryWorkArea()),
      FJournal(TProgramFolder::stateFolder())
{
    // Switching to another program saves what was typed, wherever it was.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // Any state but active (inactive, hidden, suspended) stores every changed
                    // note.
                    if (state != Qt::ApplicationActive)
                        SaveChangedNotes();
                });
    // Notes left on a monitor that goes away would stay out of reach until
    // the next start. Queued: the screens settle before they are asked.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Each screen's available-area change is watched. This includes screens added later,
        // through screenAdded below.
        auto watch = [this](QScreen* screen) {
            connect(screen, &QScreen::availableGeometryChanged, this, &TDesktop::BringNotesIntoView,
                    Qt::QueuedConnection);
        };
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
        connect(app, &QGuiApplication::screenAdded, this, watch);
        connect(app, &QGuiApplication::screenRemoved, this, &TDesktop::BringNotesIntoView,
                Qt::QueuedConnection);
    }
    // Single shot: each DeferSave restarts it. SaveChangedNotes checks again when it fires, so the
    // retry repeats every 100 ms until no savepoint is open.
    FSaveLater.setSingleShot(true);
    FSaveLater.setInterval(SaveRetryMSecs);
    connect(&FSaveLater, &QTimer::timeout, this, &TDesktop::SaveChangedNotes);
}

TDesktop::~TDesktop()
{
    CloseAllNotes();
    // Windows closed earlier may still wait for the event loop.
    for (const QPointer<TFusenForm>& w : std::as_const(FWindows))
        delete w.data();
}

TFusenForm* TDesktop::FindNote(int32_t id) const
{
    // The first window with the key wins; 0 when none is open.
    for (TFusenForm* w : FFusenList)
        if (w->FIDKey == id)
            return w;
    return nullptr;
}

TFusenForm* TDesktop::newNoteWindow()
{
    // The window goes into both lists before it is loaded, so a failed load must go through
    // discardWindow.
    auto* w = new TFusenForm(*this);
    FFusenList << w;
    FWindows << QPointer<TFusenForm>(w);
    return w;
}

void TDesktop::discardWindow(TFusenForm* w)
{
    // Half filled, its fields are no copy of the row: a save would blank it.
    w->FModified = false;
    w->Release();
}

bool TDesktop::DeferSave()
{
    // A save made now would join the open unit of work, and an error box
    // shown inside that unit means it is about to be rolled back.
    if (FDB.Savepoints().isEmpty())
        return false;
    FSaveLater.start();
    return true;
}

void TDesktop::RemoveNoteWindow(TFusenForm* note)
{
    // The timer is paused and FNotesReady is lowered while the list shrinks. FWindows drops the
    // pointers whose window has already been deleted.
    TTimerPause pause(FTimer);
    FlagDown busy(FNotesReady);
    FFusenList.removeOne(note);
    FWindows.removeIf([](const QPointer<TFusenForm>& p) { return p.isNull(); });
}

// --- which notes are open ------------------------------------------------------

void TDesktop::LoadDesktopNotes(bool arrange, bool beep)
{
    TTimerPause pause(FTimer);
    FDB.BeginWork();
    // Lowered for the whole load. finish() raises it and commits, on success and on failure alike.
    FNotesReady = false;
    auto finish = [this] {
        FNotesReady = true;
        FDB.CommitWork();
    };
    try {
        int added = 0;
        TDesktopSelection sel;
        sel.UserID = FSettings.UserID;
        sel.LowPriority = FSettings.LowPriority;
        sel.Groups = &FGroups;
        sel.Now = platform::now();
        // Only the room left is asked for. For example, with FusenMax 30 and 12 notes open, at
        // most 18 rows come back.
        sel.Limit = FSettings.FusenMax - static_cast<int>(FFusenList.size());
        sel.Peeled = FPeeledList;
        sel.IsOpen = [this](int32_t id) { return FindNote(id) != nullptr; };
        sel.Titles = false;
        const QList<TDesktopRow> rows = SelectDesktopNotes(FDB.UpdateTransaction(), sel);
        // One query is reused: it is opened once per selected key and closed after the window is
        // loaded.
        TDbQuery q(FDB.UpdateTransaction(), NoteRowLines());
        for (const TDesktopRow& row : rows) {
            q.setParam(QStringLiteral("IDKEY"), static_cast<int>(row.IDKey));
            q.open();
            // A note deleted since it was selected is simply not shown.
            if (!q.next())
                continue;
            TFusenForm* w = newNoteWindow();
            ++added;
            try {
                w->LoadFromRow(q, row.Priority);
            } catch (...) {
                // The half-loaded window goes without a save, and the error leaves the loop.
                // Neither the arrangement nor the beep below happens.
                discardWindow(w);
                throw;
            }
            q.close();
        }
        SortNotes();
        if (arrange) {
            // AlignType 1 cascades and 2 tiles. Other values keep the positions the rows carried.
            // Group -1 arranges every group.
            if (FSettings.AlignType == 1)
                CascadeNotes(FSettings.Cascade, -1);
            else if (FSettings.AlignType == 2)
                TileNotes(FSettings.Tile, -1);
        }
        ShowNoteWindows();
        if (added > 0 && beep)
            platform::sound().beep();
    } catch (...) {
        // Commit errors raised while already failing are swallowed, so the caller sees the load's
        // own error.
        try {
            finish();
        } catch (...) {
            // the first error is the one that propagates
        }
        throw;
    }
    finish();
}

TFusenForm* TDesktop::OpenNoteByKey(int32_t id)
{
    // An open window is only brought forward, without touching the database.
    for (int i = FFusenList.size() - 1; i >= 0; --i) {
        TFusenForm* w = FFusenList[i];
        if (w->FIDKey == id) {
            w->BringToFront();
            return w;
        }
    }
    TTimerPause pause(FTimer);
    TFusenForm* w = nullptr;
    FDB.BeginWork();
    try {
        TDbQuery q(FDB.UpdateTransaction(), NoteRowLines());
        q.setParam(QStringLiteral("IDKEY"), static_cast<int>(id));
        q.open();
        if (q.next()) {
            w = newNoteWindow();
            try {
                w->LoadFromRow(q);
            } catch (...) {
                discardWindow(w);
                throw;
            }
            w->BringToFront();
            // An opened note is no longer counted as peeled off; only the first matching entry is
            // removed.
            RemoveFirstPeeled(FPeeledList, id);
        }
        q.close();
    } catch (...) {
        // The unit only read, so it is committed on the error path too, and the error is passed
        // on.
        FDB.CommitWork();
        throw;
    }
    FDB.CommitWork();
    return w;
}

void TDesktop::ReloadNotes()
{
    // If a changed note cannot be saved, every window stays and nothing is reloaded.
    if (!CloseAllNotes())
        return;
    try {
        // Reloading arranges the notes by the settings but never beeps.
        LoadDesktopNotes(true, false);
    } catch (const EDatabaseError&) {
        // the database module's error hook has shown it
    }
}

void TDesktop::ShowNoteWindows()
{
    // Notes that fall due must not take the keyboard from whatever the user
    // is typing into; commands that open a note activate it themselves.
    for (int i = FFusenList.size() - 1; i >= 0; --i) {
        TFusenForm* w = FFusenList[i];
        if (!w->isVisible()) {
            w->setAttribute(Qt::WA_ShowWithoutActivating);
            w->show();
        }
    }
}

bool TDesktop::saveBeforeClosing(const QList<TFusenForm*>& notes)
{
    // All stored first, so a failure leaves every window of the command open
    // and shows its error once.
    for (TFusenForm* w : notes)
        if (w->FModified && !w->SaveNote())
            return false;
    return true;
}

bool TDesktop::CloseAllNotes()
{
    FlagDown busy(FNotesReady);
    // A copy of the list is walked, because the list itself may change while windows are released.
    const QList<TFusenForm*> notes = FFusenList;
    if (!saveBeforeClosing(notes))
        return false;
    for (TFusenForm* w : notes)
        w->Release();
    return true;
}

void TDesktop::DiscardNote(int32_t id)
{
    if (TFusenForm* w = FindNote(id)) {
        // Cleared first, as in discardWindow, so the window's edits are dropped rather than
        // stored.
        w->FModified = false;
        w->Release();
    }
}

void TDesktop::SetNoteCompleted(int32_t id, bool completed)
{
    if (TFusenForm* w = FindNote(id))
        w->SetCompleted(completed);
}

void TDesktop::AddPeeledNote(int32_t id, int32_t priority)
{
    FPeeledList << TPeeledEntry{id, priority};
}

bool TDesktop::PeelOffNotes(int32_t group, bool all)
{
    QList<TFusenForm*> notes;
    for (TFusenForm* w : std::as_const(FFusenList))
        if (all || w->FGroupID == group)
            notes << w;
    // Each note is saved before it is recorded. Its priority is kept with its key in FPeeledList,
    // then its window is released.
    if (!saveBeforeClosing(notes))
        return false;
    for (TFusenForm* w : std::as_const(notes)) {
        AddPeeledNote(w->FIDKey, w->FPriority);
        w->Release();
    }
    return true;
}

// --- notes as a whole ---------------------------------------------------------

TFusenForm* TDesktop::placeNewNote(int32_t type, int32_t group)
{
    TFusenForm* w = newNoteWindow();
    try {
        w->SetBlend(true);
        // In DefaultPos, -1 means no value of its own. For example, Width 300 and Height -1 change
        // only the width.
        const TArrangeParams& d = FSettings.DefaultPos;
        QRect g = w->geometry();
        if (d.Width != -1)
            g.setWidth(d.Width);
        if (d.Height != -1)
            g.setHeight(d.Height);
        w->resize(g.size());
        // Without a position of our own the window manager places the note.
        if (d.Left != -1 || d.Top != -1)
            w->move(d.Left != -1 ? d.Left : g.x(), d.Top != -1 ? d.Top : g.y());
        w->RememberBounds(false);
        w->SetType(type);
        w->SetGroup(group);
    } catch (...) {
        // The window is marked unchanged so that releasing it writes no row.
        w->FModified = false;
        w->Release();
        throw;
    }
    return w;
}

TFusenForm* TDesktop::CreateNewNote(int32_t type, int32_t group)
{
    TFusenForm* w = placeNewNote(type, group);
    // A note whose insert failed stays changed, so the next save tries again.
    if (!w->SaveNote())
        w->FModified = true;
    if (!w->IsEditMode())
        w->EnterEditMode();
    // The clipboard text is pasted only when it is not empty, and then all of it is selected so
    // typing replaces it.
    if (FSettings.PasteClipboard && !platform::clipboard().text().isEmpty()) {
        w->EditPaste1Execute();
        w->Body()->selectAll();
    }
    return w;
}

TFusenForm* TDesktop::CreateNoteWithText(int32_t type, int32_t group, const QString& title,
                                         const QString& memo, bool* stored)
{
    TFusenForm* w = placeNewNote(type, group);
    w->RestoreTexts(title, memo);
    // A failed insert keeps the text in the window, marked changed, so the
    // next save tries again.
    *stored = w->SaveNote();
    // The caller learns through stored whether the insert reached the database.
    if (!*stored)
        w->FModified = true;
    w->show();
    w->raise();
    return w;
}

void TDesktop::BuildNewNoteMenu(QMenu* menu)
{
    menu->clear();
    for (const TTypeEntry& t : FTypes.items()) {
        QAction* a = menu->addAction(t.LABEL);
        a->setData(t.IDKEY);
        const int32_t id = t.IDKEY;
        connect(a, &QAction::triggered, this, [this, id] {
            try {
                CreateNewNote(id, 0);
            } catch (const EDatabaseError&) {
                // the database module's error hook has shown it
            } catch (const std::exception& e) {
                platform::messages().showError(QString::fromUtf8(e.what()));
            }
        });
    }
}

void TDesktop::SaveChangedNotes()
{
    if (DeferSave())
        return;
    // A copy of the list is walked, and notes whose save fails stay changed for the next call.
    const QList<TFusenForm*> notes = FFusenList;
    for (TFusenForm* w : notes)
        if (w->FModified)
            w->SaveNote();
}

void TDesktop::ApplyCompletedToNotes(int32_t group, bool down, bool all)
{
    // Each note is saved on its own. A failed save does not stop the others, and its result is not
    // collected.
    const QList<TFusenForm*> notes = FFusenList;
    for (TFusenForm* w : notes) {
        if (!all && w->FGroupID != group)
            continue;
        w->SetCompleted(down);
        w->SaveNote();
    }
}

void TDesktop::ApplyAnchorToNotes(int32_t group, bool down, bool all)
{
    const QList<TFusenForm*> notes = FFusenList;
    for (TFusenForm* w : notes) {
        if (!all && w->FGroupID != group)
            continue;
        w->SetAnchored(down);
        w->SaveNote();
    }
}

void TDesktop::MoveNotesBy(TFusenForm* dragged, int dx, int dy, bool all, bool remember)
{
    // The dragged note is moved by the user, not here; only its old bounds are remembered and it
    // is marked changed.
    dragged->RememberBounds(false);
    dragged->FModified = true;
    for (TFusenForm* w : std::as_const(FFusenList)) {
        if (w == dragged || (!all && w->FGroupID != dragged->FGroupID))
            continue;
        // Remembered first, so "元の位置に戻す" takes it back to where it was.
        if (remember)
            w->RememberBounds(false);
        w->move(w->x() + dx, w->y() + dy);
        w->FModified = true;
    }
}

void TDesktop::RefreshNotePriorities()
{
    // One now for every note, so notes with the same parameters get the same priority.
    const TDateTime now = platform::now();
    for (TFusenForm* w : std::as_const(FFusenList))
        w->SetPriority(CalcPriority(w->PriorityParams(), now));
}

// --- arrangement ----------------------------------------------------------------

void TDesktop::SortNotes()
{
    // stable_sort keeps the current order of notes that compare equal, so repeated sorts do not
    // shuffle them.
    std::stable_sort(FFusenList.begin(), FFusenList.end(), [](TFusenForm* a, TFusenForm* b) {
        return NoteOrderBefore({a->FPriority, a->StartTime(), a->Title()},
                               {b->FPriority, b->StartTime(), b->Title()});
    });
}

QList<TArrangeItem> TDesktop::arrangeItems() const
{
    QList<TArrangeItem> items;
    for (TFusenForm* w : FFusenList)
        items << TArrangeItem{w->geometry(), w->IsAnchored(), w->FGroupID};
    return items;
}

void TDesktop::arrange(const QList<TPlacement>& placements)
{
    // Each placement index points into the list as arrangeItems built it. Each placed note
    // remembers its old bounds, goes behind the others and is marked changed.
    const QList<TFusenForm*> notes = FFusenList;
    for (const TPlacement& p : placements) {
        TFusenForm* w = notes.at(p.index);
        w->RememberBounds(false);
        w->SetBlend(true);
        w->PlaceAt(p.bounds);
        w->SendToBack();
        w->FModified = true;
    }
}

void TDesktop::CascadeNotes(const TArrangeParams& params, int32_t group)
{
    CascadeNotes(params, group, FWorkArea);
}

void TDesktop::CascadeNotes(const TArrangeParams& params, int32_t group, const QRect& area)
{
    // Sorted before the items are built, so placement indexes follow display order.
    SortNotes();
    FlagDown busy(FNotesReady);
    arrange(CascadePlacements(arrangeItems(), params, group, area));
}

void TDesktop::TileNotes(const TArrangeParams& params, int32_t group)
{
    TileNotes(params, group, FWorkArea);
}

void TDesktop::TileNotes(const TArrangeParams& params, int32_t group, const QRect& area)
{
    SortNotes();
    FlagDown busy(FNotesReady);
    arrange(TilePlacements(arrangeItems(), params, group, area));
}

void TDesktop::ResumeNotes()
{
    FlagDown busy(FNotesReady);
    // Each note goes back to the bounds it last remembered.
    for (TFusenForm* w : std::as_const(FFusenList))
        w->RestoreBounds();
}

void TDesktop::BringNotesIntoView()
{
    // Refreshed first, so later cascades and tiles use the current primary area.
    FWorkArea = platform::screens().primaryWorkArea();
    const QList<QRect> areas = platform::screens().workAreas();
    for (TFusenForm* w : std::as_const(FFusenList)) {
        const QRect reachable = PullBackIntoWorkAreas(w->geometry(), areas);
        // Notes already fully reachable keep both their place and their remembered bounds.
        if (reachable == w->geometry())
            continue;
        w->PlaceAt(reachable);
        // Its place to go back to as well: "元の位置に戻す" must not send
        // it out of reach again.
        w->RememberBounds(true);
    }
}

void TDesktop::actCascadeExecute()
{
    CascadeNotes(FSettings.Cascade, -1);
}

void TDesktop::actTileExecute()
{
    TileNotes(FSettings.Tile, -1);
}

void TDesktop::CascadeHere(TFusenForm* note, bool groupOnly)
{
    const QRect r = note->geometry();
    // The work area is that of the screen under the note. A group of -1 arranges every note.
    CascadeNotes(CascadeHereParams(FSettings.Cascade, r, note->IsAnchored()),
                 groupOnly ? note->FGroupID : -1, platform::screens().workAreaFor(r));
}

void TDesktop::TileHere(TFusenForm* note, bool groupOnly)
{
    const QRect r = note->geometry();
    TileNotes(TileHereParams(FSettings.Tile, r, note->IsAnchored()),
              groupOnly ? note->FGroupID : -1, platform::screens().workAreaFor(r));
}

// --- links and search -----------------------------------------------------------

void TDesktop::OpenLinkedNote(TFusenForm* from, int32_t id)
{
    TFusenForm* w = OpenNoteByKey(id);
    // Nothing is moved when the key has no row or the link points back to the same note.
    if (!w || w == from)
        return;
    const QRect r = from->geometry();
    w->move(LinkedNotePosition(r, platform::screens().workAreaFor(r)));
}

QList<QPair<int32_t, QString>> TDesktop::SearchNotes(const QString& text)
{
    QList<QPair<int32_t, QString>> rows;
    FDB.BeginWork();
    try {
        TDbQuery q(FDB.UpdateTransaction(),
                   QStringList{QStringLiteral("select "), QStringLiteral("  IDKEY,TITLE "),
                               QStringLiteral("from "), QStringLiteral("  FUSEN"),
                               QStringLiteral("where"), QStringLiteral("  ("),
                               QStringLiteral("    (UPPER(TITLE) like UPPER(:SEARCH)) "),
                               QStringLiteral("  or"),
                               QStringLiteral("    (UPPER(MEMO) like UPPER(:SEARCH))"),
                               QStringLiteral("  )")});
        // The text is wrapped in wildcards and both sides are upper-cased. For example, "abc"
        // becomes "%abc%" and matches "xABCy" in a title or a body.
        q.setParam(QStringLiteral("SEARCH"), u'%' + text + u'%');
        q.open();
        while (q.next())
            rows << qMakePair(q.field(QStringLiteral("IDKEY")).asInt(),
                              q.field(QStringLiteral("TITLE")).asString());
    } catch (...) {
        // The search only reads, so the unit is committed on both paths.
        FDB.CommitWork(); // nothing was written
        throw;
    }
    FDB.CommitWork();
    return rows;
}
