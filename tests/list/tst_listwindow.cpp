/*
 * Qt Test suite that drives the list window over a test database holding eight fixture notes, with
 * a host object that records what the window asks the desktop to do. Before each test, init builds
 * the platform, database and notes, starts the host timer, shows the window and waits for the
 * first read. After each test, cleanup destroys the window first. Tests work the window through
 * its controls, menu actions, mouse clicks and resizes. They then check the model's statement
 * lines and rows, the grid's selection and current row, each note's stored completion and the
 * host's records. settle() follows every step that rebuilds the list or reads a selection's keys,
 * because the rows arrive from a reader the model waits on.
 */
#include "ListFixture.h"
#include "db/Settings.h"
#include "list/ListGrid.h"
#include "list/ListHost.h"
#include "list/ListModel.h"
#include "list/ListWindow.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"
#include "types/FusenGroup.h"
#include "types/TypeList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// The desktop as the list sees it: records what it was asked to do.
class TestHost : public TListHost
{
public:
    // A one-minute interval keeps the timer running during a test without firing, so only its
    // active state is observed.
    TestHost() { Timer.setInterval(60000); }
    void OpenNoteByKey(int32_t id) override { opened << id; }
    void DiscardNote(int32_t id) override
    {
        discarded << id;
        // Kept in step with discarded: one entry per discard, true if the timer was active at that
        // moment. deleteClosesWindowsWithTimerPaused expects every entry to be false.
        timerRanAtDiscard << Timer.isActive();
    }
    void SetNoteCompleted(int32_t id, bool completed) override
    {
        completions << qMakePair(id, completed);
    }
    // The window reaches the desktop's timer through this override, which is how the delete tests
    // see it stop and start again.
    QTimer& timer() override { return Timer; }

    QTimer Timer;
    QList<int32_t> opened;
    QList<int32_t> discarded;
    QList<QPair<int32_t, bool>> completions;
    // Index i belongs to discarded[i].
    QList<bool> timerRanAtDiscard;
};

// The fixture notes, by start: title and completed.
const struct
{
    const char* title;
    bool completed;
} Notes[] = {
    {"買い物", false}, {"会議", true},  {"レポート", false}, {"歯医者", true},
    {"fail", false},   {"旅行", false}, {"掃除", true},      {"電話", false},
};
// Must equal the length of Notes. Notes 1, 3 and 6 are completed, so with completed notes hidden
// the list shows the five notes 0, 2, 4, 5 and 7, in that order. Many tests rely on that count and
// order.
constexpr int NoteCount = 8;
} // namespace

// The list window over a real database: its controls, the grid's selection
// and the actions of its context menu, with a recording desktop.
class TestListWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before and cleanup after every test slot, so each test starts from a fresh
    // database, host and window.
    void init();
    void cleanup();

    void opensWhenShownClosesWhenHidden();
    // A _data slot supplies rows for the slot of the same name, which QtTest runs once per row.
    void headerControlsRebuild_data();
    void headerControlsRebuild();
    void combosReloaded();
    void reloadingBothListsRebuildsOnce();
    void titleClicksSort();
    void positionFollowsNote();
    void positionFollowsNoteBeyondFirstRows();
    void positionKeptWhenNoteLeaves();
    void searchDroppingNoteReadsNoFurther();
    void followingReadsWithinLimit();
    void scrollingReadsOn();

    void menuOrderAndDefault();
    void entriesDisabledWhileCompletedHidden();

    void changesOnCurrentRowWhenNothingSelected_data();
    void changesOnCurrentRowWhenNothingSelected();
    void changesOnSelectedRows();
    void deleteRefusedChangesNothing();
    void deleteClosesWindowsWithTimerPaused_data();
    void deleteClosesWindowsWithTimerPaused();
    void failingRowChangesNothing_data();
    void failingRowChangesNothing();
    void showNote();

    void selectAllSelectsEveryKey();
    void selectByCompletion_data();
    void selectByCompletion();
    void selectCompletedWithoutAny();
    void clearAll();
    void shiftClickRange_data();
    void shiftClickRange();

    void rowColours_data();
    void rowColours();
    void rowIndicatorMarksTheCurrentRow();
    void fitMemoColumn_data();
    void fitMemoColumn();
    void searchFieldLength();

private:
    // Until the list's statement (or a selection's keys) has been read.
    void settle() { W->model().WaitForReader(); }
    // Clicks the centre of the row's title cell. The test fails if that row is not laid out on
    // screen.
    void clickRow(int row, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void setCurrent(int row);
    int rowOf(int32_t id) const;
    QList<int> selectedRows() const;
    TListModel& model() const { return W->model(); }

    // Created in init and destroyed in cleanup, in reverse order.
    std::unique_ptr<TestPlatform> P;
    std::unique_ptr<TestDatabase> Db;
    // Unlike the other members, this one is not recreated per test: every window is built over
    // this same object.
    TSettings Settings;
    std::unique_ptr<TestHost> Host;
    std::unique_ptr<TListWindow> W;
    // Ids[i] is the key of Notes[i], so with completed notes shown, row i of the start-ordered
    // list is Ids[i].
    QList<int32_t> Ids; // by start
};

void TestListWindow::init()
{
    P = std::make_unique<TestPlatform>();
    Db = std::make_unique<TestDatabase>();
    Ids.clear();
    // Every note gets the body 本文 and a start time one day after the previous note's. The body is
    // what the radioBody case searches for, and the order of start times fixes the row order.
    for (int i = 0; i < NoteCount; ++i)
        Ids << AddNote(Db->module(),
                       {QString::fromUtf8(Notes[i].title), "本文",
                        TDateTime::fromDate(2026, 2, 1 + i, 9, 0), Notes[i].completed, i == 6});
    Host = std::make_unique<TestHost>();
    // Started so that the delete tests can see the window pause it and then restore it.
    Host->Timer.start();
    W = std::make_unique<TListWindow>(Db->module(), Settings, *Host);
    W->resize(800, 500);
    W->show();
    // The window must be exposed before tests use visualRect, grab pixels or click.
    QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    // Waits for the first read, so every test begins with the five open notes and row 0 current.
    settle();
}

void TestListWindow::cleanup()
{
    // The window goes first, before the host and database it was built over.
    W.reset();
    Host.reset();
    Db.reset();
    P.reset();
}

void TestListWindow::clickRow(int row, Qt::KeyboardModifiers mods)
{
    const QRect r = W->dbGrid->visualRect(model().index(row, TListModel::colTITLE));
    QVERIFY2(r.isValid(), "row not on screen");
    QTest::mouseClick(W->dbGrid->viewport(), Qt::LeftButton, mods, r.center());
}

void TestListWindow::setCurrent(int row)
{
    // NoUpdate moves the current index without selecting anything. positionFollowsNote and
    // changesOnCurrentRowWhenNothingSelected rely on the selection staying empty.
    W->dbGrid->selectionModel()->setCurrentIndex(model().index(row, 1),
                                                 QItemSelectionModel::NoUpdate);
}

int TestListWindow::rowOf(int32_t id) const
{
    // Looks only at rows read so far. It returns -1 for a note that was deleted, filtered out or
    // not yet fetched.
    for (int r = 0; r < model().rowCount(); ++r)
        if (model().Row(r).IDKEY == id)
            return r;
    return -1;
}

QList<int> TestListWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : W->dbGrid->selectionModel()->selectedRows())
        rows << i.row();
    // Sorted so that comparisons do not depend on the order in which rows were selected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// --- the data set ------------------------------------------------------------

void TestListWindow::opensWhenShownClosesWhenHidden()
{
    QVERIFY(W->isListOpen());
    // The completed-notes filter is off at start, so three of the eight notes are left out.
    QCOMPARE(model().rowCount(), 5); // completed hidden
    QCOMPARE(W->dbGrid->currentIndex().row(), 0);
    W->editSearch->setText(QStringLiteral("レポ"));
    settle();
    // Only レポート contains レポ.
    QCOMPARE(model().rowCount(), 1);
    W->hide();
    QVERIFY(!W->isListOpen());
    // Hiding closes the data set: no rows and an empty status line.
    QCOMPARE(model().rowCount(), 0);
    QVERIFY(W->labelStatus->text().isEmpty());
    // Changes while hidden are seen when shown again, filters kept.
    Db->exec({"update FUSEN set TITLE = 'レポート（改）' where TITLE = 'レポート'"});
    W->show();
    QVERIFY(W->isListOpen());
    settle();
    // The search text survived the hide, and the renamed title still contains レポ, so the one row
    // is re-read with its new title.
    QCOMPARE(model().rowCount(), 1);
    QCOMPARE(model().Row(0).TITLE, QStringLiteral("レポート（改）"));
    QCOMPARE(W->labelStatus->text(), QStringLiteral("1 件"));
}

void TestListWindow::headerControlsRebuild_data()
{
    QTest::addColumn<QString>("control");
    // rows is the count expected once that control has taken effect, with completed notes still
    // hidden.
    QTest::addColumn<QString>("line"); // a line the statement has afterwards
    QTest::addColumn<int>("rows");
    // ポー occurs only in レポート.
    QTest::newRow("typing") << "editSearch"
                            << " and (UPPER(TITLE) like UPPER(:SEARCH))" << 1;
    QTest::newRow("title and body")
        << "radioBody"
        << " and ((UPPER(TITLE) like UPPER(:SEARCH)) or (UPPER(MEMO) like UPPER(:SEARCH)))" << 5;
    QTest::newRow("type chosen") << "comboType"
                                 << " and FTYPE = :FTYPE" << 5;
    QTest::newRow("group chosen") << "comboGroup"
                                  << " and FGROUP = :FGROUP" << 5;
}

void TestListWindow::headerControlsRebuild()
{
    QFETCH(QString, control);
    QFETCH(QString, line);
    QFETCH(int, rows);
    TTypeList types;
    types.Reload(Db->module());
    TFusenGroup groups(Db->module());
    groups.Load();
    W->ReloadTypeList(types);
    W->ReloadGroupList(groups);
    if (control == "editSearch") {
        // Japanese arrives as the input method's committed text.
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("ポー"));
        QApplication::sendEvent(W->editSearch, &typed);
    } else if (control == "radioBody") {
        W->editSearch->setText(QStringLiteral("本文"));
        settle();
        // In title-only mode 本文 matches no title, which makes the switch to body search visible in
        // the row count.
        QCOMPARE(model().rowCount(), 0);
        QTest::mouseClick(W->radioBody, Qt::LeftButton);
    } else {
        QComboBox* combo = control == "comboType" ? W->comboType : W->comboGroup;
        combo->setCurrentIndex(1); // 標準 / 未分類: every fixture note
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it to reach the window's handler.
        Q_EMIT combo->activated(1);
    }
    settle();
    // On failure the message prints the whole statement, one line per entry.
    QVERIFY2(model().sql().contains(line), qPrintable(model().sql().join('\n')));
    QCOMPARE(model().rowCount(), rows);
    // Showing completed notes drops the COMPLETED line from the rebuilt statement but keeps the
    // line this control added.
    QTest::mouseClick(W->checkCompleted, Qt::LeftButton);
    QVERIFY(!model().sql().contains(QStringLiteral(" and COMPLETED = 0")));
    QVERIFY(model().sql().contains(line));
}

void TestListWindow::combosReloaded()
{
    TTypeList types;
    types.Reload(Db->module());
    // With key 4 the new group lands at combo index 2, after the "all" entry and the first group.
    Db->exec({"insert into FUSENGROUP (IDKEY, LABEL, VISIBLE) values (4, '趣味', 1)"});
    TFusenGroup groups(Db->module());
    groups.Load();
    W->ReloadTypeList(types);
    W->ReloadGroupList(groups);
    // One extra entry: index 0 stands for no filter.
    QCOMPARE(W->comboType->count(), types.count() + 1);
    QCOMPARE(W->comboType->itemText(0), QStringLiteral("すべてのタイプ"));
    QCOMPARE(W->comboType->itemText(2), QStringLiteral("締め切り"));
    QCOMPARE(W->comboType->itemData(2).toInt(), 2);
    QCOMPARE(W->comboGroup->itemText(0), QStringLiteral("すべてのグループ"));
    QCOMPARE(W->comboGroup->itemText(2), QStringLiteral("趣味"));
    QCOMPARE(W->comboGroup->itemData(2).toInt(), 4);
    // Filtering by a type, then the lists are reloaded: back to every note.
    W->comboType->setCurrentIndex(2);
    Q_EMIT W->comboType->activated(2);
    settle();
    // No fixture note has the type at index 2.
    QCOMPARE(model().rowCount(), 0);
    W->ReloadTypeList(types);
    // A reload resets the filter to every type. The rows come from a later rebuild, hence
    // QTRY_COMPARE.
    QCOMPARE(W->comboType->currentIndex(), 0);
    QVERIFY(!W->filter().TypeID);
    QTRY_COMPARE(model().rowCount(), 5);
}

// The options dialog reloads the type list and then the group list: the
// notes are read once, with both filters back to every note.
void TestListWindow::reloadingBothListsRebuildsOnce()
{
    TTypeList types;
    types.Reload(Db->module());
    TFusenGroup groups(Db->module());
    groups.Load();
    W->ReloadTypeList(types);
    W->ReloadGroupList(groups);
    W->comboType->setCurrentIndex(2);
    Q_EMIT W->comboType->activated(2);
    settle();
    QCOMPARE(model().rowCount(), 0);

    // A rebuild closes the data set and opens it again: count the openings.
    int rebuilds = 0;
    // A rebuild resets the model while closing and again while opening. Only resets that leave it
    // open are counted.
    const QMetaObject::Connection counting =
        connect(&model(), &QAbstractItemModel::modelReset, this, [&] {
            if (model().IsOpen())
                ++rebuilds;
        });
    // Disconnects on return, so the lambda, which captures locals, cannot run after the test ends.
    const auto disconnect = qScopeGuard([&] { QObject::disconnect(counting); });
    W->ReloadTypeList(types);
    W->ReloadGroupList(groups);
    QTRY_COMPARE(model().rowCount(), 5);
    // Gives any further pending rebuild time to arrive before the count is checked.
    QTest::qWait(50); // nothing more is on its way
    QCOMPARE(rebuilds, 1);
    QVERIFY(!model().sql().contains(QStringLiteral(" and FTYPE = :FTYPE")));

    // Hidden, nothing is read; shown again, once.
    W->hide();
    // While hidden, the reloads only mark the list for rebuilding. isListOpen stays false.
    W->ReloadTypeList(types);
    W->ReloadGroupList(groups);
    QTest::qWait(50);
    QVERIFY(!W->isListOpen());
    rebuilds = 0;
    W->show();
    // The two reloads made while hidden cost one opening on show, not two.
    QTRY_COMPARE(rebuilds, 1);
    QTest::qWait(50);
    QCOMPARE(rebuilds, 1);
    QCOMPARE(model().rowCount(), 5);
}

void TestListWindow::titleClicksSort()
{
    QHeaderView* header = W->dbGrid->horizontalHeader();
    auto clickTitle = [&](int column) {
        // The click point is the middle of the section, so it never lands on a resize edge.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickTitle(TListModel::colTYPENAME);
    // The last two statement lines: the chosen column, then STIME as a second key.
    QCOMPARE(model().sql().mid(model().sql().size() - 2),
             (QStringList{"order by FTYPE asc", ",STIME"}));
    // A second click on the same title reverses the order and the header's indicator.
    clickTitle(TListModel::colTYPENAME);
    QCOMPARE(model().sql().mid(model().sql().size() - 2),
             (QStringList{"order by FTYPE desc", ",STIME"}));
    QCOMPARE(header->sortIndicatorSection(), int(TListModel::colTYPENAME));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    clickTitle(TListModel::colTITLE);
    // A different column starts ascending. The title sort ends on its own order line, without the
    // STIME line.
    QCOMPARE(model().sql().last(), QStringLiteral("order by TITLE asc"));
    QCOMPARE(header->sortIndicatorSection(), int(TListModel::colTITLE));
}

void TestListWindow::positionFollowsNote()
{
    // Showing completed notes gives all eight in start order, row i holding Ids[i].
    W->checkCompleted->click();
    settle();
    setCurrent(2);
    const int32_t id = model().Row(2).IDKEY;
    // The list is already ordered by STIME ascending, so sorting by it again turns the order to
    // descending.
    W->SortByColumn(TListModel::colSTIME); // now descending
    settle();
    // Descending puts row r at NoteCount - 1 - r: row 2 becomes 8 - 1 - 2 = 5.
    QCOMPARE(W->dbGrid->currentIndex().row(), NoteCount - 1 - 2);
    QCOMPARE(model().Row(W->dbGrid->currentIndex().row()).IDKEY, id);
    // Following the note moves only the current index; nothing gets selected.
    QVERIFY(W->dbGrid->selectionModel()->selectedRows().isEmpty());
}

void TestListWindow::positionFollowsNoteBeyondFirstRows()
{
    const QList<int32_t> more = AddNotes(Db->module(), 700, QStringLiteral("DefaultUser"), "x");
    W->checkCompleted->click();
    settle();
    const int32_t id = more[600];
    // The generated notes start a year before the fixture's.
    QCOMPARE(model().FindKey(id, 1000), 600);
    setCurrent(600);
    W->SortByColumn(TListModel::colSTIME); // descending: beyond the first rows read
    settle();
    // Descending, the eight fixture notes come first, then the generated ones newest first.
    // more[699] is at row 8, so more[600] is at 8 + 99 = 107, beyond the first rows read.
    QCOMPARE(W->dbGrid->currentIndex().row(), NoteCount + 99);
    QCOMPARE(model().Row(NoteCount + 99).IDKEY, id);
    // Back to ascending, the note is at row 600 again. The model reads on to it and the grid
    // scrolls it into the viewport.
    W->SortByColumn(TListModel::colSTIME); // ascending again: far down, read on to it
    settle();
    QCOMPARE(model().Row(W->dbGrid->currentIndex().row()).IDKEY, id);
    const QRect shown = W->dbGrid->visualRect(W->dbGrid->currentIndex());
    QVERIFY(W->dbGrid->viewport()->rect().intersects(shown));
}

void TestListWindow::positionKeptWhenNoteLeaves()
{
    // Completed notes hidden: completing the current note takes it out of the
    // result, and the position stays at its row number.
    setCurrent(2);
    // Open rows 0 to 4 hold Ids 0, 2, 4, 5 and 7. After row 2 leaves, Ids[5] moves up into row 2.
    const int32_t next = model().Row(3).IDKEY;
    W->actGridCompleteExecute();
    settle();
    QCOMPARE(model().rowCount(), 4);
    QCOMPARE(W->dbGrid->currentIndex().row(), 2);
    QCOMPARE(model().Row(2).IDKEY, next);
    // Row 3 is now the last of four. Once it leaves, three rows remain, and the position goes to
    // the new last row, 2.
    setCurrent(3); // the last row
    W->actGridCompleteExecute();
    settle();
    QCOMPARE(W->dbGrid->currentIndex().row(), 2);
}

void TestListWindow::searchDroppingNoteReadsNoFurther()
{
    AddNotes(Db->module(), 2000, QStringLiteral("DefaultUser"), "x");
    W->checkCompleted->click();
    W->SortByColumn(TListModel::colSTIME); // newest first: the fixture's notes on top
    settle();
    setCurrent(5);
    // Newest first, the eight fixture notes lead in reverse: rows 0 to 5 hold Ids 7, 6, 5, 4, 3,
    // 2.
    QCOMPARE(model().Row(5).IDKEY, Ids[2]);
    // Every generated note matches, the current one does not: the first rows
    // are enough, with the position at the same row number.
    W->editSearch->setText(QStringLiteral("x"));
    settle();
    // Since the current note cannot be in the result, only the first batch is read and the
    // position stays at row 5.
    QCOMPARE(model().rowCount(), TListModel::FirstBatch);
    QCOMPARE(W->dbGrid->currentIndex().row(), 5);
}

void TestListWindow::followingReadsWithinLimit()
{
    const QList<int32_t> more = AddNotes(Db->module(), 700, QStringLiteral("DefaultUser"), "x");
    W->checkCompleted->click();
    settle();
    // Caps how many rows the list may read to follow the current note after a rebuild.
    W->FFollowLimit = 300;
    setCurrent(5);
    // Ascending, the 700 generated notes come first, so row 5 is more[5].
    QCOMPARE(model().Row(5).IDKEY, more[5]);
    // Newest first puts the note at row 8 + 694: beyond the limit, the row number stays.
    W->SortByColumn(TListModel::colSTIME);
    settle();
    // The note's new row, 8 + (700 - 1 - 5) = 702, lies beyond 300. The model reads up to the
    // limit and the position stays at row 5, which now holds Ids[2].
    QCOMPARE(model().rowCount(), 300);
    QCOMPARE(W->dbGrid->currentIndex().row(), 5);
    QCOMPARE(model().Row(5).IDKEY, Ids[2]);
    // Oldest first puts that one at row 700 + 2, within a larger limit.
    W->FFollowLimit = 800;
    W->SortByColumn(TListModel::colSTIME);
    settle();
    // Ascending with the limit at 800, Ids[2] sits at 700 + 2 = 702, within reach, so the position
    // follows it.
    QCOMPARE(W->dbGrid->currentIndex().row(), 702);
    QCOMPARE(model().Row(702).IDKEY, Ids[2]);
}

// The view asks for more rows as it reaches the end; they arrive a moment
// later, and the view asks again while the end is in sight.
void TestListWindow::scrollingReadsOn()
{
    AddNotes(Db->module(), 1200, QStringLiteral("DefaultUser"), "x");
    // Hide and show re-read the list so that it includes the 1200 new notes.
    W->hide();
    W->show();
    settle();
    QCOMPARE(model().rowCount(), TListModel::FirstBatch);
    QScrollBar* bar = W->dbGrid->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Scrolling to the bottom fetches one more batch, which arrives after a moment.
    QTRY_COMPARE(model().rowCount(), TListModel::FirstBatch + TListModel::Batch);
    bar->setValue(bar->maximum());
    QTRY_VERIFY(model().AtEnd());
    // Of 1200 generated notes, 400 are completed and hidden, which leaves 800 plus the five
    // fixture notes.
    QCOMPARE(model().rowCount(), 5 + 800); // every third generated note is completed
    QCOMPARE(W->labelStatus->text(), QStringLiteral("805 件"));
}

// --- the context menu ----------------------------------------------------------

void TestListWindow::menuOrderAndDefault()
{
    QStringList items;
    for (QAction* a : W->popGrid->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, (QStringList{"付箋の表示", "「済み」にする", "「済み」を外す", "-", "選択", "-",
                                 "削除する"}));
    QStringList sub;
    for (QAction* a : W->popSelect->actions())
        sub << a->text();
    QCOMPARE(sub, (QStringList{"全選択", "全解除", "「済み」を選択", "「済み」以外を選択"}));
    QCOMPARE(W->popGrid->defaultAction(), W->actGridLoadFusen);
}

void TestListWindow::entriesDisabledWhileCompletedHidden()
{
    // These three only make sense when completed notes are listed, so they follow the checkbox.
    const QList<QAction*> conditional = {W->actGridUnComplete, W->actGridSelComplete,
                                         W->actGridSelUnComplete};
    const QList<QAction*> always = {W->actGridLoadFusen, W->actGridComplete, W->actGridSelAll,
                                    W->actGridClearAll, W->actGridDelete};
    auto check = [&](bool shown) {
        for (QAction* a : conditional)
            QVERIFY2(a->isEnabled() == shown, qPrintable(a->text()));
        for (QAction* a : always)
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    };
    check(false);
    QTest::mouseClick(W->checkCompleted, Qt::LeftButton);
    check(true);
    QTest::mouseClick(W->checkCompleted, Qt::LeftButton);
    check(false);
}

void TestListWindow::changesOnCurrentRowWhenNothingSelected_data()
{
    QTest::addColumn<int>("change");
    // Rows count with completed notes shown, so row i is note i. after is the stored completion
    // afterwards; -1 means the note no longer exists.
    QTest::addColumn<int>("row"); // with completed notes shown
    QTest::addColumn<int>("after");
    QTest::newRow("complete") << int(TGridChange::Complete) << 2 << 1;
    QTest::newRow("uncomplete") << int(TGridChange::UnComplete) << 3 << 0;
    QTest::newRow("delete") << int(TGridChange::Delete) << 5 << -1;
}

void TestListWindow::changesOnCurrentRowWhenNothingSelected()
{
    QFETCH(int, change);
    QFETCH(int, row);
    QFETCH(int, after);
    W->checkCompleted->click();
    settle();
    setCurrent(row);
    // With no selection, each action works on the current row alone.
    QVERIFY(W->dbGrid->selectionModel()->selectedRows().isEmpty());
    const auto c = static_cast<TGridChange>(change);
    if (c == TGridChange::Complete)
        W->actGridComplete->trigger();
    else if (c == TGridChange::UnComplete)
        W->actGridUnComplete->trigger();
    else {
        // Queues a yes for the next confirmation. confirmations records the prompt text shown.
        P->answerNextConfirm(true);
        W->actGridDelete->trigger();
        QCOMPARE(P->confirmations,
                 QStringList{QStringLiteral("選択行をすべて削除します。よろしいですか？")});
    }
    for (int i = 0; i < NoteCount; ++i)
        QCOMPARE(CompletedOf(Db->module(), Ids[i]), i == row ? after : int(Notes[i].completed));
    // The list was rebuilt and shows the change.
    settle();
    const int r = rowOf(Ids[row]);
    if (after < 0)
        QCOMPARE(r, -1);
    else
        QCOMPARE(model().Row(r).COMPLETED, after == 1);
}

void TestListWindow::changesOnSelectedRows()
{
    W->checkCompleted->click();
    settle();
    clickRow(0);
    // Ctrl-clicks add to the selection. With completed notes shown, rows 0, 2 and 7 are notes 0, 2
    // and 7.
    clickRow(2, Qt::ControlModifier);
    clickRow(7, Qt::ControlModifier);
    QCOMPARE(W->SelectedKeys(), (QList<int32_t>{Ids[0], Ids[2], Ids[7]}));
    QVERIFY(W->labelStatus->text().contains(QStringLiteral("3 件選択")));
    W->actGridCompleteExecute();
    for (int i = 0; i < NoteCount; ++i)
        QCOMPARE(CompletedOf(Db->module(), Ids[i]),
                 int(Notes[i].completed || i == 0 || i == 2 || i == 7));
    // the open windows of those notes are told, after the commit
    using C = QPair<int32_t, bool>;
    // One call per changed note, in selection-key order, each telling its window the new state.
    QCOMPARE(Host->completions, (QList<C>{{Ids[0], true}, {Ids[2], true}, {Ids[7], true}}));

    Host->completions.clear();
    settle();
    // A plain click replaces the three-row selection with row 1.
    clickRow(1); // 会議, completed
    W->actGridUnCompleteExecute();
    QCOMPARE(CompletedOf(Db->module(), Ids[1]), 0);
    QCOMPARE(Host->completions, (QList<C>{{Ids[1], false}}));
    // Changing completion never discards windows. Only deletion does.
    QVERIFY(Host->discarded.isEmpty());
}

void TestListWindow::deleteRefusedChangesNothing()
{
    clickRow(1);
    // The user refuses the prompt.
    P->answerNextConfirm(false);
    W->actGridDeleteExecute();
    QCOMPARE(P->confirmations.size(), 1);
    // CompletedOf gives -1 for a missing note, so >= 0 means every note is still stored.
    for (const int32_t id : Ids)
        QVERIFY(CompletedOf(Db->module(), id) >= 0);
    QVERIFY(Host->discarded.isEmpty());
    QVERIFY(Host->Timer.isActive());
    // The refused delete leaves the clicked selection in place.
    QCOMPARE(selectedRows(), QList<int>{1});
}

void TestListWindow::deleteClosesWindowsWithTimerPaused_data()
{
    QTest::addColumn<bool>("timerRunning");
    QTest::newRow("timer running") << true;
    QTest::newRow("timer off") << false;
}

void TestListWindow::deleteClosesWindowsWithTimerPaused()
{
    QFETCH(bool, timerRunning);
    if (!timerRunning)
        Host->Timer.stop();
    clickRow(0);
    // Open rows 0 and 3 are Ids[0] and Ids[5].
    clickRow(3, Qt::ControlModifier);
    const QList<int32_t> keys = W->SelectedKeys();
    P->answerNextConfirm(true);
    W->actGridDeleteExecute();
    // The windows of the deleted notes are discarded in selection-key order.
    QCOMPARE(Host->discarded, keys);
    QVERIFY(Host->completions.isEmpty());
    // The window stops the timer around every discard, whether or not it was running before.
    QCOMPARE(Host->timerRanAtDiscard, (QList<bool>{false, false}));
    // Afterwards the timer is running again only if it was running before the delete.
    QCOMPARE(Host->Timer.isActive(), timerRunning);
    settle();
    for (const int32_t id : keys) {
        QCOMPARE(CompletedOf(Db->module(), id), -1);
        QCOMPARE(rowOf(id), -1);
    }
    // Five open notes minus the two deleted.
    QCOMPARE(model().rowCount(), 3);
}

void TestListWindow::failingRowChangesNothing_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("complete") << int(TGridChange::Complete);
    QTest::newRow("delete") << int(TGridChange::Delete);
}

void TestListWindow::failingRowChangesNothing()
{
    QFETCH(int, change);
    // In this test the change fails on the range that includes the note titled fail, and an error
    // is reported.
    AddFailingTrigger(*Db);
    // Rows 1, 2 ("fail") and 3 of the open notes.
    clickRow(1);
    clickRow(3, Qt::ShiftModifier);
    // A shift-click from row 1 to row 3 selects open rows 1 to 3, which are notes 2, 4 and 5.
    QCOMPARE(W->SelectedKeys(), (QList<int32_t>{Ids[2], Ids[4], Ids[5]}));
    const QStringList sqlBefore = model().sql();
    // Drops recorded prompts and errors, so exactly one error is expected from the change.
    P->clear();
    if (static_cast<TGridChange>(change) == TGridChange::Delete) {
        P->answerNextConfirm(true);
        W->actGridDeleteExecute();
    } else {
        W->actGridCompleteExecute();
    }
    QCOMPARE(P->errors.size(), 1);
    // The change is all or nothing: no note in the range changed, not even those before the
    // failing one.
    for (int i = 0; i < NoteCount; ++i)
        QCOMPARE(CompletedOf(Db->module(), Ids[i]), int(Notes[i].completed));
    QVERIFY(Host->discarded.isEmpty());   // windows of notes still there stay
    QVERIFY(Host->completions.isEmpty()); // and keep their state
    QVERIFY(Host->Timer.isActive());
    // Not rebuilt: the selection is still there to try again.
    QCOMPARE(selectedRows(), (QList<int>{1, 2, 3}));
    // An unchanged statement shows the list was not rebuilt.
    QCOMPARE(model().sql(), sqlBefore);
}

void TestListWindow::showNote()
{
    const QPoint p = W->dbGrid->visualRect(model().index(3, 0)).center();
    QWidget* v = W->dbGrid->viewport();
    // A press and release come first, then a double-click and its release, as a real double-click
    // arrives.
    QTest::mousePress(v, Qt::LeftButton, {}, p);
    QTest::mouseRelease(v, Qt::LeftButton, {}, p);
    QTest::mouseDClick(v, Qt::LeftButton, {}, p);
    QTest::mouseRelease(v, Qt::LeftButton, {}, p);
    // The double-click opened the note on row 3 once.
    QCOMPARE(Host->opened, QList<int32_t>{model().Row(3).IDKEY});
    setCurrent(1);
    // The menu entry opens the current row's note.
    W->actGridLoadFusen->trigger();
    QCOMPARE(Host->opened.last(), model().Row(1).IDKEY);
    QCOMPARE(Host->opened.size(), 2);
}

// --- selecting -------------------------------------------------------------------

void TestListWindow::selectAllSelectsEveryKey()
{
    const QList<int32_t> more = AddNotes(Db->module(), 1500, QStringLiteral("DefaultUser"), "x");
    W->hide();
    W->show();
    settle();
    QCOMPARE(model().rowCount(), TListModel::FirstBatch);
    // Select-all works from the result's keys, not from the rows read, so the model still holds
    // only the first batch.
    W->actGridSelAllExecute();
    settle();
    // Every open note is selected by its key; the rows are not read for it.
    QList<int32_t> open = {Ids[0], Ids[2], Ids[4], Ids[5], Ids[7]};
    for (int i = 0; i < more.size(); ++i)
        if (i % 3 != 0) // every third generated note is completed
            open << more[i];
    std::sort(open.begin(), open.end());
    QList<int32_t> keys = W->SelectedKeys();
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, open);
    QCOMPARE(model().rowCount(), TListModel::FirstBatch);
    QCOMPARE(selectedRows().size(), model().rowCount());
    // Every loaded row is selected and the current row moves to the last loaded one.
    QCOMPARE(W->dbGrid->currentIndex().row(), model().rowCount() - 1);
    // 5 + 1000 open notes, shown with a thousands separator.
    QVERIFY2(W->labelStatus->text().contains(QStringLiteral("1,005 件選択")),
             qPrintable(W->labelStatus->text()));
    // Rows read later, as the view scrolls, arrive selected.
    model().fetchMore(QModelIndex());
    settle();
    QCOMPARE(model().rowCount(), TListModel::FirstBatch + TListModel::Batch);
    QCOMPARE(selectedRows().size(), model().rowCount());
    QCOMPARE(W->SelectedKeys().size(), open.size());
    // A click of the user's own makes the selection what the grid shows.
    clickRow(0, Qt::ControlModifier);
    QCOMPARE(W->SelectedKeys().size(), model().rowCount() - 1);
    QVERIFY(!W->SelectedKeys().contains(model().Row(0).IDKEY));
}

void TestListWindow::selectByCompletion_data()
{
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("current");
    // With completed notes shown, rows match note indices. current is the last selected row.
    QTest::newRow("completed") << true << QList<int>{1, 3, 6} << 6;
    QTest::newRow("not completed") << false << QList<int>{0, 2, 4, 5, 7} << 7;
}

void TestListWindow::selectByCompletion()
{
    QFETCH(bool, completed);
    QFETCH(QList<int>, rows);
    QFETCH(int, current);
    W->checkCompleted->click();
    settle();
    // Row 0 is selected first, so the action must replace the selection rather than add to it.
    clickRow(0);
    if (completed)
        W->actGridSelComplete->trigger();
    else
        W->actGridSelUnComplete->trigger();
    settle();
    QCOMPARE(selectedRows(), rows);
    QCOMPARE(W->dbGrid->currentIndex().row(), current);
}

void TestListWindow::selectCompletedWithoutAny()
{
    W->checkCompleted->click();
    W->editSearch->setText(QStringLiteral("レポート"));
    // A second open note that matches the search, so the result holds two open rows and no
    // completed one.
    AddNote(Db->module(), {"レポート2", "", TDateTime::fromDate(2026, 3, 1)});
    W->RefreshList();
    settle();
    QCOMPARE(model().rowCount(), 2);
    clickRow(0);
    W->actGridSelCompleteExecute();
    settle();
    // With no completed note to pick, the selection ends up empty and the current row is 1, the
    // last row.
    QCOMPARE(selectedRows(), QList<int>());
    QCOMPARE(W->dbGrid->currentIndex().row(), 1);
}

void TestListWindow::clearAll()
{
    W->actGridSelAllExecute();
    settle();
    // All five open notes are selected.
    QCOMPARE(selectedRows().size(), 5);
    W->actGridClearAll->trigger();
    QCOMPARE(selectedRows(), QList<int>());
}

void TestListWindow::shiftClickRange_data()
{
    QTest::addColumn<QList<int>>("plain"); // plain clicks, the last sets the anchor
    QTest::addColumn<QList<int>>("ctrl");  // then ctrl-clicks (each sets the anchor too)
    QTest::addColumn<QList<int>>("shift"); // then shift-clicks
    QTest::addColumn<QList<int>>("selected");
    QTest::newRow("downwards") << QList<int>{1} << QList<int>{} << QList<int>{4}
                               << QList<int>{1, 2, 3, 4};
    QTest::newRow("upwards") << QList<int>{6} << QList<int>{} << QList<int>{2}
                             << QList<int>{2, 3, 4, 5, 6};
    QTest::newRow("on the anchor itself")
        << QList<int>{3} << QList<int>{} << QList<int>{3} << QList<int>{3};
    QTest::newRow("added to what was selected")
        << QList<int>{0} << QList<int>{7} << QList<int>{5} << QList<int>{0, 5, 6, 7};
    QTest::newRow("anchor from the last plain click")
        << QList<int>{1, 5} << QList<int>{} << QList<int>{6} << QList<int>{5, 6};
    // A second range from the same anchor adds to the first, never trims it.
    QTest::newRow("a shorter second range keeps the first")
        << QList<int>{3} << QList<int>{} << QList<int>{6, 4} << QList<int>{3, 4, 5, 6};
    QTest::newRow("ranges on both sides of the anchor")
        << QList<int>{3} << QList<int>{} << QList<int>{5, 1} << QList<int>{1, 2, 3, 4, 5};
}

void TestListWindow::shiftClickRange()
{
    QFETCH(QList<int>, plain);
    QFETCH(QList<int>, ctrl);
    QFETCH(QList<int>, shift);
    QFETCH(QList<int>, selected);
    W->checkCompleted->click();
    settle();
    for (const int r : plain)
        clickRow(r);
    for (const int r : ctrl)
        clickRow(r, Qt::ControlModifier);
    for (const int r : shift)
        clickRow(r, Qt::ShiftModifier);
    QCOMPARE(selectedRows(), selected);
    QCOMPARE(W->dbGrid->currentIndex().row(), shift.last());
}

// --- look and size -----------------------------------------------------------------

void TestListWindow::rowColours_data()
{
    // background is the expected colour of the cell's left edge.
    QTest::addColumn<int>("row"); // with completed notes shown; row 0 is current
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<QColor>("background"); // invalid: the palette's base or highlight
    QTest::newRow("open note") << 2 << false << false << QColor();
    QTest::newRow("completed note") << 3 << false << false << QColor(0xC0, 0xC0, 0xC0);
    QTest::newRow("selected open note") << 4 << true << false << QColor(0xA6, 0xCA, 0xF0);
    QTest::newRow("selected completed note") << 6 << true << false << QColor(0x80, 0x80, 0x80);
    QTest::newRow("current row, grid without focus")
        << 0 << false << false << QColor(0xA6, 0xCA, 0xF0);
    // With focus, the current row takes the palette's highlight; without focus, it shows the same
    // colour as a selected row.
    QTest::newRow("current row of the focused grid") << 0 << false << true << QColor();
}

void TestListWindow::rowColours()
{
    QFETCH(int, row);
    QFETCH(bool, select);
    QFETCH(bool, focus);
    QFETCH(QColor, background);
    W->checkCompleted->click();
    settle();
    setCurrent(0);
    if (select)
        W->dbGrid->selectionModel()->select(model().index(row, 0), QItemSelectionModel::Select |
                                                                       QItemSelectionModel::Rows);
    if (focus) {
        W->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(W.get()));
        W->dbGrid->setFocus();
        QTRY_VERIFY(W->dbGrid->hasFocus());
    } else {
        W->editSearch->setFocus();
    }
    // Resolves the invalid case to the palette's highlight when the grid has focus and to its base
    // colour otherwise.
    if (!background.isValid())
        background = W->dbGrid->palette().color(QPalette::Active,
                                                focus ? QPalette::Highlight : QPalette::Base);
    const QImage shot = W->dbGrid->viewport()->grab().toImage();
    const QRect cell = W->dbGrid->visualRect(model().index(row, TListModel::colPRIORITY));
    // The cell's left edge: the number is right-aligned, the grid line at the right.
    const QPoint p(cell.left() + 3, cell.center().y());
    // The point is scaled by the image's device pixel ratio, so sampling also works on
    // high-density screens.
    QCOMPARE(shot.pixelColor(p * shot.devicePixelRatio()).rgb(), background.rgb());
}

// Dark pixels the indicator column shows beside a row.
static int markPixels(QHeaderView* indicator, int row)
{
    const QImage img = indicator->viewport()->grab().toImage();
    const int top = indicator->sectionViewportPosition(row);
    int dark = 0;
    // Skips one pixel on each edge of the section, so border lines are not counted. The threshold
    // 90 counts only dark pixels.
    for (int y = top + 1; y < top + indicator->sectionSize(row) - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x)
            if (qGray(img.pixel(x, y)) < 90)
                ++dark;
    return dark;
}

void TestListWindow::rowIndicatorMarksTheCurrentRow()
{
    QHeaderView* indicator = W->dbGrid->verticalHeader();
    QVERIFY(indicator->isVisible());
    // The vertical header serves as a narrow current-row indicator rather than showing row
    // numbers.
    QCOMPARE(indicator->width(), 14);
    QCOMPARE(W->dbGrid->currentIndex().row(), 0);
    // At least 8 dark pixels beside the current row; other rows have none.
    QVERIFY(markPixels(indicator, 0) >= 8);
    QCOMPARE(markPixels(indicator, 2), 0);
    clickRow(2);
    // Clicking row 2 moves the mark there and clears it from rows 0 and 1.
    QVERIFY(markPixels(indicator, 2) >= 8);
    QCOMPARE(markPixels(indicator, 0), 0);
    QCOMPARE(markPixels(indicator, 1), 0);
    // No number or text beside the rows.
    QVERIFY(model().headerData(2, Qt::Vertical).toString().isEmpty());
}

void TestListWindow::fitMemoColumn_data()
{
    QTest::addColumn<int>("width");
    // The columns whose widths, besides a 40-pixel margin, come out of the memo column's width.
    // The thresholds are 700/701 for the type column and 800/801 for the group.
    QTest::addColumn<QList<int>>("subtracted");
    QTest::newRow("700: date, title, priority") << 700 << QList<int>{0, 1, 3};
    QTest::newRow("701: and the type") << 701 << QList<int>{0, 1, 3, 4};
    QTest::newRow("800: and the type") << 800 << QList<int>{0, 1, 3, 4};
    QTest::newRow("801: and the group") << 801 << QList<int>{0, 1, 3, 4, 5};
    QTest::newRow("1200") << 1200 << QList<int>{0, 1, 3, 4, 5};
}

void TestListWindow::fitMemoColumn()
{
    QFETCH(int, width);
    QFETCH(QList<int>, subtracted);
    auto expected = [&](int w) {
        // Example: at 700 the memo gets 700 - 40 minus the widths of columns 0, 1 and 3.
        int memo = w - 40;
        for (const int c : subtracted)
            memo -= W->dbGrid->columnWidth(c);
        return memo;
    };
    // Every case starts from 600, so the resize to width is a change of more than ten pixels and
    // triggers a fit.
    W->resize(600, 500); // the narrowest the header panel allows is a little less
    QTRY_COMPARE(W->dbGrid->width(), 600);
    W->resize(width, 500);
    QTRY_COMPARE(W->dbGrid->width(), width);
    // FLastGridWidth records the grid width at the last fit.
    QCOMPARE(W->FLastGridWidth, width);
    QCOMPARE(W->dbGrid->columnWidth(TListModel::colMEMO), expected(width));
    // Exactly ten pixels leave the columns alone; eleven fit again.
    const int before = W->dbGrid->columnWidth(TListModel::colMEMO);
    // A change of exactly ten pixels does not refit, and the recorded width stays put.
    W->resize(width - 10, 500);
    QTRY_COMPARE(W->dbGrid->width(), width - 10);
    QCOMPARE(W->dbGrid->columnWidth(TListModel::colMEMO), before);
    QCOMPARE(W->FLastGridWidth, width);
    // Eleven pixels of change refit, and the new width is recorded.
    W->resize(width + 11, 500);
    QTRY_COMPARE(W->dbGrid->width(), width + 11);
    QCOMPARE(W->FLastGridWidth, width + 11);
}

void TestListWindow::searchFieldLength()
{
    W->radioBody->click();
    // 400 characters exceed the limit. The text is cut to MaxSearchLength and the list stays open
    // with no error reported.
    W->editSearch->setText(QString(400, u'長'));
    settle();
    QCOMPARE(W->editSearch->text().size(), MaxSearchLength);
    QCOMPARE(P->errors, QStringList());
    QVERIFY(W->isListOpen());
}

QTEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
