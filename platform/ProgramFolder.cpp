/*
 * Resolves the program's folders from the running executable, a test override or the XDG
 * environment variables. Each call reads the override, the environment and the file system afresh;
 * layout() decides between portable and installed, and the file and folder queries branch on it.
 * setOverride() changes one shared record that every later call sees until it is reset with an
 * empty folder.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
// An empty dir means no override; an empty layout lets the override folder's contents decide.
struct TOverride
{
    QString dir;
    std::optional<TProgramFolder::TLayout> layout;
};

TOverride& override_()
{
    static TOverride o;
    return o;
}

QString runningExecutable()
{
    // /proc/self/exe names the executable even when started through a link or
    // from another directory; QCoreApplication needs an instance to answer.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // Empty when /proc/self/exe cannot be read as a link; then the application's own answer is
    // used if an instance exists.
    const QString target = self.symLinkTarget();
    if (!target.isEmpty())
        return target;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QString();
}

QString stripSeparator(QString p)
{
    // Keeps a lone "/", so the root stays the root; "/a//" becomes "/a".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

// $NAME/kwil, or ~/fallback/kwil when NAME is unset, empty or relative, as
// the XDG base directories want.
QString userFolder(const char* name, const QString& fallback)
{
    const QString base = qEnvironmentVariable(name);
    // Example: XDG_CONFIG_HOME "cfg" is relative, so the folder falls back to the home folder's
    // .config/kwil.
    if (!base.isEmpty() && QDir::isAbsolutePath(base))
        return stripSeparator(QDir::cleanPath(base)) + QStringLiteral("/kwil");
    return stripSeparator(QDir::homePath()) + u'/' + fallback + QStringLiteral("/kwil");
}

// The installation's own folder below its prefix, the bin folder's parent.
QString installFolder(const char* relative)
{
    // Example: path() /usr/bin with a relative share/kwil gives /usr/share/kwil once cleanPath
    // removes the "..".
    return QDir::cleanPath(TProgramFolder::path() + QStringLiteral("/../") +
                           QLatin1String(relative));
}
} // namespace

QString TProgramFolder::programFile()
{
    if (!override_().dir.isEmpty())
        return override_().dir + QStringLiteral("/kwil");
    return runningExecutable();
}

QString TProgramFolder::path()
{
    if (!override_().dir.isEmpty())
        return override_().dir;
    return stripSeparator(QFileInfo(runningExecutable()).absolutePath());
}

bool TProgramFolder::holdsPortableLayout(const QString& folder)
{
    const QDir dir(folder);
    // Any one of the three files is enough.
    for (const char* name : {"INITIALDB.FBK", "Kwil.ini", "KWIL.FDB"})
        if (QFileInfo::exists(dir.filePath(QLatin1String(name))))
            return true;
    return false;
}

TProgramFolder::TLayout TProgramFolder::layout()
{
    // An override without a layout reaches the folder check, which then looks at the override
    // folder because path() returns it.
    if (!override_().dir.isEmpty() && override_().layout)
        return *override_().layout;
    return holdsPortableLayout(path()) ? TLayout::Portable : TLayout::Installed;
}

QString TProgramFolder::settingsFile()
{
    if (layout() == TLayout::Portable)
        return path() + QStringLiteral("/Kwil.ini");
    return userFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Kwil.ini");
}

QString TProgramFolder::dataFolder()
{
    if (layout() == TLayout::Portable)
        return path();
    return userFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString TProgramFolder::initialBackupFolder()
{
    if (layout() == TLayout::Portable)
        return path();
    return installFolder(KWIL_INSTALL_DATADIR);
}

QString TProgramFolder::pluginFolder()
{
    if (layout() == TLayout::Portable)
        return QString();
    return installFolder(KWIL_INSTALL_PLUGINDIR);
}

QString TProgramFolder::stateFolder()
{
    return userFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

bool TProgramFolder::makeFolder(const QString& folder, QString* error)
{
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    const QFileInfo info(target);
    if (info.isDir())
        return true;
    if (info.exists()) {
        if (error)
            *error = target + QStringLiteral(": not a folder");
        return false;
    }
    // Every missing parent is new too, so none of them opens the user's
    // files to others (the XDG base folders want 0700 as well).
    const QString parent = info.absolutePath();
    // Parents are made first, recursively, each only if missing; the root is its own parent, which
    // ends the recursion.
    if (parent != target && !makeFolder(parent, error))
        return false;
    const QByteArray name = QFile::encodeName(target);
    // EEXIST counts as success, so a folder that appears between the check and mkdir is not an
    // error.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

void TProgramFolder::setOverride(const QString& dir, std::optional<TLayout> layout)
{
    // Stored cleaned, so "/tmp/x/" is kept as "/tmp/x" and programFile() gives "/tmp/x/kwil".
    override_().dir = dir.isEmpty() ? QString() : stripSeparator(QDir::cleanPath(dir));
    override_().layout = layout;
}
