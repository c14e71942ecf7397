#pragma once

#include "app/CommandLine.h"
#include "feeds/RssThread.h"
#include "platform/DateTime.h"
#include "platform/FileWrite.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>

class TdbmBase;
class TdbmNotes;
class TFusenGroup;
struct TSettings;
struct TInstanceReply;

// The work behind the commands from outside, shared by the running program
// and a direct run on the database. No display is needed for any of it.

// The notes the desktop would bring up for the configured user, in desktop
// order, the first limit of them (0: FusenMax): one line each
// "IDKEY<TAB>PRIORITY<TAB>start<TAB>end<TAB>title", local times as
// "YYYY-MM-DD HH:MM", the end empty when the note has none. Open windows and
// peeled-off notes play no part.
QString DueNotesText(TdbmBase& db, const TSettings& settings, const TFusenGroup& groups, int limit);

// A note type and group by their names (the labels); an empty name is the
// default: the first type of the list, and group 0. False with a message for
// the user when a name is unknown.
bool ResolveTypeAndGroup(TdbmBase& db, const QString& typeName, const QString& groupName,
                         int32_t* type, int32_t* group, QString* error);
// Whether a new note's body fits; the message when it does not.
bool CheckNewNoteBody(const QString& body, QString* error);
// What a --new command asks for, checked: its body fits and its type and
// group names are known. False with the message for the user otherwise.
bool ResolveNewNote(TdbmBase& db, const TCommand& command, int32_t* type, int32_t* group,
                    QString* error);

// Stores a new note as the program's new-note command would (DefaultPos, start
// now, no end, not anchored, not completed) in one unit of work; its key.
int32_t InsertNewNote(TdbmNotes& db, const TSettings& settings, int32_t type, int32_t group,
                      const QString& title, const QString& body, TDateTime now);

// The user's notes as an iCalendar file (RFC 5545) of VTODO items.
QByteArray NotesToICalendar(TdbmBase& db, const QString& userID, TDateTime now);
// RFC 5545 TEXT escaping and the folding of one content line (CRLF included).
QString ICalendarText(const QString& text);
QByteArray ICalendarLine(const QString& line);

// What one feed import run takes from the settings.
TRssRunSettings FeedRunSettings(const TSettings& settings, const QRect& workArea, TDateTime now);
QString ImportedText(int imported);
// After a run: one line per enabled subscription of the user whose fetch or
// parse failed in it, for standard error; empty when all went well.
QString FeedErrorsText(TdbmBase& db, const QString& userID);

// A command done here and now on the database named by the settings file,
// without the program: what it prints and its exit status.
TInstanceReply RunCommandDirectly(const TCommand& command);

// The whole run of a command from the command line: handed to the running
// instance when there is one, else done directly while this process holds the
// instance lock. Prints the outcome; the process's exit status.
int RunBatchCommand(const TCommand& command, int& argc, char** argv);
// Hands a command to the running instance without a display of this
// process's own; -1 when no instance runs (nothing is held afterwards).
int ForwardToRunningInstance(const TCommand& command, int& argc, char** argv);
