/*
 * Supplies the host's default startup folder from the platform layer, and two helpers: one reports
 * a failed command's exception once, the other brings a dialog forward.
 */
#include "OptionsHost.h"

#include "db/DbError.h"
#include "platform/Autostart.h"
#include "platform/Platform.h"
#include "types/FusenGroup.h"

#include <QDialog>

QString TOptionsHost::startupFolder()
{
    return GetStartupFolder();
}

void ShowCommandError(const std::exception& e)
{
    if (dynamic_cast<const EDatabaseError*>(&e) || dynamic_cast<const ENotesKeptOpen*>(&e))
        return;
    if (const auto* g = dynamic_cast<const EGroupError*>(&e)) {
        platform::messages().showError(g->text());
        return;
    }
    // Any other exception's message is read as local 8-bit text.
    platform::messages().showError(QString::fromLocal8Bit(e.what()));
}

void RaiseDialog(QDialog* dialog)
{
    if (!dialog)
        return;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
