/*
 * Exercises the desktop's note list over a real database through NoteFixture: the select
 * statement, which notes a load brings (user, groups, priority, completion, FusenMax, peeled-off
 * notes), their order, and beeps. It also covers the cascade and tile arrangements, screen
 * changes, the periodic priority refresh, link recognition and opening, and the search that
 * appends link lines. Most tests add rows with the fixture, call LoadDesktopNotes through load(),
 * then compare keys, geometries or columns. Time is the program's clock in F->P, moved with
 * advanceDays and advanceMinutes rather than waited for.
 */
#include "NoteFixture.h"
#include "notes/DesktopSelect.h"
#include "notes/NoteText.h"

#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QTextEdit>

// The desktop over a real database: which notes come to it, the peeled-off
// notes, the arrangements, the periodic refresh, links and the search.
class TestDesktop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void statementLines_data();
    void statementLines();
    void groupVisibility_data();
    void groupVisibility();
    void fusenMaxReached();
    void completedOnlyWhenAnchored();
    void strictlyAboveLowPriority();
    void onlyTheUsersNotes();
    void loadOrder();
    void rankedByTheProgramsClock();
    void peeledOffUntilThePriorityRises();
    void peeledOffTwice();
    void reloadKeepsPeeledNotesAway();
    void openingAPeeledNoteByKey();
    void beepOncePerLoad_data();
    void beepOncePerLoad();
    void openNoteByKeyBringsForward();
    void failedLoadRestoresTimerAndFlag();

    void cascadeOn1280();
    void tileFiveNotes();
    void loadArrangesByAlignType_data();
    void loadArrangesByAlignType();
    void groupArrangementHere_data();
    void groupArrangementHere();
    void resumeAfterCascade();
    void notesComeBackFromARemovedScreen_data();
    void notesComeBackFromARemovedScreen();
    void refreshPriorities();

    void linksMarkedInTheBody();
    void openingLinks_data();
    void openingLinks();
    void linkTagCopied();
    void searchAppendsLinkTags();
    void searchWithoutMatchStillMarksChanged();
    void searchPanelByKeyboard();
    void newNoteMenu();

private:
    // Each test and each data row gets a fresh fixture from init, freed again in cleanup.
    NoteFixture* F = nullptr;
    QList<int32_t> load(bool arrange = false, bool beep = false);
};

void TestDesktop::init()
{
    F = new NoteFixture;
}

void TestDesktop::cleanup()
{
    delete F;
    F = nullptr;
}

// Returns the keys of the open notes in the desktop's order after the load, whether or not the
// load added any.
QList<int32_t> TestDesktop::load(bool arrange, bool beep)
{
    F->desktop().LoadDesktopNotes(arrange, beep);
    return F->openKeys();
}

// --- which notes come to the desktop ---------------------------------------------------

void TestDesktop::statementLines_data()
{
    // One flag per group. Group 0 is never added with addGroup, yet its visibility is still set
    // and read.
    QTest::addColumn<QList<bool>>("visible"); // groups 0 to 3
    QTest::addColumn<QString>("groupLine");
    QTest::newRow("all visible: no group line") << QList<bool>{true, true, true, true} << QString();
    QTest::newRow("all hidden: no group line")
        << QList<bool>{false, false, false, false} << QString();
    QTest::newRow("1 and 3 visible")
        << QList<bool>{false, true, false, true} << QStringLiteral("and FGROUP in ('1','3')");
    QTest::newRow("one visible") << QList<bool>{true, false, false, false}
                                 << QStringLiteral("and FGROUP in ('0')");
}

void TestDesktop::statementLines()
{
    QFETCH(QList<bool>, visible);
    QFETCH(QString, groupLine);
    // Groups 1 to 3 are added visible, and then every group, 0 included, takes the row's flag.
    for (int32_t id = 1; id <= 3; ++id)
        F->addGroup(id, QStringLiteral("G%1").arg(id), true);
    for (int32_t id = 0; id <= 3; ++id)
        F->setGroupVisible(id, visible[id]);
    QStringList expected{QStringLiteral("select * from VW_Fusen where USERID=:USERID"),
                         QStringLiteral("and (COMPLETED=0 or (COMPLETED=1 and ANCHOR=1))"),
                         QStringLiteral("and PRIORITY > :LOWPRIORITY")};
    // The group line appears only when some but not all groups are visible, and it quotes each
    // visible group id.
    if (!groupLine.isEmpty())
        expected << groupLine;
    expected << QStringLiteral("order by ANCHOR desc,PRIORITY desc,STIME desc");
    QCOMPARE(DesktopSelectLines(F->groups), expected);
}

void TestDesktop::groupVisibility_data()
{
    QTest::addColumn<QList<bool>>("visible"); // groups 0, 1, 2
    QTest::addColumn<QList<int>>("shown");    // the groups whose note comes
    QTest::newRow("all visible") << QList<bool>{true, true, true} << QList<int>{0, 1, 2};
    // No group line is written when all are hidden, so every group's note comes, the same as when
    // all are visible.
    QTest::newRow("all hidden: every group")
        << QList<bool>{false, false, false} << QList<int>{0, 1, 2};
    QTest::newRow("one visible, two hidden") << QList<bool>{false, true, false} << QList<int>{1};
    QTest::newRow("two visible, one hidden") << QList<bool>{true, false, true} << QList<int>{0, 2};
}

void TestDesktop::groupVisibility()
{
    QFETCH(QList<bool>, visible);
    QFETCH(QList<int>, shown);
    F->addGroup(1, QStringLiteral("仕事"), true);
    F->addGroup(2, QStringLiteral("家"), true);
    QList<int32_t> keys;
    for (int32_t g = 0; g <= 2; ++g) {
        keys << F->addNote(QStringLiteral("N%1").arg(g), 50 + g, g);
        F->setGroupVisible(g, visible[g]);
    }
    QSet<int32_t> expected;
    for (int g : shown)
        expected << keys[g];
    const QList<int32_t> open = load();
    QCOMPARE(QSet<int32_t>(open.begin(), open.end()), expected);
}

void TestDesktop::fusenMaxReached()
{
    // AlignType 2 makes an arranging load tile the notes, which the geometry checks below rely on.
    F->settings.FusenMax = 2;
    F->settings.AlignType = 2;
    F->settings.Beep = true;
    const int32_t p70 = F->addNote(QStringLiteral("70"), 70);
    const int32_t p50 = F->addNote(QStringLiteral("50"), 50);
    const int32_t p40 = F->addNote(QStringLiteral("40"), 40);
    // opened from the list: they count, whatever their priority
    F->desktop().OpenNoteByKey(p40);
    F->desktop().OpenNoteByKey(p50);
    // The two notes already open fill FusenMax, so p70 is not added despite its higher priority.
    // The list is re-sorted by priority and nothing new means no beep.
    QCOMPARE(load(true, true), (QList<int32_t>{p50, p40})); // nothing added, but sorted
    QVERIFY(!F->openKeys().contains(p70));
    QCOMPARE(F->P.beeps, 0);
    // and arranged as asked
    QCOMPARE(F->desktop().notes().at(0)->geometry(), QRect(0, 0, 200, 90));
    QCOMPARE(F->desktop().notes().at(1)->geometry(), QRect(200, 0, 200, 90));
}

void TestDesktop::completedOnlyWhenAnchored()
{
    NoteFixture::Note n;
    n.type = F->constType(50);
    n.completed = true;
    n.anchor = true;
    const int32_t anchored = F->addNote(n);
    n.anchor = false;
    F->addNote(n);
    // Of two completed notes only the anchored one passes the COMPLETED/ANCHOR line.
    QCOMPARE(load(), QList<int32_t>{anchored});
}

void TestDesktop::strictlyAboveLowPriority()
{
    F->settings.LowPriority = 40;
    F->addNote(QStringLiteral("at"), 40);
    const int32_t above = F->addNote(QStringLiteral("above"), 41);
    // PRIORITY > :LOWPRIORITY is strict, so priority 40 stays away at LowPriority 40.
    QCOMPARE(load(), QList<int32_t>{above});
    // with the default 0, priority 0 never comes
    F->desktop().CloseAllNotes();
    F->settings.LowPriority = 0;
    F->addNote(QStringLiteral("zero"), 0);
    // At LowPriority 0 the notes at 40 and 41 come, but the priority-0 note does not: 2.
    QCOMPARE(load().size(), 2);
}

void TestDesktop::onlyTheUsersNotes()
{
    NoteFixture::Note n;
    n.type = F->constType(50);
    n.user = QStringLiteral("Someone");
    F->addNote(n);
    n.user = QStringLiteral("DefaultUser");
    const int32_t mine = F->addNote(n);
    // The note of "Someone" is left out. "DefaultUser" is the fixture's UserID, the value
    // failedLoadRestoresTimerAndFlag restores.
    QCOMPARE(load(), QList<int32_t>{mine});
}

void TestDesktop::loadOrder()
{
    const int32_t p30 = F->addNote(QStringLiteral("a"), 30);
    const int32_t p70 = F->addNote(QStringLiteral("b"), 70);
    // p50new's 5 against p50old's 20 makes it the later start, so it comes first among the two at
    // 50.
    const int32_t p50old = F->addNote(QStringLiteral("c"), 50, 0, 20);
    const int32_t p50new = F->addNote(QStringLiteral("d"), 50, 0, 5);
    NoteFixture::Note n;
    n.type = F->constType(10);
    n.anchor = true;
    const int32_t anchored = F->addNote(n);
    // the statement brings the anchored note first; the desktop's order is
    // the note order: priority, then the later start
    QCOMPARE(load(), (QList<int32_t>{p70, p50new, p50old, p30, anchored}));
    for (TFusenForm* w : F->desktop().notes()) {
        QVERIFY(w->isVisible());
        QVERIFY(!w->FModified);
    }
    QVERIFY(F->desktop().notesReady());
}

void TestDesktop::rankedByTheProgramsClock()
{
    // A note of the standard type a week ahead: 31 now, 60 at its start.
    // The load ranks it at the program's moment, the one its window keeps
    // computing with, and the window starts with that number.
    NoteFixture::Note n;
    n.title = QStringLiteral("week ahead");
    n.type = 1;
    n.startDaysAgo = -7;
    const int32_t id = F->addNote(n);
    F->settings.LowPriority = 50;
    // The clock moves to the note's start, so its priority reaches 60, above LowPriority 50.
    F->P.advanceDays(7);
    QCOMPARE(load(), QList<int32_t>{id});
    TFusenForm* w = F->desktop().notes().first();
    // The window's number equals a fresh calculation at the program's clock, not at the wall
    // clock.
    QCOMPARE(w->FPriority, CalcPriority(w->PriorityParams(), F->P.now()));
    QVERIFY(w->FPriority > 50);
    F->desktop().CloseAllNotes();
    F->P.advanceDays(-7);
    // Back a week the priority is 31, which is not above 50, so nothing loads.
    QCOMPARE(load(), QList<int32_t>{});
}

void TestDesktop::peeledOffUntilThePriorityRises()
{
    const int32_t id = F->addNote(QStringLiteral("peel"), 40);
    QCOMPARE(load(), QList<int32_t>{id});
    F->desktop().notes().first()->actCloseExecute(Qt::NoModifier);
    // Closing peels the note off and records its key with the priority it had at closing, 40.
    QCOMPARE(F->desktop().peeled(), (TPeeledList{{id, 40}}));
    QCOMPARE(load(), QList<int32_t>{});
    F->setNoteType(id, F->constType(30));
    // A peeled note stays away until its priority is strictly above the recorded 40: 30 keeps it
    // away, 41 brings it back.
    QCOMPARE(load(), QList<int32_t>{});
    F->setNoteType(id, F->constType(41));
    QCOMPARE(load(), QList<int32_t>{id});
}

void TestDesktop::peeledOffTwice()
{
    const int32_t id = F->addNote(QStringLiteral("twice"), 40);
    load();
    F->desktop().notes().first()->actCloseExecute(Qt::NoModifier);
    F->setNoteType(id, F->constType(60));
    QCOMPARE(load(), QList<int32_t>{id});
    F->desktop().notes().first()->actCloseExecute(Qt::NoModifier);
    // Peeling again appends a second entry rather than replacing the first.
    QCOMPARE(F->desktop().peeled(), (TPeeledList{{id, 40}, {id, 60}}));
    // the first entry decides: above 40 is enough
    F->setNoteType(id, F->constType(50));
    QCOMPARE(load(), QList<int32_t>{id});
}

void TestDesktop::reloadKeepsPeeledNotesAway()
{
    const int32_t kept = F->addNote(QStringLiteral("kept"), 60);
    const int32_t peeled = F->addNote(QStringLiteral("peeled"), 50);
    load();
    F->desktop().FindNote(peeled)->actCloseExecute(Qt::NoModifier);
    F->desktop().ReloadNotes();
    // ReloadNotes applies the peeled list the same way as a load.
    QCOMPARE(F->openKeys(), QList<int32_t>{kept});
}

void TestDesktop::openingAPeeledNoteByKey()
{
    const int32_t id = F->addNote(QStringLiteral("back"), 40);
    load();
    F->desktop().notes().first()->actCloseExecute(Qt::NoModifier);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w && w->isVisible());
    // Opening by key takes the note off the peeled list.
    QVERIFY(F->desktop().peeled().isEmpty());
    // CloseAllNotes does not peel, so the next load brings the note straight back.
    F->desktop().CloseAllNotes(); // closed, not peeled
    QCOMPARE(load(), QList<int32_t>{id});
}

void TestDesktop::beepOncePerLoad_data()
{
    QTest::addColumn<int>("newNotes");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<int>("beeps");
    QTest::newRow("two added: one beep") << 2 << true << 1;
    QTest::newRow("none added: silence") << 0 << true << 0;
    QTest::newRow("Beep off") << 2 << false << 0;
}

void TestDesktop::beepOncePerLoad()
{
    QFETCH(int, newNotes);
    QFETCH(bool, beep);
    QFETCH(int, beeps);
    F->addNote(QStringLiteral("already"), 60);
    load();
    for (int i = 0; i < newNotes; ++i)
        F->addNote(QStringLiteral("new %1").arg(i), 50);
    // The one already open plus the new ones are open afterwards, whatever the beep setting.
    QCOMPARE(load(false, beep).size(), 1 + newNotes);
    // Two notes added still give a single beep, and none added gives silence.
    QCOMPARE(F->P.beeps, beeps);
}

void TestDesktop::openNoteByKeyBringsForward()
{
    const int32_t id = F->addNote(QStringLiteral("once"), 50);
    TFusenForm* first = F->desktop().OpenNoteByKey(id);
    QVERIFY(first);
    // A second open of the same key returns the existing window instead of making another.
    QCOMPARE(F->desktop().OpenNoteByKey(id), first);
    QCOMPARE(F->desktop().notes().size(), 1);
    // A key with no row gives nullptr and adds no window.
    QCOMPARE(F->desktop().OpenNoteByKey(id + 1000), nullptr);
    QCOMPARE(F->desktop().notes().size(), 1);
}

void TestDesktop::failedLoadRestoresTimerAndFlag()
{
    F->addNote(QStringLiteral("n"), 50);
    F->settings.UserID = QStringLiteral("u").repeated(300); // longer than the column
    F->timer.start(60000);
    // The 300-character UserID exceeds the column, so the load throws EDatabaseError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, F->desktop().LoadDesktopNotes(true, false));
    // After the throw the timer runs again, notesReady is back, no savepoint is left open and the
    // error was shown only once.
    QVERIFY(F->timer.isActive());
    QVERIFY(F->desktop().notesReady());
    QVERIFY(F->db().Savepoints().isEmpty());
    QCOMPARE(F->P.errors.size(), 1); // shown once, by the database module
    F->settings.UserID = QStringLiteral("DefaultUser");
    // The same desktop loads normally afterwards, so the failure left no state blocking the next
    // load.
    QCOMPARE(load().size(), 1);
    QVERIFY(F->timer.isActive());
}

// --- arrangement ---------------------------------------------------------------------

void TestDesktop::cascadeOn1280()
{
    QList<int32_t> keys;
    for (int p : {70, 60, 50, 40})
        keys << F->addNote(QStringLiteral("P%1").arg(p), p);
    NoteFixture::Note n;
    n.type = F->constType(80);
    n.anchor = true;
    n.bounds = QRect(10, 500, 300, 120);
    const int32_t anchored = F->addNote(n);
    load();
    // The cascade is 250x90 and placed at left 1030, so its right edge reaches 1280, with a top
    // step of 20.
    F->desktop().actCascadeExecute();
    // the last of the order is placed first, at Top 0; the first of the
    // order is placed last, at the greatest offset, behind all the others
    QCOMPARE(F->desktop().FindNote(keys[3])->geometry(), QRect(1030, 0, 250, 90));
    QCOMPARE(F->desktop().FindNote(keys[2])->geometry(), QRect(1030, 20, 250, 90));
    QCOMPARE(F->desktop().FindNote(keys[1])->geometry(), QRect(1030, 40, 250, 90));
    QCOMPARE(F->desktop().FindNote(keys[0])->geometry(), QRect(1030, 60, 250, 90));
    // The anchored note keeps its stored place and is not marked modified.
    QCOMPARE(F->desktop().FindNote(anchored)->geometry(), QRect(10, 500, 300, 120));
    // Moved notes are marked modified so that their new place gets stored.
    QVERIFY(F->desktop().FindNote(keys[0])->FModified);
    QVERIFY(!F->desktop().FindNote(anchored)->FModified);
}

void TestDesktop::tileFiveNotes()
{
    QList<int32_t> keys;
    for (int p : {90, 80, 70, 60, 50})
        keys << F->addNote(QStringLiteral("P%1").arg(p), p);
    load();
    F->desktop().actTileExecute();
    // Tiling goes in the note order, three to a row of 200x90, so the fourth and fifth start the
    // row at top 90.
    const QList<QRect> expected{QRect(0, 0, 200, 90), QRect(200, 0, 200, 90),
                                QRect(400, 0, 200, 90), QRect(0, 90, 200, 90),
                                QRect(200, 90, 200, 90)};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(F->desktop().FindNote(keys[i])->geometry(), expected[i]);
}

void TestDesktop::loadArrangesByAlignType_data()
{
    QTest::addColumn<int>("alignType");
    QTest::addColumn<QRect>("first");
    // 200, 200, 300, 120 is where the fixture's notes start when no bounds are given, and type 0
    // leaves them there.
    QTest::newRow("0: where they were") << 0 << QRect(200, 200, 300, 120);
    // There are two notes, so the first in the order is placed last, at the second step, top 20.
    QTest::newRow("1: cascaded") << 1 << QRect(1030, 20, 250, 90);
    QTest::newRow("2: tiled, as the tray does") << 2 << QRect(0, 0, 200, 90);
}

void TestDesktop::loadArrangesByAlignType()
{
    QFETCH(int, alignType);
    QFETCH(QRect, first);
    F->settings.AlignType = alignType;
    F->addNote(QStringLiteral("a"), 60);
    F->addNote(QStringLiteral("b"), 50);
    load(true);
    QCOMPARE(F->desktop().notes().first()->geometry(), first);
    // closing saved the arranged place; a load that is not asked to arrange
    // brings the notes back there
    F->desktop().CloseAllNotes();
    // AlignType is changed to show that the unarranged load below ignores it.
    F->settings.AlignType = 2;
    load(false);
    QCOMPARE(F->desktop().notes().first()->geometry(), first);
}

void TestDesktop::groupArrangementHere_data()
{
    QTest::addColumn<bool>("tile");
    QTest::addColumn<bool>("groupOnly");
    QTest::addColumn<bool>("hereAnchored");
    QTest::addColumn<QList<QRect>>("after"); // here (group 1), other of group 1, group 2
    const QRect here(100, 100, 300, 120);
    // The cascade keeps sizes and starts at the here note's corner. The later group-1 note is
    // placed first at 100,100 and the here note 20 lower. Group 2 stays put.
    QTest::newRow("cascade this group")
        << false << true << false
        << QList<QRect>{QRect(100, 120, 300, 120), QRect(100, 100, 300, 120),
                        QRect(700, 600, 300, 120)};
    // The anchored here note stays, and the other group-1 note takes the first step below it.
    QTest::newRow("cascade this group from an anchored note")
        << false << true << true
        << QList<QRect>{here, QRect(100, 120, 300, 120), QRect(700, 600, 300, 120)};
    // A tile from here lays all three in one row from 100,100, each 300 wide.
    QTest::newRow("tile all from here")
        << true << false << false
        << QList<QRect>{QRect(100, 100, 300, 120), QRect(400, 100, 300, 120),
                        QRect(700, 100, 300, 120)};
    // The anchored here note stays, and only its group's other note goes just right of it at 400.
    QTest::newRow("tile this group from an anchored note: right of it")
        << true << true << true
        << QList<QRect>{here, QRect(400, 100, 300, 120), QRect(700, 600, 300, 120)};
}

void TestDesktop::groupArrangementHere()
{
    QFETCH(bool, tile);
    QFETCH(bool, groupOnly);
    QFETCH(bool, hereAnchored);
    QFETCH(QList<QRect>, after);
    F->addGroup(1, QStringLiteral("仕事"), true);
    F->addGroup(2, QStringLiteral("家"), true);
    const QList<QRect> start{QRect(100, 100, 300, 120), QRect(500, 400, 300, 120),
                             QRect(700, 600, 300, 120)};
    QList<TFusenForm*> notes;
    const QList<int> priorities{70, 60, 50};
    const QList<int32_t> groups{1, 1, 2};
    for (int i = 0; i < 3; ++i) {
        NoteFixture::Note n;
        n.type = F->constType(priorities[i]);
        n.group = groups[i];
        n.bounds = start[i];
        n.anchor = i == 0 && hereAnchored;
        notes << F->desktop().OpenNoteByKey(F->addNote(n));
    }
    if (tile)
        F->desktop().TileHere(notes[0], groupOnly);
    else
        F->desktop().CascadeHere(notes[0], groupOnly);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(notes[i]->geometry(), after[i]);
}

void TestDesktop::notesComeBackFromARemovedScreen_data()
{
    QTest::addColumn<QRect>("left");
    QTest::addColumn<QRect>("shown");
    // The primary screen (0,0 1280x1000) stays; the one to its right goes.
    QTest::newRow("on the removed screen")
        << QRect(1500, 300, 300, 120) << QRect(980, 300, 300, 120);
    // Left 1240 is still on the primary, so the note is left where it is.
    QTest::newRow("its corner still reachable")
        << QRect(1240, 300, 300, 120) << QRect(1240, 300, 300, 120);
    QTest::newRow("on the remaining screen")
        << QRect(200, 200, 300, 120) << QRect(200, 200, 300, 120);
    // Wider than the primary, the note is clamped to left 0 and width 1280.
    QTest::newRow("larger than what is left")
        << QRect(1400, 100, 1500, 120) << QRect(0, 100, 1280, 120);
}

void TestDesktop::notesComeBackFromARemovedScreen()
{
    QFETCH(QRect, left);
    QFETCH(QRect, shown);
    const QRect primary(0, 0, 1280, 1000);
    F->P.setWorkAreas({primary, QRect(1280, 0, 1280, 1000)});
    NoteFixture::Note n;
    n.title = QStringLiteral("Far");
    n.type = F->constType(70);
    n.bounds = left;
    const int32_t id = F->addNote(n);
    load();
    TFusenForm* w = F->desktop().FindNote(id);
    QVERIFY(w);
    QCOMPARE(w->geometry(), left);

    F->P.setWorkAreas({primary});
    F->desktop().BringNotesIntoView();
    QCOMPARE(w->geometry(), shown);
    // Put back, it stays in view; stored, it comes back there.
    F->desktop().ResumeNotes();
    QCOMPARE(w->geometry(), shown);
    // Marked modified so SaveNote writes the new place into P_LEFT and P_WIDTH.
    w->FModified = true;
    QVERIFY(w->SaveNote());
    QCOMPARE(F->column(id, QStringLiteral("P_LEFT")), QString::number(shown.left()));
    QCOMPARE(F->column(id, QStringLiteral("P_WIDTH")), QString::number(shown.width()));
}

void TestDesktop::resumeAfterCascade()
{
    NoteFixture::Note n;
    n.type = F->constType(60);
    n.bounds = QRect(100, 100, 250, 90); // already the cascade's size
    const int32_t same = F->addNote(n);
    n.type = F->constType(50);
    n.bounds = QRect(400, 400, 300, 120);
    const int32_t resized = F->addNote(n);
    load();
    F->desktop().actCascadeExecute();
    const QRect cascaded = F->desktop().FindNote(resized)->geometry();
    // resized is second in the order, so the cascade placed it first, at top 0.
    QCOMPARE(cascaded, QRect(1030, 0, 250, 90));
    F->desktop().ResumeNotes();
    // A note whose size the cascade did not change goes back to its stored place.
    QCOMPARE(F->desktop().FindNote(same)->geometry(), QRect(100, 100, 250, 90));
    // resized by the cascade: that size change was remembered
    QCOMPARE(F->desktop().FindNote(resized)->geometry(), cascaded);
    // the note menu's single resume
    TFusenForm* w = F->desktop().FindNote(same);
    // Moved by hand, actResumeExecute returns this one note to its stored place.
    w->move(600, 600);
    w->actResumeExecute();
    QCOMPARE(w->geometry(), QRect(100, 100, 250, 90));
}

void TestDesktop::refreshPriorities()
{
    // an appointment three days ahead: its priority falls to 0 a day after it
    NoteFixture::Note n;
    // Type 3 three days ahead starts above 0 and below 80, as checked below.
    n.type = 3;
    n.startDaysAgo = -3;
    const int32_t id = F->addNote(n);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    const int before = w->FPriority;
    QVERIFY(before > 0 && before < 80);
    QVERIFY(!w->IsCompleted());
    F->P.advanceDays(3.5);
    // The refresh recomputes FPriority at the program's clock and shows it in brackets at the end
    // of the time label.
    F->desktop().RefreshNotePriorities();
    QCOMPARE(w->FPriority, CalcPriority(w->PriorityParams(), F->P.now()));
    QVERIFY(w->FPriority != before);
    QVERIFY(w->TimeLabel().endsWith(QStringLiteral("[%1]").arg(w->FPriority)));
    F->P.advanceDays(2);
    F->desktop().RefreshNotePriorities();
    // Two more days pass the day after the start, so the priority is 0 and AutoComplete marks the
    // note completed, with the completed header colour.
    QCOMPARE(w->FPriority, 0);
    QVERIFY(w->IsCompleted()); // AutoComplete
    QCOMPARE(w->headerColor(), QColor(254, 255, 254));
    // The completion lives only in the window until a save writes it.
    QCOMPARE(F->column(id, QStringLiteral("COMPLETED")), QStringLiteral("0")); // until saved
}

// --- links and search ------------------------------------------------------------------

void TestDesktop::linksMarkedInTheBody()
{
    const QString memo = QStringLiteral("first line\nsecond http://a.example/x y\n"
                                        "third fusen:12 \"T\"\nFUSEN:1 (mailto:m@example.jp)\n"
                                        "（fusen:34）です");
    NoteFixture::Note n;
    n.memo = memo;
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    // Finds the screen point of the character at s's first index plus offset, with offset 1 by
    // default to land inside the word.
    auto at = [&](const QString& s, int offset = 1) {
        return NoteFixture::charPoint(w, memo.indexOf(s) + offset);
    };
    QCOMPARE(w->GetLinkTextAt(at(QStringLiteral("http"))), QStringLiteral("http://a.example/x"));
    // Offset 0 on "x y" is the x, the link's last character, while offset 2 is the y after the
    // space, outside the link.
    QCOMPARE(w->GetLinkTextAt(at(QStringLiteral("x y"), 0)), QStringLiteral("http://a.example/x"));
    QVERIFY(!w->IsLinkAt(at(QStringLiteral("x y"), 2)));
    // Offset 7 is the 2 of fusen:12. The quoted title after it is not part of the link.
    QCOMPARE(w->GetLinkTextAt(at(QStringLiteral("fusen:12"), 7)), QStringLiteral("fusen:12"));
    QVERIFY(!w->IsLinkAt(at(QStringLiteral("\"T\""))));
    // Only lower-case fusen: is recognised, so FUSEN:1 is plain text.
    QVERIFY(!w->IsLinkAt(at(QStringLiteral("FUSEN"))));
    // Parentheses around a link are excluded, both the ASCII ones and the full-width ones around
    // fusen:34.
    QVERIFY(!w->IsLinkAt(at(QStringLiteral("(mailto"), 0)));
    QCOMPARE(w->GetLinkTextAt(at(QStringLiteral("mailto"))), QStringLiteral("mailto:m@example.jp"));
    QVERIFY(!w->IsLinkAt(at(QStringLiteral(")"), 0)));
    QCOMPARE(w->GetLinkTextAt(at(QStringLiteral("fusen:34"))), QStringLiteral("fusen:34"));
    QVERIFY(!w->IsLinkAt(at(QStringLiteral("）"), 0)));
    QVERIFY(!w->IsLinkAt(at(QStringLiteral("first"))));
    // in the link colour
    QTextCursor c(w->Body()->document());
    c.setPosition(memo.indexOf(QStringLiteral("http")) + 1);
    QCOMPARE(c.charFormat().foreground().color(), w->linkColor());
    // editing shows plain text; leaving marks the links again
    w->EnterEditMode();
    // In edit mode the text is plain, so no link is found even inside the address.
    QVERIFY(!w->IsLinkAt(NoteFixture::charPoint(w, memo.indexOf(QStringLiteral("http")) + 2)));
    w->LeaveEditMode();
    QVERIFY(w->IsLinkAt(at(QStringLiteral("http"))));
}

void TestDesktop::openingLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("noteOpens");
    QTest::newRow("web address: the desktop opens it")
        << QStringLiteral("https://example.jp/a?b=1")
        << QStringList{QStringLiteral("https://example.jp/a?b=1")} << false;
    QTest::newRow("note link: the note opens beside")
        << QStringLiteral("fusen:%1") << QStringList{} << true;
    QTest::newRow("note link with letters: nothing")
        << QStringLiteral("fusen:abc") << QStringList{} << false;
}

void TestDesktop::openingLinks()
{
    QFETCH(QString, link);
    QFETCH(QStringList, opened);
    QFETCH(bool, noteOpens);
    NoteFixture::Note target;
    target.title = QStringLiteral("target");
    target.bounds = QRect(900, 700, 240, 110);
    const int32_t targetId = F->addNote(target);
    // The note link row needs the target's key, known only after the target is added.
    if (link.contains(QLatin1String("%1")))
        link = link.arg(targetId);
    NoteFixture::Note n;
    n.memo = QStringLiteral("see ") + link + QStringLiteral(" now");
    n.bounds = QRect(100, 100, 300, 120);
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    // The memo starts with "see ", so index 6 is inside the link.
    const QPoint p = NoteFixture::charPoint(w, 6);
    NoteFixture::pressBody(w, p);
    // The two presses are 0.3 seconds apart on the program's clock.
    F->P.advanceMinutes(0.3 / 60.0);
    NoteFixture::pressBody(w, p);
    QCOMPARE(F->P.opened, opened);
    // Following a link does not switch the note into edit mode.
    QVERIFY(!w->IsEditMode());
    TFusenForm* t = F->desktop().FindNote(targetId);
    QCOMPARE(t != nullptr, noteOpens);
    // The source spans 100 to 400 across, so the target goes to its right at 400,100 and keeps its
    // 240x110.
    if (t) // more room to the right than below: to the right, its size kept
        QCOMPARE(t->geometry(), QRect(400, 100, 240, 110));
}

void TestDesktop::linkTagCopied()
{
    NoteFixture::Note n;
    n.title = QStringLiteral("say \"hi\"");
    const int32_t id = F->addNote(n);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    w->actLinkTagExecute();
    // The tag is the key followed by the title in double quotes, with each quote inside the title
    // doubled.
    QCOMPARE(F->P.clipboardText, QStringLiteral("fusen:%1 \"say \"\"hi\"\"\"").arg(id));
    // a linked note opened from a note near the right edge goes below it
    NoteFixture::Note other;
    other.bounds = QRect(900, 100, 300, 120);
    TFusenForm* from = F->desktop().OpenNoteByKey(F->addNote(other));
    from->OpenLinkedNote(id);
    // From a note at 900 there is no room to the right, so the linked note goes below it, at 100 +
    // 120 = 220.
    QCOMPARE(w->pos(), QPoint(900, 220));
}

void TestDesktop::searchAppendsLinkTags()
{
    NoteFixture::Note n;
    n.title = QStringLiteral("50 apples");
    const int32_t apples = F->addNote(n);
    n.title = QStringLiteral("price 150 yen");
    const int32_t price = F->addNote(n);
    n.title = QStringLiteral("five zero");
    n.memo = QStringLiteral("sold 50 off");
    const int32_t memo = F->addNote(n);
    n.title = QStringLiteral("quote \"50\"");
    n.memo.clear();
    n.completed = true;
    n.user = QStringLiteral("Someone");
    const int32_t quoted = F->addNote(n);
    n = NoteFixture::Note();
    n.title = QStringLiteral("nothing");
    n.memo = QStringLiteral("5 0");
    F->addNote(n);
    n.title = QStringLiteral("here");
    n.memo = QStringLiteral("start");
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));

    // "50 apples", "price 150 yen" and the memo "sold 50 off" match. So does the completed note of
    // another user, while "5 0" does not.
    w->SearchBox()->setText(QStringLiteral("50%"));
    w->SearchNotes();
    QStringList lines = w->BodyText().split(u'\n');
    // The appended lines follow the existing body line "start".
    QCOMPARE(lines.takeFirst(), QStringLiteral("start"));
    const QSet<QString> expected{SearchResultLine(apples, QStringLiteral("50 apples")),
                                 SearchResultLine(price, QStringLiteral("price 150 yen")),
                                 SearchResultLine(memo, QStringLiteral("five zero")),
                                 QStringLiteral("fusen:%1 \"quote \"50\"\"").arg(quoted)};
    QCOMPARE(QSet<QString>(lines.begin(), lines.end()), expected);
    QVERIFY(w->FModified);
    // the appended tags are links at once
    const int at = w->BodyText().indexOf(QStringLiteral("fusen:%1").arg(price));
    // The inserted tag is a link at once, without leaving and re-entering view mode.
    QCOMPARE(w->GetLinkTextAt(NoteFixture::charPoint(w, at + 2)),
             QStringLiteral("fusen:%1").arg(price));
    QVERIFY(w->SaveNote());
    // The stored memo holds the four tags, one per appended line.
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")).count(QStringLiteral("fusen:")), 4);
}

void TestDesktop::searchWithoutMatchStillMarksChanged()
{
    NoteFixture::Note n;
    n.title = QStringLiteral("here");
    n.memo = QStringLiteral("start");
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    w->SearchBox()->setText(QStringLiteral("no such text"));
    w->SearchNotes();
    QCOMPARE(w->BodyText(), QStringLiteral("start"));
    // The note counts as changed even though no line was appended.
    QVERIFY(w->FModified);
}

void TestDesktop::searchPanelByKeyboard()
{
    NoteFixture::Note n;
    n.title = QStringLiteral("findme");
    const int32_t found = F->addNote(n);
    n.title = QStringLiteral("here");
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    w->EnterEditMode(); // the search ends editing first
    // Escape leaves edit mode, and then the s key in view mode opens the search panel.
    QTest::keyClick(w->Body(), Qt::Key_Escape);
    QTest::keyClick(w->Body(), 's');
    QVERIFY(w->IsSearchShown());
    // The upper-case text still finds "findme".
    QTest::keyClicks(w->SearchBox(), QStringLiteral("FINDME")); // any case
    QTest::keyClick(w->SearchBox(), Qt::Key_Return);
    QVERIFY(!w->IsSearchShown());
    // The searching note had an empty memo, so the body is just the one result line, with no break
    // in front.
    QCOMPARE(w->BodyText(), SearchResultLine(found, QStringLiteral("findme")));
}

void TestDesktop::newNoteMenu()
{
    QMenu menu;
    F->desktop().BuildNewNoteMenu(&menu);
    QStringList labels;
    for (QAction* a : menu.actions())
        labels << a->text();
    // One entry per note type, in type order.
    QCOMPARE(labels, (QStringList{QStringLiteral("標準"), QStringLiteral("締め切り"),
                                  QStringLiteral("予定"), QStringLiteral("メモ"),
                                  QStringLiteral("フィード")}));
    // The second entry creates a type-2 note in group 0, in edit mode and already stored as one
    // row.
    menu.actions().at(1)->trigger();
    QCOMPARE(F->desktop().notes().size(), 1);
    TFusenForm* w = F->desktop().notes().first();
    QCOMPARE(w->FTypeID, 2);
    QCOMPARE(w->FGroupID, 0);
    QVERIFY(w->IsEditMode());
    QCOMPARE(F->count(), 1);
    // built again after the types changed, without doubling
    F->desktop().BuildNewNoteMenu(&menu);
    // Building again replaces the entries, so there are still five.
    QCOMPARE(menu.actions().size(), 5);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
