/*
 * Gives a test its own tmpfs, of a size in KiB, mounted on a temporary folder by running mount and
 * umount as child processes. It also writes a copy of a file cut short. The constructor mounts
 * only when the folder exists, and records success in FMounted. makeReadOnly and the destructor
 * act only when that mount succeeded.
 */
#include "ScratchMount.h"

#include <QFile>
#include <QProcess>

namespace {
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    // Succeeds only if the process finished within 30 seconds, exited normally and returned 0. A
    // missing program, a refused mount or a timeout all count as failure. The process's stderr is
    // forwarded, so the reason appears in the test output.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

ScratchMount::ScratchMount(int sizeKiB)
{
    if (FDir.isValid())
        FMounted = run(QStringLiteral("mount"),
                       {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("size=%1k,mode=0777").arg(sizeKiB),
                        QStringLiteral("kwil-test"), FDir.path()});
}

ScratchMount::~ScratchMount()
{
    // A lazy unmount detaches the mount even while files in it are still open.
    if (FMounted)
        run(QStringLiteral("umount"), {QStringLiteral("-l"), FDir.path()});
}

bool ScratchMount::makeReadOnly()
{
    return FMounted && run(QStringLiteral("mount"),
                           {QStringLiteral("-o"), QStringLiteral("remount,ro"), FDir.path()});
}

bool WriteTruncatedCopy(const QString& from, const QString& to, qint64 bytes)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // read returns fewer bytes when the source is shorter than requested. In that case the result
    // is false, for example a 100-byte source asked for 200 bytes.
    const QByteArray head = in.read(bytes);
    return head.size() == bytes && out.write(head) == bytes;
}
