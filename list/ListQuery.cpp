#include "ListQuery.h"

#include "db/DbConnection.h"
#include "db/SearchIndex.h"

void TListSort::ClickColumn(const QString& field)
{
    QString key = field;
    if (field == QLatin1String("TYPENAME"))
        key = QStringLiteral("FTYPE");
    else if (field == QLatin1String("GROUPNAME"))
        key = QStringLiteral("FGROUP");
    // Equal keys are many: within one type or group the notes keep date order.
    FSortSecond = key != field ? QStringLiteral("STIME") : QString();
    if (key != FSortField)
        FSortOrder = QStringLiteral("asc");
    else
        FSortOrder =
            FSortOrder == QLatin1String("asc") ? QStringLiteral("desc") : QStringLiteral("asc");
    FSortField = key;
}

namespace {
// Steps 2 to 7 of the statement: the rows, without their order.
QStringList rowLines(const TListFilter& filter)
{
    QStringList sql;
    sql << QStringLiteral("select * from VW_FUSEN");
    sql << QStringLiteral("where (USERID = :USERID)");
    if (!filter.SearchText.isEmpty()) {
        if (filter.SearchBody)
            sql << QStringLiteral(" and ((UPPER(TITLE) like UPPER(:SEARCH)) or "
                                  "(UPPER(MEMO) like UPPER(:SEARCH)))");
        else
            sql << QStringLiteral(" and (UPPER(TITLE) like UPPER(:SEARCH))");
    }
    if (filter.TypeID)
        sql << QStringLiteral(" and FTYPE = :FTYPE");
    if (filter.GroupID)
        sql << QStringLiteral(" and FGROUP = :FGROUP");
    if (!filter.ShowCompleted)
        sql << QStringLiteral(" and COMPLETED = 0");
    return sql;
}
} // namespace

QString SortExpression(const QString& field, const QString& prefix)
{
    // A blob sorts by its id, which follows nothing the user sees: the body
    // sorts by its beginning. Cut in bytes, as the UTF-8 it is stored in:
    // their order is the characters' order, and a character count could
    // overflow the cast when characters take four bytes.
    if (field == QLatin1String("MEMO"))
        return QStringLiteral("cast(substring(cast(%2MEMO as blob sub_type binary) from 1 for %1)"
                              " as varchar(%1) character set octets)")
            .arg(MemoSortBytes)
            .arg(prefix);
    return prefix + field;
}

bool ListUsesSearchIndex(const TListFilter& filter)
{
    // With completed notes hidden, the user's open notes are few and the
    // plain statement walks them in start order quickly; the bit sets would
    // first have to pass over the completed ones.
    return !filter.SearchText.isEmpty() && filter.SearchBody && filter.ShowCompleted &&
           SearchUsesIndex(filter.SearchText);
}

namespace {
// The statement of a search through the bit sets. The engine would walk all
// of the user's notes in order and test each body; instead the candidates
// the bit sets allow come from FUSENSIG alone, are sorted there (by a narrow
// key), and only then meet their rows, in that order, and the conditions of
// the plain statement, which still decide. Rows are read as the grid asks,
// so the first ones come without testing every candidate's body.
QStringList indexedListSql(const TListFilter& filter, const TListSort& sort)
{
    const bool byStart = sort.FSortField == QLatin1String("STIME");
    const bool byPriority = sort.FSortField == QLatin1String("PRIORITY");
    QStringList sql;
    sql << QStringLiteral("select VW_FUSEN.* from (select S.FUSENID as K from FUSENSIG S");
    // The note's own columns only where the order needs them; the filters
    // then narrow what is sorted. By start they apply to the rows, as read.
    if (byPriority)
        sql << QStringLiteral("  join VW_FUSEN N on N.IDKEY = S.FUSENID");
    else if (!byStart)
        sql << QStringLiteral("  join FUSEN N on N.IDKEY = S.FUSENID");
    sql << QStringLiteral("  where S.USERID = :USERID and ") +
               SearchIndexCondition(filter.SearchText, QStringLiteral("S.SIG"));
    if (!byStart && filter.TypeID)
        sql << QStringLiteral("  and N.FTYPE = :FTYPE");
    if (!byStart && filter.GroupID)
        sql << QStringLiteral("  and N.FGROUP = :FGROUP");
    if (!byStart && !filter.ShowCompleted)
        sql << QStringLiteral("  and N.COMPLETED = 0");
    // By start, the candidates come in the order of an index, without a
    // sort: the first rows are there before the last candidate is tested.
    QString order = byStart
                        ? QStringLiteral("  order by S.USERID %1, S.STIME %1").arg(sort.FSortOrder)
                        : QStringLiteral("  order by ") +
                              SortExpression(sort.FSortField, QStringLiteral("N.")) + u' ' +
                              sort.FSortOrder;
    if (!sort.FSortSecond.isEmpty())
        order += QStringLiteral(",S.") + sort.FSortSecond;
    sql << order + QStringLiteral(") C");
    // Joined after the sorted candidates so that their order is the rows'.
    sql << QStringLiteral("left join VW_FUSEN on VW_FUSEN.IDKEY = C.K");
    sql << rowLines(filter).mid(1);
    return sql;
}
} // namespace

QStringList BuildListSql(const TListFilter& filter, const TListSort& sort)
{
    if (ListUsesSearchIndex(filter))
        return indexedListSql(filter, sort);
    QStringList sql = rowLines(filter);
    sql << QStringLiteral("order by ") + SortExpression(sort.FSortField) + u' ' + sort.FSortOrder;
    if (!sort.FSortSecond.isEmpty())
        sql << u',' + sort.FSortSecond;
    return sql;
}

QStringList BuildHoldsNoteSql(const TListFilter& filter)
{
    QStringList sql = rowLines(filter);
    sql[0] = QStringLiteral("select IDKEY from VW_FUSEN");
    sql << QStringLiteral(" and IDKEY = :IDKEY");
    return sql;
}

QStringList BuildKeysSql(const TListFilter& filter)
{
    QStringList sql = rowLines(filter);
    sql[0] = QStringLiteral("select IDKEY from VW_FUSEN");
    return sql;
}

QString SearchPattern(const QString& text)
{
    // Bound as Unicode: a detour through a legacy code page would turn every
    // character outside it into "?" and search for something else.
    return u'%' + text + u'%';
}

void BindListParams(TDbQuery& q, const TListFilter& filter)
{
    q.setParam(QStringLiteral("USERID"), filter.UserID);
    if (!filter.SearchText.isEmpty())
        q.setParam(QStringLiteral("SEARCH"), SearchPattern(filter.SearchText));
    if (filter.TypeID)
        q.setParam(QStringLiteral("FTYPE"), *filter.TypeID);
    if (filter.GroupID)
        q.setParam(QStringLiteral("FGROUP"), *filter.GroupID);
}
