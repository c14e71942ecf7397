#pragma once

#include "db/DbConnection.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The list's title-and-body search tests every body with LIKE, which at tens
// of thousands of notes takes seconds for a word no note holds. Each note
// therefore keeps a small bit set (FUSENSIG.SIG) of the pairs of adjacent
// characters in its upper-cased title and in its body: a search whose pairs
// are not all set in that bit set cannot match the note, so the engine skips
// its body. The set only narrows; LIKE still decides. Triggers keep one
// FUSENSIG row per note; its SIG is NULL, and the note always tested, until a
// writer stores the bit set, and again whenever title or body change without.

// The bit set of one note's title and body. Pairs never span from the title
// into the body: the search tests each of them alone.
QByteArray SearchSignature(const QString& title, const QString& memo);

// Whether a search text can use the bit sets: two characters (code points)
// or more, and no LIKE wildcard, whose meaning pairs of characters cannot
// follow.
bool SearchUsesIndex(const QString& text);

// The text as the bit sets see it: each character folded to upper case.
QString SearchFold(const QString& text);

// The condition on a SIG column that keeps the notes whose bit set allows
// the text (or that have none). Empty when SearchUsesIndex(text) is false.
QString SearchIndexCondition(const QString& text, const QString& sigColumn);

// Stores a note's bit set after its title or body was written, in the same
// unit of work. One writer serves many notes with one prepared statement.
class TSearchIndexWriter
{
public:
    explicit TSearchIndexWriter(TDbTransaction& tr);
    void Write(int32_t idKey, const QString& title, const QString& memo);

private:
    TDbQuery FQuery;
};

void WriteSearchIndex(TDbTransaction& tr, int32_t idKey, const QString& title, const QString& memo);

// Gives every note without a bit set (or without its row) one; returns how
// many it wrote.
int FillSearchIndex(TDbTransaction& tr);
