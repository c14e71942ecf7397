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
// its body. The set only narrows; LIKE still decides. A note without a row in
// FUSENSIG (an update of its title or body drops the row) is always tested.

// The bit set of one note's title and body. Pairs never span from the title
// into the body: the search tests each of them alone.
QByteArray SearchSignature(const QString& title, const QString& memo);

// Whether a search text can use the bit sets: two characters (code points)
// or more, and no LIKE wildcard, whose meaning pairs of characters cannot
// follow.
bool SearchUsesIndex(const QString& text);

// The text as the bit sets see it: each character folded to upper case.
QString SearchFold(const QString& text);

// The condition that drops notes whose bit set rules the text out; IDKEY is
// the note's key column in the statement it joins. Empty when
// SearchUsesIndex(text) is false.
QString SearchIndexCondition(const QString& text, const QString& keyColumn);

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

// Gives every note without a bit set one; returns how many it wrote.
int FillSearchIndex(TDbTransaction& tr);
