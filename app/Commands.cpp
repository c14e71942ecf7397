/*
 * Carries out the batch commands on a database: listing the notes the desktop would show, storing
 * a new note, writing the user's notes as an iCalendar file and importing feeds. The same helpers
 * serve the running program through the command server, and a start with no running program
 * through RunCommandDirectly. RunCommandDirectly loads the settings, opens its own connection and
 * collects every message into the reply instead of showing it. RunBatchCommand first offers the
 * request to a running instance. If this process is the first, it runs the command on a worker
 * thread while its main thread keeps answering other starts. ForwardToRunningInstance only offers
 * the request.
 */
#include "Commands.h"

#include "db/DBModFusen.h"
#include "db/DbError.h"
#include "db/SearchIndex.h"
#include "db/Settings.h"
#include "notes/DesktopSelect.h"
#include "notes/NoteText.h"
#include "platform/FileWrite.h"
#include "platform/Platform.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "types/FusenGroup.h"
#include "types/TypeList.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QTimeZone>
#include <QUrl>

#include <cstdio>

namespace {

// Where the window manager would place a new note (-1 in DefaultPos), a
// stored note still needs numbers: the note window's own default size, and
// the top left corner, which the desktop's lost-note rule moves into view.
constexpr int NoteDefaultWidth = 388;
constexpr int NoteDefaultHeight = 127;

// A zero time prints as an empty field, so each line keeps its five tab-separated columns.
QString dueTime(TDateTime t)
{
    if (t.isZero())
        return QString();
    return t.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A local time as an iCalendar floating date-time: the notes carry no zone.
QString icsLocal(TDateTime t)
{
    // No zone suffix: the value is read as local time wherever the file is opened.
    return t.toQDateTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

QString icsUtc(TDateTime t)
{
    // DTSTAMP and COMPLETED are written in UTC, with the Z suffix.
    return t.toQDateTime().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// Priority 0-100 of the desktop onto iCalendar's 9 (lowest) to 1 (highest).
int icsPriority(int priority)
{
    const int p = qBound(0, priority, 100);
    // Rounded mapping after clamping: 0 gives 9 - 50/100 = 9, 50 gives 9 - 450/100 = 5, and 100
    // gives 9 - 850/100 = 1.
    return 9 - (p * 8 + 50) / 100;
}

// The messages of a run without the program: collected for the reply.
class TCollectedMessages : public platform::Messages
{
public:
    void showMessage(const QString& text) override { add(text); }
    void showError(const QString& text) override { add(text); }
    // Every confirmation is answered no, and the question is still recorded in the reply.
    bool confirm(const QString& text) override
    {
        add(text);
        return false;
    }
    QString text() const
    {
        // Takes the same mutex as add, so a read never sees a text half appended.
        QMutexLocker lock(&FMutex);
        return FText;
    }

private:
    void add(const QString& text)
    {
        QMutexLocker lock(&FMutex);
        FText += text;
        // Each message ends its own line, so consecutive messages never run together.
        if (!text.endsWith(u'\n'))
            FText += u'\n';
    }
    mutable QMutex FMutex;
    QString FText;
};

void print(FILE* stream, const QString& text)
{
    // Written in the local 8-bit encoding and flushed at once, so each text is out before the next
    // print.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

QString DueNotesText(TdbmBase& db, const TSettings& settings, const TFusenGroup& groups, int limit)
{
    TDesktopSelection s;
    s.UserID = settings.UserID;
    s.LowPriority = settings.LowPriority;
    s.Groups = &groups;
    s.Now = platform::now();
    // A limit of 0 or less falls back to the FusenMax setting.
    s.Limit = limit > 0 ? limit : settings.FusenMax;
    QString out;
    // Each row becomes its key, priority, start, end and title, separated by tabs, as the usage
    // text describes.
    for (const TDesktopRow& r : SelectDesktopNotes(db.ReadTransaction(), s))
        out += QString::number(r.IDKey) + u'\t' + QString::number(r.Priority) + u'\t' +
               dueTime(r.STime) + u'\t' + dueTime(r.ETime) + u'\t' + r.Title + u'\n';
    return out;
}

bool ResolveTypeAndGroup(TdbmBase& db, const QString& typeName, const QString& groupName,
                         int32_t* type, int32_t* group, QString* error)
{
    TTypeList types;
    types.Reload(db);
    // With no types a note cannot be stored; otherwise the first type is used when no name is
    // given.
    if (types.count() == 0) {
        *error = QStringLiteral("付箋の種類がありません");
        return false;
    }
    *type = types.at(0).IDKEY;
    if (!typeName.isEmpty()) {
        bool found = false;
        // Names match a LABEL exactly; if two types share a label, the first one wins.
        for (const TTypeEntry& t : types.items())
            if (t.LABEL == typeName) {
                *type = t.IDKEY;
                found = true;
                break;
            }
        if (!found) {
            *error = QStringLiteral("種類が見つかりません: %1").arg(typeName);
            return false;
        }
    }
    *group = 0;
    // Without a group name the group stays 0; a given name must match a group's LABEL exactly.
    if (!groupName.isEmpty()) {
        TFusenGroup groups(db);
        groups.Load();
        bool found = false;
        for (int i = 0; i < groups.Count(); ++i)
            if (groups.Items(i).LABEL == groupName) {
                *group = groups.Items(i).IDKEY;
                found = true;
                break;
            }
        if (!found) {
            *error = QStringLiteral("グループが見つかりません: %1").arg(groupName);
            return false;
        }
    }
    return true;
}

bool CheckNewNoteBody(const QString& body, QString* error)
{
    // The length is counted in UTF-16 code units, as QString::size reports it.
    if (body.size() <= MaxBodyLength)
        return true;
    *error = BodyTooLargeMessage(int(body.size()));
    return false;
}

bool ResolveNewNote(TdbmBase& db, const TCommand& command, int32_t* type, int32_t* group,
                    QString* error)
{
    // The body is checked first, so an oversized body is refused without loading the types or
    // groups.
    return CheckNewNoteBody(command.Body, error) &&
           ResolveTypeAndGroup(db, command.TypeName, command.GroupName, type, group, error);
}

int32_t InsertNewNote(TdbmNotes& db, const TSettings& settings, int32_t type, int32_t group,
                      const QString& title, const QString& body, TDateTime now)
{
    // Title and memo as a note typed in edit mode stores them.
    const TTitleMemo texts = SplitEditBody(title + u'\n' + body);
    // In the default position, -1 means the window manager chooses. The stored row then gets 0 for
    // that corner coordinate, or the note window's default size.
    const TArrangeParams& d = settings.DefaultPos;
    // The key, the row and the search index entry are written in one unit of work; any exception
    // rolls it back and is rethrown.
    db.BeginWork();
    try {
        const int32_t id = db.NextFusenID();
        TDbQuery q(db.UpdateTransaction(),
                   {QStringLiteral("insert into Fusen("),
                    QStringLiteral("IDKEY,USERID,FTYPE,FGROUP,TITLE,STIME,ETIME,MEMO,"),
                    QStringLiteral("ALPHABLEND,P_TOP,P_LEFT,P_WIDTH,P_HEIGHT,"),
                    QStringLiteral("ANCHOR,COMPLETED"), QStringLiteral(") values ("),
                    QStringLiteral(":IDKEY,:USERID,:FTYPE,:FGROUP,:TITLE,:STIME,:ETIME,:MEMO,"),
                    QStringLiteral(":ALPHABLEND,:P_TOP,:P_LEFT,:P_WIDTH,:P_HEIGHT,"),
                    QStringLiteral(":ANCHOR,:COMPLETED"), QStringLiteral(")")});
        q.setParam(QStringLiteral("IDKEY"), static_cast<int>(id));
        q.setParam(QStringLiteral("USERID"), settings.UserID);
        q.setParam(QStringLiteral("FTYPE"), static_cast<int>(type));
        q.setParam(QStringLiteral("FGROUP"), static_cast<int>(group));
        q.setParam(QStringLiteral("TITLE"), texts.title);
        q.setParam(QStringLiteral("STIME"), now);
        q.setParam(QStringLiteral("ETIME"), TDateTime());
        q.setParam(QStringLiteral("MEMO"), texts.memo);
        q.setNull(QStringLiteral("ALPHABLEND"));
        q.setParam(QStringLiteral("P_TOP"), d.Top != -1 ? d.Top : 0);
        q.setParam(QStringLiteral("P_LEFT"), d.Left != -1 ? d.Left : 0);
        q.setParam(QStringLiteral("P_WIDTH"), d.Width != -1 ? d.Width : NoteDefaultWidth);
        q.setParam(QStringLiteral("P_HEIGHT"), d.Height != -1 ? d.Height : NoteDefaultHeight);
        q.setParam(QStringLiteral("ANCHOR"), false);
        q.setParam(QStringLiteral("COMPLETED"), false);
        q.execute();
        WriteSearchIndex(db.UpdateTransaction(), id, texts.title, texts.memo);
        db.CommitWork();
        return id;
    } catch (...) {
        db.RollbackWork();
        throw;
    }
}

QString ICalendarText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Backslash, semicolon and comma are escaped with a backslash, as iCalendar TEXT values
        // require.
        if (c == u'\\' || c == u';' || c == u',') {
            out += u'\\';
            out += c;
        } else if (c == u'\r') {
            // CR LF and a lone CR are one line break.
            out += QStringLiteral("\\n");
            // A CR followed by LF yields one escaped break, not two.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c.unicode() < 0x20 && c != u'\t') {
            // Other control characters are not allowed in a TEXT value.
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray ICalendarLine(const QString& line)
{
    // Lines longer than 75 octets fold with CRLF and a space, never inside
    // a UTF-8 sequence.
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    qsizetype start = 0;
    int room = 75;
    while (utf8.size() - start > room) {
        qsizetype cut = start + room;
        // A cut that lands on a continuation byte (10xxxxxx) moves back to the first byte of its
        // character.
        while (cut > start && (uchar(utf8.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += utf8.mid(start, cut - start) + "\r\n ";
        start = cut;
        room = 74; // the leading space counts
    }
    // The last piece, like a line that needs no folding, ends in CRLF.
    out += utf8.mid(start) + "\r\n";
    return out;
}

QByteArray NotesToICalendar(TdbmBase& db, const QString& userID, TDateTime now)
{
    // The key of a note is unique in its database; the user and the file name
    // tell databases apart, and neither changes with a backup and restore.
    const QString domain =
        QString::fromLatin1(QUrl::toPercentEncoding(userID)) + u'.' +
        QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(db.DBFile()).fileName().toLower()));
    const QString stamp = icsUtc(now);

    QByteArray out;
    auto line = [&out](const QString& l) { out += ICalendarLine(l); };
    line(QStringLiteral("BEGIN:VCALENDAR"));
    line(QStringLiteral("VERSION:2.0"));
    line(QStringLiteral("PRODID:-//Kwil//Kwil//JA"));
    // Every note of the user is exported in key order, from the view that also supplies the group
    // name.
    TDbQuery q(db.ReadTransaction(),
               {QStringLiteral("select IDKEY,TITLE,MEMO,STIME,ETIME,COMPLETED,COMPTIME,"),
                QStringLiteral("PRIORITY,GROUPNAME from VW_Fusen where USERID=:USERID"),
                QStringLiteral("order by IDKEY")});
    q.setParam(QStringLiteral("USERID"), userID);
    q.open();
    while (q.next()) {
        const int id = q.field(QStringLiteral("IDKEY")).asInt();
        line(QStringLiteral("BEGIN:VTODO"));
        line(QStringLiteral("UID:kwil-%1@%2").arg(id).arg(domain));
        line(QStringLiteral("DTSTAMP:") + stamp);
        line(QStringLiteral("SUMMARY:") +
             ICalendarText(q.field(QStringLiteral("TITLE")).asString()));
        const QString memo = q.field(QStringLiteral("MEMO")).asString();
        if (!memo.isEmpty())
            line(QStringLiteral("DESCRIPTION:") + ICalendarText(FromStoredText(memo)));
        const TDateTime start = q.field(QStringLiteral("STIME")).asDateTime();
        // Example: a start of 10:00 with an end of 9:00 writes only DUE, and a start with no end
        // writes only DTSTART.
        const TDateTime end = q.field(QStringLiteral("ETIME")).asDateTime();
        // A task's due time must come after its start; a note may end
        // before it starts, and then only its end is told.
        if (!start.isZero() && (end.isZero() || end.value > start.value))
            line(QStringLiteral("DTSTART:") + icsLocal(start));
        if (!end.isZero())
            line(QStringLiteral("DUE:") + icsLocal(end));
        const bool completed = q.field(QStringLiteral("COMPLETED")).asBool();
        line(completed ? QStringLiteral("STATUS:COMPLETED")
                       : QStringLiteral("STATUS:NEEDS-ACTION"));
        const TDateTime done = q.field(QStringLiteral("COMPTIME")).asDateTime();
        // COMPLETED is written only for a completed note that has a completion time.
        if (completed && !done.isZero())
            line(QStringLiteral("COMPLETED:") + icsUtc(done));
        line(QStringLiteral("PRIORITY:%1")
                 .arg(icsPriority(q.field(QStringLiteral("PRIORITY")).asInt())));
        const QString group = q.field(QStringLiteral("GROUPNAME")).asString();
        if (!group.isEmpty())
            line(QStringLiteral("CATEGORIES:") + ICalendarText(group));
        line(QStringLiteral("END:VTODO"));
    }
    q.close();
    line(QStringLiteral("END:VCALENDAR"));
    return out;
}

TRssRunSettings FeedRunSettings(const TSettings& settings, const QRect& workArea, TDateTime now)
{
    TRssRunSettings s;
    s.StartTime = now;
    s.UserID = settings.UserID;
    s.PosTop = settings.DefaultPos.Top;
    s.PosLeft = settings.DefaultPos.Left;
    s.PosWidth = settings.DefaultPos.Width;
    s.PosHeight = settings.DefaultPos.Height;
    s.StepX = settings.DefaultPos.DW;
    s.StepY = settings.DefaultPos.DH;
    s.AlphaBlend = settings.AlphaBlend;
    // Only the size of the work area is passed on, not its position.
    s.WorkWidth = workArea.width();
    s.WorkHeight = workArea.height();
    return s;
}

QString ImportedText(int imported)
{
    return QStringLiteral("フィードから %1 件の付箋を追加しました\n").arg(imported);
}

QString FeedErrorsText(TdbmBase& db, const QString& userID)
{
    QString out;
    // Only enabled feeds are checked; TRssThread gives each one's last error by user and sequence
    // number.
    TDbQuery q(db.ReadTransaction(),
               {QStringLiteral("select SEQNUM, TITLE from RSSCONFIG"),
                QStringLiteral("where USERID=:USERID and ENABLED=1 order by SEQNUM")});
    q.setParam(QStringLiteral("USERID"), userID);
    q.open();
    while (q.next()) {
        const QString error =
            TRssThread::LastFeedError(userID, q.field(QStringLiteral("SEQNUM")).asInt());
        if (!error.isEmpty())
            out += QStringLiteral("フィード「%1」を取り込めませんでした: %2\n")
                       .arg(q.field(QStringLiteral("TITLE")).asString(), error);
    }
    q.close();
    return out;
}

TInstanceReply RunCommandDirectly(const TCommand& command)
{
    // Messages go to a collecting service during the run, and the previous services are put back
    // on both return paths.
    TCollectedMessages messages;
    platform::Services services;
    services.messages = &messages;
    const platform::Services before = platform::install(services);
    TInstanceReply reply;
    reply.Status = ExitFailure;
    try {
        TSettings settings;
        TdbmNotes db;
        LoadIniSettings(settings, db, TProgramFolder::settingsFile());
        // A database file is made only by the program's first start.
        if (db.Server().isEmpty() && !QFile::exists(db.DBPath())) {
            // With no server set, the database is a local file; if that file is missing, the run
            // stops rather than create one.
            reply.Err = QStringLiteral("データベースファイルが存在しないため、実行できません\n");
            platform::install(before);
            return reply;
        }
        if (command.What == TCommand::ImportFeeds) {
            // The feed run gets the settings and the primary work area's size; db is connected
            // only afterwards, for the error list.
            TRssThread run(db, FeedRunSettings(settings, platform::screens().primaryWorkArea(),
                                               platform::now()));
            run.Execute();
            if (run.Committed()) {
                reply.Status = ExitOk;
                reply.Out = ImportedText(run.Imported());
                // A feed that failed does not fail the run, but a cron job's
                // owner should hear of it.
                db.Connect();
                reply.Err = FeedErrorsText(db, settings.UserID);
                db.Disconnect();
            } else {
                reply.Err = run.Error().isEmpty() ? QStringLiteral("フィードを取り込めませんでした")
                                                  : run.Error();
            }
        } else {
            db.Connect();
            switch (command.What) {
            case TCommand::Due: {
                TFusenGroup groups(db);
                groups.Load();
                reply.Out = DueNotesText(db, settings, groups, command.Limit);
                reply.Status = ExitOk;
                break;
            }
            case TCommand::New: {
                int32_t type = 0, group = 0;
                QString error;
                if (!ResolveNewNote(db, command, &type, &group, &error)) {
                    // No line break here: the texts get one when they are joined at the end.
                    reply.Err = error;
                    break;
                }
                const int32_t id = InsertNewNote(db, settings, type, group, command.Title,
                                                 command.Body, platform::now());
                reply.Out = QString::number(id) + u'\n';
                reply.Status = ExitOk;
                break;
            }
            case TCommand::ExportIcs: {
                const QByteArray data = NotesToICalendar(db, settings.UserID, platform::now());
                QString error;
                if (WriteFileWhole(command.File, data, &error))
                    reply.Status = ExitOk;
                else
                    reply.Err = error;
                break;
            }
            default:
                reply.Err = QStringLiteral("このコマンドは実行できません");
                break;
            }
            db.Disconnect();
        }
    } catch (const EDatabaseError&) {
        // the messages hold what the database said
    } catch (const std::exception& e) {
        reply.Err += QString::fromUtf8(e.what());
    } catch (...) {
        // On the worker thread nothing may escape: it would end the process.
        reply.Err += QStringLiteral("不明な例外が発生しました");
    }
    // Collected messages come before the run's own error, and the whole error text ends in a
    // newline when it is not empty.
    reply.Err = messages.text() + reply.Err;
    if (!reply.Err.isEmpty() && !reply.Err.endsWith(u'\n'))
        reply.Err += u'\n';
    platform::install(before);
    return reply;
}

int ForwardToRunningInstance(const TCommand& command, int& argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Both entry points use the same instance name, so they reach the same running program.
    TSingleInstance single(QStringLiteral("Kwil2009"));
    TInstanceReply reply;
    switch (single.claim(command.toJson(), &reply)) {
    case TSingleInstance::TClaim::First:
        // -1 lies outside the exit statuses and means that this process became the first instance.
        return -1;
    case TSingleInstance::TClaim::NoAnswer:
        print(stderr, QStringLiteral("起動中の Kwil が応答しません\n"));
        return ExitFailure;
    case TSingleInstance::TClaim::Answered:
        break;
    }
    print(stdout, reply.Out);
    print(stderr, reply.Err);
    return reply.Status;
}

int RunBatchCommand(const TCommand& command, int& argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kwil"));
    TSingleInstance single(QStringLiteral("Kwil2009"));
    TInstanceReply reply;
    // An import may take a while in the running program: fetches time out
    // after a minute each.
    const int replyMs = command.What == TCommand::ImportFeeds ? 30 * 60 * 1000 : 120 * 1000;
    switch (single.claim(command.toJson(), &reply, 5000, replyMs)) {
    case TSingleInstance::TClaim::Answered:
        break;
    case TSingleInstance::TClaim::NoAnswer:
        reply.Status = ExitFailure;
        reply.Err = QStringLiteral("起動中の Kwil が応答しません\n");
        break;
    case TSingleInstance::TClaim::First: {
        // This process holds the instance lock while it works, so a start of
        // the program waits for it instead of opening the database beside it;
        // the main thread answers such a start meanwhile.
        single.setBusy(QStringLiteral("Kwil のコマンドを実行中です"));
        QThread* worker =
            QThread::create([&reply, &command] { reply = RunCommandDirectly(command); });
        QEventLoop loop;
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        // The loop is skipped when the worker has already finished. wait() then makes sure the
        // thread has fully ended before it is deleted.
        if (!worker->isFinished())
            loop.exec();
        worker->wait();
        delete worker;
        break;
    }
    }
    print(stdout, reply.Out);
    print(stderr, reply.Err);
    return reply.Status;
}
