#include "Application.h"

#include "KwilVersion.h"
#include "db/DbError.h"
#include "platform/Platform.h"
#include "types/FusenGroup.h"

#include <QDialog>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcApp, "kwil.app")

TKwilApplication::TKwilApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Lets the desktop tie the windows to the installed menu entry and icon.
    setDesktopFileName(QString::fromLatin1(kwil_version::AppId));
}

void ShowApplicationError(const std::exception& e)
{
    if (dynamic_cast<const EDatabaseError*>(&e))
        return; // the database module's box has shown it
    if (auto* g = dynamic_cast<const EGroupError*>(&e)) {
        platform::messages().showError(g->text());
        return;
    }
    platform::messages().showError(QString::fromUtf8(e.what()));
}

bool TKwilApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "error in a command:" << e.what();
        ShowApplicationError(e);
    } catch (...) {
        qCWarning(lcApp) << "unknown error in a command";
        platform::messages().showError(QStringLiteral("不明な例外が発生しました"));
    }
    return false;
}

void TKwilApplication::endNow()
{
    // A box left open keeps its caller waiting: the program would neither
    // run nor end. Bounded: a box that refuses to close is left to the loop.
    for (int i = 0; i < 16; ++i) {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
        else
            box->close();
        if (QApplication::activeModalWidget() == box)
            break;
    }
    QCoreApplication::quit();
}
