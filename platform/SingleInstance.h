#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// What a running instance answers to a request: the exit status and the
// output the caller prints.
struct TInstanceReply
{
    int Status = 0;
    QString Out; // for standard output
    QString Err; // for standard error
};

// One request received by the running instance. The handler answers it with
// reply(), at once or later (a long command); a request whose caller has gone
// meanwhile is answered into the void. It is deleted with its connection.
class TInstanceRequest : public QObject
{
    Q_OBJECT
public:
    const QJsonObject& request() const { return FRequest; }
    QString command() const;
    // Sends the answer and closes the connection; only the first one counts.
    void reply(const TInstanceReply& reply);
    bool answered() const { return FAnswered; }

private:
    friend class TSingleInstance;
    TInstanceRequest(QLocalSocket* socket, const QJsonObject& request);

    QPointer<QLocalSocket> FSocket;
    QJsonObject FRequest;
    bool FAnswered = false;
};

// One running instance per user. The first start holds a lock file and
// listens on a local socket beside it; a later start finds the lock held and
// sends its request through the socket: a plain start asks the holder to come
// forward, a command asks it to do the command and answer with its output.
//
// The lock and socket names carry the user id and live in the user's private
// runtime folder (mode 0700), the socket itself is the user's alone, and the
// holder answers only processes of its own user: a command may write files.
// A lock left by a crashed instance names a process that no longer runs and
// is taken over; the socket it left is replaced.
//
// A message on the socket, both ways, is a 32-bit big-endian length and that
// many bytes of a JSON object: {"command": ...} out, {"status", "out", "err"}
// back.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    // folder: where the lock and the socket live; empty means the user's
    // private runtime folder (runtimeFolder()).
    explicit TSingleInstance(const QString& name, const QString& folder = QString(),
                             QObject* parent = nullptr);
    ~TSingleInstance() override;
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    enum class TClaim
    {
        First,    // this is the first instance (now listening)
        Answered, // another instance runs and answered the request
        NoAnswer  // another instance runs but did not answer in time
    };
    // Claims the name, or hands the request to the instance that holds it.
    // timeoutMs bounds the wait for a holder to listen; replyTimeoutMs the
    // wait for its answer once the request is sent. A holder that answers
    // "busy" (a command run on the database) is waited for until it ends.
    TClaim claim(const QJsonObject& request, TInstanceReply* reply, int timeoutMs = 5000,
                 int replyTimeoutMs = 5000);

    // A plain start. True: this is the first instance (also when the lock
    // cannot be made at all: better two instances than none). False: another
    // instance runs and has been asked to come forward, or did not answer
    // within timeoutMs; either way this start should end.
    bool start(int timeoutMs = 5000);
    bool isFirst() const { return FFirst; }

    // While set, every request is answered BusyStatus with this text, and
    // callers wait: this instance is a command working on the database
    // without a program around it.
    void setBusy(const QString& text) { FBusyText = text; }
    static constexpr int BusyStatus = 75;

    QString lockFilePath() const;
    QString socketPath() const;

    // The user's private runtime folder: XDG_RUNTIME_DIR when it is a folder
    // of this user that nobody else may enter, else a folder of our own in
    // the user's cache folder, made with mode 0700. Empty when neither can
    // be had.
    static QString runtimeFolder();
    // Whether path is a real folder (no link) of this user with no access
    // for anybody else.
    static bool isPrivateFolder(const QString& path);

    // The request a plain start sends.
    static QJsonObject activateRequest();

    // Requests larger than this are refused (a note's text fits many times).
    static constexpr qint64 MaxRequestBytes = 8 * 1024 * 1024;

Q_SIGNALS:
    // A later plain start asked this instance to show itself.
    void activationRequested();
    // A later start sent a command. Without a receiver it is refused.
    void requestReceived(TInstanceRequest* request);

private:
    void listen();
    bool exchange(const QByteArray& request, TInstanceReply* reply, int connectMs, int replyMs,
                  bool* connected);
    void acceptConnections();
    void readRequest(QLocalSocket* socket);
    void dispatch(QLocalSocket* socket, const QJsonObject& request);

    QString FName;
    QString FFolder;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
    bool FFirst = false;
    QString FBusyText;
};

// The frame of one message on the channel.
QByteArray EncodeInstanceMessage(const QJsonObject& message);
