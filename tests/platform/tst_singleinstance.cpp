/*
 * Checks TSingleInstance, which lets one instance per name own a lock file and a local socket and
 * lets later starts reach it instead. A later start, whether in this process or in another one,
 * either asks for activation through start() or sends a JSON command through claim(). The first
 * instance then emits activationRequested or hands a TInstanceRequest to requestReceived, whose
 * reply goes back with a status and the output texts. The tests also cover leftovers from a killed
 * owner, racing starts, a busy holder, malformed and oversized frames, and the folder, mode and
 * peer checks that keep other users out. Other processes run this same executable, which main
 * routes to runInstance when it is given "--instance FOLDER".
 */
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The same name in the same folder is what makes instances contend, in this process and in the
// helper processes alike.
const QString Name = QStringLiteral("Kwil2009");

// The other instance: this executable started with "--instance FOLDER". It
// prints "first" or "second", and while it runs as the first instance, one
// "activated" per later start. It never outlives a forgotten test by long.
int runInstance(int argc, char** argv)
{
    // argv[2] is the folder, as main passes it only when argc is 3.
    QCoreApplication app(argc, argv);
    TSingleInstance instance(Name, QString::fromLocal8Bit(argv[2]));
    // start() returning false means another instance holds the name. The exit code 3 is what the
    // tests expect from such a start.
    if (!instance.start()) {
        std::printf("second\n");
        std::fflush(stdout);
        return 3;
    }
    QObject::connect(&instance, &TSingleInstance::activationRequested, &app, [] {
        std::printf("activated\n");
        std::fflush(stdout);
    });
    std::printf("first\n");
    std::fflush(stdout);
    // Quits after 60 s so that a helper left running by a failed test still ends.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

// Waits, bounded, until the process has printed line; returns its output.
QByteArray waitForLine(QProcess& p, const QByteArray& line, QByteArray& output, int ms = 10000)
{
    // The line must appear as a whole line of output, since the output is split on newlines. The
    // wait stops once the deadline passes, or when no data came and the process has ended.
    QDeadlineTimer deadline(ms);
    while (!output.split('\n').contains(line) && !deadline.hasExpired()) {
        // The timeout is kept at 1 ms or more, because a remaining time of 0 would not wait and -1
        // would wait with no limit.
        if (!p.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) &&
            p.state() == QProcess::NotRunning)
            break;
        output += p.readAllStandardOutput();
    }
    // Picks up output that arrived after the last check.
    output += p.readAllStandardOutput();
    return output;
}

// Leaves a socket file behind as a killed process would: bound, never
// listened on, closed without unlinking.
bool bindDeadSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path has to hold the path plus a terminating NUL. addr is zero-initialised, so the byte
    // after the copied path is already NUL.
    if (size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // bind creates the socket file. Closing without listen or unlink leaves a file on which every
    // connect is refused.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Another instance in a process of its own, killed at the latest when the
// test that started it is over.
class TInstanceProcess : public QProcess
{
public:
    explicit TInstanceProcess(const QString& folder)
    {
        // Starts this same test binary, which main turns into runInstance for the "--instance"
        // arguments. Standard error is forwarded, while standard output stays readable for
        // waitForLine.
        setProgram(QCoreApplication::applicationFilePath());
        setArguments({QStringLiteral("--instance"), folder});
        setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start();
    }
    // Kills and reaps a helper that is still running, so that a failed test leaves no process
    // holding the name.
    ~TInstanceProcess() override
    {
        if (state() != NotRunning) {
            kill();
            waitForFinished(5000);
        }
    }
    // waitForFinished() fails for a process whose end the event loop has
    // already seen.
    bool ended(int ms) { return state() == NotRunning || waitForFinished(ms); }
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondStartInTheSameProcessActivatesTheFirst();
    void namesAreDistinctPerName();
    void secondStartInAnotherProcessActivatesTheFirst();
    void crashedFirstInstanceDoesNotBlock();
    void leftoverSocketWithoutLockIsReplaced();
    void racingStartsElectOneFirst();
    void laterStartAfterCleanEnd();
    void commandIsAnsweredWithItsOutput();
    void answerMayComeLater();
    void commandWithoutHandlerIsRefused();
    void busyHolderIsWaitedFor();
    void malformedRequestIsRefused();
    void oversizedRequestIsDropped();
    void runtimeFolderIsPrivate();
    void socketIsTheUsersAlone();
    void otherUserIsRefused();
};

void TestSingleInstance::secondStartInTheSameProcessActivatesTheFirst()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TSingleInstance first(Name, tmp.path());
    QSignalSpy activated(&first, &TSingleInstance::activationRequested);
    QVERIFY(first.start());
    QVERIFY(first.isFirst());
    QVERIFY(QFile::exists(first.lockFilePath()));
    // The user id appears in both paths, which keeps different users' instances apart.
    QVERIFY(first.lockFilePath().contains(QString::number(getuid())));
    QVERIFY(first.socketPath().contains(QString::number(getuid())));

    TSingleInstance second(Name, tmp.path());
    QElapsedTimer t;
    t.start();
    QVERIFY(!second.start(3000));
    QVERIFY(!second.isFirst());
    // Finishing well inside the 3000 ms allowance shows that the second start reached the first
    // one rather than timing out.
    QVERIFY2(t.elapsed() < 2000, "the second start waited for a timeout");
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);

    // Each later start is one request.
    TSingleInstance third(Name, tmp.path());
    QVERIFY(!third.start(3000));
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 5000);
}

// Instances with different names in the same folder do not contend, so both become first.
void TestSingleInstance::namesAreDistinctPerName()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TSingleInstance a(Name, tmp.path());
    TSingleInstance b(QStringLiteral("Other"), tmp.path());
    QVERIFY(a.start());
    QVERIFY(b.start());
}

void TestSingleInstance::secondStartInAnotherProcessActivatesTheFirst()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TInstanceProcess other(tmp.path());
    QByteArray out;
    QVERIFY2(waitForLine(other, "first", out).contains("first\n"), out.constData());

    TSingleInstance here(Name, tmp.path());
    QVERIFY(!here.start(3000));
    QVERIFY2(waitForLine(other, "activated", out).contains("activated\n"), out.constData());
    QCOMPARE(other.state(), QProcess::Running);

    // And the other way round: a later process start activates this one.
    other.kill();
    // The killed helper must have ended before this process can take the name.
    QVERIFY(other.ended(5000));
    TSingleInstance first(Name, tmp.path());
    QSignalSpy activated(&first, &TSingleInstance::activationRequested);
    QVERIFY(first.start(3000));
    TInstanceProcess later(tmp.path());
    QByteArray laterOut;
    // This process has to run its event loop to answer, so wait with QTRY.
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
    QVERIFY(later.ended(10000));
    laterOut = later.readAllStandardOutput();
    // The later process prints only "second" and exits with 3.
    QCOMPARE(laterOut, QByteArray("second\n"));
    QCOMPARE(later.exitCode(), 3);
}

void TestSingleInstance::crashedFirstInstanceDoesNotBlock()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TInstanceProcess crashed(tmp.path());
    QByteArray out;
    QVERIFY2(waitForLine(crashed, "first", out).contains("first\n"), out.constData());
    // Left behind are a lock file with no owner and a socket nobody listens on.
    crashed.kill(); // SIGKILL: no clean-up runs
    QVERIFY(crashed.ended(5000));

    TSingleInstance probe(Name, tmp.path());
    QVERIFY2(QFile::exists(probe.lockFilePath()), "the crash should have left its lock");
    QVERIFY2(QFile::exists(probe.socketPath()), "the crash should have left its socket");

    QElapsedTimer t;
    t.start();
    // A fast start shows that the stale lock and socket are taken over at once, without waiting
    // for the timeout.
    QVERIFY(probe.start(3000));
    QVERIFY2(t.elapsed() < 2000, "the start waited for a timeout");

    // The new first instance answers on the replaced socket.
    QSignalSpy activated(&probe, &TSingleInstance::activationRequested);
    TSingleInstance second(Name, tmp.path());
    QVERIFY(!second.start(3000));
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);
}

void TestSingleInstance::leftoverSocketWithoutLockIsReplaced()
{
    // A socket file nobody listens on, and no lock: the lock went with a
    // cleaned folder while the socket stayed.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TSingleInstance first(Name, tmp.path());
    // The dead socket sits at exactly the path the instance will listen on, before start() runs.
    QVERIFY(bindDeadSocket(first.socketPath()));
    QVERIFY(QFile::exists(first.socketPath()));

    QVERIFY(first.start(3000));
    QSignalSpy activated(&first, &TSingleInstance::activationRequested);
    TSingleInstance second(Name, tmp.path());
    QVERIFY(!second.start(3000));
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);
}

// Five helpers start at once. Exactly one must print "first", and the other four print only
// "second" and end. The first one must report four activations.
void TestSingleInstance::racingStartsElectOneFirst()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    constexpr int Starts = 5;
    std::vector<std::unique_ptr<TInstanceProcess>> procs;
    for (int i = 0; i < Starts; ++i)
        procs.push_back(std::make_unique<TInstanceProcess>(tmp.path()));

    // Every start but one ends as a second start.
    int seconds = 0;
    TInstanceProcess* first = nullptr;
    QByteArray firstOut;
    for (const auto& p : procs) {
        QByteArray out;
        // The result is not checked, because a second start never prints "first". The collected
        // output decides which case applies.
        waitForLine(*p, "first", out, 15000);
        if (out.startsWith("first\n")) {
            QVERIFY2(!first, "two processes started as the first instance");
            first = p.get();
            firstOut = out;
        } else {
            // A second start has to end on its own, and its whole output must be exactly
            // "second\n".
            QVERIFY(p->ended(15000));
            out += p->readAllStandardOutput();
            QCOMPARE(out, QByteArray("second\n"));
            ++seconds;
        }
    }
    QVERIFY(first);
    QCOMPARE(seconds, Starts - 1);
    // ... and each of them reached the first.
    QDeadlineTimer deadline(10000);
    // Activations may come in after all the seconds have ended, so output is gathered until there
    // are four or 10 s have passed.
    while (firstOut.count("activated\n") < Starts - 1 && !deadline.hasExpired()) {
        first->waitForReadyRead(200);
        firstOut += first->readAllStandardOutput();
    }
    QCOMPARE(firstOut.count("activated\n"), Starts - 1);
}

void TestSingleInstance::laterStartAfterCleanEnd()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QString lock, socket;
    {
        TSingleInstance first(Name, tmp.path());
        QVERIFY(first.start());
        lock = first.lockFilePath();
        socket = first.socketPath();
    }
    // Leaving scope removes the lock and the socket, so a new start succeeds without any stale
    // files.
    QVERIFY(!QFile::exists(lock));
    QVERIFY(!QFile::exists(socket));
    TSingleInstance again(Name, tmp.path());
    QVERIFY(again.start(3000));
}

void TestSingleInstance::commandIsAnsweredWithItsOutput()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TSingleInstance first(Name, tmp.path());
    QVERIFY(first.start());
    QJsonObject seen;
    // The handler sees the JSON object exactly as sent. Its reply fields are status, output and
    // error text, which come back to claim() as Status, Out and Err.
    connect(&first, &TSingleInstance::requestReceived, this, [&](TInstanceRequest* r) {
        seen = r->request();
        r->reply({3, QStringLiteral("出力\n"), QStringLiteral("err\n")});
    });
    QSignalSpy activated(&first, &TSingleInstance::activationRequested);

    TSingleInstance second(Name, tmp.path());
    TInstanceReply reply;
    const QJsonObject request{{"command", "due"}, {"limit", 4}};
    QCOMPARE(second.claim(request, &reply, 3000), TSingleInstance::TClaim::Answered);
    QCOMPARE(seen, request);
    QCOMPARE(reply.Status, 3);
    QCOMPARE(reply.Out, QStringLiteral("出力\n"));
    QCOMPARE(reply.Err, QStringLiteral("err\n"));
    // A command is no activation.
    QCOMPARE(activated.count(), 0);
}

void TestSingleInstance::answerMayComeLater()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TSingleInstance first(Name, tmp.path());
    QVERIFY(first.start());
    connect(&first, &TSingleInstance::requestReceived, this, [](TInstanceRequest* r) {
        // The QPointer lets the late lambda skip the reply if the request object has been
        // destroyed meanwhile.
        QPointer<TInstanceRequest> p(r);
        // Longer than a request may take to arrive: the wait for the answer
        // is the caller's, not the connection's.
        QTimer::singleShot(6000, [p] {
            if (p)
                p->reply({0, QStringLiteral("late"), QString()});
        });
    });
    TSingleInstance second(Name, tmp.path());
    TInstanceReply reply;
    // The answer comes 6 s later, beyond the 3000 ms third argument. It is still received within
    // the 20000 ms given as the fourth.
    QCOMPARE(second.claim({{"command", "import-feeds"}}, &reply, 3000, 20000),
             TSingleInstance::TClaim::Answered);
    QCOMPARE(reply.Out, QStringLiteral("late"));
}

void TestSingleInstance::commandWithoutHandlerIsRefused()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TSingleInstance first(Name, tmp.path());
    QVERIFY(first.start());
    TSingleInstance second(Name, tmp.path());
    TInstanceReply reply;
    // With no handler connected to requestReceived, the command is still answered, with status 2
    // and some error text.
    QCOMPARE(second.claim({{"command", "due"}}, &reply, 3000), TSingleInstance::TClaim::Answered);
    QCOMPARE(reply.Status, 2);
    QVERIFY(!reply.Err.isEmpty());
}

void TestSingleInstance::busyHolderIsWaitedFor()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The holder sits in a unique_ptr so that the timer can destroy it while claim() is waiting.
    // The timer can only fire if claim() runs the event loop as it waits.
    auto holder = std::make_unique<TSingleInstance>(Name, tmp.path());
    QVERIFY(holder->start());
    holder->setBusy(QStringLiteral("working"));
    QSignalSpy activated(holder.get(), &TSingleInstance::activationRequested);
    // The holder's work ends after a while; until then it answers "busy".
    QTimer::singleShot(1500, this, [&holder] { holder.reset(); });
    TSingleInstance later(Name, tmp.path());
    QElapsedTimer t;
    t.start();
    TInstanceReply reply;
    // Longer than the whole wait for a listener: a busy answer restarts it.
    QCOMPARE(later.claim(TSingleInstance::activateRequest(), &reply, 1000),
             TSingleInstance::TClaim::First);
    // The holder goes away at 1500 ms, so taking the name at no less than 1400 ms shows that the
    // claim kept waiting through the busy answers.
    QVERIFY2(t.elapsed() >= 1400, "the later start did not wait for the busy holder");
    QVERIFY(later.isFirst());
}

void TestSingleInstance::malformedRequestIsRefused()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TSingleInstance first(Name, tmp.path());
    QVERIFY(first.start());
    QSignalSpy received(&first, &TSingleInstance::requestReceived);
    QLocalSocket s;
    s.connectToServer(first.socketPath());
    QVERIFY(s.waitForConnected(3000));
    // A 4-byte big-endian length of 5 is followed by the 5 bytes "{nope", which is not valid JSON.
    // The size is given explicitly because the frame starts with NUL bytes.
    QByteArray frame("\0\0\0\x05{nope", 9);
    s.write(frame);
    QByteArray answer;
    // Reading goes on until the server closes. The refusal is then expected to carry status 2, and
    // requestReceived must stay silent.
    QTRY_VERIFY_WITH_TIMEOUT((answer += s.readAll(), s.state() == QLocalSocket::UnconnectedState),
                             5000);
    answer += s.readAll();
    QVERIFY2(answer.contains("\"status\":2"), answer.constData());
    QCOMPARE(received.count(), 0);
}

void TestSingleInstance::oversizedRequestIsDropped()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TSingleInstance first(Name, tmp.path());
    QVERIFY(first.start());
    QLocalSocket s;
    s.connectToServer(first.socketPath());
    QVERIFY(s.waitForConnected(3000));
    // Announces 2 GiB: dropped before anything is buffered.
    s.write(QByteArray("\x80\0\0\0", 4));
    QTRY_COMPARE_WITH_TIMEOUT(s.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(s.readAll(), QByteArray());
}

void TestSingleInstance::runtimeFolderIsPrivate()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The caller's XDG_RUNTIME_DIR is restored at the end.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QString open = tmp.filePath(QStringLiteral("open"));
    const QString closed = tmp.filePath(QStringLiteral("closed"));
    QVERIFY(QDir().mkdir(open));
    QVERIFY(QDir().mkdir(closed));
    QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(closed).constData(), 0700) == 0);

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(closed));
    // A 0700 runtime folder is used as it is.
    QCOMPARE(TSingleInstance::runtimeFolder(), closed);

    // A runtime folder others may enter is not used; nor is the shared /tmp.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    // For a folder with mode 0777, runtimeFolder returns a private folder of its own that lies
    // neither there nor under the temp path.
    QString own = TSingleInstance::runtimeFolder();
    QVERIFY(!own.isEmpty());
    QVERIFY(own != open);
    QVERIFY(!own.startsWith(QDir::tempPath()));
    QVERIFY(TSingleInstance::isPrivateFolder(own));
    // Ours, but opened up meanwhile: closed again.
    QVERIFY(::chmod(QFile::encodeName(own).constData(), 0755) == 0);
    qunsetenv("XDG_RUNTIME_DIR");
    // With the variable unset, the same folder is found again and made private once more after its
    // mode was opened to 0755.
    QCOMPARE(TSingleInstance::runtimeFolder(), own);
    QVERIFY(TSingleInstance::isPrivateFolder(own));

    TSingleInstance instance(Name);
    // Without a folder argument, the socket lives in the runtime folder.
    QVERIFY(instance.socketPath().startsWith(own + u'/'));
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

void TestSingleInstance::socketIsTheUsersAlone()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TSingleInstance first(Name, tmp.path());
    QVERIFY(first.start());
    // Zero-initialised so nothing unset is read.
    struct stat st
    {
    };
    QVERIFY(::stat(QFile::encodeName(first.socketPath()).constData(), &st) == 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    // Only the socket's owner may read and write it, and that owner is the effective user.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(st.st_uid, ::geteuid());
}

void TestSingleInstance::otherUserIsRefused()
{
    // Running the client as the "nobody" user through runuser needs root.
    if (::geteuid() != 0)
        QSKIP("needs root to run a client as another user");
    const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
    if (runuser.isEmpty())
        QSKIP("runuser is not installed");
    // A folder another user may pass through, so that only the socket's own
    // protection and the peer check stand in the way.
    QTemporaryDir tmp(QStringLiteral("/tmp/kwil-peer-XXXXXX"));
    QVERIFY(tmp.isValid());
    // Mode 0711 lets other users pass through the folder without listing it, so that access
    // depends on the socket's own mode and the peer check.
    QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 0711) == 0);
    TSingleInstance first(Name, tmp.path());
    QVERIFY(first.start());
    QSignalSpy received(&first, &TSingleInstance::requestReceived);
    QSignalSpy activated(&first, &TSingleInstance::activationRequested);
    connect(&first, &TSingleInstance::requestReceived, this, [](TInstanceRequest* r) {
        r->reply({0, QStringLiteral("secret"), QString()});
    });

    // A client of the channel's own format, independent of ours.
    const QString client =
        QStringLiteral("import socket, struct, sys\n"
                       "s = socket.socket(socket.AF_UNIX)\n"
                       "try:\n"
                       "    s.connect(sys.argv[1])\n"
                       "except PermissionError:\n"
                       "    print('denied'); sys.exit(0)\n"
                       "body = b'{\"command\":\"due\"}'\n"
                       "s.sendall(struct.pack('>I', len(body)) + body)\n"
                       "data = b''\n"
                       "while True:\n"
                       "    try:\n"
                       "        chunk = s.recv(4096)\n"
                       "    except ConnectionResetError:\n"
                       "        chunk = b''\n"
                       "    if not chunk: break\n"
                       "    data += chunk\n"
                       "print('reply ' + data[4:].decode() if data else 'closed')\n");
    auto run = [&](bool asOther) {
        QProcess p;
        QStringList args{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), client,
                         first.socketPath()};
        // For the other user, runuser takes "-u nobody --" before the python command. Otherwise
        // takeFirst makes the python path the program and leaves the rest as arguments.
        if (asOther)
            args =
                QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--")} +
                args;
        p.start(asOther ? runuser : args.takeFirst(), args);
        // This process answers, so its event loop has to run meanwhile.
        QDeadlineTimer deadline(15000);
        // qWait keeps this process's event loop running so the first instance can answer. A
        // blocking waitForFinished would stall it.
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(50);
        p.waitForFinished(1000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    };

    // The client itself works: the same user is answered.
    QVERIFY(run(false).startsWith(QStringLiteral("reply ")));
    QCOMPARE(received.count(), 1);
    // Another user cannot even open the socket.
    QCOMPARE(run(true), QStringLiteral("denied"));
    // With the socket opened to everyone by hand, the peer check still
    // refuses: the connection closes without an answer or a command.
    QVERIFY(::chmod(QFile::encodeName(first.socketPath()).constData(), 0666) == 0);
    QCOMPARE(run(true), QStringLiteral("closed"));
    QCOMPARE(received.count(), 1);
    QCOMPARE(activated.count(), 0);
}

int main(int argc, char** argv)
{
    // Exactly "--instance FOLDER" turns this executable into a helper instance. Anything else runs
    // the tests, which is why main is written out instead of using QTEST_MAIN.
    if (argc == 3 && std::strcmp(argv[1], "--instance") == 0)
        return runInstance(argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
