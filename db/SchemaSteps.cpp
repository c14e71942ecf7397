#include "SchemaSteps.h"

QList<QStringList> SchemaStep12()
{
    return {
        // The list search's bit sets (db/SearchIndex); a note's row goes with
        // the note.
        {QStringLiteral("create table FUSENSIG ("), QStringLiteral("  FUSENID  INTEGER NOT NULL,"),
         QStringLiteral("  SIG      VARCHAR(4096) CHARACTER SET OCTETS,"),
         QStringLiteral("  CONSTRAINT PK_FUSENSIG PRIMARY KEY (FUSENID),"),
         QStringLiteral("  CONSTRAINT FK_FUSENSIG_FUSEN FOREIGN KEY (FUSENID)"),
         QStringLiteral("    REFERENCES FUSEN (IDKEY) ON DELETE CASCADE"), QStringLiteral(")")},
        // A title or body written without its bit set loses the stale one, so
        // that the search tests that note with LIKE instead of missing it.
        {QStringLiteral("create trigger FUSEN_AU_SIG for FUSEN"),
         QStringLiteral("active after update position 0"), QStringLiteral("as"),
         QStringLiteral("begin"), QStringLiteral("  if (new.TITLE is distinct from old.TITLE"),
         QStringLiteral("      or new.MEMO is distinct from old.MEMO) then"),
         QStringLiteral("    delete from FUSENSIG where FUSENID = new.IDKEY;"),
         QStringLiteral("end")},
        {QStringLiteral("insert into VerInfo(VERSION,MEMO)"),
         QStringLiteral("values('1.2','一覧検索の索引,本文での並べ替え')")},
    };
}
