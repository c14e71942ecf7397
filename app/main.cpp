#include "app/Main.h"
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/CommandServer.h"
#include "app/Commands.h"
#include "db/DBModFusen.h"
#include "platform/QtPlatform.h"
#include "platform/SessionEnd.h"
#include "platform/SingleInstance.h"
#include "platform/Tray.h"
#include "platform/Wayland.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace {

int run(TKwilApplication& app, const TCommand& command)
{
    QApplication::setApplicationName(QStringLiteral("Kwil"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(TTray::programIcon());
    // The interface is Japanese whatever the session's locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    // One instance per user: a second start asks the first to come forward
    // (or to show its list window) and ends before touching the database.
    TSingleInstance single(QStringLiteral("Kwil2009"));
    TInstanceReply reply;
    if (single.claim(command.toJson(), &reply) != TSingleInstance::TClaim::First) {
        std::fputs(reply.Err.toLocal8Bit().constData(), stderr);
        return reply.Status;
    }

    // The ending signals are caught from the first moment, so a session that
    // ends during start-up still closes the database cleanly.
    TSessionEnd sessionEnd;

    TdbmNotes db;
    TMainForm form(db);
    // Also before the message loop runs: a start-up box open when the end
    // comes is closed, and the start stops after it.
    QObject::connect(&form, &TMainForm::terminateRequested, &app, &TKwilApplication::endNow,
                     Qt::QueuedConnection);
    form.AttachSessionEnd(sessionEnd);
    QObject::connect(&single, &TSingleInstance::activationRequested, &form,
                     &TMainForm::BringToFront);
    TCommandServer commands(form, single);

    TTray tray;
    tray.setMenu(&form.PopupMenu);
    QObject::connect(&tray, &TTray::doubleClicked, &form, &TMainForm::actShowGridExecute);
    tray.show();

    const bool started = form.FormCreate();
    commands.setReady(true);
    if (!started)
        return form.sessionEnded() ? 0 : 1;
    // Without a notification area the list window is the program's only face.
    if (!TTray::isAvailable() || command.What == TCommand::Show)
        form.actShowGridExecute();
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    platform::SelectXcbOnWayland();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const TCommand command = ParseCommandLine(args, QDir::currentPath());
    if (command.What == TCommand::Help) {
        std::fputs(CommandUsage().toLocal8Bit().constData(), stdout);
        return ExitOk;
    }
    if (command.What == TCommand::Invalid) {
        std::fputs(("kwil: " + command.Error + u'\n' + CommandUsage()).toLocal8Bit().constData(),
                   stderr);
        return ExitUsage;
    }
    // Commands from outside need no display: they run from cron and ssh.
    if (command.isBatch())
        return RunBatchCommand(command, argc, argv);
    // A running instance shows its list window without this process needing
    // a display; otherwise this process becomes the program.
    if (command.What == TCommand::Show) {
        const int status = ForwardToRunningInstance(command, argc, argv);
        if (status >= 0)
            return status;
    }

    TKwilApplication app(argc, argv);
    platform::installDesktopServices();
    // What escapes has unwound the program's objects on its way here: the
    // database is disconnected and the instance lock given back.
    try {
        return run(app, command);
    } catch (const std::exception& e) {
        ShowApplicationError(e);
    } catch (...) {
        platform::messages().showError(QStringLiteral("不明な例外が発生しました"));
    }
    return 1;
}
