/*
 * Moves the group list between the FusenGroup table and memory. Load reads every row ordered by
 * IDKEY and replaces FItems only after the read ends. Save writes one group, or all of them, back
 * with one update per group inside a single unit of work that is committed or rolled back as a
 * whole. Colours travel as nullable integers, so NULL and black stay apart. The lookups find
 * groups by IDKEY or by index and throw EGroupError on a miss.
 */
#include "FusenGroup.h"

#include "db/DBModBase.h"

#include <QVariant>

namespace {
// A NULL field means no colour; any other value is the stored integer reinterpreted as unsigned,
// so -1 reads as 0xFFFFFFFF.
std::optional<uint32_t> colourField(const TDbQuery& q, const QString& name)
{
    const TDbField f = q.field(name);
    if (f.isNull())
        return std::nullopt;
    return static_cast<uint32_t>(f.asInt());
}

// The reverse of colourField: a set colour is cast back to int, so a colour read and written again
// keeps its bits, and an unset one is bound as NULL.
void bindColour(TDbQuery& q, const QString& name, std::optional<uint32_t> colour)
{
    if (colour)
        q.setParam(name, static_cast<int>(*colour));
    else
        q.setNull(name);
}
} // namespace

void TFusenGroup::Load()
{
    QList<TGroupRecord> items;
    FDB.BeginWork();
    try {
        TDbQuery q(FDB.UpdateTransaction(),
                   QStringList{QStringLiteral("select * from FusenGroup order by IDKEY")});
        q.open();
        while (q.next()) {
            TGroupRecord r;
            r.IDKEY = q.field(QStringLiteral("IDKEY")).asInt();
            r.LABEL = q.field(QStringLiteral("LABEL")).asString();
            r.TEXTCOLOR = colourField(q, QStringLiteral("TEXTCOLOR"));
            r.BGCOLOR = colourField(q, QStringLiteral("BGCOLOR"));
            r.HTEXTCOLOR = colourField(q, QStringLiteral("HTEXTCOLOR"));
            r.LINKCOLOR = colourField(q, QStringLiteral("LINKCOLOR"));
            r.ICONNUM = q.field(QStringLiteral("ICONNUM")).asInt();
            r.VISIBLE = q.field(QStringLiteral("VISIBLE")).asBool();
            items << r;
        }
    } catch (...) {
        FDB.CommitWork(); // a read: ending the unit of work loses nothing
        throw;
    }
    FDB.CommitWork();
    FItems = std::move(items);
}

void TFusenGroup::Save(int32_t id)
{
    FDB.BeginWork();
    try {
        TDbQuery q(FDB.UpdateTransaction(),
                   QStringList{
                       QStringLiteral("update FusenGroup set "), QStringLiteral("LABEL=:LABEL,"),
                       QStringLiteral("TEXTCOLOR=:TEXTCOLOR,"), QStringLiteral("BGCOLOR=:BGCOLOR,"),
                       QStringLiteral("HTEXTCOLOR=:HTEXTCOLOR,"),
                       QStringLiteral("LINKCOLOR=:LINKCOLOR,"), QStringLiteral("ICONNUM=:ICONNUM,"),
                       QStringLiteral("VISIBLE=:VISIBLE"), QStringLiteral("where IDKEY=:IDKEY")});
        // One prepared statement serves every row. Each call binds all eight parameters again
        // before executing, so no value carries over from the previous group.
        auto write = [&](const TGroupRecord& r) {
            q.setParam(QStringLiteral("IDKEY"), static_cast<int>(r.IDKEY));
            q.setParam(QStringLiteral("LABEL"), r.LABEL);
            bindColour(q, QStringLiteral("TEXTCOLOR"), r.TEXTCOLOR);
            bindColour(q, QStringLiteral("BGCOLOR"), r.BGCOLOR);
            bindColour(q, QStringLiteral("HTEXTCOLOR"), r.HTEXTCOLOR);
            bindColour(q, QStringLiteral("LINKCOLOR"), r.LINKCOLOR);
            q.setParam(QStringLiteral("ICONNUM"), static_cast<int>(r.ICONNUM));
            q.setParam(QStringLiteral("VISIBLE"), r.VISIBLE);
            q.execute();
        };
        if (id == -1) {
            for (const TGroupRecord& r : std::as_const(FItems))
                write(r);
        } else {
            // An unknown id makes IndexOfID throw EGroupError before anything is written, and the
            // catch below rolls back.
            write(FItems.at(IndexOfID(id)));
        }
        FDB.CommitWork();
    } catch (...) {
        // This also catches a failing CommitWork, so the unit of work is rolled back whichever
        // step throws.
        FDB.RollbackWork();
        throw;
    }
}

int TFusenGroup::IndexOfID(int32_t id) const
{
    // A linear search; with duplicate keys, the first match wins.
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].IDKEY == id)
            return i;
    throw EGroupError(QStringLiteral("GroupIDが見つかりません"));
}

QString TFusenGroup::LabelOfID(int32_t id) const
{
    return FItems.at(IndexOfID(id)).LABEL;
}

const TGroupRecord& TFusenGroup::Items(int index) const
{
    if (index < 0 || index >= FItems.size())
        throw EGroupError(QStringLiteral("GroupListのインデックス範囲を超えています"));
    return FItems[index];
}

TGroupRecord& TFusenGroup::Items(int index)
{
    if (index < 0 || index >= FItems.size())
        throw EGroupError(QStringLiteral("GroupListのインデックス範囲を超えています"));
    return FItems[index];
}

void TFusenGroup::FillStrings(QStringList& labels, QList<int32_t>& ids) const
{
    for (const TGroupRecord& r : FItems) {
        labels << r.LABEL;
        ids << r.IDKEY;
    }
}

bool TFusenGroup::HasMixedVisibility() const
{
    bool anyVisible = false, anyHidden = false;
    for (const TGroupRecord& r : FItems)
        (r.VISIBLE ? anyVisible : anyHidden) = true;
    return anyVisible && anyHidden;
}

QList<int32_t> TFusenGroup::VisibleIDs() const
{
    QList<int32_t> out;
    for (const TGroupRecord& r : FItems)
        if (r.VISIBLE)
            out << r.IDKEY;
    return out;
}
