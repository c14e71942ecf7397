#include "Tray.h"
#include "ProgramIcon.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>
#include <QPixmap>

TTray::THost TTray::currentHost()
{
    // The same question Qt's own tray asks before it picks the D-Bus icon.
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(watcher).value())
        return THost::XEmbed;
    QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool()
               ? THost::StatusNotifier
               : THost::XEmbed;
}

TTray::TTray(QObject* parent, THost host)
    : QObject(parent), FIcon(new QSystemTrayIcon(this)), FHost(host)
{
    FIcon->setIcon(programIcon());
    FIcon->setToolTip(QString());
    connect(FIcon, &QSystemTrayIcon::activated, this, &TTray::iconActivated);
}

TTray::~TTray() = default;

void TTray::setMenu(QMenu* menu)
{
    // QSystemTrayIcon opens its context menu at the pointer on a right click,
    // and hands it to the tray host where the host draws menus itself.
    FIcon->setContextMenu(menu);
}

QMenu* TTray::menu() const
{
    return FIcon->contextMenu();
}

void TTray::show()
{
    FIcon->show();
}

void TTray::hide()
{
    FIcon->hide();
}

bool TTray::isVisible() const
{
    return FIcon->isVisible();
}

bool TTray::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QIcon TTray::programIcon()
{
    QIcon icon;
    // Up to the 2x renditions of the larger sizes: a QIcon never scales a
    // picture up, and a 64-pixel one drawn into 96 device pixels would blur.
    for (const int size : {16, 22, 24, 32, 44, 48, 64, 96, 128, 256})
        icon.addPixmap(QPixmap::fromImage(programicon::Paint(size)));
    return icon;
}

void TTray::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // On an XEmbed tray a single click and the middle button do nothing and
    // Qt opens the menu itself. A StatusNotifier panel sends "activate" for
    // its primary click, which stands for the double-click it lacks; and it
    // asks the icon for its menu only when it cannot show the exported one,
    // which Qt leaves unanswered.
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        Q_EMIT doubleClicked();
        break;
    case QSystemTrayIcon::Trigger:
        if (FHost == THost::StatusNotifier)
            Q_EMIT doubleClicked();
        break;
    case QSystemTrayIcon::Context:
        if (FHost == THost::StatusNotifier && menu())
            menu()->popup(QCursor::pos());
        break;
    default:
        break;
    }
}
