/*
 * Copies one stored note into count new rows inside a single transaction, optionally spreading its
 * memo over the copies and shifting the dates by a fixed step each time. CopyIncrement turns a
 * calendar step into a day count, MemoLines splits the source memo, and DivideNextCopy takes each
 * copy's share of those lines. CopyNote reads the source row and inserts each copy with the
 * source's columns. It also writes the search index, copies the attachment links, and opens
 * windows for the copies while fewer than 50 notes are open. Any failure rolls back and discards
 * the windows already opened.
 */
#include "notes/NoteCopy.h"

#include "db/DBModFusen.h"
#include "db/DbConnection.h"
#include "db/SearchIndex.h"
#include "db/Settings.h"
#include "notes/Desktop.h"
#include "notes/Fusen.h"

#include <QDate>
#include <QList>
#include <QRegularExpression>

double CopyIncrement(int years, int months, int days, int hours, int minutes, int seconds)
{
    // The step is measured from a fixed reference date: years, months, then days are added, the
    // days between give the whole part, and the time gives the fraction. One month and 12 hours
    // gives 31.5, as the reference month has 31 days.
    const QDate zero(1899, 12, 30);
    // QDate::addMonths keeps the day within the target month, as the step wants.
    const QDate d = zero.addYears(years).addMonths(months).addDays(days);
    const double secs = hours * 3600.0 + minutes * 60.0 + seconds;
    return static_cast<double>(zero.daysTo(d)) + secs / 86400.0;
}

QStringList MemoLines(const QString& memo)
{
    if (memo.isEmpty())
        return {};
    // CRLF comes first in the alternation, so it counts as one break, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = memo.split(breaks);
    // A final line break ends the last line; it does not start another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TCopyText DivideNextCopy(QStringList& lines, const QString& sourceTitle, int k, int count)
{
    // Blank lines between paragraphs are skipped so each copy starts at text.
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    TCopyText t;
    // An untitled source gives each copy the first remaining line as its title.
    if (!sourceTitle.isEmpty() || lines.isEmpty())
        t.title = sourceTitle;
    else
        t.title = lines.takeFirst();
    // Copies before the last take lines up to the next blank one, and the last takes all the rest.
    // Lines A, x, blank, B, y with no title and count 2 give title A with memo x, then title B
    // with memo y, each line ending in CRLF.
    if (k < count) {
        while (!lines.isEmpty() && !lines.first().isEmpty())
            t.memo += lines.takeFirst() + QStringLiteral("\r\n");
    } else {
        for (const QString& line : std::as_const(lines))
            t.memo += line + QStringLiteral("\r\n");
        lines.clear();
    }
    return t;
}

namespace {

// Binds a column of the source row as it is, NULL staying NULL.
void bindInt(TDbQuery& ins, const TDbQuery& src, const QString& name)
{
    // A NULL column is bound as NULL instead of going through asInt.
    if (src.isNull(name))
        ins.setNull(name);
    else
        ins.setParam(name, src.field(name).asInt());
}

} // namespace

void CopyNote(TDesktop& desktop, int32_t source, int count, bool divide, double increment,
              TDateTime end, TDateTime start)
{
    TdbmNotes& db = desktop.db();
    QList<int32_t> opened;
    db.BeginWork();
    try {
        TDbQuery src(db.UpdateTransaction(), QStringList{QStringLiteral("select * from Fusen"),
                                                         QStringLiteral("where IDKEY = :IDKEY")});
        TDbQuery ins(
            db.UpdateTransaction(),
            QStringList{
                QStringLiteral(
                    "insert into fusen (IDKEY,USERID,FTYPE,FGROUP,TITLE,STIME,ETIME,MEMO,"),
                QStringLiteral("TEXTCOLOR,BGCOLOR,HTEXTCOLOR,LINKCOLOR,ALPHABLEND,P_TOP,P_LEFT,"),
                QStringLiteral("P_WIDTH,P_HEIGHT,COMPLETED,ANCHOR,GUID,COMPTIME)"),
                QStringLiteral("values (:IDKEY,:USERID,:FTYPE,:FGROUP,:TITLE,:STIME,:ETIME,:MEMO,"),
                QStringLiteral(
                    ":TEXTCOLOR,:BGCOLOR,:HTEXTCOLOR,:LINKCOLOR,:ALPHABLEND,:P_TOP,:P_LEFT,"),
                QStringLiteral(":P_WIDTH,:P_HEIGHT,:COMPLETED,:ANCHOR,:GUID,:COMPTIME)")});
        TSearchIndexWriter index(db.UpdateTransaction());
        QStringList attachLines{QStringLiteral("insert into AttachLink(FUSENID,ATTACHID)"),
                                QString(),
                                QStringLiteral("from AttachLink where FUSENID=:FUSENID")};

        src.setParam(QStringLiteral("IDKEY"), static_cast<int>(source));
        src.open();
        if (!src.next())
            throw ENoteError(QStringLiteral("コピー元の付箋が見つかりません"));
        const QString title = src.field(QStringLiteral("TITLE")).asString();
        const QString memo = src.field(QStringLiteral("MEMO")).asString();
        QStringList lines = MemoLines(memo);
        int top = src.field(QStringLiteral("P_TOP")).asInt();
        int left = src.field(QStringLiteral("P_LEFT")).asInt();
        const TArrangeParams& pos = desktop.settings().DefaultPos;

        TDateTime runStart = start;
        TDateTime runEnd = end;
        // Offsets and dates accumulate: copy k sits k*DH below and k*DW right of the source, and
        // starts k*increment days after start.
        for (int k = 1; k <= count; ++k) {
            const int32_t id = db.NextFusenID();
            top += pos.DH;
            left += pos.DW;
            runStart = runStart.addDays(increment);
            // A zero end means no end, and it is never shifted.
            if (!end.isZero())
                runEnd = runEnd.addDays(increment);

            // Cleared so that no value of the previous copy carries over.
            ins.clearParams();
            ins.setParam(QStringLiteral("IDKEY"), static_cast<int>(id));
            ins.setParam(QStringLiteral("USERID"), src.field(QStringLiteral("USERID")).asString());
            bindInt(ins, src, QStringLiteral("FTYPE"));
            bindInt(ins, src, QStringLiteral("FGROUP"));
            // Without divide, every copy gets the full title and memo.
            TCopyText text{title, memo};
            if (divide)
                text = DivideNextCopy(lines, title, k, count);
            ins.setParam(QStringLiteral("TITLE"), text.title);
            ins.setParam(QStringLiteral("MEMO"), text.memo);
            ins.setParam(QStringLiteral("STIME"), runStart);
            if (end.isZero())
                ins.setNull(QStringLiteral("ETIME"));
            else
                ins.setParam(QStringLiteral("ETIME"), runEnd);
            for (const char* c : {"TEXTCOLOR", "BGCOLOR", "HTEXTCOLOR", "LINKCOLOR"})
                bindInt(ins, src, QString::fromLatin1(c));
            ins.setNull(QStringLiteral("ALPHABLEND"));
            ins.setParam(QStringLiteral("P_TOP"), top);
            ins.setParam(QStringLiteral("P_LEFT"), left);
            bindInt(ins, src, QStringLiteral("P_WIDTH"));
            bindInt(ins, src, QStringLiteral("P_HEIGHT"));
            bindInt(ins, src, QStringLiteral("COMPLETED"));
            bindInt(ins, src, QStringLiteral("ANCHOR"));
            if (src.isNull(QStringLiteral("GUID")))
                ins.setNull(QStringLiteral("GUID"));
            else
                ins.setParam(QStringLiteral("GUID"), src.field(QStringLiteral("GUID")).asString());
            if (src.isNull(QStringLiteral("COMPTIME")))
                ins.setNull(QStringLiteral("COMPTIME"));
            else
                ins.setParam(QStringLiteral("COMPTIME"),
                             src.field(QStringLiteral("COMPTIME")).asDateTime());
            ins.execute();
            // The index is written in the same transaction, so a rollback drops it along with the
            // rows.
            index.Write(id, text.title, text.memo);

            // The new id goes into the select list as a literal and the source id as a parameter,
            // so every link of the source gets a row for the copy.
            attachLines[1] = QStringLiteral("select '%1',ATTACHID").arg(id);
            TDbQuery attach(db.UpdateTransaction(), attachLines);
            attach.setParam(QStringLiteral("FUSENID"), static_cast<int>(source));
            attach.execute();

            // Windows open only while open notes plus copies so far stay below 50: with 45 open,
            // copies 1 to 4 open and later ones do not.
            if (desktop.notes().size() + k < 50) {
                if (desktop.OpenNoteByKey(id))
                    opened << id;
            }
        }
        src.close();
    } catch (...) {
        db.RollbackWork();
        // Their rows are gone: a window left open would store a copy that
        // the user was told failed, or fail on every save.
        for (int32_t id : std::as_const(opened))
            desktop.DiscardNote(id);
        throw;
    }
    // The commit comes only after every copy, so the copies appear all together or not at all.
    db.CommitWork();
}
