/*
 * Checks on a real database that the bit-set (FUSENSIG) path of the title-and-body search returns
 * exactly the rows, in the same order, that the plain LIKE statement returns. It also checks that
 * the bit sets follow edits, deletes and moves, and that the body column's sort works.
 * initTestCase inserts the notes once for every test, one day apart, fills the index in one
 * transaction and checks that nothing is stale. The tests share Db, Ids and LongMemo. Qt runs test
 * functions in declaration order, so the changes made by editsAndDeletes and
 * unrelatedChangeKeepsBitSet are still present in the tests that follow. keys runs any statement
 * with the filter bound and returns its IDKEY column; indexed builds the list's statement, plain
 * builds the plain one, and compareAll checks both with completed notes hidden and shown.
 */
#include "ListFixture.h"
#include "db/SearchIndex.h"
#include "list/ListQuery.h"
#include "support/SearchIndexCheck.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"

#include <QTest>
#include <algorithm>

// The title-and-body search through the bit sets against the same search
// without them, on a real database: the bit sets may only leave out notes the
// plain condition would not deliver. And the body column's sort.
class TestListSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void sameRowsAsPlainSearch_data();
    void sameRowsAsPlainSearch();
    void absentWordReadsNoBody();
    void longNoteStaysFindable();
    void foldCoversUpper();
    void editsAndDeletes();
    void unrelatedChangeKeepsBitSet();
    void everySortKeepsItsOrder_data();
    void everySortKeepsItsOrder();
    void sortByBody_data();
    void sortByBody();

private:
    QList<int32_t> keys(const QStringList& sql, const TListFilter& f);
    QList<int32_t> indexed(const QString& text, bool completed = true);
    QList<int32_t> plain(const QString& text, bool completed = true);
    int candidates(const QString& text);
    void compareAll(const QStringList& texts);
    void edit(int32_t id, const QString& title, const QString& memo, bool withIndex);

    // Both are created in initTestCase and deleted in cleanupTestCase, the database before the
    // platform.
    TestPlatform* P = nullptr;
    TestDatabase* Db = nullptr;
    // Maps each note's name in the initTestCase table to its key, so expected lists can be written
    // by name.
    QHash<QString, int32_t> Ids;
    QString LongMemo;
};

namespace {
// The plain statement of a title-and-body search, as the list has always
// built it, for the rows the bit sets must leave alone.
QStringList plainSql(bool completed, const QString& order)
{
    // Takes no type or group filter; the caller supplies the order by text.
    QStringList sql{QStringLiteral("select * from VW_FUSEN"),
                    QStringLiteral("where (USERID = :USERID)"),
                    QStringLiteral(" and ((UPPER(TITLE) like UPPER(:SEARCH)) or "
                                   "(UPPER(MEMO) like UPPER(:SEARCH)))")};
    if (!completed)
        sql << QStringLiteral(" and COMPLETED = 0");
    sql << QStringLiteral("order by ") + order;
    return sql;
}

// Distinct CJK ideographs enough to overfill the largest bit set.
QString manyIdeographs(int count)
{
    // Stepping by 7919 modulo 20000 from U+4E00 stays within U+4E00..U+9C1F. Because 7919 shares
    // no factor with 20000, any count up to 20000 gives characters that are all different.
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(0x4E00 + (i * 7919) % 20000);
    return s;
}
} // namespace

void TestListSearch::initTestCase()
{
    P = new TestPlatform;
    Db = new TestDatabase;
    TdbmNotes& m = Db->module();
    LongMemo = manyIdeographs(6000);
    struct
    {
        const char* name;
        TNoteSpec spec;
    } notes[] = {
        {"meeting", {"会議の準備", "資料を印刷する\r\n会場は三階"}},
        {"weekly", {"Weekly Report", "first body\r\nsecond line"}},
        {"fullwidth", {"ｒｅｐｏｒｔ　全角", ""}},
        {"umlaut", {"Ärger über Äpfel", "äpfel und birnen"}},
        {"boundary", {"xxAB", "CDyy"}},
        {"mixed", {"MiXeD CaSe title", "Body With CAPS and lower"}},
        {"percent", {"100% 完了", "進捗 50%"}},
        {"emoji", {"😀 smile", "本文に 😀 がある"}},
        {"bodyOnly", {"本文だけ", "本文にだけ report がある"}},
        {"long", {"長い本文", LongMemo}},
        {"done", {"completed note 会議", "済んだ", {}, true}},
        {"other", {"Report of another user 会議", "", {}, false, false, 1, 0, "SomeoneElse"}},
        {"single", {"a", "b"}},
    };
    // A day apart, so that the order by STIME is one order.
    int day = 0;
    for (const auto& n : notes) {
        TNoteSpec spec = n.spec;
        // Distinct start times make the order by STIME a single order, so the expected lists can
        // be written in insertion order.
        spec.stime = TDateTime::fromDate(2026, 1, 1, 9, 0).addDays(day++);
        Ids.insert(QString::fromLatin1(n.name), AddNote(m, spec));
    }
    m.BeginWork();
    const int written = FillSearchIndex(m.UpdateTransaction());
    m.CommitWork();
    // FillSearchIndex reports one bit set for each note, including the other user's.
    QCOMPARE(written, static_cast<int>(std::size(notes)));
    // An empty list means every stored bit set matches its note's text.
    QCOMPARE(StaleSearchIndex(m), QStringList());
}

void TestListSearch::cleanupTestCase()
{
    delete Db;
    delete P;
}

QList<int32_t> TestListSearch::keys(const QStringList& sql, const TListFilter& f)
{
    // Reads on the module's read transaction; BindListParams binds whatever parameters the
    // filter's clauses use.
    TDbQuery q(Db->module().ReadTransaction(), sql);
    BindListParams(q, f);
    q.open();
    QList<int32_t> out;
    while (q.next())
        out << q.field(QStringLiteral("IDKEY")).asInt();
    q.close();
    return out;
}

// Always the default user, the body searched and no type or group filter.
static TListFilter bodySearch(const QString& text, bool completed)
{
    TListFilter f;
    f.UserID = QStringLiteral("DefaultUser");
    f.SearchText = text;
    f.SearchBody = true;
    f.ShowCompleted = completed;
    return f;
}

QList<int32_t> TestListSearch::indexed(const QString& text, bool completed)
{
    const TListFilter f = bodySearch(text, completed);
    // A default TListSort orders by STIME ascending, the same order plain uses.
    return keys(BuildListSql(f, TListSort()), f);
}

QList<int32_t> TestListSearch::plain(const QString& text, bool completed)
{
    const TListFilter f = bodySearch(text, completed);
    return keys(plainSql(completed, QStringLiteral("STIME asc")), f);
}

// How many of the user's notes the bit sets alone let through.
int TestListSearch::candidates(const QString& text)
{
    // Counts the user's FUSENSIG rows that pass SearchIndexCondition alone, without any LIKE,
    // which is how many bodies the search would go on to test.
    return TestDatabase::scalar(
               Db->module(),
               QStringLiteral("select count(*) from FUSENSIG S where S.USERID = 'DefaultUser' "
                              "and ") +
                   SearchIndexCondition(text, QStringLiteral("S.SIG")))
        .toInt();
}

void TestListSearch::compareAll(const QStringList& texts)
{
    for (const QString& text : texts) {
        for (bool completed : {false, true}) {
            const QList<int32_t> want = plain(text, completed);
            // On a mismatch, the indexed search is run again only to report its row count in the
            // message.
            if (indexed(text, completed) != want)
                QFAIL(qPrintable(QStringLiteral("search \"%1\" (completed %2): %3 rows, "
                                                "the plain statement %4")
                                     .arg(text)
                                     .arg(completed)
                                     .arg(indexed(text, completed).size())
                                     .arg(want.size())));
        }
    }
}

void TestListSearch::sameRowsAsPlainSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usesIndex");
    QTest::addColumn<QStringList>("expected"); // by STIME, then as inserted

    QTest::newRow("Japanese word, title") << "会議" << true << QStringList{"meeting", "done"};
    QTest::newRow("Japanese word, body") << "印刷" << true << QStringList{"meeting"};
    QTest::newRow("Japanese word on its second line") << "三階" << true << QStringList{"meeting"};
    // The CRLF is part of the search text, so the match spans the line break inside the memo.
    QTest::newRow("Japanese, across a line break")
        << "する\r\n会場" << true << QStringList{"meeting"};
    QTest::newRow("ASCII, any case, title or body")
        << "rEpOrT" << true << QStringList{"weekly", "bodyOnly"};
    QTest::newRow("mixed case in the body") << "with caps" << true << QStringList{"mixed"};
    // Full-width letters are other characters to UPPER: this finds the full-width title but
    // neither ASCII report note.
    QTest::newRow("full-width letters are other characters")
        << "ＲＥＰＯＲＴ" << true << QStringList{"fullwidth"};
    QTest::newRow("Latin-1 letters keep their case") << "äPFEL" << true << QStringList{"umlaut"};
    // LIKE tests the title and the memo separately, so a word spanning the end of one and the
    // start of the other matches neither.
    QTest::newRow("title end and body start do not join") << "ABCD" << true << QStringList{};
    QTest::newRow("title end and body start do not join, one pair")
        << "BC" << true << QStringList{};
    QTest::newRow("title end") << "AB" << true << QStringList{"boundary"};
    QTest::newRow("body start") << "cd" << true << QStringList{"boundary"};
    QTest::newRow("a character outside the 16-bit range") << "😀 s" << true << QStringList{"emoji"};
    // The emoji is two UTF-16 units but one character, and a single character does not use the
    // index.
    QTest::newRow("that character alone: one character, no index")
        << "😀" << false << QStringList{"emoji"};
    // A slice taken from deep inside the note whose bit set is full.
    QTest::newRow("deep inside a note that fills its bit set")
        << LongMemo.mid(4000, 5) << true << QStringList{"long"};
    QTest::newRow("a word no note holds") << "存在しない言葉" << true << QStringList{};
    QTest::newRow("one character: no index")
        << "会" << false << QStringList{"meeting", "long", "done"};
    QTest::newRow("percent: no index") << "0%" << false << QStringList{"percent"};
    // The underscore matches any one character, so e_o finds epo in both report notes.
    QTest::newRow("underscore: no index") << "e_o" << false << QStringList{"weekly", "bodyOnly"};
}

void TestListSearch::sameRowsAsPlainSearch()
{
    QFETCH(QString, text);
    QFETCH(bool, usesIndex);
    QFETCH(QStringList, expected);
    // The path choice is checked first, then both statements against the names, then the two
    // statements against each other with completed notes hidden.
    QCOMPARE(SearchUsesIndex(text), usesIndex);
    QList<int32_t> want;
    for (const QString& n : expected)
        want << Ids.value(n);
    QCOMPARE(plain(text), want);
    QCOMPARE(indexed(text), want);
    QCOMPARE(indexed(text, false), plain(text, false));
}

void TestListSearch::absentWordReadsNoBody()
{
    // The bit sets rule out every note, so no body is read at all; one pair
    // present in many notes leaves some through.
    QCOMPARE(candidates(QStringLiteral("存在しない言葉")), 0);
    QCOMPARE(candidates(QStringLiteral("zqxj")), 0);
    QVERIFY(candidates(QStringLiteral("本文")) >= 2);
}

void TestListSearch::longNoteStaysFindable()
{
    // A bit set at its size limit is full of ones: the note is always tested.
    for (int at : {0, 1000, 3000, 5990})
        QCOMPARE(indexed(LongMemo.mid(at, 3)), QList<int32_t>{Ids.value("long")});
}

void TestListSearch::foldCoversUpper()
{
    // Two texts that the engine's UPPER makes equal must give the same pairs:
    // each character and its UPPER fold alike, over every character that
    // has a case anywhere.
    TDbQuery q(
        Db->module().ReadTransaction(),
        {"select UPPER(CAST(:T as VARCHAR(2000) CHARACTER SET UNICODE_FSS))", "from RDB$DATABASE"});
    QStringList wrong;
    // Beyond 16 bits, the engine refuses (as a malformed string) the UPPER
    // of characters whose low 16 bits fall among the surrogates.
    const std::pair<char32_t, char32_t> ranges[] = {{0x20, 0xD7FF},
                                                    {0xE000, 0xFFFD},
                                                    {0x10000, 0x1D7FF},
                                                    {0x1E000, 0x2D7FF},
                                                    {0x2E000, 0x2FFFD}};
    for (const auto& [first, last] : ranges) {
        for (char32_t from = first; from <= last; from += 1000) {
            std::u32string chunk;
            // Up to 1000 characters go to each query; the last chunk of a range stops at its end.
            for (char32_t c = from; c <= last && c < from + 1000; ++c)
                chunk += c;
            const QString text = QString::fromUcs4(chunk.data(), chunk.size());
            q.setParam(QStringLiteral("T"), text);
            q.open();
            QVERIFY(q.next());
            const QList<uint> upper = q.field(0).asString().toUcs4();
            q.close();
            // UPPER must keep the character count, so that each result character lines up with its
            // source.
            QCOMPARE(upper.size(), static_cast<qsizetype>(chunk.size()));
            for (size_t i = 0; i < chunk.size(); ++i) {
                const char32_t u = upper[static_cast<qsizetype>(i)];
                if (SearchFold(QString::fromUcs4(&chunk[i], 1)) !=
                    SearchFold(QString::fromUcs4(&u, 1)))
                    wrong << QStringLiteral("U+%1→U+%2")
                                 .arg(uint(chunk[i]), 4, 16, QLatin1Char('0'))
                                 .arg(uint(u), 4, 16, QLatin1Char('0'));
            }
        }
    }
    // Only the first 20 mismatches are shown, keeping the failure message short.
    QCOMPARE(wrong.mid(0, 20), QStringList());
}

// With withIndex, the bit set is written in the same transaction the way the program does it;
// without it, the update stands for a writer that knows nothing of the index.
void TestListSearch::edit(int32_t id, const QString& title, const QString& memo, bool withIndex)
{
    TdbmNotes& m = Db->module();
    m.BeginWork();
    TDbQuery q(m.UpdateTransaction(),
               {"update FUSEN set TITLE = :TITLE, MEMO = :MEMO where IDKEY = :IDKEY"});
    q.setParam("TITLE", title);
    q.setParam("MEMO", memo);
    q.setParam("IDKEY", static_cast<int>(id));
    q.execute();
    if (withIndex)
        WriteSearchIndex(m.UpdateTransaction(), id, title, memo);
    m.CommitWork();
}

void TestListSearch::editsAndDeletes()
{
    TdbmNotes& m = Db->module();
    const QStringList words{"会議", "印刷", "新しい", "予算", "report", "budget", "AB", "cd"};

    // Written as the program writes: the new words are found, the old gone.
    edit(Ids.value("meeting"), QStringLiteral("予算の会議"), QStringLiteral("新しい資料"), true);
    QCOMPARE(StaleSearchIndex(m), QStringList());
    QCOMPARE(indexed(QStringLiteral("新しい")), QList<int32_t>{Ids.value("meeting")});
    QCOMPARE(indexed(QStringLiteral("印刷")), QList<int32_t>{});
    compareAll(words);

    // Written by something that knows nothing of the index: the stale bit
    // set goes, and the note is tested with LIKE until it is saved again.
    edit(Ids.value("weekly"), QStringLiteral("Budget plan"), QStringLiteral("quarterly"), false);
    // After an update that skips WriteSearchIndex, the note has no bit set and is reported that
    // way; yet both its new title and new memo are still found.
    QCOMPARE(StaleSearchIndexOf(m, Ids.value("weekly")),
             QString::number(Ids.value("weekly")) + QStringLiteral(": no bit set"));
    QCOMPARE(indexed(QStringLiteral("budget")), QList<int32_t>{Ids.value("weekly")});
    QCOMPARE(indexed(QStringLiteral("quarter")), QList<int32_t>{Ids.value("weekly")});
    compareAll(words);

    // A deleted note takes its bit set with it.
    const int32_t gone = Ids.value("boundary");
    // Deleting the FUSEN row leaves no FUSENSIG row for that key.
    TestDatabase::exec(m, {QStringLiteral("delete from FUSEN where IDKEY = %1").arg(gone)});
    QCOMPARE(TestDatabase::scalar(
                 m, QStringLiteral("select count(*) from FUSENSIG where FUSENID = %1").arg(gone)),
             QStringLiteral("0"));
    QCOMPARE(indexed(QStringLiteral("AB")), QList<int32_t>{});
    compareAll(words);
}

void TestListSearch::unrelatedChangeKeepsBitSet()
{
    TdbmNotes& m = Db->module();
    const int32_t id = Ids.value("mixed");
    // The update changes neither title nor memo, so the bit set must stay valid.
    TestDatabase::exec(m, {QStringLiteral("update FUSEN set COMPLETED = 1, STIME = STIME + 1 "
                                          "where IDKEY = %1")
                               .arg(id)});
    // the row follows the start, the bit set stays
    QCOMPARE(StaleSearchIndexOf(m, id), QString());
    QCOMPARE(indexed(QStringLiteral("caps")), QList<int32_t>{id});
    // and a note moved to another user goes with its row
    TestDatabase::exec(
        m, {QStringLiteral("update FUSEN set USERID = 'Elsewhere' where IDKEY = %1").arg(id)});
    QCOMPARE(StaleSearchIndexOf(m, id), QString());
    // Once the row belongs to another user, the DefaultUser search no longer finds it.
    QCOMPARE(indexed(QStringLiteral("caps")), QList<int32_t>{});
    // USERID is put back for the tests that follow, but COMPLETED and STIME keep their changed
    // values.
    TestDatabase::exec(
        m, {QStringLiteral("update FUSEN set USERID = 'DefaultUser' where IDKEY = %1").arg(id)});
}

void TestListSearch::everySortKeepsItsOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clicks"); // column fields clicked, in order
    QTest::addColumn<bool>("completed");
    QTest::addColumn<int>("type"); // -1: every type
    // Three words times ten sorts give thirty rows, all with completed notes shown.
    const char* words[] = {"会議", "re", "本文"};
    const struct
    {
        const char* clicks;
        bool completed;
        int type;
    } sorts[] = {{"", true, -1},         {"STIME", true, -1},
                 {"TITLE", true, -1},    {"TITLE,TITLE", true, 2},
                 {"MEMO", true, -1},     {"MEMO,MEMO", true, -1},
                 {"TYPENAME", true, -1}, {"GROUPNAME,GROUPNAME", true, -1},
                 {"", true, 1},          {"PRIORITY", true, -1}};
    for (const char* w : words)
        for (const auto& s : sorts)
            QTest::addRow("%s by %s%s%s", w, *s.clicks ? s.clicks : "start",
                          s.completed ? "" : ", open only", s.type >= 0 ? ", one type" : "")
                << QString::fromUtf8(w) << QString::fromLatin1(s.clicks) << s.completed << s.type;
}

void TestListSearch::everySortKeepsItsOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, clicks);
    QFETCH(bool, completed);
    QFETCH(int, type);
    TListFilter f = bodySearch(text, completed);
    if (type >= 0)
        f.TypeID = type;
    TListSort s;
    for (const QString& field : clicks.split(u',', Qt::SkipEmptyParts))
        s.ClickColumn(field);
    // Every row must take the bit-set path: each word has at least two characters and completed
    // notes are shown.
    QVERIFY(ListUsesSearchIndex(f));
    const QList<int32_t> got = keys(BuildListSql(f, s), f);
    // The plain statement, the same order.
    QStringList plain{QStringLiteral("select * from VW_FUSEN"),
                      QStringLiteral("where (USERID = :USERID)"),
                      QStringLiteral(" and ((UPPER(TITLE) like UPPER(:SEARCH)) or "
                                     "(UPPER(MEMO) like UPPER(:SEARCH)))")};
    if (type >= 0)
        plain << QStringLiteral(" and FTYPE = :FTYPE");
    if (!completed)
        plain << QStringLiteral(" and COMPLETED = 0");
    // SortExpression gives the same expression the list uses for each field, such as the cast
    // prefix for MEMO, so both statements sort alike.
    plain << QStringLiteral("order by ") + SortExpression(s.FSortField) + u' ' + s.FSortOrder;
    if (!s.FSortSecond.isEmpty())
        plain << u',' + s.FSortSecond;
    QList<int32_t> want = keys(plain, f);
    // An empty result is accepted only for the two-letter word or a type filter; otherwise the
    // comparison would prove nothing.
    QVERIFY(!want.isEmpty() || text == QLatin1String("re") || type >= 0);
    if (s.FSortField == QLatin1String("PRIORITY")) {
        // equal priorities come in any order
        QList<int32_t> a = got, b = want;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        QCOMPARE(a, b);
    } else {
        QCOMPARE(got, want);
    }
}

void TestListSearch::sortByBody_data()
{
    QTest::addColumn<bool>("descending");
    QTest::newRow("ascending") << false;
    QTest::newRow("descending") << true;
}

void TestListSearch::sortByBody()
{
    QFETCH(bool, descending);
    TdbmNotes& m = Db->module();
    const QString user = QStringLiteral("Sorter");
    // The notes are inserted only once across both data rows; the second row finds the Sorter
    // notes already there.
    if (TestDatabase::scalar(m, QStringLiteral("select count(*) from FUSEN where USERID = "
                                               "'Sorter'")) == QLatin1String("0")) {
        // Inserted out of order, so that the order of the blobs' ids is not
        // the order of their texts; one body longer than the compared part.
        const QStringList bodies{"ccc",
                                 "b",
                                 "あいう",
                                 "😀 emoji",
                                 "a",
                                 "B upper case",
                                 "aa",
                                 QString(400, u'z') + "2",
                                 QString(400, u'z') + "1"};
        for (const QString& b : bodies) {
            TNoteSpec n;
            n.title = QStringLiteral("sorted");
            n.memo = b;
            n.user = user;
            AddNote(m, n);
        }
    }
    TListFilter f;
    f.UserID = user;
    f.ShowCompleted = true;
    TListSort s;
    s.ClickColumn(QStringLiteral("MEMO"));
    if (descending)
        s.ClickColumn(QStringLiteral("MEMO"));
    QCOMPARE(s.descending(), descending);

    // With no search text, the plain statement with the body order is used.
    TDbQuery q(m.ReadTransaction(), BuildListSql(f, s));
    BindListParams(q, f);
    q.open();
    QList<QByteArray> got;
    while (q.next())
        got << q.field(QStringLiteral("MEMO")).asString().toUtf8();
    q.close();
    QCOMPARE(got.size(), 9);
    // Byte order of UTF-8 is the order of the characters.
    QList<QByteArray> want = got;
    // The raw UTF-8 bytes are compared, so B (0x42) sorts before a (0x61) and the emoji's leading
    // byte 0xF0 sorts after the hiragana's 0xE3. stable_sort keeps tied rows in the order the
    // database returned them.
    std::stable_sort(want.begin(), want.end(), [](const QByteArray& a, const QByteArray& b) {
        return a.left(MemoSortBytes) < b.left(MemoSortBytes);
    });
    if (descending)
        std::reverse(want.begin(), want.end());
    // Bodies equal in their compared part may come in either order.
    for (qsizetype i = 0; i < got.size(); ++i)
        QCOMPARE(got[i].left(MemoSortBytes), want[i].left(MemoSortBytes));
    // Without this check, a result whose rows all tied would pass the comparison above.
    QVERIFY(got.first() != got.last());
}

QTEST_GUILESS_MAIN(TestListSearch)
#include "tst_listsearch.moc"
