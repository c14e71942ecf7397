/*
 * Checks the initial notes database against what the application expects: version rows, seeded
 * groups and types, key generation, cascades, protected rows and the VW_FUSEN view's columns and
 * colour fallbacks. Qt Test calls init before each test function and cleanup after it, so every
 * test works on freshly made objects and may change rows freely. Most tests read through TDbQuery
 * on the module's read transaction or through scalar(), which returns one value as a string. The
 * upgrade test compares Firebird system-table descriptions of a fresh database with those of one
 * rebuilt by SchemaStep12.
 */
#include "db/SchemaSteps.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"

#include <QTest>

// The initial database as restored from the built backup: its content, the
// keys it assigns, what goes with a deleted note, and VW_FUSEN's columns.
class TestSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void versionRows();
    void group0AndTypes();
    void upgradeStepMakesTheInitialSchema();
    void firstTypeIsTheEditorsNewType();
    void newRssColumns();
    void assignedKeys_data();
    void assignedKeys();
    void deletingANoteTakesItsLinks();
    void viewColours_data();
    void viewColours();
    void viewKeepsNotesWithoutGroupOrType();
    void protectedRows_data();
    void protectedRows();
    void typeNamesInView();

private:
    // Owned by the fixture: created in init and deleted in cleanup, so no state carries from one
    // test function to the next.
    TestPlatform* P = nullptr;
    TestDatabase* Db = nullptr;
};

void TestSchema::init()
{
    P = new TestPlatform;
    Db = new TestDatabase;
}

void TestSchema::cleanup()
{
    // Deleted in the reverse order of creation in init.
    delete Db;
    delete P;
}

void TestSchema::versionRows()
{
    // Ordering by VERSION makes the rows arrive as 1.0, 1.1, 1.2, and the final next() check
    // proves there are exactly three.
    TDbQuery q(Db->module().ReadTransaction(),
               {"select VERSION, UPDTIME, MEMO from VERINFO order by VERSION"});
    q.open();
    QVERIFY(q.next());
    QCOMPARE(q.field("VERSION").asString(), QStringLiteral("1.0"));
    QCOMPARE(q.field("UPDTIME").asDateTime(), TDateTime::fromDate(2009, 9, 1));
    QCOMPARE(q.field("MEMO").asString(), QStringLiteral("初期リリース"));
    QVERIFY(q.next());
    QCOMPARE(q.field("VERSION").asString(), QStringLiteral("1.1"));
    QCOMPARE(q.field("MEMO").asString(),
             QStringLiteral("画像ビューワ,フィードのBASIC認証,付箋に検索結果を挿入"));
    QVERIFY(q.next());
    QCOMPARE(q.field("VERSION").asString(), QStringLiteral("1.2"));
    QCOMPARE(q.field("MEMO").asString(), QStringLiteral("一覧検索の索引,本文での並べ替え"));
    QVERIFY(!q.next());
    // the version check's own query finds the table
    QCOMPARE(Db->scalar({"select rdb$relation_name from rdb$relations",
                         "where rdb$system_flag=0 and rdb$relation_name = 'VERINFO'"})
                 .trimmed(),
             QStringLiteral("VERINFO"));
}

namespace {
// What the 1.2 step creates, as the system tables describe it.
QStringList step12Objects(TestDatabase& db)
{
    // Each query folds its rows into one '|'-separated string, giving six entries: FUSENSIG's
    // columns in position order, its constraints other than NOT NULL with any delete rule, the two
    // triggers' type, sequence, activity and table, the IX_ indices with type and segment count,
    // and the two trigger sources.
    QStringList out;
    for (const char* sql :
         {"select list(c, '|') from (select trim(rf.rdb$field_name) || ' ' || f.rdb$field_type "
          "|| ' ' || f.rdb$field_length || ' ' || coalesce(f.rdb$character_set_id, -1) || ' ' "
          "|| coalesce(rf.rdb$null_flag, 0) as c from rdb$relation_fields rf join rdb$fields f "
          "on f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = 'FUSENSIG' "
          "order by rf.rdb$field_position)",
          "select list(c, '|') from (select trim(rc.rdb$constraint_name) || ' ' || "
          "trim(rc.rdb$constraint_type) || ' ' || coalesce(trim(r.rdb$delete_rule), '') as c "
          "from rdb$relation_constraints rc left join rdb$ref_constraints r on "
          "r.rdb$constraint_name = rc.rdb$constraint_name where rc.rdb$relation_name = "
          "'FUSENSIG' and rc.rdb$constraint_type <> 'NOT NULL' order by 1)",
          "select list(c, '|') from (select trim(rdb$trigger_name) || ' ' || rdb$trigger_type "
          "|| ' ' || rdb$trigger_sequence || ' ' || rdb$trigger_inactive || ' ' || "
          "trim(rdb$relation_name) as c from rdb$triggers where rdb$trigger_name in "
          "('FUSEN_AI_SIG', 'FUSEN_AU_SIG') order by 1)",
          "select list(c, '|') from (select trim(rdb$index_name) || ' ' || "
          "coalesce(rdb$index_type, 0) || ' ' || rdb$segment_count as c from rdb$indices "
          "where rdb$relation_name = 'FUSENSIG' and rdb$index_name starting 'IX_' order by 1)",
          "select replace(replace(rdb$trigger_source, ascii_char(13), ''), ascii_char(10), ' ') "
          "from rdb$triggers where rdb$trigger_name = 'FUSEN_AI_SIG'",
          "select replace(replace(rdb$trigger_source, ascii_char(13), ''), ascii_char(10), ' ') "
          "from rdb$triggers where rdb$trigger_name = 'FUSEN_AU_SIG'"})
        out << db.scalar({QString::fromUtf8(sql)}).simplified();
    // simplified() collapses runs of whitespace, so trigger sources whose line endings became
    // spaces compare equal however they were indented; when an object is missing the entry comes
    // back empty, as the test below expects.
    return out;
}
} // namespace

void TestSchema::upgradeStepMakesTheInitialSchema()
{
    // Every entry must be non-empty first, otherwise the final comparison could pass on two empty
    // descriptions.
    const QStringList initial = step12Objects(*Db);
    for (const QString& part : initial)
        QVERIFY(!part.isEmpty());
    TestDatabase upgraded;
    // The triggers are dropped before FUSENSIG because they are defined on that table.
    upgraded.exec({"drop trigger FUSEN_AU_SIG"});
    upgraded.exec({"drop trigger FUSEN_AI_SIG"});
    upgraded.exec({"drop table FUSENSIG"});
    upgraded.exec({"delete from VERINFO where VERSION = '1.2'"});
    // Confirms the 1.2 objects are gone, so whatever is found later was made by the step itself.
    QCOMPARE(step12Objects(upgraded), QStringList({"", "", "", "", "", ""}));
    TdbmNotes& m = upgraded.module();
    m.BeginWork();
    // All step statements run and commit in one unit of work; the version row is written only
    // afterwards, in a second unit of work.
    for (const QStringList& statement : SchemaStep12())
        TDbQuery(m.UpdateTransaction(), statement).execute();
    m.CommitWork();
    m.BeginWork();
    TDbQuery(m.UpdateTransaction(), SchemaVersion12Row()).execute();
    m.CommitWork();
    QCOMPARE(step12Objects(upgraded), initial);
    // Both databases must also list the same version history, so the step's version row matches
    // the one in the initial database.
    QCOMPARE(upgraded.scalar({"select list(VERSION || '=' || MEMO, '|') from (select * from "
                              "VERINFO order by VERSION)"}),
             Db->scalar({"select list(VERSION || '=' || MEMO, '|') from (select * from VERINFO "
                         "order by VERSION)"}));
}

void TestSchema::group0AndTypes()
{
    TDbQuery g(Db->module().ReadTransaction(), {"select * from FUSENGROUP"});
    g.open();
    QVERIFY(g.next());
    QCOMPARE(g.field("IDKEY").asInt(), 0);
    QVERIFY(!g.field("LABEL").asString().isEmpty());
    QVERIFY(g.field("VISIBLE").asBool());
    // A null BGCOLOR means the group leaves the colours to the type.
    QVERIFY(g.isNull("BGCOLOR")); // no override of the type's colours
    QVERIFY(!g.next());

    TDbQuery t(Db->module().ReadTransaction(), {"select * from FUSENTYPE order by IDKEY"});
    t.open();
    int expectedKey = 1;
    QSet<QString> labels;
    while (t.next()) {
        // Keys must run 1, 2, 3 … without gaps; expectedKey ends one above the row count.
        QCOMPARE(t.field("IDKEY").asInt(), expectedKey++);
        labels << t.field("LABEL").asString();
        for (const char* c : {"INITVAL", "SSPAN", "SVAL", "EVAL", "ESPAN", "CLOSEVAL", "TEXTCOLOR",
                              "BGCOLOR", "HTEXTCOLOR", "LINKCOLOR", "R", "G", "B"})
            QVERIFY2(!t.isNull(c), c);
        // readable: the text differs from the background
        QVERIFY(t.field("TEXTCOLOR").asInt() != t.field("BGCOLOR").asInt());
    }
    // With the five types implied by assignedKeys_data, expectedKey ends at 6, so this passes and
    // labels must hold 5 distinct names.
    QVERIFY(expectedKey > 3);                 // a useful set
    QCOMPARE(labels.size(), expectedKey - 1); // each named differently
}

void TestSchema::firstTypeIsTheEditorsNewType()
{
    TDbQuery t(Db->module().ReadTransaction(), {"select * from FUSENTYPE where IDKEY = 1"});
    t.open();
    QVERIFY(t.next());
    QCOMPARE(t.field("INITVAL").asInt(), 1);
    QCOMPARE(t.field("SSPAN").asInt(), 14);
    QCOMPARE(t.field("SVAL").asInt(), 60);
    QCOMPARE(t.field("EVAL").asInt(), 60);
    QCOMPARE(t.field("ESPAN").asInt(), 14);
    QCOMPARE(t.field("CLOSEVAL").asInt(), 1);
    QVERIFY(t.field("R").asBool());
    QVERIFY(t.field("G").asBool());
    QVERIFY(!t.field("B").asBool());
}

void TestSchema::newRssColumns()
{
    // The 1.1 columns exist (the version check will not upgrade again), and a
    // 60-byte password's stored form fits, a longer one does not.
    TdbmNotes& m = Db->module();
    m.BeginWork();
    TDbQuery q(m.UpdateTransaction(),
               {"insert into RSSCONFIG (USERID, TITLE, FEEDURI, FUSENTYPE, FUSENGROUP, ENABLED,",
                " BASICAUTH, USERNAME, PASSWD, PORT, \"INTERVAL\")",
                "values ('u', 'feed', 'http://x.invalid/', 5, 0, 1, 1, 'me', :P, 80, 0)"});
    // The first value of 80 characters must be stored; 84 characters on the same statement must
    // raise EDatabaseError.
    q.setParam("P", QString(80, u'A'));
    q.execute();
    q.setParam("P", QString(84, u'A'));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.execute());
    // Rolling back discards the 80-character row; exactly one entry in P->errors is expected, the
    // one from the rejected value.
    m.RollbackWork();
    QCOMPARE(P->errors.size(), 1);
}

void TestSchema::assignedKeys_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Each row's insert runs twice and the select reads the largest key after each; scalar returns
    // strings, so the expected keys are strings too.
    QTest::newRow("type after the initial ones") << "insert into FUSENTYPE (LABEL, INITVAL, SSPAN, "
                                                    "SVAL, EVAL, ESPAN, CLOSEVAL) values ('n', "
                                                    "1, 1, 1, 1, 1, 1)"
                                                 << "select max(IDKEY) from FUSENTYPE"
                                                 << "6"
                                                 << "7";
    QTest::newRow("group after group 0") << "insert into FUSENGROUP (LABEL) values ('g')"
                                         << "select max(IDKEY) from FUSENGROUP"
                                         << "1"
                                         << "2";
    // SEQNUM is given as an explicit null, yet 1 and then 2 are expected, so a null number must be
    // filled in rather than stored.
    QTest::newRow("subscription number") << "insert into RSSCONFIG (USERID, SEQNUM, TITLE, "
                                            "FUSENTYPE, FUSENGROUP) values ('u', null, "
                                            "'t', 1, 0)"
                                         << "select max(SEQNUM) from RSSCONFIG"
                                         << "1"
                                         << "2";
    QTest::newRow("note from the generator")
        << "insert into FUSEN (USERID, FTYPE, FGROUP) values ('u', 1, 0)"
        << "select max(IDKEY) from FUSEN"
        << "1"
        << "2";
}

void TestSchema::assignedKeys()
{
    QFETCH(QString, insert);
    QFETCH(QString, select);
    QFETCH(QString, first);
    QFETCH(QString, second);
    // The second insert must get the next key, proving keys come from a counter rather than a
    // fixed default.
    Db->exec({insert});
    QCOMPARE(Db->scalar({select}), first);
    Db->exec({insert});
    QCOMPARE(Db->scalar({select}), second);
}

void TestSchema::deletingANoteTakesItsLinks()
{
    Db->exec({"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP) values (1, 'u', 1, 0)"});
    Db->exec({"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP) values (2, 'u', 1, 0)"});
    Db->exec({"insert into ATTACHMENTS (IDKEY, FILENAME) values (10, 'a.txt')"});
    Db->exec({"insert into ATTACHLINK values (1, 10)"});
    // Both notes link to attachment 10, so deleting one note must not remove the attachment.
    Db->exec({"insert into ATTACHLINK values (2, 10)"}); // a copy shares the attachment
    // Unquoted identifiers are case-insensitive, so Fusen names the FUSEN table.
    Db->exec({"delete from Fusen where IDKEY=1"});       // as the note window does
    QCOMPARE(Db->scalar({"select count(*) from ATTACHLINK where FUSENID = 1"}),
             QStringLiteral("0"));
    // Only note 1's link goes; note 2 still sees the attachment through VW_ATTACH and the
    // ATTACHMENTS row stays.
    QCOMPARE(Db->scalar({"select count(*) from VW_ATTACH where FUSENID = 2"}), QStringLiteral("1"));
    QCOMPARE(Db->scalar({"select count(*) from ATTACHMENTS"}), QStringLiteral("1"));
    QVERIFY(P->errors.isEmpty());
}

void TestSchema::viewColours_data()
{
    // Type 1's colours against a group override and the note's own colours.
    QTest::addColumn<QString>("groupColour"); // SQL value
    QTest::addColumn<QString>("noteColour");
    QTest::addColumn<int>("expectedBg");
    // Fallback order is note, then group, then type: the first non-null colour wins.
    QTest::newRow("type only") << "null"
                               << "null" << 12648447;
    QTest::newRow("group over type") << "255"
                                     << "null" << 255;
    QTest::newRow("note over group") << "255"
                                     << "65535" << 65535;
    // A note colour of 0 still overrides the type, so only null falls through to the next source,
    // never a zero value.
    QTest::newRow("note over type") << "null"
                                    << "0" << 0;
}

void TestSchema::viewColours()
{
    QFETCH(QString, groupColour);
    QFETCH(QString, noteColour);
    QFETCH(int, expectedBg);
    Db->exec(
        {"insert into FUSENGROUP (IDKEY, LABEL, BGCOLOR) values (5, 'g', " + groupColour + ")"});
    Db->exec({"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP, BGCOLOR) values (1, 'u', 1, 5, " +
              noteColour + ")"});
    TDbQuery q(Db->module().ReadTransaction(),
               {"select TEXTCOLOR, BGCOLOR, HTEXTCOLOR, LINKCOLOR from VW_FUSEN where IDKEY = 1"});
    q.open();
    QVERIFY(q.next());
    QCOMPARE(q.field("BGCOLOR").asInt(), expectedBg);
    QVERIFY(!q.isNull("TEXTCOLOR")); // every note has all four
    QVERIFY(!q.isNull("HTEXTCOLOR"));
    // LINKCOLOR is expected to be the same in every data row, whatever the group and note colours.
    QCOMPARE(q.field("LINKCOLOR").asInt(), 16711680);
}

void TestSchema::viewKeepsNotesWithoutGroupOrType()
{
    // Without FTYPE and FGROUP the note has no matching type or group, yet the view must still
    // return it.
    Db->exec({"insert into FUSEN (IDKEY, USERID) values (1, 'u')"});
    TDbQuery q(Db->module().ReadTransaction(), {"select * from VW_FUSEN where USERID = 'u'"});
    q.open();
    QVERIFY(q.next());
    QVERIFY(q.isNull("TYPENAME"));
    QVERIFY(q.isNull("GROUPNAME"));
    // Without a type row, the view supplies its own colours instead of leaving them null.
    QCOMPARE(q.field("BGCOLOR").asInt(), 65280); // the new-type default, not black
    QVERIFY(q.field("TEXTCOLOR").asInt() != q.field("BGCOLOR").asInt());
    QCOMPARE(q.field("PRIORITY").asInt(), 0);
}

void TestSchema::protectedRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("kind");
    // Group 0 and type 1 must fail with a database exception, while group 7 must fail on its
    // foreign key because note 1 uses it.
    QTest::newRow("group 0") << "delete from FUSENGROUP where IDKEY = 0" << int(keException);
    QTest::newRow("type 1") << "delete from FUSENTYPE where IDKEY = 1" << int(keException);
    QTest::newRow("group in use") << "delete from FUSENGROUP where IDKEY = 7" << int(keForeignKey);
}

void TestSchema::protectedRows()
{
    QFETCH(QString, sql);
    QFETCH(int, kind);
    // Group 7 and a note in it are created before every row, so the "group in use" case has a
    // reference to violate.
    Db->exec({"insert into FUSENGROUP (IDKEY, LABEL) values (7, 'used')"});
    Db->exec({"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP) values (1, 'u', 1, 7)"});
    try {
        Db->exec({sql});
        // Reached only if the delete succeeded, which fails the row.
        QFAIL("deleted");
    } catch (const EDatabaseError& e) {
        QCOMPARE(int(e.kind()), kind);
    }
    // The rejected delete must leave exactly one entry in P->errors.
    QCOMPARE(P->errors.size(), 1);
    // an unused type and group delete fine
    Db->exec({"delete from FUSENTYPE where IDKEY = 4"});
    // Deleting the notes first removes the only reference to group 7, so its delete is allowed.
    Db->exec({"delete from FUSEN"});
    Db->exec({"delete from FUSENGROUP where IDKEY = 7"});
    // The count is still 1, so none of the three deletes above added an error.
    QCOMPARE(P->errors.size(), 1);
}

void TestSchema::typeNamesInView()
{
    Db->exec(
        {"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP, TITLE, STIME) values (1, 'u', 3, 0, "
         "'t', current_timestamp)"});
    TDbQuery q(Db->module().ReadTransaction(), {"select * from VW_FUSEN"});
    q.open();
    QVERIFY(q.next());
    // The names are compared with the labels read from the tables, not fixed text, so the test
    // does not depend on the seeded wording.
    QCOMPARE(q.field("TYPENAME").asString(),
             Db->scalar({"select LABEL from FUSENTYPE where IDKEY = 3"}));
    QCOMPARE(q.field("GROUPNAME").asString(),
             Db->scalar({"select LABEL from FUSENGROUP where IDKEY = 0"}));
    // Only presence is checked: fieldIndex returns a negative value for a missing column, and the
    // order of columns is not tested.
    for (const char* c :
         {"IDKEY",   "USERID",    "FTYPE",    "FGROUP",     "TITLE",     "MEMO",       "STIME",
          "ETIME",   "TEXTCOLOR", "BGCOLOR",  "HTEXTCOLOR", "LINKCOLOR", "ALPHABLEND", "P_TOP",
          "P_LEFT",  "P_WIDTH",   "P_HEIGHT", "ANCHOR",     "COMPLETED", "GUID",       "COMPTIME",
          "INITVAL", "SSPAN",     "SVAL",     "EVAL",       "ESPAN",     "CLOSEVAL",   "R",
          "G",       "B",         "TYPENAME", "GROUPNAME",  "PRIORITY"})
        QVERIFY2(q.fieldIndex(c) >= 0, c);
}

// Creates a console application without a GUI and runs the test slots; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
