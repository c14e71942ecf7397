#pragma once

#include <QList>
#include <QStringList>

// The schema version the program and its initial database are at.
inline constexpr char CurrentSchemaVersion[] = "1.2";

// The step from schema 1.1 to 1.2, one statement (a list of lines) after the
// other, ending with its VERINFO row; it runs in one unit of work, so it takes
// effect whole or not at all. Later changes of 1.2 go before the VERINFO row,
// and the same objects go into InitialDb.sql.
QList<QStringList> SchemaStep12();
