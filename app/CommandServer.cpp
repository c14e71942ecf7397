/*
 * Answers the requests that a later start of the program sends through the single-instance
 * channel. Execute decodes each request with TCommand::fromJson. It answers an invalid request
 * with the usage status, and any request with the busy status until setReady(true). It passes a
 * feed import to ImportFeeds, which replies later from a callback, and runs every other command at
 * once through Run, using the main form's database, settings and desktop. Each reply carries an
 * exit status, an output text and an error text.
 */
#include "CommandServer.h"

#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/Main.h"
#include "db/DbError.h"
#include "notes/Desktop.h"
#include "notes/Fusen.h"
#include "notes/NoteText.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"

#include <QPointer>

TCommandServer::TCommandServer(TMainForm& form, TSingleInstance& instance, QObject* parent)
    : QObject(parent), FForm(form)
{
    // Each request the instance receives is answered through Execute.
    connect(&instance, &TSingleInstance::requestReceived, this, &TCommandServer::Execute);
}

void TCommandServer::Execute(TInstanceRequest* request)
{
    const TCommand command = TCommand::fromJson(request->request());
    if (command.What == TCommand::Invalid) {
        request->reply({ExitUsage, QString(), command.Error + u'\n'});
        return;
    }
    if (!FReady) {
        request->reply(
            {TSingleInstance::BusyStatus, QString(), QStringLiteral("Kwil の起動中です")});
        return;
    }
    if (command.What == TCommand::ImportFeeds) {
        ImportFeeds(request);
        return;
    }
    request->reply(Run(command));
}

TInstanceReply TCommandServer::Run(const TCommand& command)
{
    TInstanceReply reply;
    reply.Status = ExitFailure;
    // Start and Show both bring up the list window and need none of the database checks below.
    if (command.What == TCommand::Show || command.What == TCommand::Start) {
        FForm.actShowGridExecute();
        reply.Status = ExitOk;
        return reply;
    }
    TDesktop* desktop = FForm.desktop();
    // Without a desktop or a connection nothing below can run, so the reply keeps the status
    // ExitFailure.
    if (!desktop || !FForm.db().IsConnected()) {
        reply.Err = QStringLiteral("データベースに接続されていません\n");
        return reply;
    }
    try {
        switch (command.What) {
        case TCommand::Due:
            reply.Out = DueNotesText(FForm.db(), FForm.settings(), FForm.FGroups, command.Limit);
            reply.Status = ExitOk;
            break;
        case TCommand::New: {
            int32_t type = 0, group = 0;
            QString error;
            if (!ResolveNewNote(FForm.db(), command, &type, &group, &error)) {
                reply.Err = error + u'\n';
                break;
            }
            // Title and memo as a note typed in edit mode stores them.
            const TTitleMemo texts = SplitEditBody(command.Title + u'\n' + command.Body);
            bool stored = false;
            TFusenForm* w =
                desktop->CreateNoteWithText(type, group, texts.title, texts.memo, &stored);
            // The new note's key is printed only when the desktop reports the note as stored, and
            // w is read only in that case.
            if (stored) {
                reply.Out = QString::number(w->FIDKey) + u'\n';
                reply.Status = ExitOk;
            } else {
                reply.Err = QStringLiteral("付箋を保存できませんでした\n");
            }
            break;
        }
        case TCommand::ExportIcs: {
            const QByteArray data =
                NotesToICalendar(FForm.db(), FForm.settings().UserID, platform::now());
            QString error;
            if (WriteFileWhole(command.File, data, &error))
                reply.Status = ExitOk;
            else
                reply.Err = error + u'\n';
            break;
        }
        default:
            reply.Err = QStringLiteral("このコマンドは実行できません\n");
            break;
        }
    } catch (const EDatabaseError& e) {
        reply.Err = e.message() + u'\n';
    } catch (const std::exception& e) {
        reply.Err = QString::fromUtf8(e.what()) + u'\n';
    }
    return reply;
}

void TCommandServer::ImportFeeds(TInstanceRequest* request)
{
    // One import at a time: while a feed thread is running, the request fails at once.
    if (FForm.FRssThreadCount.load() > 0) {
        request->reply({ExitFailure, QString(), QStringLiteral("フィードの取り込み処理中です\n")});
        return;
    }
    // The request may be destroyed before the import ends; the QPointer then turns the late reply
    // into nothing.
    QPointer<TInstanceRequest> pending(request);
    // The callback captures the form by reference and the guarded pointer by value, not the server
    // itself.
    TMainForm& form = FForm;
    FForm.StartFeedImport([&form, pending](bool committed, int imported, const QString& error) {
        if (!pending)
            return;
        if (committed) {
            QString failed;
            try {
                // Single-feed failures are gathered only after a committed run. If reading them
                // throws, the count is still sent, with an empty error text.
                failed = FeedErrorsText(form.db(), form.settings().UserID);
            } catch (const std::exception&) {
                // the count is what was asked for; the module has shown it
            }
            pending->reply({ExitOk, ImportedText(imported), failed});
        } else
            pending->reply(
                {ExitFailure, QString(),
                 (error.isEmpty() ? QStringLiteral("フィードを取り込めませんでした") : error) +
                     u'\n'});
    });
}
