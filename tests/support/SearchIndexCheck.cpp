/*
 * Checks the search index by reading every note joined with its search row in one unit of work.
 * Each note gets at most one line, from the first check it fails. StaleSearchIndexOf runs the full
 * check and picks out one note's line by its id prefix.
 */
#include "SearchIndexCheck.h"

#include "db/DBModFusen.h"
#include "db/SearchIndex.h"

QStringList StaleSearchIndex(TdbmNotes& module)
{
    QStringList stale;
    module.BeginWork();
    try {
        // The left join keeps notes that have no search row. ASIDE is 1 when there is no row, or
        // when the user or start differs. "is distinct from" treats two nulls as equal.
        TDbQuery q(module.UpdateTransaction(),
                   QStringList{QStringLiteral("select F.IDKEY, F.TITLE, F.MEMO, S.SIG,"),
                               QStringLiteral("  iif(S.FUSENID is null or F.USERID is distinct "
                                              "from S.USERID or F.STIME is distinct from "
                                              "S.STIME, 1, 0) as ASIDE"),
                               QStringLiteral("from FUSEN F left join FUSENSIG S"),
                               QStringLiteral("on S.FUSENID = F.IDKEY order by F.IDKEY")});
        q.open();
        while (q.next()) {
            const QString id = q.field(0).asString();
            // The checks run in order and only the first failure is reported. A note with no row
            // is never tested for its bit set.
            if (q.field(QStringLiteral("ASIDE")).asInt() == 1)
                stale << id + QStringLiteral(": no row of its own user and start");
            else if (q.isNull(QStringLiteral("SIG")))
                stale << id + QStringLiteral(": no bit set");
            else if (q.field(QStringLiteral("SIG")).asBytes() !=
                     SearchSignature(q.field(1).asString(), q.field(2).asString()))
                stale << id + QStringLiteral(": bit set of other text");
        }
        q.close();
        module.CommitWork();
    } catch (...) {
        // Rolls back on any exception so the unit of work does not stay open, then rethrows.
        module.RollbackWork();
        throw;
    }
    return stale;
}

QString StaleSearchIndexOf(TdbmNotes& module, int32_t idKey)
{
    // The colon is part of the prefix, so id 12 does not match a line that starts "123:".
    const QString prefix = QString::number(idKey) + u':';
    for (const QString& line : StaleSearchIndex(module))
        if (line.startsWith(prefix))
            return line;
    return QString();
}
