#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

class QMenu;

// The program's presence in the notification area: its icon, no tooltip, the
// menu the main window sets, and a double-click. The menu opens where the
// pointer is on a right click; what it holds belongs to the main window.
class TTray : public QObject
{
    Q_OBJECT
public:
    // The two kinds of notification area Qt talks to: an XEmbed tray that
    // embeds the icon's window and passes its clicks on, and a panel that
    // shows StatusNotifierItems over D-Bus, draws the menu itself and knows
    // no double-click, only an "activate" request (its primary action).
    enum class THost
    {
        XEmbed,
        StatusNotifier,
    };
    Q_ENUM(THost)
    // The host Qt picks for a new icon: StatusNotifier when a watcher with a
    // host is on the session bus, as Qt decides it.
    static THost currentHost();

    explicit TTray(QObject* parent = nullptr, THost host = currentHost());
    ~TTray() override;

    // The menu shown on a right click (not owned).
    void setMenu(QMenu* menu);
    QMenu* menu() const;

    void show();
    void hide();
    bool isVisible() const;
    // Whether the desktop has a notification area to show the icon in. When
    // it has none, the program has no visible face unless the main window
    // shows itself.
    static bool isAvailable();

    QSystemTrayIcon* icon() const { return FIcon; }
    THost host() const { return FHost; }

    // A yellow sticky note with a folded corner, drawn for every size from 16
    // to 256 pixels a desktop asks for at one or two device pixels a pixel;
    // the program's icon everywhere.
    static QIcon programIcon();

Q_SIGNALS:
    // A double-click on the icon, or the host's activate request where the
    // host has no double-click: the menu's default entry is wanted.
    void doubleClicked();

private:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon* FIcon;
    THost FHost;
};
