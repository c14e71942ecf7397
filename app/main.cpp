#include "app/Main.h"
#include "app/Application.h"
#include "db/DBModFusen.h"
#include "platform/QtPlatform.h"
#include "platform/SessionEnd.h"
#include "platform/SingleInstance.h"
#include "platform/Tray.h"
#include "platform/Wayland.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

int run(TKwilApplication& app)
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
    // and ends before touching the database.
    TSingleInstance single(QStringLiteral("Kwil2009"));
    if (!single.start())
        return 0;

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

    TTray tray;
    tray.setMenu(&form.PopupMenu);
    QObject::connect(&tray, &TTray::doubleClicked, &form, &TMainForm::actShowGridExecute);
    tray.show();

    if (!form.FormCreate())
        return form.sessionEnded() ? 0 : 1;
    // Without a notification area the list window is the program's only face.
    if (!TTray::isAvailable())
        form.actShowGridExecute();
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    platform::SelectXcbOnWayland();
    TKwilApplication app(argc, argv);
    platform::installDesktopServices();
    // What escapes has unwound the program's objects on its way here: the
    // database is disconnected and the instance lock given back.
    try {
        return run(app);
    } catch (const std::exception& e) {
        ShowApplicationError(e);
    } catch (...) {
        platform::messages().showError(QStringLiteral("不明な例外が発生しました"));
    }
    return 1;
}
