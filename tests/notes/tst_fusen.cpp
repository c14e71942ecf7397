/*
 * Drives TFusenForm note windows over a real database through NoteFixture. The fixture's platform
 * P records errors, confirmations, opened links and the clipboard, and provides the clock and the
 * work areas; desktop() opens, creates, arranges, peels off and saves notes. Each test gets a
 * fresh fixture from init and has it deleted in cleanup, so no state carries from one test to the
 * next. Data-driven tests pass std::function actions and checks as QTest columns; the assertions
 * read stored columns back with F->column and F->count. The window's own flags, such as FModified,
 * IsEditMode, geometry and colours, are checked against what was stored.
 */
#include "NoteFixture.h"
#include "notes/NoteText.h"
#include "platform/Colors.h"
#include "support/SearchIndexCheck.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>

// The note window over a real database: editing and saving, the commands
// with their modifier keys, the pointer, the keyboard and the looks.
class TestFusen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void editModeSave_data();
    void editModeSave();
    void bodyLimit_data();
    void bodyLimit();
    void escapeOverTheLimitKeepsEditing();
    void oversizedBodySavedWhole();
    void modifiedFlag_data();
    void modifiedFlag();
    void failedInsertGivesTheKeyBack();
    void typeChangeWaitsForTheNextSave();

    void completedAndAnchor_data();
    void completedAndAnchor();
    void buttonClickSaves();
    void peelOff_data();
    void peelOff();
    void deleteAsksByName_data();
    void deleteAsksByName();
    void newNoteAtDefaultPos();
    void newNotePastesClipboard_data();
    void newNotePastesClipboard();
    void pasteInEditMode();

    void loadFromRow();
    void autoComplete_data();
    void autoComplete();
    void lostNoteIsPulledBack();

    void frameTypes_data();
    void frameTypes();
    void rollUpAndUnroll();
    void rolledUpNoteUnrollsToDefaultHeight_data();
    void rolledUpNoteUnrollsToDefaultHeight();
    void pointerZones_data();
    void pointerZones();
    void pressWithoutMoveNeverMoves();
    void editModeSelectsInsteadOfMoving();
    void doublePress_data();
    void doublePress();
    void groupDrag_data();
    void groupDrag();
    void dragSnapsToTheWorkArea();
    void keyboard_data();
    void keyboard();
    void wheelChangesFontSize();
    void zoomEndsWithLinkMarking_data();
    void zoomEndsWithLinkMarking();
    void activation();
    void menus();
    void menuHints_data();
    void menuHints();
    void looksLikeAStickyNote();

private:
    // Recreated for every test in init and deleted in cleanup.
    NoteFixture* F = nullptr;
    // A stored note of the standard type opened on the desktop.
    TFusenForm* openNote(const QString& title = QStringLiteral("Note"),
                         const QString& memo = QString(), int32_t group = 0);
    // A new note, empty and in edit mode.
    TFusenForm* newNote();
};

using Action = std::function<void(NoteFixture&, TFusenForm*)>;
// Registers the action type so that QTest can carry it in a data column.
Q_DECLARE_METATYPE(Action)

namespace {
// Stored memos end each line with CR LF, as the MEMO column comparisons expect.
const QString Crlf = QStringLiteral("\r\n");
} // namespace

void TestFusen::init()
{
    F = new NoteFixture;
}

void TestFusen::cleanup()
{
    delete F;
    // Cleared so a test that runs after a failed init does not reach a deleted fixture.
    F = nullptr;
}

TFusenForm* TestFusen::openNote(const QString& title, const QString& memo, int32_t group)
{
    NoteFixture::Note n;
    n.title = title;
    n.memo = memo;
    n.group = group;
    // Q_ASSERT checks only in debug builds; a null window would fail later, at its first use.
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    Q_ASSERT(w);
    return w;
}

TFusenForm* TestFusen::newNote()
{
    return F->desktop().CreateNewNote(1, 0);
}

// --- editing and saving ----------------------------------------------------------------

void TestFusen::editModeSave_data()
{
    // The first pair is what a save while editing stores; the second is the title and memo after
    // leaving edit mode and saving again.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("editTitle");
    QTest::addColumn<QString>("editMemo");
    QTest::addColumn<QString>("viewTitle");
    QTest::addColumn<QString>("viewMemo");

    // While editing, the first line is the title and the rest is stored with a trailing CR LF;
    // after leaving edit mode the memo has no trailing line end.
    QTest::newRow("Shopping and milk")
        << QStringLiteral("Shopping\nmilk") << QStringLiteral("Shopping")
        << QStringLiteral("milk") + Crlf << QStringLiteral("Shopping") << QStringLiteral("milk");
    const QString x100 = QStringLiteral("x").repeated(100);
    // The first 80 characters make the title and the remaining 20 start the memo, in both modes.
    QTest::newRow("a first line of 100 characters")
        << x100 << x100.left(80) << x100.mid(80) + Crlf << x100.left(80) << x100.mid(80);
    QTest::newRow("empty body") << QString() << QString() << QString() << QString() << QString();
    // Saved while editing, the title keeps 80 bytes of the double-byte form:
    // 40 kanji, the rest goes to the memo. Leaving edit mode counts
    // characters, so all 50 fit in the title there.
    const QString kanji = QStringLiteral("漢").repeated(50);
    QTest::newRow("Japanese first line")
        << kanji + QStringLiteral("\n牛乳") << kanji.left(40)
        << kanji.mid(40) + Crlf + QStringLiteral("牛乳") + Crlf << kanji << QStringLiteral("牛乳");
    const QString mixed = QStringLiteral("会議") + QStringLiteral("x").repeated(90);
    // Two kanji count four bytes, so 80 bytes hold 2 + 76 = 78 characters while editing. Leaving
    // edit mode counts characters, so 80 of them fit in the title there.
    QTest::newRow("kanji and ASCII")
        << mixed << mixed.left(78) << mixed.mid(78) + Crlf << mixed.left(80) << mixed.mid(80);
}

void TestFusen::editModeSave()
{
    QFETCH(QString, body);
    QFETCH(QString, editTitle);
    QFETCH(QString, editMemo);
    QFETCH(QString, viewTitle);
    QFETCH(QString, viewMemo);

    TFusenForm* w = newNote();
    QVERIFY(w->IsEditMode());
    w->Body()->setPlainText(body);
    // A new note's save updates the row that was created when the note was made.
    QVERIFY(w->SaveNote());
    QVERIFY(w->IsEditMode()); // saving does not end editing
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), editTitle);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), editMemo);
    // a new note: the list search finds it through its bit set
    QCOMPARE(StaleSearchIndexOf(F->D.module(), w->FIDKey), QString());

    w->LeaveEditMode();
    QCOMPARE(w->Title(), viewTitle);
    // The second save stores the title and memo as split when leaving edit mode, replacing the
    // edit-mode split.
    QVERIFY(w->SaveNote());
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), viewTitle);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), viewMemo);
    QCOMPARE(StaleSearchIndexOf(F->D.module(), w->FIDKey), QString());
    // Neither save may have reported an error through the platform.
    QVERIFY(F->P.errors.isEmpty());
}

void TestFusen::bodyLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("leaves");
    // 10240 characters is the largest body that may leave edit mode; one more is refused.
    QTest::newRow("10240 characters leave edit mode") << 10240 << true;
    QTest::newRow("10241 characters do not") << 10241 << false;
}

void TestFusen::bodyLimit()
{
    QFETCH(int, length);
    QFETCH(bool, leaves);
    TFusenForm* w = newNote();
    auto* btnEdit = w->findChild<QToolButton*>(QStringLiteral("btnEdit"));
    QVERIFY(btnEdit && btnEdit->isChecked());
    // The body length is exactly length characters: "T\n" plus length - 2 letters, so 10241 means
    // 2 + 10239.
    w->Body()->setPlainText(QStringLiteral("T\n") + QStringLiteral("y").repeated(length - 2));

    QTest::mouseClick(btnEdit, Qt::LeftButton); // the edit button released
    // Leaving edit mode and the button's state must agree: released when edit mode ends, still
    // pressed when it is refused.
    QCOMPARE(!w->IsEditMode(), leaves);
    QCOMPARE(btnEdit->isChecked(), !leaves);
    if (leaves) {
        QVERIFY(F->P.errors.isEmpty());
        QCOMPARE(w->Title(), QStringLiteral("T"));
        QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), QStringLiteral("T"));
    } else {
        // The message carries the actual count and the limit.
        QCOMPARE(F->P.errors, QStringList{QStringLiteral(
                                  "テキストサイズが大きすぎます(10241)\n\r保存可能なサイズは "
                                  "10240 文字です")});
        // A refused leave keeps every character and stores nothing.
        QCOMPARE(w->BodyText().size(), length);                             // nothing cut
        QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), QString()); // not saved
    }
}

void TestFusen::escapeOverTheLimitKeepsEditing()
{
    TFusenForm* w = newNote();
    // One character over the limit.
    w->Body()->setPlainText(QStringLiteral("z").repeated(10241));
    QTest::keyClick(w->Body(), Qt::Key_Escape);
    QVERIFY(w->IsEditMode());
    // Esc tries to leave edit mode, which is refused with one error, and nothing is stored.
    QCOMPARE(F->P.errors.size(), 1);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), QString());
    // deactivation cannot end editing either, and saves nothing
    w->FormDeactivate();
    QVERIFY(w->IsEditMode());
    QCOMPARE(F->P.errors.size(), 2);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), QString());
}

void TestFusen::oversizedBodySavedWhole()
{
    // Switching to another program saves notes as they are, edit mode
    // included: a body over the limit is stored without losing a character.
    TFusenForm* w = newNote();
    // 16000 characters, well over MaxBodyLength.
    const QString rest = QStringLiteral("長文").repeated(8000);
    // A new note's body starts as one empty line followed by a line break, so the typed word
    // becomes the title.
    QTest::keyClicks(w->Body(), QStringLiteral("Title"));
    w->Body()->moveCursor(QTextCursor::End);
    // The long text goes on the second line, after the title's line break, and so becomes the
    // memo.
    w->Body()->insertPlainText(rest);
    QVERIFY(w->BodyText().size() > MaxBodyLength);
    // Losing the application focus saves notes without leaving edit mode, so the length limit is
    // not applied.
    w->ApplicationDeactivated();
    F->desktop().SaveChangedNotes();
    // The save clears the modified flag even though the note stays in edit mode.
    QVERIFY(!w->FModified);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), QStringLiteral("Title"));
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), rest + Crlf);
    QVERIFY(w->IsEditMode());
}

void TestFusen::modifiedFlag_data()
{
    // Each action runs on a freshly loaded note; modified is the expected FModified afterwards.
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("modified");

    QTest::newRow("typing") << Action([](NoteFixture&, TFusenForm* w) {
        w->EnterEditMode();
        QTest::keyClicks(w->Body(), QStringLiteral("abc"));
    }) << true;
    QTest::newRow("plain-text paste") << Action([](NoteFixture& f, TFusenForm* w) {
        w->EnterEditMode();
        f.P.clipboardText = QStringLiteral("pasted");
        w->EditPaste1Execute();
    }) << true;
    // A resize of 15 pixels counts as a change to be saved.
    QTest::newRow("a resize") << Action([](NoteFixture&, TFusenForm* w) {
        w->resize(w->width() + 15, w->height());
    }) << true;
    QTest::newRow("a drag") << Action([](NoteFixture&, TFusenForm* w) {
        // Dragged by the header point (150, 8).
        NoteFixture::drag(w, QPoint(150, 8), QPoint(30, 40));
    }) << true;
    QTest::newRow("roll-up") << Action([](NoteFixture&, TFusenForm* w) { w->RollUp(); }) << true;
    // An arrangement of all notes marks this note as changed too.
    QTest::newRow("an arrangement")
        << Action([](NoteFixture& f, TFusenForm*) { f.desktop().actCascadeExecute(); }) << true;
    // Moving another note with the last argument true also moves and marks this note.
    QTest::newRow("another note's group move") << Action([](NoteFixture& f, TFusenForm*) {
        NoteFixture::Note n;
        TFusenForm* other = f.desktop().OpenNoteByKey(f.addNote(n));
        f.desktop().MoveNotesBy(other, 5, 5, true);
    }) << true;
    // A search marks the note even when it finds nothing.
    QTest::newRow("search results, even none") << Action([](NoteFixture&, TFusenForm* w) {
        w->SearchBox()->setText(QStringLiteral("no note holds this"));
        w->SearchNotes();
    }) << true;
    // Entering and leaving edit mode with no typing stores nothing new.
    QTest::newRow("entering and leaving edit mode") << Action([](NoteFixture&, TFusenForm* w) {
        w->EnterEditMode();
        w->LeaveEditMode();
    }) << false;
    // Type 2 differs from the loaded type, so the change waits for a save.
    QTest::newRow("type change") << Action([](NoteFixture&, TFusenForm* w) {
        w->actChgTypeExecute(2);
    }) << true;
    // Choosing the current type again is no change.
    QTest::newRow("the same type chosen again")
        << Action([](NoteFixture&, TFusenForm* w) { w->actChgTypeExecute(w->FTypeID); }) << false;
    QTest::newRow("group change") << Action([](NoteFixture& f, TFusenForm* w) {
        f.addGroup(7, QStringLiteral("家"), true);
        w->actChgGroupExecute(7);
    }) << true;
    QTest::newRow("the same group chosen again")
        << Action([](NoteFixture&, TFusenForm* w) { w->actChgGroupExecute(w->FGroupID); }) << false;
    // Setting the start and end times does not mark the note.
    QTest::newRow("start and end") << Action([](NoteFixture& f, TFusenForm* w) {
        w->SetStartTime(f.P.now());
        w->SetEndTime(f.P.now().addDays(1));
    }) << false;
    // Priority 0 completes the note but does not mark it; autoComplete shows the save that stores
    // it.
    QTest::newRow("auto-complete") << Action([](NoteFixture&, TFusenForm* w) {
        w->SetPriority(0);
        QVERIFY(w->IsCompleted());
    }) << false;
    QTest::newRow("link highlighting")
        << Action([](NoteFixture&, TFusenForm* w) { w->HighlightLinks(); }) << false;
    // The wheel's font size is not a stored property.
    QTest::newRow("the wheel's font size")
        << Action([](NoteFixture&, TFusenForm* w) { w->StepBodyFont(3); }) << false;
    // The save clears the flag that the typing set.
    QTest::newRow("a save after typing") << Action([](NoteFixture&, TFusenForm* w) {
        w->EnterEditMode();
        QTest::keyClicks(w->Body(), QStringLiteral("abc"));
        QVERIFY(w->FModified);
        w->SaveNote();
    }) << false;
}

void TestFusen::modifiedFlag()
{
    QFETCH(Action, action);
    QFETCH(bool, modified);
    // The memo holds a link so that link highlighting has something to mark.
    TFusenForm* w = openNote(QStringLiteral("Title"), QStringLiteral("see http://example.jp"));
    // Every action starts from a clear flag, so the result is the action's alone.
    QVERIFY(!w->FModified); // a load leaves it clear
    action(*F, w);
    QCOMPARE(w->FModified, modified);
}

void TestFusen::failedInsertGivesTheKeyBack()
{
    // A user name longer than the column refuses the insert.
    F->settings.UserID = QStringLiteral("u").repeated(101);
    // The insert at creation fails, so the note has no key yet.
    TFusenForm* w = newNote();
    QCOMPARE(w->FIDKey, 0);
    // The flag stays set so that a later save tries again.
    QVERIFY(w->FModified);
    QVERIFY(!F->P.errors.isEmpty());
    // Nothing was written.
    QCOMPARE(F->count(), 0);

    F->settings.UserID = QStringLiteral("DefaultUser");
    QTest::keyClicks(w->Body(), QStringLiteral("kept"));
    // With a valid user the save inserts the row, and the typed text goes with it.
    QVERIFY(w->SaveNote());
    QVERIFY(w->FIDKey > 0);
    QCOMPARE(F->count(), 1);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), QStringLiteral("kept"));
}

// A type or group chosen from the menu is stored with the note's next save,
// also when nothing else changed: closing the note must not drop it.
void TestFusen::typeChangeWaitsForTheNextSave()
{
    F->addGroup(7, QStringLiteral("家"), true);
    TFusenForm* w = openNote();
    const int32_t id = w->FIDKey;
    // The window takes the type and its colour at once; the stored column keeps the old type until
    // the next save.
    w->actChgTypeExecute(2);
    QCOMPARE(w->FTypeID, 2);
    // Colour value as the type 2 colour.
    QCOMPARE(w->backColor(), WinColorToQColor(13158655));
    QCOMPARE(F->column(id, QStringLiteral("FTYPE")), QStringLiteral("1"));
    // SaveChangedNotes stores the type although nothing else changed.
    F->desktop().SaveChangedNotes(); // the program lost the focus
    QCOMPARE(F->column(id, QStringLiteral("FTYPE")), QStringLiteral("2"));

    w->actChgGroupExecute(7);
    // Closing the note after a group change alone must still store the group.
    QVERIFY(w->Release()); // closed with nothing else changed
    NoteFixture::settle();
    QCOMPARE(F->column(id, QStringLiteral("FGROUP")), QStringLiteral("7"));
    QVERIFY(F->P.errors.isEmpty());
}

// --- commands over several notes ---------------------------------------------------------

void TestFusen::completedAndAnchor_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    // Expected stored values for A1, A2 (group 1) and B1, B2 (group 2), in that order.
    QTest::addColumn<QList<int>>("stored"); // A1 A2 B1 B2

    // Completed and anchored share the same modifier rules.
    for (const QString& c : {QStringLiteral("COMPLETED"), QStringLiteral("ANCHOR")}) {
        QTest::addRow("%s alone", qPrintable(c))
            << c << Qt::KeyboardModifiers() << QList<int>{1, 0, 0, 0};
        QTest::addRow("%s with Shift: its group", qPrintable(c))
            << c << Qt::KeyboardModifiers(Qt::ShiftModifier) << QList<int>{1, 1, 0, 0};
        QTest::addRow("%s with Ctrl: every note", qPrintable(c))
            << c << Qt::KeyboardModifiers(Qt::ControlModifier) << QList<int>{1, 1, 1, 1};
        // Shift with Ctrl acts as Shift alone: only the group.
        QTest::addRow("%s with Shift and Ctrl: the group", qPrintable(c))
            << c << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)
            << QList<int>{1, 1, 0, 0};
    }
}

void TestFusen::completedAndAnchor()
{
    QFETCH(QString, column);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QList<int>, stored);
    // Two groups so the group commands have something to leave out.
    F->addGroup(1, QStringLiteral("仕事"), true);
    F->addGroup(2, QStringLiteral("家"), true);
    const QList<TFusenForm*> notes{
        openNote(QStringLiteral("A1"), {}, 1), openNote(QStringLiteral("A2"), {}, 1),
        openNote(QStringLiteral("B1"), {}, 2), openNote(QStringLiteral("B2"), {}, 2)};
    // unsaved typing in a note of the other group rides along with its save
    notes[2]->EnterEditMode();
    notes[2]->Body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes[2]->Body(), QStringLiteral("x"));

    TFusenForm* a1 = notes[0];
    if (column == QLatin1String("COMPLETED")) {
        a1->SetCompleted(true); // the button flips before its handler runs
        a1->btnCompletedClick(mods);
    } else {
        a1->SetAnchored(true);
        a1->btnAnchorClick(mods);
    }
    // The stored column and the button state of every note must both match the expectation.
    for (int i = 0; i < notes.size(); ++i) {
        QCOMPARE(F->column(notes[i]->FIDKey, column).toInt(), stored[i]);
        const bool down =
            column == QLatin1String("COMPLETED") ? notes[i]->IsCompleted() : notes[i]->IsAnchored();
        QCOMPARE(int(down), stored[i]);
    }
    // B1's typed "x" is stored only when the command reaches B1, which happens only with Ctrl.
    QCOMPARE(F->column(notes[2]->FIDKey, QStringLiteral("MEMO")) == QStringLiteral("x\r\n"),
             stored[2] == 1);
}

void TestFusen::buttonClickSaves()
{
    TFusenForm* w = openNote();
    auto* completed = w->findChild<QToolButton*>(QStringLiteral("btnCompleted"));
    auto* anchor = w->findChild<QToolButton*>(QStringLiteral("btnAnchor"));
    QVERIFY(completed && anchor);
    // A real click flips the button and stores the column at once.
    QTest::mouseClick(completed, Qt::LeftButton);
    QVERIFY(w->IsCompleted());
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("COMPLETED")), QStringLiteral("1"));
    QTest::mouseClick(anchor, Qt::LeftButton);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("ANCHOR")), QStringLiteral("1"));
    // A second click clears completed and stores 0.
    QTest::mouseClick(completed, Qt::LeftButton);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("COMPLETED")), QStringLiteral("0"));
}

void TestFusen::peelOff_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    // Indices into A1 A2 B1 B2 of the notes that stay open after A1 is peeled off.
    QTest::addColumn<QList<int>>("stay"); // indices of A1 A2 B1 B2 still open
    QTest::newRow("alone") << Qt::KeyboardModifiers() << QList<int>{1, 2, 3};
    QTest::newRow("Shift: its group")
        << Qt::KeyboardModifiers(Qt::ShiftModifier) << QList<int>{2, 3};
    QTest::newRow("Ctrl: every note") << Qt::KeyboardModifiers(Qt::ControlModifier) << QList<int>{};
}

void TestFusen::peelOff()
{
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QList<int>, stay);
    F->addGroup(1, QStringLiteral("仕事"), true);
    F->addGroup(2, QStringLiteral("家"), true);
    // The second argument is the value that A1's peeled entry carries: 30.
    QList<int32_t> keys{
        F->addNote(QStringLiteral("A1"), 30, 1), F->addNote(QStringLiteral("A2"), 40, 1),
        F->addNote(QStringLiteral("B1"), 50, 2), F->addNote(QStringLiteral("B2"), 60, 2)};
    QList<TFusenForm*> notes;
    for (int32_t k : keys)
        notes << F->desktop().OpenNoteByKey(k);
    // typed but not saved: the peel-off saves it
    notes[0]->EnterEditMode();
    notes[0]->Body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes[0]->Body(), QStringLiteral("memo"));

    // Peels off A1, its group, or every note, depending on the modifiers.
    notes[0]->actCloseExecute(mods);
    QList<int32_t> open;
    for (int i : stay)
        open << keys[i];
    // The open notes, in order, must be exactly the ones that stay.
    QCOMPARE(F->openKeys(), open);
    // One peeled entry per note taken off.
    QCOMPARE(F->desktop().peeled().size(), 4 - stay.size());
    // The first entry is A1 with the 30 it was stored with.
    QCOMPARE(F->desktop().peeled().first(), (TPeeledEntry{keys[0], 30}));
    // Peeling off closes windows but keeps every row.
    QCOMPARE(F->count(), 4); // the rows stay
    QCOMPARE(F->column(keys[0], QStringLiteral("TITLE")), QStringLiteral("A1"));
    // A1's unsaved memo was stored as part of the peel-off.
    QCOMPARE(F->column(keys[0], QStringLiteral("MEMO")), QStringLiteral("memo\r\n"));
    NoteFixture::settle();
}

void TestFusen::deleteAsksByName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("question");
    QTest::newRow("titled") << QStringLiteral("Shopping") << true
                            << QStringLiteral("Shopping を削除しますか？");
    // An empty title is replaced by a fixed placeholder in the question.
    QTest::newRow("untitled") << QString() << true
                              << QStringLiteral("(タイトル無し) を削除しますか？");
    QTest::newRow("cancelled") << QStringLiteral("Keep") << false
                               << QStringLiteral("Keep を削除しますか？");
}

void TestFusen::deleteAsksByName()
{
    QFETCH(QString, title);
    QFETCH(bool, ok);
    QFETCH(QString, question);
    TFusenForm* w = openNote(title, QStringLiteral("body"));
    const int32_t id = w->FIDKey;
    // The fake platform answers the next confirmation with ok and records its text.
    F->P.answerNextConfirm(ok);
    w->actDeleteExecute();
    QCOMPARE(F->P.confirmations, QStringList{question});
    // The row is gone and the window closed only when the question was confirmed.
    QCOMPARE(F->count(QStringLiteral("where IDKEY=%1").arg(id)), ok ? 0 : 1);
    QCOMPARE(F->openKeys(), ok ? QList<int32_t>{} : QList<int32_t>{id});
    NoteFixture::settle();
}

void TestFusen::newNoteAtDefaultPos()
{
    // Top 150, width 400 and height 100 are expected below. The -1 leaves the x to where a window
    // would go by itself.
    F->settings.DefaultPos = TArrangeParams{150, -1, 400, 100, 10, 20};
    // A window that is never shown, used only to learn the system's own x placement.
    TFusenForm probe(F->desktop()); // where a window goes by itself
    TFusenForm* w = newNote();
    // The x comes from the probe; top, width and height come from the setting.
    QCOMPARE(w->geometry(), QRect(probe.x(), 150, 400, 100));
    QVERIFY(w->isVisible());
    QVERIFY(w->IsEditMode());
    QVERIFY(w->FIDKey > 0);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), QString());
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), QString());
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("P_TOP")), QStringLiteral("150"));
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("P_WIDTH")), QStringLiteral("400"));
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("USERID")), QStringLiteral("DefaultUser"));
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("FGROUP")), QStringLiteral("0"));
    // the start is the moment of creation; no end
    QCOMPARE(w->StartTime(), F->P.now());
    // An end that is empty or the zero date both mean "no end".
    QVERIFY(F->column(w->FIDKey, QStringLiteral("ETIME")).isEmpty() ||
            F->column(w->FIDKey, QStringLiteral("ETIME")).startsWith(QStringLiteral("1899-12-30")));
    // The new note is the only note on the desktop.
    QCOMPARE(F->desktop().notes(), QList<TFusenForm*>{w});
    // the title line is where typing goes
    QTest::keyClicks(w->Body(), QStringLiteral("New"));
    QCOMPARE(w->BodyText(), QStringLiteral("New\n"));
}

void TestFusen::newNotePastesClipboard_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("rest");
    // CR LF from the clipboard becomes "\n", and the pasted text stays above the new note's
    // trailing line break.
    QTest::newRow("lines from another program")
        << true << QStringLiteral("Buy\r\nmilk") << QStringLiteral("Buy\nmilk\n")
        << QStringLiteral("Buy") << QStringLiteral("milk\n");
    // Markup is pasted as plain text, not as formatting.
    QTest::newRow("markup stays text")
        << true << QStringLiteral("<b>bold</b>") << QStringLiteral("<b>bold</b>\n")
        << QStringLiteral("<b>bold</b>") << QString();
    // With the setting off, the clipboard is ignored and the body is only the empty line.
    QTest::newRow("setting off") << false << QStringLiteral("Buy") << QStringLiteral("\n")
                                 << QString() << QString();
    QTest::newRow("nothing on the clipboard")
        << true << QString() << QStringLiteral("\n") << QString() << QString();
}

void TestFusen::newNotePastesClipboard()
{
    QFETCH(bool, setting);
    QFETCH(QString, clipboard);
    QFETCH(QString, body);
    QFETCH(QString, title);
    QFETCH(QString, rest);
    F->settings.PasteClipboard = setting;
    F->P.clipboardText = clipboard;
    TFusenForm* w = newNote();
    QCOMPARE(w->BodyText(), body);
    // Creating the note reads the clipboard but does not change it.
    QCOMPARE(F->P.clipboardText, clipboard);
    const bool pasted = setting && !clipboard.isEmpty();
    // The pasted text is selected, so typing replaces it.
    QCOMPARE(w->Body()->textCursor().selectedText().size() > 1, pasted); // all selected
    // Only a paste marks the new note as changed.
    QCOMPARE(w->FModified, pasted);
    // plain text: no character carries a format of its own
    QTextCursor c(w->Body()->document());
    c.select(QTextCursor::Document);
    // Neither underlined nor bold anywhere in the document.
    QVERIFY(!c.charFormat().fontUnderline() && c.charFormat().fontWeight() <= QFont::Normal);
    w->LeaveEditMode();
    // Leaving edit mode splits the pasted body into title and rest.
    QCOMPARE(w->Title(), title);
    QCOMPARE(w->BodyText(), rest);
}

void TestFusen::pasteInEditMode()
{
    TFusenForm* w = openNote(QStringLiteral("T"), QStringLiteral("end"));
    w->EnterEditMode();
    w->Body()->moveCursor(QTextCursor::End);
    // An empty clipboard makes Ctrl+V do nothing, and the note stays unmodified.
    F->P.clipboardText.clear();
    QTest::keyClick(w->Body(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w->BodyText(), QStringLiteral("T\nend"));
    QVERIFY(!w->FModified);
    // The CR LF is turned into "\n" at the cursor.
    F->P.clipboardText = QStringLiteral(" plus\r\nmore");
    QTest::keyClick(w->Body(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w->BodyText(), QStringLiteral("T\nend plus\nmore"));
    QVERIFY(w->FModified);
    // the edit menu's item does the same
    QAction* paste = nullptr;
    // The menu item is found by its text, shortcut marker included.
    for (QAction* a : w->editMenu()->actions())
        if (a->text() == QStringLiteral("貼り付け(&P)"))
            paste = a;
    QVERIFY(paste);
    // Triggering the item pastes the same clipboard again at the cursor.
    paste->trigger();
    QCOMPARE(w->BodyText(), QStringLiteral("T\nend plus\nmore plus\nmore"));
}

// --- loading ------------------------------------------------------------------------------

void TestFusen::loadFromRow()
{
    NoteFixture::Note n;
    n.title = QStringLiteral("締め切り");
    n.memo = QStringLiteral("line1\r\nline2 http://x.example.jp");
    n.type = 2;
    n.bounds = QRect(100, 120, 320, 150);
    n.anchor = true;
    // A start 100 days back and an end 99 days back make the label show dates only.
    n.startDaysAgo = 100;
    n.etime = TDateTime::fromQDateTime(QDateTime::currentDateTime()).addDays(-99);
    const int32_t id = F->addNote(n);
    // The view's priority for this row, so the window's priority can be compared with the
    // database's.
    const int priority =
        F->D.scalar({QStringLiteral("select PRIORITY from VW_FUSEN where IDKEY=%1").arg(id)})
            .toInt();
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w);
    QCOMPARE(w->FIDKey, id);
    QCOMPARE(w->FTypeID, 2);
    QCOMPARE(w->FGroupID, 0);
    QCOMPARE(w->geometry(), QRect(100, 120, 320, 150));
    // The loaded bounds are remembered as the window's own.
    QCOMPARE(w->RememberedBounds(), w->geometry());
    QCOMPARE(w->Title(), QStringLiteral("締め切り"));
    // The window title follows the note's title.
    QCOMPARE(w->windowTitle(), QStringLiteral("締め切り"));
    // The stored CR LF becomes "\n" in the body.
    QCOMPARE(w->BodyText(), QStringLiteral("line1\nline2 http://x.example.jp"));
    QVERIFY(w->IsAnchored());
    QCOMPARE(w->FPriority, priority);
    QCOMPARE(w->backColor(), WinColorToQColor(13158655));
    // The header colour depends on the priority through HeaderLevel.
    QCOMPARE(w->headerColor(),
             WinColorToQColor(ShadeColor(true, false, false, HeaderLevel(priority))));
    // 100 days back: the dates alone
    const QString expectedLabel =
        w->StartTime().format(QStringLiteral("yyyy/mm/dd")) + QStringLiteral(" - ") +
        n.etime.format(QStringLiteral("yyyy/mm/dd")) + QStringLiteral(" [%1]").arg(priority);
    QCOMPARE(w->TimeLabel(), expectedLabel);
    // The header hint is the title, a newline, the time label, a space and the title again.
    QCOMPARE(w->HeaderHint(),
             QStringLiteral("締め切り\n") + expectedLabel + QStringLiteral(" 締め切り"));
    QVERIFY(!w->FModified);
    QVERIFY(!w->IsEditMode());
    // A loaded note opens in view mode, with its body read-only.
    QVERIFY(w->Body()->isReadOnly());
}

void TestFusen::autoComplete_data()
{
    QTest::addColumn<bool>("setting");
    QTest::newRow("AutoComplete on") << true;
    QTest::newRow("AutoComplete off") << false;
}

void TestFusen::autoComplete()
{
    QFETCH(bool, setting);
    F->settings.AutoComplete = setting;
    // The note is stored with priority 0.
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(QStringLiteral("due"), 0));
    QCOMPARE(w->FPriority, 0);
    // With the setting on, priority 0 shows the note as completed in the window only.
    QCOMPARE(w->IsCompleted(), setting);
    // priority 0: almost white, whatever the type's channels
    QCOMPARE(w->headerColor(), QColor(255, 255, 254));
    // The completion is not stored by loading.
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("COMPLETED")), QStringLiteral("0"));
    QVERIFY(!w->FModified);
    // An explicit save stores the completion when the setting is on.
    w->SaveNote();
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("COMPLETED")),
             setting ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestFusen::lostNoteIsPulledBack()
{
    // One work area of 1920 × 1080.
    F->P.setWorkAreas({QRect(0, 0, 1920, 1080)});
    NoteFixture::Note n;
    n.bounds = QRect(2500, 200, 300, 120); // on a monitor that is gone
    const int32_t id = F->addNote(n);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    // Pulled left until its right edge meets the area: 1920 - 300 = 1620, with the top kept.
    QCOMPARE(w->geometry(), QRect(1620, 200, 300, 120));
    // Opening moves the window but neither stores nor marks the new position.
    QCOMPARE(F->column(id, QStringLiteral("P_LEFT")), QStringLiteral("2500"));
    QVERIFY(!w->FModified);
    QVERIFY(w->SaveNote());
    // A save stores the pulled-back position even though the note was not marked.
    QCOMPARE(F->column(id, QStringLiteral("P_LEFT")), QStringLiteral("1620"));
}

// --- window -----------------------------------------------------------------------------

void TestFusen::frameTypes_data()
{
    QTest::addColumn<int>("frameType");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("minHeight");
    // Every frame type gives the same minimum height: 19 at font size 10, 22 at size 12.
    for (int ft : {0, 1, 2}) {
        QTest::addRow("FrameType %d", ft) << ft << 10 << 19;
        QTest::addRow("FrameType %d, FontSize 12", ft) << ft << 12 << 22;
    }
}

void TestFusen::frameTypes()
{
    QFETCH(int, frameType);
    QFETCH(int, fontSize);
    QFETCH(int, minHeight);
    F->settings.FrameType = frameType;
    F->settings.FontSize = fontSize;
    TFusenForm* w = openNote();
    QCOMPARE(w->HeaderMinHeight(), minHeight);
    QCOMPARE(w->minimumHeight(), minHeight);
    // Rolling up shrinks the window to that minimum height.
    w->RollUp();
    QCOMPARE(w->height(), minHeight);
    QVERIFY(w->IsRolledUp());
}

void TestFusen::rollUpAndUnroll()
{
    TFusenForm* w = openNote();
    // 120 is the height the note is stored with.
    QCOMPARE(w->height(), 120);
    w->ShowSearch(true);
    w->RollUp();
    QCOMPARE(w->height(), w->HeaderMinHeight());
    QVERIFY(w->IsRolledUp());
    // Rolling up hides the search box.
    QVERIFY(!w->IsSearchShown());
    QCOMPARE(w->RememberedBounds().height(), 120); // the unrolled height is kept
    // RollUp toggles, so a second call restores the remembered height.
    w->RollUp();
    QCOMPARE(w->height(), 120);
    QVERIFY(!w->IsRolledUp());
}

void TestFusen::rolledUpNoteUnrollsToDefaultHeight_data()
{
    QTest::addColumn<int>("defaultHeight");
    QTest::addColumn<int>("unrolled");
    QTest::newRow("DefaultPos height 100") << 100 << 100;
    QTest::newRow("DefaultPos height 180") << 180 << 180;
}

void TestFusen::rolledUpNoteUnrollsToDefaultHeight()
{
    QFETCH(int, defaultHeight);
    QFETCH(int, unrolled);
    F->settings.DefaultPos.Height = defaultHeight;
    TFusenForm* w = openNote();
    const int32_t id = w->FIDKey;
    w->RollUp();
    // A rolled-up save stores the header height as P_HEIGHT.
    QVERIFY(w->SaveNote());
    QCOMPARE(F->column(id, QStringLiteral("P_HEIGHT")), QString::number(w->HeaderMinHeight()));
    F->desktop().CloseAllNotes();
    NoteFixture::settle();
    // Reopened from the stored row, the note starts rolled up.
    w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w->IsRolledUp());
    w->RollUp();
    // Unrolling goes to the DefaultPos height, since the stored height is only the header's.
    QCOMPARE(w->height(), unrolled);
}

void TestFusen::pointerZones_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QRect>("after"); // from (300, 300, 388, 127)
    // Width and height of the test note; edge zones are measured from them.
    const int cw = 388, ch = 127;
    // y 2 is in the top sizing band: dragging up by 20 moves the top to 280 and grows the height
    // to 147.
    QTest::newRow("y 2 sizes the top")
        << QPoint(150, 2) << QPoint(0, -20) << QRect(300, 280, 388, 147);
    QTest::newRow("y 3 moves") << QPoint(150, 3) << QPoint(0, -20) << QRect(300, 280, 388, 127);
    // 388 - 6 = 382 is in the right band, so dragging right by 30 widens the note to 418.
    QTest::newRow("cw-6 sizes the right edge")
        << QPoint(cw - 6, 60) << QPoint(30, 0) << QRect(300, 300, 418, 127);
    QTest::newRow("cw-7 moves") << QPoint(cw - 7, 60) << QPoint(30, 0) << QRect(330, 300, 388, 127);
    // x 6 is in the left band: dragging left by 30 moves the left edge to 270 and widens the note
    // to 418.
    QTest::newRow("x 6 sizes the left edge")
        << QPoint(6, 60) << QPoint(-30, 0) << QRect(270, 300, 418, 127);
    QTest::newRow("x 7 moves") << QPoint(7, 60) << QPoint(-30, 0) << QRect(270, 300, 388, 127);
    // The corner sizes both ways: 388 + 12 = 400 and 127 + 14 = 141.
    QTest::newRow("bottom-right corner")
        << QPoint(cw - 2, ch - 2) << QPoint(12, 14) << QRect(300, 300, 400, 141);
    // The time label near the bottom moves the note instead of sizing it.
    QTest::newRow("the time label moves")
        << QPoint(20, ch - 8) << QPoint(12, 14) << QRect(312, 314, 388, 127);
}

void TestFusen::pointerZones()
{
    QFETCH(QPoint, at);
    QFETCH(QPoint, by);
    QFETCH(QRect, after);
    NoteFixture::Note n;
    n.bounds = QRect(300, 300, 388, 127);
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    NoteFixture::drag(w, at, by);
    QCOMPARE(w->geometry(), after);
    // Releasing the button always ends the drag.
    QVERIFY(!w->IsDragging());
    QVERIFY(w->FModified);
}

void TestFusen::pressWithoutMoveNeverMoves()
{
    TFusenForm* w = openNote();
    const QRect before = w->geometry();
    // The child under the press point, which receives the move and the release.
    QWidget* header = w->childAt(QPoint(150, 8));
    const QPoint g = w->mapToGlobal(QPoint(150, 8));
    NoteFixture::press(w, QPoint(150, 8));
    // A move to the same global point does not start a drag.
    NoteFixture::moveTo(w, header, g); // held, not moved
    QVERIFY(!w->IsDragging());
    // The press arms a move, and it stays armed until the pointer moves or is released.
    QVERIFY(w->IsDragArmed());
    NoteFixture::release(w, header, g);
    QCOMPARE(w->geometry(), before);
    // Press and release alone neither move the note nor mark it.
    QVERIFY(!w->FModified);
}

void TestFusen::editModeSelectsInsteadOfMoving()
{
    TFusenForm* w = openNote(QStringLiteral("T"), QStringLiteral("some words to select"));
    // Arms a move before edit mode starts; edit mode must cancel it.
    NoteFixture::press(w, QPoint(150, 8)); // arms a move on the header
    w->EnterEditMode();
    const QRect before = w->geometry();
    // In edit mode a drag in the body selects text and leaves the window where it is.
    NoteFixture::drag(w, QPoint(60, 40), QPoint(40, 0));
    QCOMPARE(w->geometry(), before);
    QVERIFY(w->IsEditMode());
}

void TestFusen::doublePress_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("onLink");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("opened");
    const QStringList link{QStringLiteral("http://example.jp/a")};
    // A second press 400 ms after the first counts as a double press and starts editing; 600 ms
    // does not.
    QTest::newRow("400 ms apart: editing") << 400 << false << true << QStringList{};
    QTest::newRow("600 ms apart: a move is armed") << 600 << false << false << QStringList{};
    // A double press on a link opens the link instead of editing.
    QTest::newRow("400 ms apart on a link: opened") << 400 << true << false << link;
    QTest::newRow("600 ms apart on a link: nothing") << 600 << true << false << QStringList{};
}

void TestFusen::doublePress()
{
    QFETCH(int, gapMs);
    QFETCH(bool, onLink);
    QFETCH(bool, editing);
    QFETCH(QStringList, opened);
    const QString memo = QStringLiteral("plain words then http://example.jp/a end");
    TFusenForm* w = openNote(QStringLiteral("T"), memo);
    const QPoint p = NoteFixture::charPoint(w, onLink ? memo.indexOf(QStringLiteral("example"))
                                                      : memo.indexOf(QStringLiteral("words")));
    // The chosen character lies on the link only in the link cases.
    QCOMPARE(w->IsLinkAt(p), onLink);
    NoteFixture::pressBody(w, p);
    // The first press arms a move.
    QVERIFY(w->IsDragArmed());
    // The fake clock advances in minutes: 400 ms is 400 / 60000 minutes.
    F->P.advanceMinutes(gapMs / 60000.0);
    NoteFixture::pressBody(w, p);
    QCOMPARE(w->IsEditMode(), editing);
    // The platform records each opened link.
    QCOMPARE(F->P.opened, opened);
}

void TestFusen::groupDrag_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    // A1 and A2 (anchored) are in group 1, B1 is in group 2.
    QTest::addColumn<QList<bool>>("moved"); // A1 A2(anchored) B1
    QTest::newRow("alone") << Qt::KeyboardModifiers() << QList<bool>{true, false, false};
    QTest::newRow("Shift: the group, anchored too")
        << Qt::KeyboardModifiers(Qt::ShiftModifier) << QList<bool>{true, true, false};
    QTest::newRow("Ctrl: every note")
        << Qt::KeyboardModifiers(Qt::ControlModifier) << QList<bool>{true, true, true};
}

void TestFusen::groupDrag()
{
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QList<bool>, moved);
    F->addGroup(1, QStringLiteral("仕事"), true);
    F->addGroup(2, QStringLiteral("家"), true);
    QList<TFusenForm*> notes;
    for (int i = 0; i < 3; ++i) {
        NoteFixture::Note n;
        n.group = i < 2 ? 1 : 2;
        n.anchor = i == 1;
        // Notes 320 pixels apart, each 300 wide, so they never overlap.
        n.bounds = QRect(100 + 320 * i, 300, 300, 120);
        notes << F->desktop().OpenNoteByKey(F->addNote(n));
    }
    // A1 is dragged by its header by (40, 30) with the case's modifiers.
    NoteFixture::drag(notes[0], QPoint(150, 8), QPoint(40, 30), mods);
    for (int i = 0; i < 3; ++i) {
        const QPoint start(100 + 320 * i, 300);
        QCOMPARE(notes[i]->pos(), moved[i] ? start + QPoint(40, 30) : start);
        // Only the moved notes are marked as changed.
        QCOMPARE(notes[i]->FModified, moved[i]);
    }
    // "元の位置に戻す" takes the followers back; the dragged note stays after
    // a group move, and goes back to where it was loaded after a drag alone
    F->desktop().ResumeNotes();
    // After a group move A1 stays at (140, 330); after a move alone it goes back to its loaded
    // (100, 300).
    QCOMPARE(notes[0]->pos(), mods ? QPoint(140, 330) : QPoint(100, 300));
    // The followers return to their starts; when they never moved, they are already there.
    QCOMPARE(notes[1]->pos(), QPoint(420, 300));
    QCOMPARE(notes[2]->pos(), QPoint(740, 300));
}

void TestFusen::dragSnapsToTheWorkArea()
{
    // The work area starts at y 30.
    F->P.setWorkAreas({QRect(0, 30, 1280, 994)});
    NoteFixture::Note n;
    n.bounds = QRect(40, 300, 300, 120);
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    NoteFixture::drag(w, QPoint(150, 8), QPoint(-32, 0)); // to x 8
    // Dragged to x 8, near the left edge, the note snaps to x 0.
    QCOMPARE(w->pos(), QPoint(0, 300));
    NoteFixture::drag(w, QPoint(150, 8), QPoint(30, -265)); // to 30,35
    // Dragged to (30, 35), y snaps to the top at 30, while x 30 is far enough from the edge to
    // stay.
    QCOMPARE(w->pos(), QPoint(30, 30));
}

void TestFusen::keyboard_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Action>("check");
    // Sends one key to the body, which is in view mode, where single letters are commands.
    auto type = [](char c, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return Action([=](NoteFixture&, TFusenForm* w) { QTest::keyClick(w->Body(), c, m); });
    };
    // a flips and stores only this note's anchor; the other note keeps 0.
    QTest::newRow("a flips the anchor and saves")
        << type('a') << Action([](NoteFixture& f, TFusenForm* w) {
               QVERIFY(w->IsAnchored());
               QCOMPARE(f.column(w->FIDKey, QStringLiteral("ANCHOR")), QStringLiteral("1"));
               QCOMPARE(f.column(f.desktop().notes().at(1)->FIDKey, QStringLiteral("ANCHOR")),
                        QStringLiteral("0"));
           });
    // Shift+A anchors every note of the group; both notes here are in the same group.
    QTest::newRow("Shift+A anchors the group")
        << type('A', Qt::ShiftModifier) << Action([](NoteFixture& f, TFusenForm*) {
               for (TFusenForm* n : f.desktop().notes())
                   QCOMPARE(f.column(n->FIDKey, QStringLiteral("ANCHOR")), QStringLiteral("1"));
           });
    QTest::newRow("c completes") << type('c') << Action([](NoteFixture& f, TFusenForm* w) {
        QVERIFY(w->IsCompleted());
        QCOMPARE(f.column(w->FIDKey, QStringLiteral("COMPLETED")), QStringLiteral("1"));
    });
    QTest::newRow("Ctrl+C copies, it is no command") << Action([](NoteFixture&, TFusenForm* w) {
        QTest::keyClick(w->Body(), Qt::Key_C, Qt::ControlModifier);
    }) << Action([](NoteFixture& f, TFusenForm* w) {
        QVERIFY(!w->IsCompleted());
        QCOMPARE(f.column(w->FIDKey, QStringLiteral("COMPLETED")), QStringLiteral("0"));
    });
    // Return starts editing and shows title and memo as one body.
    QTest::newRow("Enter starts editing")
        << Action([](NoteFixture&, TFusenForm* w) { QTest::keyClick(w->Body(), Qt::Key_Return); })
        << Action([](NoteFixture&, TFusenForm* w) {
               QVERIFY(w->IsEditMode());
               QCOMPARE(w->BodyText(), QStringLiteral("Note\nmemo"));
           });
    // "New " is typed at the start of the title, so Esc stores "New Note" and clears the flag.
    QTest::newRow("Esc in edit mode ends editing and saves")
        << Action([](NoteFixture&, TFusenForm* w) {
               QTest::keyClick(w->Body(), Qt::Key_Return);
               QTest::keyClicks(w->Body(), QStringLiteral("New "));
               QTest::keyClick(w->Body(), Qt::Key_Escape);
           })
        << Action([](NoteFixture& f, TFusenForm* w) {
               QVERIFY(!w->IsEditMode());
               QCOMPARE(f.column(w->FIDKey, QStringLiteral("TITLE")), QStringLiteral("New Note"));
               QVERIFY(!w->FModified);
           });
    // Esc in the search box closes only the search.
    QTest::newRow("s opens the search, Esc closes it") << Action([](NoteFixture&, TFusenForm* w) {
        QTest::keyClick(w->Body(), Qt::Key_S);
        QVERIFY(w->IsSearchShown());
        QTest::keyClick(w->SearchBox(), Qt::Key_Escape);
    }) << Action([](NoteFixture&, TFusenForm* w) { QVERIFY(!w->IsSearchShown()); });
    // x peels this note off, leaving the other open and one peeled entry.
    QTest::newRow("x peels off") << type('x') << Action([](NoteFixture& f, TFusenForm*) {
        QCOMPARE(f.desktop().notes().size(), 1);
        QCOMPARE(f.desktop().peeled().size(), 1);
    });
}

void TestFusen::keyboard()
{
    QFETCH(Action, action);
    QFETCH(Action, check);
    TFusenForm* w = openNote(QStringLiteral("Note"), QStringLiteral("memo"));
    // A second note, so that single-note and group commands can be told apart.
    openNote(QStringLiteral("Other"));
    action(*F, w);
    check(*F, w);
    NoteFixture::settle();
}

void TestFusen::wheelChangesFontSize()
{
    TFusenForm* w = openNote(QStringLiteral("T"), QStringLiteral("text"));
    QCOMPARE(w->BodyFontSize(), 10);
    QWidget* vp = w->Body()->viewport();
    auto wheel = [vp](int delta) {
        // A vertical angle delta of 120 is one wheel step.
        QWheelEvent e(QPointF(20, 20), vp->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    };
    wheel(120);
    // One step up: 10 becomes 11.
    QCOMPARE(w->BodyFontSize(), 11);
    wheel(-360);
    // Three steps down: 11 becomes 8, applied to the body's font.
    QCOMPARE(w->BodyFontSize(), 8);
    QCOMPARE(w->Body()->font().pointSize(), 8);
    // A zoom is not a change to save.
    QVERIFY(!w->FModified);
}

void TestFusen::zoomEndsWithLinkMarking_data()
{
    QTest::addColumn<Action>("zoomed"); // puts the note in its state, then zooms
    QTest::addColumn<Action>("action");
    // Three steps up: 12 becomes 15.
    const Action zoom = [](NoteFixture&, TFusenForm* w) { w->StepBodyFont(3); };
    QTest::newRow("entering edit mode")
        << zoom << Action([](NoteFixture&, TFusenForm* w) { w->EnterEditMode(); });
    // Enters edit mode first, then zooms, so that leaving edit mode is the action under test.
    QTest::newRow("leaving edit mode") << Action([zoom](NoteFixture& f, TFusenForm* w) {
        w->EnterEditMode();
        zoom(f, w);
    }) << Action([](NoteFixture&, TFusenForm* w) { w->LeaveEditMode(); });
    QTest::newRow("links marked again")
        << zoom << Action([](NoteFixture&, TFusenForm* w) { w->HighlightLinks(); });
}

void TestFusen::zoomEndsWithLinkMarking()
{
    QFETCH(Action, zoomed);
    QFETCH(Action, action);
    // The setting's size is the size each action must restore.
    F->settings.FontSize = 12;
    TFusenForm* w = openNote(QStringLiteral("T"), QStringLiteral("see http://example.com/ now"));
    QCOMPARE(w->BodyFontSize(), 12);
    zoomed(*F, w);
    QCOMPARE(w->BodyFontSize(), 15);
    action(*F, w);
    // The action ends the zoom: the size goes back to the setting, in the widget and in the
    // document's default font alike.
    QCOMPARE(w->BodyFontSize(), 12);
    QCOMPARE(w->Body()->font().pointSize(), 12);
    QCOMPARE(w->Body()->document()->defaultFont().pointSize(), 12);
    NoteFixture::settle();
}

void TestFusen::activation()
{
    // Partly transparent while inactive.
    F->settings.AlphaBlend = 200;
    TFusenForm* w = openNote(QStringLiteral("T"), QStringLiteral("memo"));
    QVERIFY(w->IsBlending());
    w->FormActivate();
    // An active note is opaque.
    QVERIFY(!w->IsBlending());

    // another of the program's windows takes over: editing ends, and saves
    w->EnterEditMode();
    QTest::keyClicks(w->Body(), QStringLiteral("Now "));
    w->ShowSearch(true);
    // Typed text and an open search, with edit mode entered again, must not keep the note from
    // leaving edit mode.
    w->EnterEditMode();
    w->FormDeactivate();
    QVERIFY(w->IsBlending());
    // Another window of the program taking over ends editing and stores the text.
    QVERIFY(!w->IsEditMode());
    QVERIFY(!w->FModified);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), QStringLiteral("Now T"));

    // the program loses the keyboard: editing goes on
    w->FormActivate();
    w->EnterEditMode();
    QTest::keyClicks(w->Body(), QStringLiteral("x"));
    // Losing the keyboard to another program keeps edit mode, but the note blends.
    w->ApplicationDeactivated();
    QVERIFY(w->IsEditMode());
    QVERIFY(w->IsBlending());

    // opaque at 255 whatever happens
    F->settings.AlphaBlend = 255;
    // At 255 an inactive note is opaque.
    w->FormDeactivate();
    QVERIFY(!w->IsBlending());
}

void TestFusen::menuHints_data()
{
    QTest::addColumn<bool>("editMenu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("hint");
    QTest::newRow("reload") << false << QStringLiteral("再読み込み")
                            << QStringLiteral("付箋データを再読み込みする");
    QTest::newRow("link tag") << false << QStringLiteral("リンクタグをコピー")
                              << QStringLiteral(
                                     "この付箋のリンクタグをクリップボードにコピーします");
    // The paste entry is in the edit menu; the others are in the popup menu.
    QTest::newRow("paste") << true << QStringLiteral("貼り付け(&P)")
                           << QStringLiteral("クリップボードの内容を貼り付ける");
}

// Hints show as tooltips over the menu entries, the long form only.
void TestFusen::menuHints()
{
    QFETCH(bool, editMenu);
    QFETCH(QString, entry);
    QFETCH(QString, hint);
    TFusenForm* w = openNote(QStringLiteral("T"));
    QMenu* menu = editMenu ? w->editMenu() : w->popupMenu();
    // The menu must show tooltips for the hints to appear.
    QVERIFY(menu->toolTipsVisible());
    QAction* action = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == entry)
            action = a;
    QVERIFY(action);
    QCOMPARE(action->toolTip(), hint);
    // No '|' remains in the status tip either.
    QVERIFY(!action->statusTip().contains(u'|'));
}

void TestFusen::menus()
{
    // The extra arguments only shape group 1; the note below is opened in it.
    F->addGroup(1, QStringLiteral("仕事"), true, 0, 2);
    TFusenForm* w = openNote(QStringLiteral("T"), {}, 1);
    QStringList items;
    // Separators are listed as "-" so the menu's layout is compared whole.
    for (QAction* a : w->popupMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, (QStringList{QStringLiteral("新規作成"), QStringLiteral("-"),
                                 QStringLiteral("グループ配置"), QStringLiteral("全体配置"),
                                 QStringLiteral("再読み込み"), QStringLiteral("コピー …"),
                                 QStringLiteral("付箋検索"), QStringLiteral("-"),
                                 QStringLiteral("付箋タイプ変更"), QStringLiteral("グループ変更"),
                                 QStringLiteral("リンクタグをコピー"),
                                 QStringLiteral("元の位置に戻す"), QStringLiteral("-"),
                                 QStringLiteral("付箋をはがす"), QStringLiteral("付箋を削除"),
                                 QStringLiteral("添付ファイル削除"), QStringLiteral("-"),
                                 QStringLiteral("印刷 …"), QStringLiteral("プロパティ …")}));
    // The first item's submenu holds one entry per note type.
    QMenu* types = w->popupMenu()->actions().at(0)->menu();
    QCOMPARE(types->actions().size(), F->types.count());
    QCOMPARE(types->actions().at(1)->text(), QStringLiteral("締め切り"));
    // Index 8 is the type change and index 9 the group change, as listed above.
    QMenu* chgType = w->popupMenu()->actions().at(8)->menu();
    QMenu* chgGroup = w->popupMenu()->actions().at(9)->menu();
    // The note's current type, the first, is checked.
    QVERIFY(chgType->actions().at(0)->isChecked());
    QVERIFY(!chgType->actions().at(1)->isChecked());
    QCOMPARE(chgGroup->actions().size(), 2);
    // Group 1, the second entry, is checked and carries an icon.
    QVERIFY(chgGroup->actions().at(1)->isChecked());
    QVERIFY(!chgGroup->actions().at(1)->icon().isNull());
    // Choosing the second type applies it and moves the check mark.
    chgType->actions().at(1)->trigger();
    QCOMPARE(w->FTypeID, 2);
    QVERIFY(chgType->actions().at(1)->isChecked() && !chgType->actions().at(0)->isChecked());

    // a note's new-note item creates the note in that note's group
    types->actions().at(2)->trigger();
    TFusenForm* made = F->desktop().notes().last();
    QCOMPARE(made->FTypeID, 3);
    QCOMPARE(made->FGroupID, 1);

    QStringList edit;
    for (QAction* a : w->editMenu()->actions())
        edit << a->text();
    // The edit menu's entries in order.
    QCOMPARE(edit, (QStringList{QStringLiteral("コピー(&C)"), QStringLiteral("貼り付け(&P)"),
                                QStringLiteral("切り取り(&T)"), QStringLiteral("すべてを選択(&A)"),
                                QStringLiteral("元に戻す(&U)")}));
}

void TestFusen::looksLikeAStickyNote()
{
    struct Look
    {
        QString title;
        QString memo;
        int32_t type;
        int priority; // by the type's own curve: set through the clock
    };
    // Fully opaque, so the grabbed pixels show the note's colours unblended.
    F->settings.AlphaBlend = 255;
    const QList<Look> looks{
        {QStringLiteral("買い物リスト"),
         QStringLiteral("牛乳\n卵 1パック\nパン\nhttp://shop.example.jp/list"), 1, 0},
        {QStringLiteral("企画書の締め切り"),
         QStringLiteral("金曜日の17時までに提出\n参照: fusen:1 \"資料\""), 2, 0},
        {QStringLiteral("歯医者の予約"),
         QStringLiteral("午後3時、駅前クリニック\n保険証を忘れずに"), 3, 0},
        {QStringLiteral("読みたい本"), QStringLiteral("・吾輩は猫である\n・雪国"), 4, 0},
    };
    // When this variable is set, each note and the composite desktop are saved as images.
    const QString shots = qEnvironmentVariable("KWIL_SHOT_DIR");
    // An 880 × 300 image filled with a desktop colour, onto which the grabbed notes are drawn.
    QImage desktopShot(QSize(880, 300), QImage::Format_ARGB32);
    desktopShot.fill(QColor(58, 110, 165));
    QPainter painter(&desktopShot);
    for (int i = 0; i < looks.size(); ++i) {
        NoteFixture::Note n;
        n.title = looks[i].title;
        n.memo = looks[i].memo;
        n.type = looks[i].type;
        // The deadline note starts 2 days ahead and ends in 3; the others started half a day ago.
        n.startDaysAgo = i == 1 ? -2 : 0.5; // the deadline lies ahead
        n.etime = i == 1 ? TDateTime::fromQDateTime(QDateTime::currentDateTime()).addDays(3)
                         : TDateTime();
        // Notes 215 pixels apart, every other one 40 pixels lower.
        n.bounds = QRect(20 + 215 * i, 30 + (i % 2) * 40, 200, 150);
        TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
        if (i == 3)
            w->SetCompleted(true);
        const QImage img = w->grab().toImage();
        // body and header in the note's colours, the title drawn in the header
        QCOMPARE(QColor(img.pixel(img.width() - 12, img.height() - 22)), w->backColor());
        // A pixel at the top edge, just past x 18, must be the header colour.
        QCOMPARE(QColor(img.pixel(18 + 2, 1)), w->headerColor());
        bool inked = false;
        // Looks for any dark pixel (lightness below 120) in the header band, x 22-119 and y 2-14,
        // where the title is drawn.
        for (int x = 22; x < 120 && !inked; ++x)
            for (int y = 2; y < 15 && !inked; ++y)
                inked = QColor(img.pixel(x, y)).lightness() < 120;
        QVERIFY2(inked, qPrintable(looks[i].title));
        // Every note is composited, whether or not images are saved.
        painter.drawImage(n.bounds.topLeft(), img);
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            img.save(QDir(shots).filePath(QStringLiteral("note-%1.png").arg(i + 1)));
        }
    }
    painter.end();
    if (!shots.isEmpty())
        desktopShot.save(QDir(shots).filePath(QStringLiteral("notes-desktop.png")));
}

// Needs a full QApplication, since the tests create widgets.
QTEST_MAIN(TestFusen)
#include "tst_fusen.moc"
