/*
 * Checks, without a database, the exact SQL lines built from a TListFilter and a TListSort, the
 * statements for grid changes, and the holds-note check. It also checks the sort state that
 * column-title clicks produce, the LIKE pattern made from the search text, and the model's number,
 * date and excerpt formatting. The constants in the anonymous namespace are the fixed clauses the
 * builders emit, and expected lists are assembled from them. sortAfter replays a comma-separated
 * sequence of clicks on a fresh TListSort. Every comparison covers the whole list of lines, so a
 * change in spacing, order or line breaks fails.
 */
#include "db/SearchIndex.h"
#include "list/ListActions.h"
#include "list/ListModel.h"
#include "list/ListQuery.h"

#include <QTest>

// The list window's statement as its header controls and title clicks build
// it, and the fixed texts around it. No database: these are the texts.
class TestListQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statement_data();
    void statement();
    void holdsNoteStatement();
    void sortClicks_data();
    void sortClicks();
    void searchPatternKeepsWildcards_data();
    void searchPatternKeepsWildcards();
    void changeStatements_data();
    void changeStatements();
    void cellFormats_data();
    void cellFormats();
    void excerpt_data();
    void excerpt();
};

namespace {
const QString Select = QStringLiteral("select * from VW_FUSEN");
const QString Where = QStringLiteral("where (USERID = :USERID)");
// The condition clauses begin with a space because each is a line of its own that follows the
// where line.
const QString TitleOnly = QStringLiteral(" and (UPPER(TITLE) like UPPER(:SEARCH))");
const QString TitleAndBody = QStringLiteral(
    " and ((UPPER(TITLE) like UPPER(:SEARCH)) or (UPPER(MEMO) like UPPER(:SEARCH)))");
const QString Type = QStringLiteral(" and FTYPE = :FTYPE");
const QString Group = QStringLiteral(" and FGROUP = :FGROUP");
const QString Open = QStringLiteral(" and COMPLETED = 0");
// Sorting by body compares only the first 300 bytes of MEMO, cast to octets so the order is by raw
// bytes. The trailing space is there because the rows append asc or desc.
const QString ByBody = QStringLiteral("order by cast(substring(cast(MEMO as blob sub_type binary) "
                                      "from 1 for 300) as varchar(300) character set octets) ");

// An empty string gives the default sort; SkipEmptyParts keeps an empty click list from clicking
// an empty field name.
TListSort sortAfter(const QString& clicks)
{
    TListSort s;
    for (const QString& field : clicks.split(u',', Qt::SkipEmptyParts))
        s.ClickColumn(field);
    return s;
}
} // namespace

void TestListQuery::statement_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("body");
    // A value of -1 leaves the filter field unset, so no clause is emitted for it.
    QTest::addColumn<int>("type");  // -1: every type
    QTest::addColumn<int>("group"); // -1: every group
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("clicks"); // column fields clicked, in order
    QTest::addColumn<QStringList>("lines");

    // With completed notes hidden, the Open clause is added. The default sort is STIME ascending.
    QTest::newRow("initial controls") << "" << false << -1 << -1 << false << ""
                                      << QStringList{Select, Where, Open, "order by STIME asc"};
    QTest::newRow("completed shown") << "" << false << -1 << -1 << true << ""
                                     << QStringList{Select, Where, "order by STIME asc"};
    QTest::newRow("title search") << "会議" << false << -1 << -1 << false << ""
                                  << QStringList{Select, Where, TitleOnly, Open,
                                                 "order by STIME asc"};
    // With the body searched, completed notes shown and text the index can use, the keys come
    // first from FUSENSIG through SearchIndexCondition, ordered inside the derived table. VW_FUSEN
    // is then joined and the LIKE conditions are still applied. The outer statement has no order
    // by of its own.
    QTest::newRow("title and body search: bit sets first")
        << "abc" << true << -1 << -1 << true << ""
        << QStringList{"select VW_FUSEN.* from (select S.FUSENID as K from FUSENSIG S",
                       "  where S.USERID = :USERID and " +
                           SearchIndexCondition("abc", QStringLiteral("S.SIG")),
                       "  order by S.USERID asc, S.STIME asc) C",
                       "left join VW_FUSEN on VW_FUSEN.IDKEY = C.K",
                       Where,
                       TitleAndBody};
    // Hiding completed notes sends the same search down the plain statement, with no FUSENSIG
    // part.
    QTest::newRow("completed hidden: no bit sets")
        << "abc" << true << -1 << -1 << false << ""
        << QStringList{Select, Where, TitleAndBody, Open, "order by STIME asc"};
    // Type and group filters, and a sort by type, need FUSEN joined inside the derived table. The
    // filters are repeated outside and STIME follows as the second key.
    QTest::newRow("through the bit sets, filtered, by type")
        << "abc" << true << 2 << 5 << true << "TYPENAME"
        << QStringList{"select VW_FUSEN.* from (select S.FUSENID as K from FUSENSIG S",
                       "  join FUSEN N on N.IDKEY = S.FUSENID",
                       "  where S.USERID = :USERID and " +
                           SearchIndexCondition("abc", QStringLiteral("S.SIG")),
                       "  and N.FTYPE = :FTYPE",
                       "  and N.FGROUP = :FGROUP",
                       "  order by N.FTYPE asc,S.STIME) C",
                       "left join VW_FUSEN on VW_FUSEN.IDKEY = C.K",
                       Where,
                       TitleAndBody,
                       Type,
                       Group};
    QTest::newRow("title search: no bit sets")
        << "abc" << false << -1 << -1 << true << ""
        << QStringList{Select, Where, TitleOnly, "order by STIME asc"};
    // A percent sign in the text turns off the bit sets even though the body is searched.
    QTest::newRow("title and body, a wildcard: no bit sets")
        << "a%c" << true << -1 << -1 << true << ""
        << QStringList{Select, Where, TitleAndBody, "order by STIME asc"};
    QTest::newRow("by body, its beginning as text")
        << "" << false << -1 << -1 << true << "MEMO" << QStringList{Select, Where, ByBody + "asc"};
    QTest::newRow("by body, descending") << "" << false << -1 << -1 << true << "MEMO,MEMO"
                                         << QStringList{Select, Where, ByBody + "desc"};
    // The body flag with empty text adds no search clause at all.
    QTest::newRow("body chosen but empty field")
        << "" << true << -1 << -1 << true << "" << QStringList{Select, Where, "order by STIME asc"};
    QTest::newRow("type only") << "" << false << 3 << -1 << false << ""
                               << QStringList{Select, Where, Type, Open, "order by STIME asc"};
    // Group 0 is a real filter value; only an unset GroupID leaves the clause out.
    QTest::newRow("group 0 is a group")
        << "" << false << -1 << 0 << false << ""
        << QStringList{Select, Where, Group, Open, "order by STIME asc"};
    // The second sort key comes as a line of its own that begins with a comma.
    QTest::newRow("eight lines: title, type, group, open, by type")
        << "x" << false << 2 << 5 << false << "TYPENAME"
        << QStringList{Select, Where, TitleOnly, Type, Group, Open, "order by FTYPE asc", ",STIME"};
    QTest::newRow("everything, by group descending")
        << "x" << true << 2 << 5 << true << "GROUPNAME,GROUPNAME"
        << QStringList{Select, Where, TitleAndBody, Type, Group, "order by FGROUP desc", ",STIME"};
    // Clicking TITLE after TYPENAME drops the second key that the type sort had brought in.
    QTest::newRow("by title after type: no second line")
        << "" << false << -1 << -1 << false << "TYPENAME,TITLE"
        << QStringList{Select, Where, Open, "order by TITLE asc"};
    // STIME is already the sort field at the start, so the first click turns it descending.
    QTest::newRow("by date descending") << "" << false << -1 << -1 << false << "STIME"
                                        << QStringList{Select, Where, Open, "order by STIME desc"};
}

void TestListQuery::statement()
{
    QFETCH(QString, search);
    QFETCH(bool, body);
    QFETCH(int, type);
    QFETCH(int, group);
    QFETCH(bool, completed);
    QFETCH(QString, clicks);
    QFETCH(QStringList, lines);
    TListFilter f;
    f.UserID = QStringLiteral("DefaultUser");
    f.SearchText = search;
    f.SearchBody = body;
    // TypeID and GroupID are assigned only when the row gives one, so that an unset filter is also
    // covered.
    if (type >= 0)
        f.TypeID = type;
    if (group >= 0)
        f.GroupID = group;
    f.ShowCompleted = completed;
    QCOMPARE(BuildListSql(f, sortAfter(clicks)), lines);
}

void TestListQuery::holdsNoteStatement()
{
    TListFilter f;
    f.SearchText = QStringLiteral("x");
    f.SearchBody = true;
    f.GroupID = 0;
    // The holds-note statement keeps the filter clauses, drops any sort and narrows to one IDKEY.
    // The Open line appears because ShowCompleted is left at its default, and there is no FUSENSIG
    // part.
    QCOMPARE(BuildHoldsNoteSql(f), (QStringList{"select IDKEY from VW_FUSEN", Where, TitleAndBody,
                                                Group, Open, " and IDKEY = :IDKEY"}));
}

// The rows show the click rules. Clicking the current field flips asc and desc, and clicking
// another field starts it ascending. TYPENAME maps to FTYPE and GROUPNAME to FGROUP, each with
// STIME as the second key; the other fields have no second key.
void TestListQuery::sortClicks_data()
{
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("second");

    QTest::newRow("initial") << ""
                             << "STIME"
                             << "asc"
                             << "";
    QTest::newRow("date once: already the field") << "STIME"
                                                  << "STIME"
                                                  << "desc"
                                                  << "";
    QTest::newRow("date twice") << "STIME,STIME"
                                << "STIME"
                                << "asc"
                                << "";
    QTest::newRow("type once") << "TYPENAME"
                               << "FTYPE"
                               << "asc"
                               << "STIME";
    QTest::newRow("type twice") << "TYPENAME,TYPENAME"
                                << "FTYPE"
                                << "desc"
                                << "STIME";
    // A third click returns to ascending.
    QTest::newRow("type three times") << "TYPENAME,TYPENAME,TYPENAME"
                                      << "FTYPE"
                                      << "asc"
                                      << "STIME";
    QTest::newRow("group twice") << "GROUPNAME,GROUPNAME"
                                 << "FGROUP"
                                 << "desc"
                                 << "STIME";
    QTest::newRow("type then group") << "TYPENAME,GROUPNAME"
                                     << "FGROUP"
                                     << "asc"
                                     << "STIME";
    // The order resets on a field change: type descending followed by TITLE gives TITLE ascending.
    QTest::newRow("type descending then title") << "TYPENAME,TYPENAME,TITLE"
                                                << "TITLE"
                                                << "asc"
                                                << "";
    QTest::newRow("priority twice") << "PRIORITY,PRIORITY"
                                    << "PRIORITY"
                                    << "desc"
                                    << "";
    // Likewise, STIME descending followed by MEMO gives MEMO ascending.
    QTest::newRow("memo after date descending") << "STIME,MEMO"
                                                << "MEMO"
                                                << "asc"
                                                << "";
}

void TestListQuery::sortClicks()
{
    QFETCH(QString, clicks);
    QFETCH(QString, field);
    QFETCH(QString, order);
    QFETCH(QString, second);
    const TListSort s = sortAfter(clicks);
    QCOMPARE(s.FSortField, field);
    QCOMPARE(s.FSortOrder, order);
    QCOMPARE(s.FSortSecond, second);
}

void TestListQuery::searchPatternKeepsWildcards_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    // SearchPattern only wraps the text in percent signs. Percent and underscore are not escaped
    // and so keep working as LIKE wildcards. A quote stays plain data because the pattern is bound
    // to :SEARCH rather than spliced into the statement.
    QTest::newRow("plain") << "会議"
                           << "%会議%";
    QTest::newRow("percent") << "a%b"
                             << "%a%b%";
    QTest::newRow("underscore") << "a_c"
                                << "%a_c%";
    QTest::newRow("quote stays data") << "O'Neil"
                                      << "%O'Neil%";
    // Characters beyond 16 bits pass through unchanged.
    QTest::newRow("outside any code page") << "🍣寿司"
                                           << "%🍣寿司%";
}

void TestListQuery::searchPatternKeepsWildcards()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QCOMPARE(SearchPattern(text), pattern);
}

void TestListQuery::changeStatements_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("lines");
    // Each change is two lines, with the note's key bound to :IDKEY.
    QTest::newRow("complete") << int(TGridChange::Complete)
                              << QStringList{"update Fusen set COMPLETED=1",
                                             "where IDKEY = :IDKEY"};
    QTest::newRow("uncomplete") << int(TGridChange::UnComplete)
                                << QStringList{"update Fusen set COMPLETED=0",
                                               "where IDKEY = :IDKEY"};
    QTest::newRow("delete") << int(TGridChange::Delete)
                            << QStringList{"delete from Fusen", "where IDKEY = :IDKEY"};
}

void TestListQuery::changeStatements()
{
    QFETCH(int, change);
    QFETCH(QStringList, lines);
    QCOMPARE(GridChangeSql(static_cast<TGridChange>(change)), lines);
}

void TestListQuery::cellFormats_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("priority") << 87.0 << "87";
    // Thousands are grouped with commas. At most one decimal is kept: 1234.56 gives 1,234.6, while
    // whole numbers show no decimal point.
    QTest::newRow("thousands") << 1234.0 << "1,234";
    QTest::newRow("millions") << 1234567.0 << "1,234,567";
    QTest::newRow("one decimal") << 1234.56 << "1,234.6";
    QTest::newRow("negative") << -5.0 << "-5";
}

void TestListQuery::cellFormats()
{
    QFETCH(double, number);
    QFETCH(QString, text);
    QCOMPARE(TListModel::FormatNumber(number), text);
    // The date is cut to minutes, not rounded: 09:07:59 shows as 09:07.
    QCOMPARE(TListModel::FormatDateTime(TDateTime::fromDate(2026, 1, 5, 9, 7, 59)),
             QStringLiteral("2026/01/05 09:07"));
}

void TestListQuery::excerpt_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << ""
                           << "";
    // Each run of line breaks, including an empty line, folds to one space, and the trailing CRLF
    // leaves no space behind.
    QTest::newRow("lines folded") << "牛乳\r\nパン\r\n\r\n卵\r\n"
                                  << "牛乳 パン 卵";
    // Leading line breaks, tabs and spaces are trimmed.
    QTest::newRow("leading blanks and tabs") << "\r\n\t  先頭"
                                             << "先頭";
    // Two ideographic spaces collapse to one ordinary space.
    QTest::newRow("ideographic space is a space") << "a\u3000\u3000b"
                                                  << "a b";
    const QString longLine(200, u'あ');
    // A memo longer than ExcerptLength is cut to ExcerptLength characters and gains an ellipsis;
    // 200 characters is taken to be longer.
    QTest::newRow("long") << longLine << QString(TListModel::ExcerptLength, u'あ') + u'…';
    // A memo exactly ExcerptLength long is kept whole, with no ellipsis.
    QTest::newRow("exactly the length")
        << QString(TListModel::ExcerptLength, u'x') << QString(TListModel::ExcerptLength, u'x');
}

void TestListQuery::excerpt()
{
    QFETCH(QString, memo);
    QFETCH(QString, line);
    QCOMPARE(TListModel::Excerpt(memo), line);
}

QTEST_GUILESS_MAIN(TestListQuery)
#include "tst_listquery.moc"
