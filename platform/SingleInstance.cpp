#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingleInstance, "kwil.platform.singleinstance")

namespace {

// A client that connects and does not finish its request in this time is
// dropped; the command it asks for may then take as long as it needs.
constexpr int RequestTimeoutMs = 5000;
// An answer can be long (every due note); this bounds a broken one.
constexpr qint64 MaxReplyBytes = qint64(512) * 1024 * 1024;
const char RequestReadProperty[] = "kwilRequestRead";

// The length of the frame at the head of data, or -1 while incomplete.
qint64 frameLength(const QByteArray& data)
{
    if (data.size() < 4)
        return -1;
    return qint64(qFromBigEndian<quint32>(data.constData()));
}

// Whether the process at the other end of the socket runs as this user.
bool peerIsThisUser(QLocalSocket* socket)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

} // namespace

QByteArray EncodeInstanceMessage(const QJsonObject& message)
{
    const QByteArray payload = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    return frame + payload;
}

// --- a request on the running side ------------------------------------------

TInstanceRequest::TInstanceRequest(QLocalSocket* socket, const QJsonObject& request)
    : QObject(socket), FSocket(socket), FRequest(request)
{}

QString TInstanceRequest::command() const
{
    return FRequest.value(QStringLiteral("command")).toString();
}

void TInstanceRequest::reply(const TInstanceReply& reply)
{
    if (FAnswered)
        return;
    FAnswered = true;
    if (!FSocket || FSocket->state() != QLocalSocket::ConnectedState)
        return;
    FSocket->write(EncodeInstanceMessage(QJsonObject{{QStringLiteral("status"), reply.Status},
                                                     {QStringLiteral("out"), reply.Out},
                                                     {QStringLiteral("err"), reply.Err}}));
    // Closes once everything is written.
    FSocket->disconnectFromServer();
}

// --- the instance -------------------------------------------------------------

TSingleInstance::TSingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent), FName(name), FFolder(folder)
{
    if (FFolder.isEmpty())
        FFolder = runtimeFolder();
}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close();
    // The lock goes last, so no later start can take it while the socket of
    // this instance still answers.
    FLock.reset();
}

QString TSingleInstance::lockFilePath() const
{
    return QDir(FFolder).filePath(QStringLiteral("%1-%2.lock").arg(FName).arg(getuid()));
}

QString TSingleInstance::socketPath() const
{
    return QDir(FFolder).filePath(QStringLiteral("%1-%2.socket").arg(FName).arg(getuid()));
}

bool TSingleInstance::isPrivateFolder(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString TSingleInstance::runtimeFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && isPrivateFolder(xdg))
        return xdg;
    if (!xdg.isEmpty())
        qCWarning(lcSingleInstance)
            << "XDG_RUNTIME_DIR" << xdg << "is not a private folder of this user; not used";
    // Never a folder others share (such as /tmp): a folder of our own.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return QString();
    const QString own = QDir(cache).filePath(QStringLiteral("kwil-runtime"));
    const QByteArray path = QFile::encodeName(own);
    ::mkdir(path.constData(), 0700);
    struct stat st
    {
    };
    // Ours but opened up by someone's umask or chmod: closed again.
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::chmod(path.constData(), 0700);
    if (isPrivateFolder(own))
        return own;
    qCWarning(lcSingleInstance) << "no private runtime folder:" << own;
    return QString();
}

QJsonObject TSingleInstance::activateRequest()
{
    return QJsonObject{{QStringLiteral("command"), QStringLiteral("activate")}};
}

bool TSingleInstance::start(int timeoutMs)
{
    TInstanceReply reply;
    return claim(activateRequest(), &reply, timeoutMs) == TClaim::First;
}

TSingleInstance::TClaim TSingleInstance::claim(const QJsonObject& request, TInstanceReply* reply,
                                               int timeoutMs, int replyTimeoutMs)
{
    if (FFirst)
        return TClaim::First;
    if (FFolder.isEmpty()) {
        qCWarning(lcSingleInstance) << "no runtime folder - running unguarded";
        FFirst = true;
        return TClaim::First;
    }
    QDir().mkpath(FFolder);
    FLock = std::make_unique<QLockFile>(lockFilePath());
    // The lock is held for the whole run; only a dead holder makes it stale.
    FLock->setStaleLockTime(0);

    const QByteArray frame = EncodeInstanceMessage(request);
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (FLock->tryLock(0)) {
            FFirst = true;
            listen();
            return TClaim::First;
        }
        if (FLock->error() != QLockFile::LockFailedError) {
            qCWarning(lcSingleInstance)
                << "cannot make the lock" << lockFilePath() << "- running unguarded";
            FLock.reset();
            FFirst = true;
            return TClaim::First;
        }
        // Held by a live process. Between its lock and its listen there is a
        // short gap in which a connection fails; try again until it answers.
        const qint64 left = deadline.remainingTime();
        bool connected = false;
        TInstanceReply answer;
        if (exchange(frame, &answer, int(qBound(qint64(100), left, qint64(1000))), replyTimeoutMs,
                     &connected)) {
            if (answer.Status == BusyStatus) {
                // A command holds the database for a moment: once it ends,
                // the lock is free. It answers, so it is alive.
                deadline = QDeadlineTimer(timeoutMs);
                QThread::msleep(200);
                continue;
            }
            *reply = answer;
            return TClaim::Answered;
        }
        if (connected) {
            // It took the request and gave no answer: it ended meanwhile (a
            // command run on the database, whose lock is free now), or hangs.
            if (FLock->tryLock(0)) {
                FFirst = true;
                listen();
                return TClaim::First;
            }
            qCWarning(lcSingleInstance)
                << "the running instance took the request but did not answer";
            return TClaim::NoAnswer;
        }
        if (deadline.hasExpired()) {
            qCWarning(lcSingleInstance) << "the running instance does not answer";
            return TClaim::NoAnswer;
        }
        QThread::msleep(50);
    }
}

bool TSingleInstance::exchange(const QByteArray& request, TInstanceReply* reply, int connectMs,
                               int replyMs, bool* connected)
{
    // Asynchronous with a loop of its own, so a holder in this very process
    // (or thread) can answer too.
    QLocalSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QByteArray data;
    bool finished = false;
    bool complete = false;
    auto finish = [&] {
        finished = true;
        loop.quit();
    };
    auto take = [&] {
        if (socket.isOpen())
            data += socket.readAll();
        const qint64 n = frameLength(data);
        if (n > MaxReplyBytes)
            finish();
        else if (n >= 0 && data.size() >= 4 + n) {
            complete = true;
            finish();
        }
    };
    connect(&socket, &QLocalSocket::connected, &loop, [&] {
        *connected = true;
        socket.write(request);
        timer.start(replyMs);
    });
    connect(&socket, &QLocalSocket::readyRead, &loop, take);
    connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
        take();
        finish();
    });
    connect(&socket, &QLocalSocket::errorOccurred, &loop, [&](QLocalSocket::LocalSocketError e) {
        if (e == QLocalSocket::PeerClosedError)
            take();
        finish();
    });
    connect(&timer, &QTimer::timeout, &loop, finish);
    timer.start(connectMs);
    socket.connectToServer(socketPath());
    while (!finished)
        loop.exec();
    // Closed without the handlers: they would read a closing socket.
    socket.disconnect();
    socket.abort();
    if (!complete)
        return false;

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data.mid(4, frameLength(data)), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    reply->Status = o.value(QStringLiteral("status")).toInt(1);
    reply->Out = o.value(QStringLiteral("out")).toString();
    reply->Err = o.value(QStringLiteral("err")).toString();
    return true;
}

void TSingleInstance::listen()
{
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Whatever socket is there belongs to a crashed holder of the lock that
    // is now ours.
    QLocalServer::removeServer(socketPath());
    if (!FServer->listen(socketPath())) {
        qCWarning(lcSingleInstance)
            << "cannot listen on" << socketPath() << ":" << FServer->errorString();
        return;
    }
    // Read and write for the user only; the folder already keeps others out.
    QFile::setPermissions(socketPath(), QFile::ReadOwner | QFile::WriteOwner);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::acceptConnections);
}

void TSingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket file is the user's alone, but the folder may have been
        // opened by hand: the peer's own account is what counts.
        if (!peerIsThisUser(socket)) {
            qCWarning(lcSingleInstance) << "refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        auto* timer = new QTimer(socket);
        timer->setObjectName(QStringLiteral("requestTimer"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
        timer->start(RequestTimeoutMs);
        readRequest(socket);
    }
}

void TSingleInstance::readRequest(QLocalSocket* socket)
{
    if (socket->property(RequestReadProperty).toBool()) {
        // One request per connection; anything after it is not ours to read.
        socket->readAll();
        return;
    }
    const QByteArray head = socket->peek(4);
    const qint64 n = frameLength(head);
    if (n < 0)
        return;
    if (n > MaxRequestBytes) {
        qCWarning(lcSingleInstance) << "refused a request of" << n << "bytes";
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + n)
        return;
    socket->read(4);
    const QByteArray payload = socket->read(n);
    socket->setProperty(RequestReadProperty, true);
    if (auto* timer = socket->findChild<QTimer*>(QStringLiteral("requestTimer")))
        timer->stop();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        auto* request = new TInstanceRequest(socket, QJsonObject());
        request->reply({2, QString(), QStringLiteral("不正な要求です")});
        return;
    }
    dispatch(socket, doc.object());
}

void TSingleInstance::dispatch(QLocalSocket* socket, const QJsonObject& json)
{
    auto* request = new TInstanceRequest(socket, json);
    if (!FBusyText.isEmpty()) {
        request->reply({BusyStatus, QString(), FBusyText});
        return;
    }
    if (request->command() == QLatin1String("activate")) {
        qCInfo(lcSingleInstance) << "activation requested by a later start";
        request->reply({});
        Q_EMIT activationRequested();
        return;
    }
    if (!isSignalConnected(QMetaMethod::fromSignal(&TSingleInstance::requestReceived))) {
        request->reply({2, QString(), QStringLiteral("このコマンドは実行できません")});
        return;
    }
    qCInfo(lcSingleInstance) << "request" << request->command() << "from a later start";
    Q_EMIT requestReceived(request);
}
