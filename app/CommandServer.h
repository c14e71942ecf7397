#pragma once

#include <QObject>

class TMainForm;
class TSingleInstance;
class TInstanceRequest;
struct TCommand;
struct TInstanceReply;

// The running program's side of the commands from outside: a later start's
// request is done here, on the main thread, with the program's own
// connection, settings and desktop, and answered with its output.
class TCommandServer : public QObject
{
    Q_OBJECT
public:
    TCommandServer(TMainForm& form, TSingleInstance& instance, QObject* parent = nullptr);

    // Until the start has finished, callers are told to wait: their command
    // needs the database and the desktop the start is making.
    void setReady(bool ready) { FReady = ready; }

    // One request; public so tests can hand one in without a socket.
    void Execute(TInstanceRequest* request);

private:
    TInstanceReply Run(const TCommand& command);
    void ImportFeeds(TInstanceRequest* request);

    TMainForm& FForm;
    bool FReady = false;
};
