#include "NoteFixture.h"
#include "notes/NoteText.h"
#include "platform/QtPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include <functional>

// What becomes of typed text when the database refuses to store it: windows
// that cannot be saved stay open, windows that could not be filled are never
// saved, and no save is swallowed by a unit of work that is rolled back.
class TestNoteSave : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void failedSaveKeepsTheWindow_data();
    void failedSaveKeepsTheWindow();
    void failedLoadIsNeverSaved_data();
    void failedLoadIsNeverSaved();
    void saveUnderAnErrorBoxIsNotRolledBack_data();
    void saveUnderAnErrorBoxIsNotRolledBack();
    void tooLargeEscapeShowsOneBox();
    void deleteQuestionDoesNotSave();

private:
    NoteFixture* F = nullptr;
    // Makes the database refuse (or accept again) every change of a FUSEN row.
    void refuseChanges(bool refuse);
    // A stored note of the standard type, open on the desktop, with text
    // typed into it in edit mode.
    TFusenForm* typedNote(const QString& title, int32_t group = 0,
                          const QString& typed = QStringLiteral("typed"));
};

using Command = std::function<void(NoteFixture&, TFusenForm*)>;
Q_DECLARE_METATYPE(Command)

namespace {

// Error boxes recorded, and something run while one is up (as the desktop
// goes on delivering events under a modal box).
class BoxHook : public platform::Messages
{
public:
    BoxHook() { FPrevious = platform::install(platform::Services{this}); }
    ~BoxHook() override { platform::install(FPrevious); }
    BoxHook(const BoxHook&) = delete;
    BoxHook& operator=(const BoxHook&) = delete;

    void showMessage(const QString& text) override { shown << text; }
    void showError(const QString& text) override
    {
        shown << text;
        if (whileShown) {
            auto run = std::move(whileShown); // once
            run();
        }
    }
    bool confirm(const QString& text) override
    {
        shown << text;
        return answer;
    }

    QStringList shown;
    bool answer = true;
    std::function<void()> whileShown;

private:
    platform::Services FPrevious;
};

// The desktop's real message boxes, counted, each answered (Cancel where
// there is one, else OK) once it has taken the activation.
class RealBoxes : public platform::Messages
{
public:
    RealBoxes()
    {
        FPrevious = platform::install(platform::Services{this});
        QObject::connect(&FAnswer, &QTimer::timeout, [this] { answerActiveBox(); });
        FAnswer.start(20);
    }
    ~RealBoxes() override { platform::install(FPrevious); }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

    void showMessage(const QString& text) override
    {
        shown << text;
        FReal.showMessage(text);
    }
    void showError(const QString& text) override
    {
        shown << text;
        FReal.showError(text);
    }
    bool confirm(const QString& text) override
    {
        shown << text;
        return FReal.confirm(text);
    }

    QStringList shown;

private:
    void answerActiveBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Long enough for the activation to have reached every window; a box
        // that never becomes active is answered all the same, not waited for.
        ++FTicks;
        if ((QApplication::activeWindow() != box || FTicks < 5) && FTicks < 100)
            return;
        FTicks = 0;
        QAbstractButton* b = box->button(QMessageBox::Cancel);
        if (!b)
            b = box->button(QMessageBox::Ok);
        b->click();
    }

    platform::QtMessages FReal;
    platform::Services FPrevious;
    QTimer FAnswer;
    int FTicks = 0;
};

} // namespace

void TestNoteSave::init()
{
    F = new NoteFixture;
    F->D.exec({"create sequence TEST_REFUSE"});
    F->D.exec({"create trigger TEST_REFUSE for FUSEN active before update or delete position 10",
               "as", "begin", "  if (gen_id(TEST_REFUSE, 0) <> 0) then",
               "    exception E_KWIL_PROTECTED 'test: the row refuses';", "end"});
}

void TestNoteSave::cleanup()
{
    refuseChanges(false);
    delete F;
    F = nullptr;
}

void TestNoteSave::refuseChanges(bool refuse)
{
    // A sequence is outside every transaction: the trigger sees it at once.
    F->D.exec({refuse ? "alter sequence TEST_REFUSE restart with 1"
                      : "alter sequence TEST_REFUSE restart with 0"});
}

TFusenForm* TestNoteSave::typedNote(const QString& title, int32_t group, const QString& typed)
{
    NoteFixture::Note n;
    n.title = title;
    n.memo = QStringLiteral("stored");
    n.group = group;
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    Q_ASSERT(w);
    w->EnterEditMode();
    w->Body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Body(), typed);
    return w;
}

// --- a window whose save fails stays open ------------------------------------

void TestNoteSave::failedSaveKeepsTheWindow_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("peels"); // done again once the row takes changes
    QTest::newRow("peel-off") << Command([](NoteFixture&, TFusenForm* w) {
        w->actCloseExecute(Qt::NoModifier);
    }) << true;
    QTest::newRow("peel-off, Shift")
        << Command([](NoteFixture&, TFusenForm* w) { w->actCloseExecute(Qt::ShiftModifier); })
        << true;
    QTest::newRow("peel-off, Ctrl")
        << Command([](NoteFixture&, TFusenForm* w) { w->actCloseExecute(Qt::ControlModifier); })
        << true;
    QTest::newRow("key X in view mode") << Command([](NoteFixture&, TFusenForm* w) {
        if (w->IsEditMode())
            w->LeaveEditMode();
        QTest::keyClick(w, Qt::Key_X);
    }) << true;
    QTest::newRow("reload") << Command([](NoteFixture& f, TFusenForm*) {
        f.desktop().ReloadNotes();
    }) << false;
    QTest::newRow("all notes closed")
        << Command([](NoteFixture& f, TFusenForm*) { f.desktop().CloseAllNotes(); }) << false;
    QTest::newRow("closed by the window manager")
        << Command([](NoteFixture&, TFusenForm* w) { w->close(); }) << false;
}

void TestNoteSave::failedSaveKeepsTheWindow()
{
    QFETCH(Command, command);
    QFETCH(bool, peels);
    F->addGroup(1, QStringLiteral("仕事"), true);
    QPointer<TFusenForm> other =
        F->desktop().OpenNoteByKey(F->addNote(QStringLiteral("Other"), 40, 1));
    QPointer<TFusenForm> w = typedNote(QStringLiteral("Mine"), 1);
    const int32_t key = w->FIDKey;
    // What the window shows, title included, in either mode.
    auto onScreen = [&w] {
        return w->IsEditMode() ? w->BodyText() : w->Title() + u'\n' + w->BodyText();
    };
    const QString text = onScreen();
    QCOMPARE(text, QStringLiteral("Mine\nstoredtyped"));

    refuseChanges(true);
    command(*F, w);
    NoteFixture::settle();
    // The command stopped at the note it could not store: both windows are
    // there, nothing is peeled, the text is on the screen and still changed.
    QVERIFY(w);
    QVERIFY(other);
    QCOMPARE(F->desktop().FindNote(key), w.data());
    QCOMPARE(F->desktop().FindNote(other->FIDKey), other.data());
    QVERIFY(!w->IsReleased());
    QVERIFY(F->desktop().peeled().isEmpty());
    QCOMPARE(onScreen(), text);
    QVERIFY(w->FModified);
    QCOMPARE(F->column(key, QStringLiteral("MEMO")), QStringLiteral("stored"));
    // Its error was shown once: as much as one failed save shows.
    const int shown = F->P.errors.size();
    QVERIFY(shown > 0);
    F->P.clear();
    QVERIFY(!w->SaveNote());
    QCOMPARE(F->P.errors.size(), shown);

    // Once the row takes changes again, the same command goes through and
    // stores what was typed.
    refuseChanges(false);
    F->P.clear();
    command(*F, w);
    const QString memo = w->IsEditMode() ? QStringLiteral("storedtyped\r\n") // saved editing
                                         : QStringLiteral("storedtyped");
    NoteFixture::settle();
    QVERIFY(F->P.errors.isEmpty());
    QVERIFY(w.isNull());
    QCOMPARE(F->desktop().peeled().isEmpty(), !peels);
    QCOMPARE(F->column(key, QStringLiteral("TITLE")), QStringLiteral("Mine"));
    QCOMPARE(F->column(key, QStringLiteral("MEMO")), memo);
}

// --- a window that could not be filled is dropped -----------------------------

void TestNoteSave::failedLoadIsNeverSaved_data()
{
    QTest::addColumn<bool>("byKey"); // opened by its key, else by the desktop load
    QTest::newRow("desktop load") << false;
    QTest::newRow("open by key") << true;
}

void TestNoteSave::failedLoadIsNeverSaved()
{
    QFETCH(bool, byKey);
    F->addGroup(5, QStringLiteral("壊れた"), true);
    NoteFixture::Note n;
    n.title = QStringLiteral("Keep me");
    n.memo = QStringLiteral("whole memo");
    n.group = 5;
    n.type = F->constType(50);
    const int32_t key = F->addNote(n);
    // Reading the group's row fails while the sequence stands at 0, as a note
    // fills itself from it.
    F->D.exec({"create sequence TEST_GROUP_OK"});
    F->D.exec(
        {"alter table FUSENGROUP add TEST_BROKEN computed by (1 / gen_id(TEST_GROUP_OK, 0))"});

    if (byKey)
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, F->desktop().OpenNoteByKey(key));
    else
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, F->desktop().LoadDesktopNotes(false, false));
    NoteFixture::settle();
    QVERIFY(!F->desktop().FindNote(key));

    // With the group readable again the note comes up whole, and every save
    // of the desktop leaves its row as it was.
    F->D.exec({"alter sequence TEST_GROUP_OK restart with 1"});
    F->desktop().LoadDesktopNotes(false, false);
    TFusenForm* w = F->desktop().FindNote(key);
    QVERIFY(w);
    QCOMPARE(w->Title(), QStringLiteral("Keep me"));
    QCOMPARE(w->BodyText(), QStringLiteral("whole memo"));
    for (TFusenForm* open : F->desktop().notes())
        open->FModified = true;
    F->desktop().CloseAllNotes();
    NoteFixture::settle();
    QCOMPARE(F->column(key, QStringLiteral("TITLE")), QStringLiteral("Keep me"));
    QCOMPARE(F->column(key, QStringLiteral("MEMO")), QStringLiteral("whole memo"));
}

// --- saves asked for under an error box ---------------------------------------

void TestNoteSave::saveUnderAnErrorBoxIsNotRolledBack_data()
{
    QTest::addColumn<bool>("whole"); // the program lost the activation, else the note
    QTest::newRow("program deactivated") << true;
    QTest::newRow("note deactivated") << false;
}

void TestNoteSave::saveUnderAnErrorBoxIsNotRolledBack()
{
    QFETCH(bool, whole);
    TFusenForm* typed = typedNote(QStringLiteral("Typed"));
    typed->LeaveEditMode();
    QVERIFY(typed->FModified);
    TFusenForm* locked = F->desktop().OpenNoteByKey(F->addNote(QStringLiteral("Locked"), 50));
    // Only the delete is refused: the typed note may be stored.
    F->D.exec({"alter trigger TEST_REFUSE active before delete"});
    refuseChanges(true);

    BoxHook boxes;
    boxes.answer = true;
    // The user leaves for another program, or another note, while the
    // delete's error box is up.
    boxes.whileShown = [&] {
        if (whole)
            F->desktop().SaveChangedNotes();
        else
            typed->FormDeactivate();
    };
    locked->actDeleteExecute();
    QVERIFY(!boxes.shown.isEmpty());
    QVERIFY(F->desktop().FindNote(locked->FIDKey)); // the delete failed

    // A note that says it was saved has its text stored: nothing the delete
    // rolled back was reported as done.
    QTRY_VERIFY(!typed->FModified);
    QCOMPARE(F->column(typed->FIDKey, QStringLiteral("MEMO")), QStringLiteral("storedtyped"));
    QVERIFY(F->db().Savepoints().isEmpty());
}

// --- our own boxes are no other window ------------------------------------------

void TestNoteSave::tooLargeEscapeShowsOneBox()
{
    TFusenForm* w = typedNote(QStringLiteral("Big"));
    w->Body()->setPlainText(QStringLiteral("x").repeated(MaxBodyLength + 1));
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    RealBoxes boxes;
    QTest::keyClick(w, Qt::Key_Escape);
    NoteFixture::settle();
    QCOMPARE(boxes.shown, QStringList{BodyTooLargeMessage(MaxBodyLength + 1)});
    QVERIFY(w->IsEditMode());
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), QStringLiteral("stored"));
}

void TestNoteSave::deleteQuestionDoesNotSave()
{
    TFusenForm* w = typedNote(QStringLiteral("Ask"));
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    RealBoxes boxes; // answers Cancel
    w->actDeleteExecute();
    NoteFixture::settle();
    QCOMPARE(boxes.shown, QStringList{QStringLiteral("Ask を削除しますか？")});
    // Cancelled: the note is neither deleted nor saved by the question.
    QCOMPARE(F->desktop().FindNote(w->FIDKey), w);
    QVERIFY(w->FModified);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), QStringLiteral("stored"));

    // The keyboard going on to another note is the deactivation that saves.
    TFusenForm* other = F->desktop().OpenNoteByKey(F->addNote(QStringLiteral("Other"), 50));
    other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(other));
    QTRY_VERIFY(!w->FModified);
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")), QStringLiteral("storedtyped"));
}

QTEST_MAIN(TestNoteSave)
#include "tst_notesave.moc"
