#include "ListFixture.h"
#include "db/Settings.h"
#include "list/ListActions.h"
#include "list/ListGrid.h"
#include "list/ListHost.h"
#include "list/ListModel.h"
#include "list/ListWindow.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
class TestHost : public TListHost
{
public:
    void OpenNoteByKey(int32_t) override {}
    void DiscardNote(int32_t) override {}
    void SetNoteCompleted(int32_t, bool) override {}
    QTimer& timer() override { return Timer; }
    QTimer Timer;
};

// The longest pause of the main thread's event loop while it runs.
class TStallMeter : public QObject
{
public:
    TStallMeter()
    {
        FTimer.setInterval(5);
        connect(&FTimer, &QTimer::timeout, this,
                [this] { FLongest = std::max(FLongest, FSince.restart()); });
        FSince.start();
        FTimer.start();
    }
    qint64 longest() const { return std::max(FLongest, FSince.elapsed()); }

private:
    QTimer FTimer;
    QElapsedTimer FSince;
    qint64 FLongest = 0;
};

constexpr int NoteCount = 3000; // 2,000 of them open
} // namespace

// The list statement off the main thread: a search the engine takes seconds
// over leaves the window responsive, a newer text cancels it, and the rows
// shown are always those of the latest text.
//
// The priority function of the test database is made slow on purpose, so
// every row a search lets through costs the engine about a millisecond.
class TestListAsync : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newerTextCancelsOlder();
    void latestTextWinsWhileTyping();
    void closingDuringQuery_data();
    void closingDuringQuery();
    void errorShownOnce();
    void selectAllThenComplete_data();
    void selectAllThenComplete();

private:
    void settle() { W->model().WaitForReader(); }
    void setPriorityBody(const QStringList& body);
    void makeSlow()
    {
        setPriorityBody({"  declare I integer = 0;", "begin",
                         QStringLiteral("  while (I < %1) do I = I + 1;").arg(Loops),
                         "  return 50;", "end"});
    }

    std::unique_ptr<TestPlatform> P;
    std::unique_ptr<TestDatabase> Db;
    TSettings Settings;
    TestHost Host;
    std::unique_ptr<TListWindow> W;
    QList<int32_t> Ids;
    qint64 SlowMs = 0; // the engine's time for the search "x"
    int Loops = 60000; // iterations per priority
};

void TestListAsync::setPriorityBody(const QStringList& body)
{
    QStringList sql{"alter function KWIL_PRIORITY (",
                    "  S TIMESTAMP, E TIMESTAMP,",
                    "  INITVAL INTEGER, SSPAN INTEGER, SVAL INTEGER, EVAL INTEGER, ESPAN INTEGER,",
                    "  CLOSEVAL INTEGER, T TIMESTAMP)",
                    "returns integer",
                    "as"};
    Db->exec(sql + body);
}

void TestListAsync::initTestCase()
{
    P = std::make_unique<TestPlatform>();
    Db = std::make_unique<TestDatabase>();
    Ids = AddNotes(Db->module(), NoteCount, QStringLiteral("DefaultUser"), "x");
    // The premise: the engine takes long over the search that lets every
    // row through. How long a loop takes depends on the machine and its
    // load: the loop grows until the search takes a second or more.
    for (int round = 0; round < 4 && SlowMs < 1000; ++round) {
        Loops =
            SlowMs == 0 ? Loops : int(Loops * std::min(10.0, 1500.0 / std::max<qint64>(SlowMs, 1)));
        makeSlow();
        QElapsedTimer t;
        t.start();
        TListModel model(Db->module());
        TListFilter f;
        f.UserID = QStringLiteral("DefaultUser");
        f.SearchText = QStringLiteral("x");
        model.Open(f, TListSort());
        model.WaitForReader();
        SlowMs = t.elapsed();
        QCOMPARE(model.rowCount(), TListModel::FirstBatch);
    }
    QVERIFY2(SlowMs >= 1000, qPrintable(QString::number(SlowMs)));
}

void TestListAsync::init()
{
    P->clear();
    W = std::make_unique<TListWindow>(Db->module(), Settings, Host);
    W->resize(800, 500);
    // Shown on a search nothing matches: quick.
    W->editSearch->setText(QStringLiteral("no such note"));
    W->show();
    QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    settle();
    QCOMPARE(W->model().rowCount(), 0);
}

void TestListAsync::cleanup()
{
    W.reset();
}

void TestListAsync::newerTextCancelsOlder()
{
    TStallMeter meter;
    W->editSearch->setText(QStringLiteral("x"));
    QTest::qWait(150); // the engine is inside the slow search now
    QVERIFY(W->isBusy());
    QCOMPARE(W->labelStatus->text(), QStringLiteral("検索中…"));
    QCOMPARE(W->dbGrid->viewport()->cursor().shape(), Qt::BusyCursor);

    QElapsedTimer t;
    t.start();
    W->editSearch->setText(QStringLiteral("x 00043"));
    QTRY_VERIFY_WITH_TIMEOUT(!W->isBusy(), 10000);
    const qint64 latest = t.elapsed();
    // The older search was stopped in the engine, not waited for.
    QVERIFY2(latest < SlowMs / 2,
             qPrintable(QStringLiteral("%1 of %2 ms").arg(latest).arg(SlowMs)));
    QVERIFY(W->model().CancelCount() >= 1);
    QCOMPARE(W->model().rowCount(), 1);
    QCOMPARE(W->model().Row(0).IDKEY, Ids[43]);
    QCOMPARE(W->labelStatus->text(), QStringLiteral("1 件"));
    QVERIFY(W->dbGrid->viewport()->cursor().shape() != Qt::BusyCursor);
    // A stopped search is no error.
    QCOMPARE(P->errors, QStringList());
    // Nothing older arrives afterwards.
    QTest::qWait(SlowMs);
    QCOMPARE(W->model().rowCount(), 1);
    QCOMPARE(W->model().Row(0).IDKEY, Ids[43]);
    // The window went on answering all along.
    QVERIFY2(meter.longest() < 300, qPrintable(QString::number(meter.longest())));
}

void TestListAsync::latestTextWinsWhileTyping()
{
    TStallMeter meter;
    // Typed a key at a time, each a slow search but the last.
    const QString text = QStringLiteral("x 01234");
    for (int i = 1; i <= text.size(); ++i) {
        W->editSearch->setText(text.left(i));
        QTest::qWait(40);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!W->isBusy(), 10000);
    QCOMPARE(W->model().rowCount(), 1);
    QCOMPARE(W->model().Row(0).IDKEY, Ids[1234]);
    QCOMPARE(W->model().sql(), BuildListSql(W->filter(), W->sort()));
    QCOMPARE(P->errors, QStringList());
    QVERIFY2(meter.longest() < 300, qPrintable(QString::number(meter.longest())));
}

void TestListAsync::closingDuringQuery_data()
{
    QTest::addColumn<bool>("destroy"); // else hidden
    QTest::newRow("window destroyed") << true;
    QTest::newRow("window hidden") << false;
}

void TestListAsync::closingDuringQuery()
{
    QFETCH(bool, destroy);
    W->editSearch->setText(QStringLiteral("x"));
    QTest::qWait(150);
    QVERIFY(W->isBusy());
    QElapsedTimer t;
    t.start();
    if (destroy)
        W.reset();
    else
        W->hide();
    const qint64 closing = t.elapsed();
    QVERIFY2(closing < 300, qPrintable(QString::number(closing)));
    if (!destroy) {
        QVERIFY(!W->isBusy());
        QVERIFY(!W->isListOpen());
        QTest::qWait(SlowMs); // the stopped search shows nothing
        QCOMPARE(W->model().rowCount(), 0);
        QVERIFY(W->labelStatus->text().isEmpty());
        // Shown again, the search runs anew.
        W->editSearch->setText(QStringLiteral("x 00007"));
        W->show();
        settle();
        QCOMPARE(W->model().rowCount(), 1);
        QCOMPARE(W->model().Row(0).IDKEY, Ids[7]);
    }
    QCOMPARE(P->errors, QStringList());
    // The database is there for the next statement.
    QCOMPARE(CompletedOf(Db->module(), Ids[1]), 0);
}

void TestListAsync::errorShownOnce()
{
    setPriorityBody({"begin", "  exception E_KWIL_PROTECTED 'test: no priority';", "end"});
    W->editSearch->setText(QStringLiteral("x 0001"));
    QTRY_VERIFY_WITH_TIMEOUT(!W->isBusy(), 10000);
    QTest::qWait(100);
    QCOMPARE(P->errors.size(), 1);
    QVERIFY2(P->errors[0].contains(QStringLiteral("test: no priority")), qPrintable(P->errors[0]));
    QVERIFY(!W->isListOpen());
    QCOMPARE(W->model().rowCount(), 0);
    QVERIFY(W->labelStatus->text().isEmpty());
    makeSlow();
    W->RefreshList();
    settle();
    QCOMPARE(W->model().rowCount(), 7); // the open ones of x 00010 .. x 00019
    QCOMPARE(P->errors.size(), 1);
}

void TestListAsync::selectAllThenComplete_data()
{
    QTest::addColumn<bool>("atOnce"); // completed before the keys have arrived
    QTest::newRow("after the selection") << false;
    QTest::newRow("at once") << true;
}

void TestListAsync::selectAllThenComplete()
{
    QFETCH(bool, atOnce);
    // Every note of the user, 2,000 open ones: the rows read are the first
    // hundred, the selection is all of them.
    W->editSearch->clear();
    settle();
    QCOMPARE(W->model().rowCount(), TListModel::FirstBatch);
    QList<int32_t> open;
    for (int i = 0; i < NoteCount; ++i)
        if (i % 3 != 0)
            open << Ids[i];
    W->dbGrid->selectionModel()->setCurrentIndex(W->model().index(5, 1),
                                                 QItemSelectionModel::NoUpdate);
    QElapsedTimer t;
    t.start();
    W->actGridSelAllExecute();
    if (!atOnce) {
        settle();
        const qint64 selecting = t.elapsed();
        // Without a body or a priority read: far from the cost of the rows.
        QVERIFY2(selecting < SlowMs / 4, qPrintable(QString::number(selecting)));
        QCOMPARE(W->model().rowCount(), TListModel::FirstBatch);
        QList<int32_t> selected = W->SelectedKeys();
        std::sort(selected.begin(), selected.end());
        QCOMPARE(selected, open);
        QVERIFY(W->labelStatus->text().contains(QStringLiteral("2,000 件選択")));
    }
    // The change waits for a selection still on its way.
    W->actGridCompleteExecute();
    for (const int32_t id : open)
        QCOMPARE(CompletedOf(Db->module(), id), 1);
    settle();
    QCOMPARE(W->model().rowCount(), 0);
    QCOMPARE(P->errors, QStringList());
    ApplyGridChange(Db->module(), TGridChange::UnComplete, open);
}

QTEST_MAIN(TestListAsync)
#include "tst_listasync.moc"
