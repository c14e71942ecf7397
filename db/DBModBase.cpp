/*
 * Keeps a database module's connection settings (server, folder, file, user, password, role,
 * character set, client library), derives the attach name and parameters from them, and owns one
 * attachment with a read-only transaction and a Wait-mode update transaction. Nested units of work
 * are tracked in FSavepoints. The first BeginWork pushes a marker and starts the update
 * transaction; deeper calls create named SQL savepoints. CommitWork and RollbackWork release or
 * undo the innermost savepoint, or end the transaction when the outermost unit ends. A lost
 * attachment empties that stack through the error reporter, and the attachment is revived only
 * while no unit of work is open.
 */
#include "DBModBase.h"

#include "PasswordCipher.h"
#include "platform/IniFile.h"
#include "platform/Platform.h"

namespace {
// Bottom entry of FSavepoints: it marks the outermost unit of work, which has no SQL savepoint of
// its own.
const QString StartMarker = QStringLiteral("Start Transaction");

// Settings files written on Windows name "fbclient.dll"; the library here is
// another file, so such a value means "the default client".
QString clientLibraryFrom(const QString& value, const QString& def)
{
    // For example, "fbclient.dll" or "FBCLIENT.DLL" yields the default, while a path ending in
    // ".so" is kept as given.
    return value.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive) ? def : value;
}
} // namespace

TdbmBase::TdbmBase(const QString& name)
    : FName(name), FReadTransaction(FDatabase, TDbTransaction::Mode::ReadOnly),
      FUpdateTransaction(FDatabase, TDbTransaction::Mode::Wait)
{
    // The reporter runs on every database error; when the attachment itself is gone, the savepoint
    // stack is emptied so later units start afresh.
    FDatabase.setReporter([this](const EDatabaseError& e) {
        // The lost attachment took the update transaction and its savepoints
        // with it; the callers' rollbacks then have nothing left to undo.
        if (FDatabase.isLost())
            FSavepoints.clear();
        ReportError(e);
    });
    FDatabase.setOnReattached([this] {
        if (FOnReconnect)
            FOnReconnect();
    });
}

// Errors are swallowed because a destructor that throws would terminate the program.
TdbmBase::~TdbmBase()
{
    try {
        Disconnect();
    } catch (...) {
        // already shown by the error hook; the module is going away regardless
    }
}

void TdbmBase::ReportError(const EDatabaseError& e)
{
    platform::messages().showError(e.displayText());
}

// Folder "/data" with file "KWIL.FDB" gives "/data/KWIL.FDB"; folder "/" takes the endsWith branch
// and gives "/KWIL.FDB".
QString TdbmBase::DBPath() const
{
    if (FDBFolder.isEmpty())
        return FDBFile;
    if (FDBFolder.endsWith(u'/'))
        return FDBFolder + FDBFile;
    return FDBFolder + u'/' + FDBFile;
}

// Nothing changes until a file is set; server "host" gives "host:/data/KWIL.FDB", and an empty
// server gives the path alone.
void TdbmBase::UpdateDBName()
{
    if (FDBFile.isEmpty())
        return;
    const QString path = DBPath();
    FDBName = FServer.isEmpty() ? path : FServer + u':' + path;
}

void TdbmBase::SetServer(const QString& server)
{
    FServer = server;
    UpdateDBName();
}

// Trailing slashes are removed, for example "/data//" becomes "/data".
void TdbmBase::SetDBFolder(const QString& folder)
{
    QString f = folder;
    // "/" alone is a folder too; stripping it would turn the path relative.
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    FDBFolder = f;
    UpdateDBName();
}

// A full path is split at its last slash: "/tmp/x/B.FDB" gives folder "/tmp/x" and file "B.FDB",
// and "/B.FDB" gives folder "/". The file is stored before SetDBFolder so its UpdateDBName sees
// the new name. A bare name leaves the folder as it was.
void TdbmBase::SetDBFile(const QString& file)
{
    const qsizetype slash = file.lastIndexOf(u'/');
    if (slash >= 0) {
        FDBFile = file.mid(slash + 1);
        SetDBFolder(slash == 0 ? QStringLiteral("/") : file.left(slash));
        return;
    }
    FDBFile = file;
    UpdateDBName();
}

void TdbmBase::SetUserName(const QString& user)
{
    FParams.userName = user;
}

void TdbmBase::SetPassword(const QString& plain)
{
    FParams.password = plain;
}

void TdbmBase::SetRoleName(const QString& role)
{
    FParams.roleName = role;
}

void TdbmBase::SetCharSet(const QString& charSet)
{
    FParams.charSet = charSet;
}

void TdbmBase::SetClientLibrary(const QString& library)
{
    FParams.clientLibrary = library;
}

// Disconnects first so that the new values never describe a live attachment. DBFile is read after
// DBFolder, so a DBFile holding a slash replaces the folder. The server defaults to "localhost",
// and from here on commits are retaining.
void TdbmBase::LoadSettings(TIniFile& ini, const QString& section)
{
    if (IsConnected())
        Disconnect();
    const QString defLibrary = TDbParams().clientLibrary;
    SetClientLibrary(clientLibraryFrom(
        ini.readString(section, QStringLiteral("ClientLibrary"), defLibrary), defLibrary));
    SetServer(ini.readString(section, QStringLiteral("Server"), QStringLiteral("localhost")));
    SetDBFolder(ini.readString(section, QStringLiteral("DBFolder"), QString()));
    SetDBFile(ini.readString(section, QStringLiteral("DBFile"), QString()));
    SetUserName(ini.readString(section, QStringLiteral("UserID"), QString()));
    SetPassword(
        DecodeStoredPassword(ini.readString(section, QStringLiteral("Password"), QString())));
    SetRoleName(ini.readString(section, QStringLiteral("RoleName"), QString()));
    SetCharSet(ini.readString(section, QStringLiteral("CharSet"), QString()));
    FRetaining = true;
}

// Writes the same keys LoadSettings reads, with the password stored in encrypted form.
void TdbmBase::SaveSettings(TIniFile& ini, const QString& section)
{
    ini.writeString(section, QStringLiteral("Server"), FServer);
    ini.writeString(section, QStringLiteral("DBFolder"), FDBFolder);
    ini.writeString(section, QStringLiteral("DBFile"), FDBFile);
    ini.writeString(section, QStringLiteral("UserID"), GetUserName());
    ini.writeString(section, QStringLiteral("Password"), EncryptPassword(GetPassword()));
    ini.writeString(section, QStringLiteral("RoleName"), GetRoleName());
    ini.writeString(section, QStringLiteral("CharSet"), GetCharSet());
    ini.writeString(section, QStringLiteral("ClientLibrary"), GetClientLibrary());
}

// Server and database are taken from the module's own fields and override any values already in
// FParams.
TDbParams TdbmBase::ConnectionParams() const
{
    TDbParams p = FParams;
    p.server = FServer;
    p.database = DBPath();
    return p;
}

void TdbmBase::Connect()
{
    // Attaching again would silently roll back the open transactions.
    if (FDatabase.isLost()) {
        FDatabase.ensureAttached();
        FReadTransaction.start();
        return;
    }
    if (IsConnected())
        return;
    // An empty set is replaced silently; a named set that is not allowed is reported first, then
    // replaced with UNICODE_FSS.
    if (!IsSafeCharSet(GetCharSet())) {
        // Another set would store Japanese text or emoji as garbage, or refuse it.
        if (!GetCharSet().trimmed().isEmpty())
            platform::messages().showMessage(
                QStringLiteral("文字コード「%1」は使用できません。UNICODE_FSSで接続します。")
                    .arg(GetCharSet()));
        SetCharSet(QStringLiteral("UNICODE_FSS"));
    }
    UpdateDBName();
    FDatabase.connect(ConnectionParams());
    FReadTransaction.start();
}

void TdbmBase::Disconnect()
{
    // Units of work still open are committed, with a message naming the module, before detaching.
    if (!FSavepoints.isEmpty()) {
        platform::messages().showMessage(
            FName + QStringLiteral(": トランザクションがコミットされていません"));
        CommitAll();
    }
    if (!IsConnected())
        return;
    try {
        // If either commit fails, the attachment is dropped anyway and the error is rethrown to
        // the caller.
        FReadTransaction.commit();
        // Retaining commits keep it open; what it holds is already durable.
        FUpdateTransaction.commit();
    } catch (const EDatabaseError&) {
        FDatabase.disconnect();
        throw;
    }
    FDatabase.disconnect();
}

TDbTransaction& TdbmBase::ReadTransaction()
{
    // The attachment is revived only when no unit of work is pending, so an open unit never loses
    // its transaction silently.
    if (FSavepoints.isEmpty())
        FDatabase.revive();
    return FReadTransaction;
}

void TdbmBase::BeginWork()
{
    // Outside a unit of work nothing is pending on the attachment: one that
    // died meanwhile can be replaced without losing anything.
    if (FSavepoints.isEmpty())
        FDatabase.revive();
    if (!FUpdateTransaction.isActive())
        FUpdateTransaction.start();
    if (FSavepoints.isEmpty()) {
        FSavepoints << StartMarker;
        return;
    }
    // Names come from the module name and the stack depth: with FName "Notes", the second
    // BeginWork creates "Notes1" and the third creates "Notes2".
    const QString name = FName + QString::number(FSavepoints.size());
    FUpdateTransaction.execute(QStringLiteral("savepoint ") + name);
    FSavepoints << name;
}

void TdbmBase::CommitWork()
{
    // With only the marker left (or an empty stack), the outermost unit ends and the whole update
    // transaction is committed.
    if (FSavepoints.size() < 2) {
        FSavepoints.clear();
        CommitUpdate();
        return;
    }
    FUpdateTransaction.execute(QStringLiteral("release savepoint ") + FSavepoints.last());
    FSavepoints.removeLast();
}

void TdbmBase::RollbackWork()
{
    // The same rule applies to rollback: at the outermost level the entire update transaction is
    // rolled back.
    if (FSavepoints.size() < 2) {
        FSavepoints.clear();
        RollbackUpdate();
        return;
    }
    // Popped first: a savepoint that cannot be rolled back to is gone anyway.
    const QString name = FSavepoints.takeLast();
    FUpdateTransaction.execute(QStringLiteral("rollback to savepoint ") + name);
}

void TdbmBase::CommitAll()
{
    FSavepoints.clear();
    CommitUpdate();
}

// Does nothing without an active transaction; in retaining mode the transaction stays open after
// the commit.
void TdbmBase::CommitUpdate()
{
    if (!FUpdateTransaction.isActive())
        return;
    if (FRetaining)
        FUpdateTransaction.commitRetaining();
    else
        FUpdateTransaction.commit();
}

void TdbmBase::RollbackUpdate()
{
    if (!FUpdateTransaction.isActive())
        return;
    if (FRetaining)
        FUpdateTransaction.rollbackRetaining();
    else
        FUpdateTransaction.rollback();
}

// Opens a separate attachment with the same parameters and its own reporter; the caller owns it,
// and it shares none of this module's transactions.
std::unique_ptr<TDbConnection> TdbmBase::OpenAttachment(TDbConnection::Reporter reporter) const
{
    auto c = std::make_unique<TDbConnection>();
    c->setReporter(std::move(reporter));
    c->connect(ConnectionParams());
    return c;
}
