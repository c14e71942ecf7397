#include "DesktopSelect.h"

#include "db/DbConnection.h"
#include "types/FusenGroup.h"
#include "types/Priority.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

namespace {
// The group condition: only when some groups are visible and some hidden.
std::optional<QString> groupLine(const TFusenGroup& groups)
{
    if (!groups.HasMixedVisibility())
        return std::nullopt;
    // Keys are integers from our own list, so quoting them is safe.
    QStringList keys;
    for (int32_t id : groups.VisibleIDs())
        keys << u'\'' + QString::number(id) + u'\'';
    return QStringLiteral("and FGROUP in (") + keys.join(u',') + u')';
}

const QString OpenOrAnchoredLine =
    QStringLiteral("and (COMPLETED=0 or (COMPLETED=1 and ANCHOR=1))");
} // namespace

QStringList DesktopSelectLines(const TFusenGroup& groups)
{
    QStringList sql{QStringLiteral("select * from VW_Fusen where USERID=:USERID"),
                    OpenOrAnchoredLine, QStringLiteral("and PRIORITY > :LOWPRIORITY")};
    if (const auto line = groupLine(groups))
        sql << *line;
    sql << QStringLiteral("order by ANCHOR desc,PRIORITY desc,STIME desc");
    return sql;
}

bool StaysPeeledOff(const TPeeledList& list, int32_t id, int priority)
{
    for (const TPeeledEntry& e : list)
        if (e.IDKey == id)
            return e.Priority >= priority;
    return false;
}

bool RemoveFirstPeeled(TPeeledList& list, int32_t id)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].IDKey == id) {
            list.removeAt(i);
            return true;
        }
    return false;
}

QStringList NoteRowLines()
{
    return {QStringLiteral("select * from VW_Fusen"), QStringLiteral("where IDKEY = :IDKEY")};
}

namespace {
// A candidate with the keys of the statement's order. NULLs sort as the
// engine sorts them: last in a descending order.
struct TCandidate
{
    int32_t id;
    int priority;
    int anchor; // 1, 0, or -1 for NULL
    bool stimeNull;
    TDateTime::FbTimestamp stimeRaw;
    TDateTime stime;
    TDateTime etime;
};

// Whether a comes before b in "ANCHOR desc,PRIORITY desc,STIME desc".
// Rows equal in all three come in no defined order from the engine; the key
// decides here, so that a load is repeatable.
bool comesBefore(const TCandidate& a, const TCandidate& b)
{
    if (a.anchor != b.anchor)
        return a.anchor > b.anchor;
    if (a.priority != b.priority)
        return a.priority > b.priority;
    if (a.stimeNull != b.stimeNull)
        return b.stimeNull;
    if (a.stimeRaw.date != b.stimeRaw.date)
        return a.stimeRaw.date > b.stimeRaw.date;
    if (a.stimeRaw.time != b.stimeRaw.time)
        return a.stimeRaw.time > b.stimeRaw.time;
    return a.id < b.id;
}

// The curve of every type. A note whose type row is missing reads NULLs
// through the view's outer join, which the priority rule takes as 0.
QHash<int32_t, TPriorityParams> typeCurves(TDbTransaction& tr)
{
    QHash<int32_t, TPriorityParams> curves;
    TDbQuery q(tr,
               QStringList{QStringLiteral("select IDKEY,INITVAL,SSPAN,SVAL,EVAL,ESPAN,CLOSEVAL"),
                           QStringLiteral("from FUSENTYPE")});
    q.open();
    while (q.next()) {
        TPriorityParams p;
        p.INITVAL = q.field(1).asInt();
        p.SSPAN = q.field(2).asInt();
        p.SVAL = q.field(3).asInt();
        p.EVAL = q.field(4).asInt();
        p.ESPAN = q.field(5).asInt();
        p.CLOSEVAL = q.field(6).asInt();
        curves.insert(q.field(0).asInt(), p);
    }
    return curves;
}

// Titles of the rows returned, by key, a bounded number of keys a statement.
void readTitles(TDbTransaction& tr, QList<TDesktopRow>& rows)
{
    constexpr int Chunk = 500;
    QHash<int32_t, QString> titles;
    for (int from = 0; from < rows.size(); from += Chunk) {
        QStringList keys;
        for (int i = from; i < std::min<int>(rows.size(), from + Chunk); ++i)
            keys << QString::number(rows[i].IDKey);
        TDbQuery q(tr, QStringList{QStringLiteral("select IDKEY,TITLE from FUSEN"),
                                   QStringLiteral("where IDKEY in (") + keys.join(u',') + u')'});
        q.open();
        while (q.next())
            titles.insert(q.field(0).asInt(), q.field(1).asString());
    }
    for (TDesktopRow& r : rows)
        r.Title = titles.value(r.IDKey);
}
} // namespace

QList<TDesktopRow> SelectDesktopNotes(TDbTransaction& tr, const TDesktopSelection& s)
{
    QList<TDesktopRow> rows;
    if (s.Limit <= 0)
        return rows;
    // The engine's clock has whole milliseconds; so has every stored moment
    // as the rule reads it.
    const TDateTime now = msecsToDateTime(dateTimeToMSecs(s.Now));
    const QHash<int32_t, TPriorityParams> curves = typeCurves(tr);

    QStringList sql{QStringLiteral("select IDKEY,ANCHOR,STIME,ETIME,FTYPE from FUSEN"),
                    QStringLiteral("where USERID=:USERID"), OpenOrAnchoredLine};
    if (s.Groups)
        if (const auto line = groupLine(*s.Groups))
            sql << *line;
    TDbQuery q(tr, sql);
    q.setParam(QStringLiteral("USERID"), s.UserID);
    q.open();
    std::vector<TCandidate> candidates;
    const TPriorityParams noType;
    while (q.next()) {
        const TDbField ftype = q.field(4);
        const TPriorityParams* curve = &noType;
        if (!ftype.isNull()) {
            const auto it = curves.constFind(ftype.asInt());
            if (it != curves.constEnd())
                curve = &*it;
        }
        TPriorityParams p = *curve;
        const TDbField stime = q.field(2);
        p.STime = stime.asDateTime();
        p.ETime = q.field(3).asDateTime();
        const int priority = CalcPriority(p, now);
        if (priority <= s.LowPriority)
            continue;
        const TDbField anchor = q.field(1);
        candidates.push_back(TCandidate{q.field(0).asInt(), priority,
                                        anchor.isNull() ? -1 : anchor.asInt(), stime.isNull(),
                                        stime.asFbTimestamp(), p.STime, p.ETime});
    }

    // Only the first rows are wanted: a heap hands them out in order without
    // sorting the rest.
    const auto after = [](const TCandidate& a, const TCandidate& b) { return comesBefore(b, a); };
    std::make_heap(candidates.begin(), candidates.end(), after);
    auto end = candidates.end();
    while (end != candidates.begin() && rows.size() < s.Limit) {
        std::pop_heap(candidates.begin(), end, after);
        --end;
        const TCandidate& c = *end;
        if (StaysPeeledOff(s.Peeled, c.id, c.priority))
            continue;
        if (s.IsOpen && s.IsOpen(c.id))
            continue;
        rows << TDesktopRow{c.id, c.priority, c.anchor == 1, c.stime, c.etime, QString()};
    }
    if (s.Titles)
        readTitles(tr, rows);
    return rows;
}
