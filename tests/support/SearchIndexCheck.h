#pragma once

#include <QStringList>
#include <cstdint>

class TdbmNotes;

// The notes whose search row is missing or not of their user and start, or
// whose bit set is missing or does not fit the title and body they hold, one "IDKEY: why" line
// each; empty when every writer kept the index. Runs in a unit of work of its own.
QStringList StaleSearchIndex(TdbmNotes& module);

// The same for one note: empty when its bit set fits its text.
QString StaleSearchIndexOf(TdbmNotes& module, int32_t idKey);
