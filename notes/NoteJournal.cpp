/*
 * Stores unsaved note text as one JSON file per key in a folder, and decides at start what to do
 * with each. write builds the JSON with toJson and replaces the key's file through a synced
 * temporary file and a rename. readAll clears leftover temporaries, parses every file with
 * fromJson, sets unreadable ones aside and sorts the rest by write time. JournalAction then
 * compares each entry with its stored row through SameNoteText, whose normalized form ignores
 * line-break style and trailing breaks. TNoteJournal holds only the folder and a flag for
 * reporting write failures once.
 */
#include "NoteJournal.h"

#include "notes/NoteText.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcJournal, "kwil.journal")

namespace {

const QString Extension = QStringLiteral(".journal");
const QString AsideSuffix = QStringLiteral(".bad");
// Written into every entry; fromJson refuses any other value, so such a file is set aside rather
// than misread.
const int Format = 1;

QString normalized(QString s)
{
    // FromStoredText already turns CR LF, lone CR and the Unicode separators into LF; dropping
    // trailing breaks then makes "a\r\nb\r\n" and "a\nb" compare equal.
    s = FromStoredText(s);
    s.replace(u'\r', u'\n');
    while (s.endsWith(u'\n'))
        s.chop(1);
    return s;
}

QString errnoText(const QString& what, int err)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Writes all of data to fd, through short writes and interruptions.
bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The folder, made private to the user when it is new (and so are its new
// parents, ~/.local/state on a first run).
bool ensureFolder(const QString& folder, QString* error)
{
    return TProgramFolder::makeFolder(folder, error);
}

QJsonObject toJson(const TJournalEntry& e)
{
    QJsonObject o;
    o.insert(QStringLiteral("format"), Format);
    o.insert(QStringLiteral("database"), e.database);
    o.insert(QStringLiteral("idKey"), e.idKey);
    o.insert(QStringLiteral("title"), e.title);
    o.insert(QStringLiteral("memo"), e.memo);
    o.insert(QStringLiteral("hasBase"), e.hasBase);
    o.insert(QStringLiteral("baseTitle"), e.baseTitle);
    o.insert(QStringLiteral("baseMemo"), e.baseMemo);
    o.insert(QStringLiteral("type"), e.typeID);
    o.insert(QStringLiteral("group"), e.groupID);
    o.insert(QStringLiteral("left"), e.bounds.left());
    o.insert(QStringLiteral("top"), e.bounds.top());
    o.insert(QStringLiteral("width"), e.bounds.width());
    o.insert(QStringLiteral("height"), e.bounds.height());
    o.insert(QStringLiteral("written"), e.written.toUTC().toString(Qt::ISODateWithMs));
    return o;
}

// False when the object is not an entry this program wrote.
bool fromJson(const QJsonObject& o, TJournalEntry& e)
{
    // Each field's JSON type is checked before it is read, since toInt and toString would quietly
    // give 0 or an empty string for a wrong or absent value.
    if (o.value(QStringLiteral("format")).toInt() != Format)
        return false;
    const char* const texts[] = {"database", "title", "memo", "baseTitle", "baseMemo", "written"};
    for (const char* t : texts)
        if (!o.value(QLatin1String(t)).isString())
            return false;
    const char* const numbers[] = {"idKey", "type", "group", "left", "top", "width", "height"};
    for (const char* n : numbers)
        if (!o.value(QLatin1String(n)).isDouble())
            return false;
    if (!o.value(QStringLiteral("hasBase")).isBool())
        return false;
    auto num = [&o](const char* n) { return o.value(QLatin1String(n)).toInt(); };
    e.database = o.value(QStringLiteral("database")).toString();
    e.idKey = num("idKey");
    e.title = o.value(QStringLiteral("title")).toString();
    e.memo = o.value(QStringLiteral("memo")).toString();
    e.hasBase = o.value(QStringLiteral("hasBase")).toBool();
    e.baseTitle = o.value(QStringLiteral("baseTitle")).toString();
    e.baseMemo = o.value(QStringLiteral("baseMemo")).toString();
    e.typeID = num("type");
    e.groupID = num("group");
    e.bounds = QRect(num("left"), num("top"), num("width"), num("height"));
    e.written =
        QDateTime::fromString(o.value(QStringLiteral("written")).toString(), Qt::ISODateWithMs);
    // A negative idKey or an unparseable time makes the whole file unreadable, so readAll sets it
    // aside.
    return e.idKey >= 0 && e.written.isValid();
}

} // namespace

bool SameNoteText(const QString& title1, const QString& memo1, const QString& title2,
                  const QString& memo2)
{
    return title1 == title2 && normalized(memo1) == normalized(memo2);
}

TJournalAction JournalAction(const TJournalEntry& e, const QString& database,
                             const TJournalRow& row)
{
    if (e.database != database)
        return TJournalAction::Keep;
    // An idKey of 0 never matches a row, so a never-stored note goes straight to the emptiness
    // test. With a row, text equal to the entry means the save already happened, and text equal to
    // the base means nothing else changed the row, so the typing can go into it.
    if (e.idKey != 0 && row.exists) {
        if (SameNoteText(row.title, row.memo, e.title, e.memo))
            return TJournalAction::Discard;
        if (e.hasBase && SameNoteText(row.title, row.memo, e.baseTitle, e.baseMemo))
            return TJournalAction::RestoreIntoNote;
    }
    // A new note of nothing would only clutter the desktop.
    if (e.title.trimmed().isEmpty() && normalized(e.memo).trimmed().isEmpty())
        return TJournalAction::Discard;
    return TJournalAction::RestoreAsNewNote;
}

TNoteJournal::TNoteJournal(const QString& folder) : FFolder(folder)
{}

QString TNoteJournal::fileOf(const QString& key) const
{
    return FFolder + u'/' + key + Extension;
}

QString TNoteJournal::keyForNote(int32_t idKey)
{
    return QStringLiteral("note-") + QString::number(idKey);
}

QString TNoteJournal::newNoteKey()
{
    return QStringLiteral("new-") + QUuid::createUuid().toString(QUuid::Id128);
}

bool TNoteJournal::write(const TJournalEntry& e, QString* error) const
{
    // Keys become file names: a slash would leave the folder, and a leading dot would clash with
    // the hidden temporary names that readAll deletes.
    if (e.key.isEmpty() || e.key.contains(u'/') || e.key.startsWith(u'.'))
        return fail(error, QStringLiteral("invalid journal key"));
    if (!ensureFolder(FFolder, error))
        return false;
    const QString target = fileOf(e.key);
    const QString temp =
        FFolder + QStringLiteral("/.") + e.key + Extension + QStringLiteral(".tmp");
    const QByteArray tempName = QFile::encodeName(temp);
    const QByteArray data = QJsonDocument(toJson(e)).toJson(QJsonDocument::Indented);

    // Mode 0600 keeps the text private to the user; O_TRUNC discards a temporary left by an
    // earlier write that was cut short.
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(error, errnoText(temp, errno));
    bool ok = writeAll(fd, data);
    // errno is taken at once, before fsync or close can overwrite the reason for a failed write.
    int err = errno;
    // Data is synced before the rename, so the entry's name never points at contents still only in
    // memory; only the first failing step's errno is kept.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) {
        ok = false;
        err = errno;
    }
    // On any failure the temporary is removed and the target was never touched, so the previous
    // entry stands.
    if (!ok) {
        ::unlink(tempName.constData());
        return fail(error, errnoText(target, err));
    }
    // The rename itself reaches the disk only with its folder.
    const int dir =
        ::open(QFile::encodeName(FFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failed folder sync is not reported: the entry is already in place and readable.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool TNoteJournal::remove(const QString& key) const
{
    if (key.isEmpty())
        return true;
    const QByteArray name = QFile::encodeName(fileOf(key));
    // A file already gone (ENOENT) counts as removed, so removing twice, or a key never written,
    // succeeds.
    if (::unlink(name.constData()) != 0 && errno != ENOENT) {
        qCWarning(lcJournal) << "cannot remove" << fileOf(key) << std::strerror(errno);
        return false;
    }
    return true;
}

QList<TJournalEntry> TNoteJournal::readAll(QStringList* setAside) const
{
    QList<TJournalEntry> entries;
    const QDir dir(FFolder);
    if (!dir.exists())
        return entries;
    // A write cut short leaves its temporary file; the entry before it stands.
    for (const QString& name :
         dir.entryList({QStringLiteral(".*") + Extension + QStringLiteral(".tmp")},
                       QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    // Names ending ".journal.bad" do not match this filter, so set-aside files are skipped on
    // later reads.
    for (const QString& name : dir.entryList({QStringLiteral("*") + Extension}, QDir::Files)) {
        const QString path = dir.filePath(name);
        TJournalEntry e;
        // The key comes from the file name, since the JSON does not hold it.
        e.key = name.chopped(Extension.size());
        QFile f(path);
        bool ok = f.open(QIODevice::ReadOnly);
        if (ok && f.size() > 4 * 1024 * 1024)
            ok = false; // no note's text comes near this
        if (ok) {
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
            ok = parseError.error == QJsonParseError::NoError && doc.isObject() &&
                 fromJson(doc.object(), e);
        }
        f.close();
        if (ok) {
            entries << e;
            continue;
        }
        qCWarning(lcJournal) << "unreadable journal file set aside:" << path;
        if (!QFile::rename(path, path + AsideSuffix))
            qCWarning(lcJournal) << "cannot set aside" << path;
        if (setAside)
            *setAside << path;
    }
    // Stable, so entries with the same time keep the directory listing order.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TJournalEntry& a, const TJournalEntry& b) { return a.written < b.written; });
    return entries;
}

bool TNoteJournal::firstFailure()
{
    // The flag lives in this object, so each TNoteJournal reports one failure.
    if (FFailureTold)
        return false;
    FFailureTold = true;
    return true;
}
