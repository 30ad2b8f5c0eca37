/*
 * Asks the session bus whether the watcher's name is registered; false when no bus interface
 * exists.
 */
#include "platform/StatusNotifierHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

bool HasStatusNotifierWatcher()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}
