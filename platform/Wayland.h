#pragma once

#include <QByteArray>

namespace platform {

// Notes keep the positions the user gave them only where the program may
// place its own windows, which a Wayland compositor does not allow: on a
// Wayland desktop that also offers an X server (XWayland), the program runs
// through that.

// Whether a start with these environment values should select Qt's xcb
// platform: a Wayland session (WAYLAND_DISPLAY, or XDG_SESSION_TYPE
// "wayland"), an X display to use instead (DISPLAY), and no platform chosen
// by the user (QT_QPA_PLATFORM unset or empty).
bool ShouldSelectXcb(const QByteArray& waylandDisplay, const QByteArray& sessionType,
                     const QByteArray& display, const QByteArray& qpaPlatform);

// Sets QT_QPA_PLATFORM=xcb when ShouldSelectXcb says so for this process's
// environment. Called before the application object exists.
void SelectXcbOnWayland();

} // namespace platform
