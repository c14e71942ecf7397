/*
 * Tests TFusenGroup and TTypeList against a fresh test database. Each test builds its own
 * TestPlatform, which records error boxes, and its own TestDatabase, which already holds group 0.
 * It then seeds rows with SQL, loads, and compares. The tests cover load order and NULL colours,
 * lookup errors, the empty table, and saves that write every colour back as it was read. They also
 * check that a failing save or reload changes nothing in the database or in memory, plus the
 * visibility summary and the order of the type list. Most tests end by checking that no savepoint
 * was left open.
 */
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"
#include "types/FusenGroup.h"
#include "types/TypeList.h"

#include <QTest>

class TestFusenGroup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsInKeyOrderKeepingNullColours();
    void lookupErrors();
    void emptyTable();
    void saveWritesNullColoursAndZeroIcon();
    void failingSaveChangesNothing();
    void saveKeepsBlackApartFromUnset_data();
    void saveKeepsBlackApartFromUnset();
    void failedReloadKeepsTheList();
    void failedTypeReloadKeepsTheList();
    void visibility_data();
    void visibility();
    void typeList();
};

void TestFusenGroup::loadsInKeyOrderKeepingNullColours()
{
    TestPlatform platform;
    TestDatabase db;
    db.exec({"insert into "
             "FusenGroup(IDKEY,LABEL,TEXTCOLOR,BGCOLOR,HTEXTCOLOR,LINKCOLOR,ICONNUM,VISIBLE)",
             "values(7,'仕事',255,65280,16711680,123,3,0)"});
    // Together with group 0 these two rows give three groups, and Load must sort them by key (0,
    // 3, 7) even though 7 was inserted first.
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(3,'家',null,1)"});
    TFusenGroup g(db.module());
    g.Load();
    QCOMPARE(g.Count(), 3);
    QCOMPARE(g.Items(0).IDKEY, 0);
    QCOMPARE(g.Items(1).IDKEY, 3);
    QCOMPARE(g.Items(2).IDKEY, 7);
    const TGroupRecord& home = g.Items(1);
    QCOMPARE(home.LABEL, QStringLiteral("家"));
    QCOMPARE(home.TEXTCOLOR, std::optional<uint32_t>());
    QCOMPARE(home.BGCOLOR, std::optional<uint32_t>());
    QCOMPARE(home.ICONNUM, 0); // a NULL icon reads as the first icon
    QCOMPARE(home.VISIBLE, true);
    const TGroupRecord& work = g.Items(2);
    QCOMPARE(work.TEXTCOLOR, std::optional<uint32_t>(255));
    QCOMPARE(work.BGCOLOR, std::optional<uint32_t>(65280));
    QCOMPARE(work.HTEXTCOLOR, std::optional<uint32_t>(16711680));
    QCOMPARE(work.LINKCOLOR, std::optional<uint32_t>(123));
    QCOMPARE(work.ICONNUM, 3);
    QCOMPARE(work.VISIBLE, false);
    // IndexOfID returns a position in the list, not a key: key 7 is third, so its index is 2.
    QCOMPARE(g.IndexOfID(7), 2);
    QCOMPARE(g.LabelOfID(3), QStringLiteral("家"));

    QStringList labels;
    QList<int32_t> ids;
    // The labels and ids come back as parallel lists in list order.
    g.FillStrings(labels, ids);
    QCOMPARE(ids, (QList<int32_t>{0, 3, 7}));
    QCOMPARE(labels.at(2), QStringLiteral("仕事"));
    // a reload replaces, it does not append
    g.Load();
    QCOMPARE(g.Count(), 3);
    // An empty savepoint list shows that loading opened no unit of work that it failed to close.
    QVERIFY(db.module().Savepoints().isEmpty());
}

void TestFusenGroup::lookupErrors()
{
    TestPlatform platform;
    TestDatabase db;
    TFusenGroup g(db.module());
    g.Load();
    // Runs f and returns the text of the EGroupError it throws, or "no error", so a missing throw
    // fails as a plain mismatch.
    const auto text = [](auto&& f) {
        try {
            f();
        } catch (const EGroupError& e) {
            return e.text();
        }
        return QStringLiteral("no error");
    };
    QCOMPARE(text([&] { g.IndexOfID(42); }), QStringLiteral("GroupIDが見つかりません"));
    QCOMPARE(text([&] { g.LabelOfID(-1); }), QStringLiteral("GroupIDが見つかりません"));
    // Both bounds are tried: -1, and Count(), which is one past the last index.
    QCOMPARE(text([&] { g.Items(-1); }),
             QStringLiteral("GroupListのインデックス範囲を超えています"));
    QCOMPARE(text([&] { g.Items(g.Count()); }),
             QStringLiteral("GroupListのインデックス範囲を超えています"));
}

void TestFusenGroup::emptyTable()
{
    TestPlatform platform;
    TestDatabase db;
    // With the trigger inactive the delete removes every row, group 0 included, which the Count of
    // 0 below relies on.
    db.exec({"alter trigger FUSENGROUP_BD inactive"});
    db.exec({"delete from FusenGroup"});
    TFusenGroup g(db.module());
    g.Load();
    QCOMPARE(g.Count(), 0);
    // On an empty list any index is out of range, and having no groups is not mixed visibility.
    QVERIFY_THROWS_EXCEPTION(EGroupError, g.Items(0));
    QVERIFY(!g.HasMixedVisibility());
}

void TestFusenGroup::saveWritesNullColoursAndZeroIcon()
{
    TestPlatform platform;
    TestDatabase db;
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(5,'趣味',null,1)"});
    TFusenGroup g(db.module());
    g.Load();
    // Items returns a writable record, so these edits reach Save without any other call.
    g.Items(g.IndexOfID(5)).VISIBLE = false;
    g.Items(g.IndexOfID(0)).BGCOLOR = 0x00FFEEDD;
    g.Save(-1);
    // Group 5 was inserted with no colours and a NULL icon. After the save its colours are still
    // NULL but its icon is stored as 0, the value Load gave it.
    QCOMPARE(db.scalar({"select count(*) from FusenGroup where IDKEY=5 and TEXTCOLOR is null and "
                        "BGCOLOR is null and HTEXTCOLOR is null and LINKCOLOR is null"}),
             QStringLiteral("1"));
    QCOMPARE(db.scalar({"select ICONNUM from FusenGroup where IDKEY=5"}), QStringLiteral("0"));
    QCOMPARE(db.scalar({"select VISIBLE from FusenGroup where IDKEY=5"}), QStringLiteral("0"));
    // scalar returns text, so the colour is compared as the decimal string of 0x00FFEEDD, which is
    // 16772829.
    QCOMPARE(db.scalar({"select BGCOLOR from FusenGroup where IDKEY=0"}),
             QString::number(0x00FFEEDD));
    QVERIFY(platform.errors.isEmpty());
}

void TestFusenGroup::failingSaveChangesNothing()
{
    TestPlatform platform;
    TestDatabase db;
    db.exec({"insert into FusenGroup(IDKEY,LABEL,VISIBLE) values(1,'A',1)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,VISIBLE) values(2,'B',1)"});
    // The constraint is added after the rows exist, so only the renamed label below can break it.
    db.exec({"alter table FusenGroup add constraint CK_NOT_BAD check (LABEL <> 'bad')"});
    TFusenGroup g(db.module());
    g.Load();
    for (int i = 0; i < g.Count(); ++i)
        g.Items(i).VISIBLE = false;
    // The rows before group 2 are already updated when its write fails, so the counts below show
    // they were undone as well.
    g.Items(g.IndexOfID(2)).LABEL = QStringLiteral("bad"); // the last row written fails
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, g.Save(-1));
    // the error went through the database module's box
    QCOMPARE(platform.errors.size(), 1);
    QVERIFY(platform.errors.first().startsWith(QStringLiteral("CHECK違反: ")));
    // every row as it was, and no unit of work left open
    QCOMPARE(db.scalar({"select count(*) from FusenGroup where VISIBLE=1"}), QStringLiteral("3"));
    QVERIFY(db.module().Savepoints().isEmpty());
}

void TestFusenGroup::saveKeepsBlackApartFromUnset_data()
{
    // TEXTCOLOR, BGCOLOR, HTEXTCOLOR, LINKCOLOR as SQL values
    QTest::addColumn<QStringList>("colours");
    // Black is 0, so each row mixes 0 with NULLs or other colours to show that the two are kept
    // apart.
    QTest::newRow("all black") << QStringList{"0", "0", "0", "0"};
    QTest::newRow("black text, nothing else set") << QStringList{"0", "null", "null", "null"};
    QTest::newRow("black beside colours and NULL") << QStringList{"255", "0", "null", "16777215"};
}

// Writing the groups back (every OK in the group filter does) stores each
// colour as it was read: black stays black and an unset colour stays NULL.
void TestFusenGroup::saveKeepsBlackApartFromUnset()
{
    QFETCH(QStringList, colours);
    TestPlatform platform;
    TestDatabase db;
    db.exec({"insert into FusenGroup(IDKEY,LABEL,TEXTCOLOR,BGCOLOR,HTEXTCOLOR,LINKCOLOR,"
             "ICONNUM,VISIBLE)",
             "values(6,'黒'," + colours.join(',') + ",2,1)"});
    // Renders the four colours as one comma-joined string, with NULL as the text NULL; the third
    // data row reads "255,0,NULL,16777215".
    const QString stored = "select coalesce(cast(TEXTCOLOR as varchar(11)),'NULL')||','||"
                           "coalesce(cast(BGCOLOR as varchar(11)),'NULL')||','||"
                           "coalesce(cast(HTEXTCOLOR as varchar(11)),'NULL')||','||"
                           "coalesce(cast(LINKCOLOR as varchar(11)),'NULL') "
                           "from FusenGroup where IDKEY=6";
    const QString before = db.scalar({stored});
    // Upper-casing the data turns "null" into "NULL", so the seeded values can be compared with
    // the rendered ones.
    QCOMPARE(before, colours.join(',').toUpper());
    TFusenGroup g(db.module());
    g.Load();
    g.Items(g.IndexOfID(6)).VISIBLE = false;
    g.Save(-1);
    QCOMPARE(db.scalar({stored}), before);
    QCOMPARE(db.scalar({"select VISIBLE from FusenGroup where IDKEY=6"}), QStringLiteral("0"));
    // and again after a reload, as the next save would see it
    g.Load();
    g.Save(-1);
    QCOMPARE(db.scalar({stored}), before);
    QVERIFY(platform.errors.isEmpty());
}

// A reload that fails half-way (here a row that cannot be read) leaves the
// groups as they were: an emptied list would lift the group filter and let
// the notes of hidden groups onto the desktop.
void TestFusenGroup::failedReloadKeepsTheList()
{
    TestPlatform platform;
    TestDatabase db;
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(1,'仕事',1,0)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(2,'家',2,1)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(3,'趣味',3,0)"});
    TFusenGroup g(db.module());
    g.Load();
    QVERIFY(g.HasMixedVisibility());
    // Group 0 is visible from the initial database and group 2 from its row, so the visible ids
    // are 0 and 2.
    QCOMPARE(g.VisibleIDs(), (QList<int32_t>{0, 2}));

    // Rows 0 and 1 read, row 2 fails: every group is shown again and the new
    // one must not appear either.
    db.exec({"update FusenGroup set VISIBLE=1"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,VISIBLE) values(4,'新',1)"});
    // The computed column divides by IDKEY - 2, so reading the row with key 2 raises an arithmetic
    // error after rows 0 and 1 have been read.
    db.exec({"alter table FusenGroup add BROKEN computed by (1 / (IDKEY - 2))"});
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, g.Load());
    QCOMPARE(platform.errors.size(), 1); // through the database module's box
    // The list still holds groups 0 to 3 with their old visibility, even though the table now has
    // five rows, all visible.
    QCOMPARE(g.Count(), 4);
    QStringList labels;
    QList<int32_t> ids;
    g.FillStrings(labels, ids);
    QCOMPARE(ids, (QList<int32_t>{0, 1, 2, 3}));
    QCOMPARE(labels, (QStringList{"未分類", "仕事", "家", "趣味"}));
    QVERIFY(g.HasMixedVisibility());
    QCOMPARE(g.VisibleIDs(), (QList<int32_t>{0, 2}));
    QVERIFY(db.module().Savepoints().isEmpty());

    // Once the rows read again the reload takes them.
    db.exec({"alter table FusenGroup drop BROKEN"});
    g.Load();
    // With the column gone all five rows read, and since they are all visible the visibility is no
    // longer mixed.
    QCOMPARE(g.Count(), 5);
    QVERIFY(!g.HasMixedVisibility());
}

// The type list is read into a list of its own too: a failed reload keeps the
// types the menus and combo boxes were filled from.
void TestFusenGroup::failedTypeReloadKeepsTheList()
{
    TestPlatform platform;
    TestDatabase db;
    TTypeList types;
    types.Reload(db.module());
    const QList<TTypeEntry> before = types.items();
    // A non-empty start matters: an emptied list would otherwise compare equal to the list kept
    // after the failure.
    QVERIFY(!before.isEmpty());
    // The label column is gone (the view that uses it first): the read fails.
    db.exec({"drop view VW_FUSEN"});
    // Renaming the LABEL column makes the type list's read fail.
    db.exec({"alter table FusenType alter column LABEL to NAME"});
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, types.Reload(db.module()));
    QCOMPARE(platform.errors.size(), 1);
    // The whole list is compared, so each entry must be exactly as before the failed reload.
    QCOMPARE(types.items(), before);
    QVERIFY(db.module().Savepoints().isEmpty());
}

void TestFusenGroup::visibility_data()
{
    QTest::addColumn<QList<bool>>("visible"); // groups 0, 1, 2, 3
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<QList<int32_t>>("ids");
    // Visibility is mixed only when some groups are shown and some hidden; all hidden gives no ids
    // and does not count as mixed.
    QTest::newRow("all visible") << QList<bool>{true, true, true, true} << false
                                 << QList<int32_t>{0, 1, 2, 3};
    QTest::newRow("all hidden") << QList<bool>{false, false, false, false} << false
                                << QList<int32_t>{};
    QTest::newRow("1 and 3 visible")
        << QList<bool>{false, true, false, true} << true << QList<int32_t>{1, 3};
}

void TestFusenGroup::visibility()
{
    QFETCH(QList<bool>, visible);
    QFETCH(bool, mixed);
    QFETCH(QList<int32_t>, ids);
    TestPlatform platform;
    TestDatabase db;
    // Keys 1 to 3 join group 0, so after the sort by key each index equals its key.
    for (int i = 1; i < 4; ++i)
        db.exec({QStringLiteral("insert into FusenGroup(IDKEY,LABEL,VISIBLE) values(%1,'g',1)")
                     .arg(i)});
    TFusenGroup g(db.module());
    g.Load();
    // The flags are set only in memory, with no save, so both queries below read the in-memory
    // list.
    for (int i = 0; i < 4; ++i)
        g.Items(i).VISIBLE = visible[i];
    QCOMPARE(g.HasMixedVisibility(), mixed);
    QCOMPARE(g.VisibleIDs(), ids);
}

void TestFusenGroup::typeList()
{
    TestPlatform platform;
    TestDatabase db;
    // The key of the new row must sort last for the label check further down.
    db.exec({"insert into FusenType(LABEL,INITVAL,SSPAN,SVAL,EVAL,ESPAN,CLOSEVAL) "
             "values('新しい',1,1,1,1,1,0)"});
    TTypeList types;
    types.Reload(db.module());
    // At least the type with key 1 and the new type must be there.
    QVERIFY(types.count() >= 2);
    QCOMPARE(types.at(0).IDKEY, 1);
    for (int i = 1; i < types.count(); ++i)
        QVERIFY(types.at(i - 1).IDKEY < types.at(i).IDKEY);
    QCOMPARE(types.at(types.count() - 1).LABEL, QStringLiteral("新しい"));
    QCOMPARE(types.indexOfID(types.at(1).IDKEY), 1);
    // An unknown key gives -1 here, while TFusenGroup's lookups throw instead.
    QCOMPARE(types.indexOfID(-5), -1);
}

QTEST_GUILESS_MAIN(TestFusenGroup)
#include "tst_fusengroup.moc"
