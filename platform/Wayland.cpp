/*
 * Selects Qt's xcb platform at start-up through the process environment, only on a Wayland session
 * that also has an X display.
 */
#include "Wayland.h"

#include <QtGlobal>

namespace platform {

bool ShouldSelectXcb(const QByteArray& waylandDisplay, const QByteArray& sessionType,
                     const QByteArray& display, const QByteArray& qpaPlatform)
{
    // A platform the user chose, even one padded with spaces, always wins, and with no DISPLAY
    // there is no X server to run through.
    if (!qpaPlatform.trimmed().isEmpty() || display.isEmpty())
        return false;
    return !waylandDisplay.isEmpty() || sessionType.trimmed().toLower() == "wayland";
}

void SelectXcbOnWayland()
{
    if (ShouldSelectXcb(qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"), qgetenv("DISPLAY"),
                        qgetenv("QT_QPA_PLATFORM")))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace platform
