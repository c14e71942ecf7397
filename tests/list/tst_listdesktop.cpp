/*
 * Tests that the list window's complete, uncomplete and delete actions reach a note whose window
 * is open on a real desktop. DesktopHost forwards every host request to the fixture's desktop, so
 * the list window behaves as it would inside the main window. init builds the fixture, then the
 * host on the fixture's desktop, then the list window on the host. cleanup tears them down in the
 * reverse order. Each test opens a note's window, selects that note alone in the grid with
 * selectOnly, runs a grid action, and checks both the stored columns and the open window.
 */
#include "../notes/NoteFixture.h"
#include "ListFixture.h"
#include "list/ListGrid.h"
#include "list/ListHost.h"
#include "list/ListModel.h"
#include "list/ListWindow.h"

#include <QCheckBox>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {
// The list's host as the main window is: every request goes to the desktop.
class DesktopHost : public TListHost
{
public:
    // Only a reference is kept, so the fixture that owns the desktop must outlive this host;
    // cleanup resets Host before F for that reason.
    explicit DesktopHost(TDesktop& desktop) : FDesktop(desktop) {}
    void OpenNoteByKey(int32_t id) override { FDesktop.OpenNoteByKey(id); }
    void DiscardNote(int32_t id) override { FDesktop.DiscardNote(id); }
    void SetNoteCompleted(int32_t id, bool completed) override
    {
        FDesktop.SetNoteCompleted(id, completed);
    }
    // The list window is handed this host-owned timer, which lives exactly as long as the host.
    QTimer& timer() override { return Timer; }
    QTimer Timer;

private:
    TDesktop& FDesktop;
};
} // namespace

// The list's actions on notes whose windows are open on a real desktop.
class TestListDesktop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void completionReachesTheOpenWindow_data();
    void completionReachesTheOpenWindow();
    void deleteClosesTheOpenWindow();
    void failedCompletionLeavesTheWindow();

private:
    void selectOnly(int32_t id);

    std::unique_ptr<NoteFixture> F;
    std::unique_ptr<DesktopHost> Host;
    std::unique_ptr<TListWindow> W;
};

void TestListDesktop::init()
{
    F = std::make_unique<NoteFixture>();
    Host = std::make_unique<DesktopHost>(F->desktop());
    // The window keeps references to the fixture's database and settings and to the host, which is
    // why it is built last and reset first.
    W = std::make_unique<TListWindow>(F->db(), F->settings, *Host);
    W->resize(800, 400);
}

void TestListDesktop::cleanup()
{
    // Reverse order of init: W refers to Host and Host to the fixture's desktop, so resetting F or
    // Host first would leave the window holding dangling references.
    W.reset();
    Host.reset();
    F.reset();
}

void TestListDesktop::selectOnly(int32_t id)
{
    W->show();
    // Completed notes must be listed too, or the row with completedBefore true would be filtered
    // out of the grid; clicking drives the control the way a user does.
    if (!W->checkCompleted->isChecked())
        W->checkCompleted->click();
    TListModel& m = W->model();
    // The rows are scanned only after waiting for the reader, so the loop sees the list produced
    // by the current filter.
    m.WaitForReader();
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.Row(r).IDKEY == id) {
            // Clearing first makes the grid action apply to this one note, not to a selection left
            // from an earlier step.
            W->dbGrid->clearSelection();
            W->dbGrid->setCurrentIndex(m.index(r, TListModel::colTITLE));
            return;
        }
    QFAIL("the note is not in the list");
}

void TestListDesktop::completionReachesTheOpenWindow_data()
{
    QTest::addColumn<bool>("completedBefore");
    QTest::addColumn<bool>("complete");
    // One row for each direction of the change, so the window must both gain and lose its
    // completed state.
    QTest::newRow("「済み」にする") << false << true;
    QTest::newRow("「済み」を外す") << true << false;
}

void TestListDesktop::completionReachesTheOpenWindow()
{
    QFETCH(bool, completedBefore);
    QFETCH(bool, complete);
    NoteFixture::Note n;
    n.title = QStringLiteral("請求書");
    n.memo = QStringLiteral("月末まで");
    n.completed = completedBefore;
    const int32_t id = F->addNote(n);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w);
    QCOMPARE(w->IsCompleted(), completedBefore);
    // Typing in progress in the window.
    w->EnterEditMode();
    w->Body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Body(), QStringLiteral(" paid"));
    QVERIFY(w->FModified);

    selectOnly(id);
    if (complete)
        W->actGridCompleteExecute();
    else
        W->actGridUnCompleteExecute();
    QVERIFY(F->P.errors.isEmpty());
    QCOMPARE(F->column(id, QStringLiteral("COMPLETED")), QString::number(int(complete)));
    QCOMPARE(w->IsCompleted(), complete);
    // What was typed is still there, unsaved.
    QVERIFY(w->IsEditMode());
    QVERIFY(w->FModified);
    // BodyText is the title, a line break, then the memo with the typed text appended at the end
    // of the cursor.
    QCOMPARE(w->BodyText(), QStringLiteral("請求書\n月末まで paid"));

    // Moving the window and saving it keeps the list's completion.
    NoteFixture::drag(w, QPoint(150, 8), QPoint(30, 40));
    QVERIFY(w->SaveNote());
    QCOMPARE(F->column(id, QStringLiteral("COMPLETED")), QString::number(int(complete)));
    // The stored memo carries the typed text followed by a CRLF line end.
    QCOMPARE(F->column(id, QStringLiteral("MEMO")), QStringLiteral("月末まで paid\r\n"));
}

void TestListDesktop::deleteClosesTheOpenWindow()
{
    const int32_t id = F->addNote(QStringLiteral("消す"), 50);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w);
    w->resize(w->width() + 20, w->height()); // an unsaved change
    QVERIFY(w->FModified);
    selectOnly(id);
    // The delete action asks for confirmation; the answer is queued before the action runs.
    F->P.answerNextConfirm(true);
    W->actGridDeleteExecute();
    // Lets queued events run so the window can close before the open keys are checked.
    NoteFixture::settle();
    QVERIFY(!F->openKeys().contains(id));
    // Closing the deleted note's window does not save its unsaved resize, which would otherwise
    // recreate the row.
    QCOMPARE(F->count(QStringLiteral("where IDKEY = %1").arg(id)), 0); // not written back
}

void TestListDesktop::failedCompletionLeavesTheWindow()
{
    // A trigger refuses the change: nothing is stored, so the window keeps
    // its own state.
    AddFailingTrigger(F->D);
    const int32_t id = F->addNote(QStringLiteral("fail"), 50);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w);
    selectOnly(id);
    W->actGridCompleteExecute();
    // The refused update reports exactly one error, the stored flag stays 0, and the window is not
    // marked completed.
    QCOMPARE(F->P.errors.size(), 1);
    QCOMPARE(F->column(id, QStringLiteral("COMPLETED")), QStringLiteral("0"));
    QVERIFY(!w->IsCompleted());
}

QTEST_MAIN(TestListDesktop)
#include "tst_listdesktop.moc"
