#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the program was asked to do from its command line. The same record
// travels to a running instance (toJson/fromJson) when one is there.
struct TCommand
{
    enum Kind
    {
        Start,       // no command: the program itself
        Show,        // the program, with the list window shown
        Due,         // print the notes the desktop would show
        New,         // store a new note
        ImportFeeds, // one feed import run
        ExportIcs,   // the user's notes as an iCalendar file
        Help,        // the usage, on standard output
        Invalid      // the usage, on standard error, status 2
    };

    Kind What = Start;
    int Limit = 0; // --due: 0 means FusenMax
    QString TypeName;
    QString GroupName;
    QString Title;
    QString Body;
    QString File;  // --export-ics, absolute once sent
    QString Error; // why the line was refused (Invalid)

    // Commands that run without a display: done by a running instance when
    // there is one, else directly on the database.
    bool isBatch() const
    {
        return What == Due || What == New || What == ImportFeeds || What == ExportIcs;
    }

    QJsonObject toJson() const;
    // An unknown or malformed request comes back as Invalid.
    static TCommand fromJson(const QJsonObject& json);

    friend bool operator==(const TCommand&, const TCommand&) = default;
};

// The request names on the single-instance channel.
QString CommandName(TCommand::Kind kind);

// args: the arguments after the program name. relativeTo: the folder that a
// relative FILE is resolved against (the caller's working folder), so that a
// running instance elsewhere writes where the caller meant.
TCommand ParseCommandLine(const QStringList& args, const QString& relativeTo);

// The usage text, ending with a newline.
QString CommandUsage();

// Process exit statuses.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
