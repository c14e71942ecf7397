#include "SchemaSteps.h"

QList<QStringList> SchemaStep12()
{
    return {
        // The list search's bit sets (db/SearchIndex), with the note's user
        // and start so that the search reads and sorts its candidates here.
        // Triggers keep one row per note; a note's row goes with the note.
        {QStringLiteral("create table FUSENSIG ("), QStringLiteral("  FUSENID  INTEGER NOT NULL,"),
         QStringLiteral("  USERID   D_USERID,"), QStringLiteral("  STIME    TIMESTAMP,"),
         QStringLiteral("  SIG      VARCHAR(4096) CHARACTER SET OCTETS,"),
         QStringLiteral("  CONSTRAINT PK_FUSENSIG PRIMARY KEY (FUSENID),"),
         QStringLiteral("  CONSTRAINT FK_FUSENSIG_FUSEN FOREIGN KEY (FUSENID)"),
         QStringLiteral("    REFERENCES FUSEN (IDKEY) ON DELETE CASCADE"), QStringLiteral(")")},
        // The search walks a user's candidates in start order, and so
        // reads only as many as the rows shown need.
        {QStringLiteral("create index IX_FUSENSIG_USER_STIME on FUSENSIG (USERID, STIME)")},
        // Every note has its row; the writer fills in the bit set.
        {QStringLiteral("create trigger FUSEN_AI_SIG for FUSEN"),
         QStringLiteral("active after insert position 0"), QStringLiteral("as"),
         QStringLiteral("begin"), QStringLiteral("  insert into FUSENSIG (FUSENID, USERID, STIME)"),
         QStringLiteral("  values (new.IDKEY, new.USERID, new.STIME);"), QStringLiteral("end")},
        // A title or body written without its bit set loses the stale one, so
        // that the search tests that note with LIKE instead of missing it.
        {QStringLiteral("create trigger FUSEN_AU_SIG for FUSEN"),
         QStringLiteral("active after update position 0"), QStringLiteral("as"),
         QStringLiteral("begin"), QStringLiteral("  if (new.TITLE is distinct from old.TITLE"),
         QStringLiteral("      or new.MEMO is distinct from old.MEMO) then"),
         QStringLiteral("    update FUSENSIG set SIG = null where FUSENID = new.IDKEY;"),
         QStringLiteral("  if (new.USERID is distinct from old.USERID"),
         QStringLiteral("      or new.STIME is distinct from old.STIME) then"),
         QStringLiteral("    update FUSENSIG set USERID = new.USERID, STIME = new.STIME"),
         QStringLiteral("    where FUSENID = new.IDKEY;"), QStringLiteral("end")},
    };
}

QStringList SchemaVersion12Row()
{
    return {QStringLiteral("insert into VerInfo(VERSION,MEMO)"),
            QStringLiteral("values('1.2','一覧検索の索引,本文での並べ替え')")};
}

QStringList SchemaStep12Done()
{
    return {QStringLiteral("select count(*) from rdb$triggers"),
            QStringLiteral("where rdb$trigger_name in ('FUSEN_AI_SIG','FUSEN_AU_SIG')"),
            QStringLiteral("and rdb$relation_name = 'FUSEN'")};
}
