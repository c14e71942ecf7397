#pragma once

#include <QList>
#include <QStringList>

// The schema version the program and its initial database are at.
inline constexpr char CurrentSchemaVersion[] = "1.2";

// The objects of schema 1.2 that 1.1 lacks, one statement (a list of lines)
// after the other; they are created in one unit of work, so all or none.
// Later changes of 1.2 go here too, and the same objects into InitialDb.sql.
QList<QStringList> SchemaStep12();

// The statement that records version 1.2. It goes in a unit of work of its
// own with the search index's rows for the notes already there: the engine
// fills a table only once its creation is committed.
QStringList SchemaVersion12Row();

// Whether the objects of SchemaStep12 exist: a start whose second unit failed
// left them behind, and the next start only has to finish.
QStringList SchemaStep12Done();
