/*
 * Asks the desktop's file manager, over the session D-Bus, to show a file selected in its folder.
 * It returns false when there is no bus or no file manager, so the caller can fall back to another
 * way.
 */
#include "window/ShowInFolder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QUrl>

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

// The desktop's file manager interface, running or started on demand.
bool FileManagerOnBus(const QDBusConnection &bus)
{
    const QDBusConnectionInterface *busInterface = bus.interface();
    if (!busInterface)
        return false;
    if (busInterface->isServiceRegistered(kFileManager))
        return true;
    // A file manager that is not yet running still counts when the bus lists it as one it can
    // start on the call.
    const QDBusReply<QStringList> activatable = busInterface->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kFileManager);
}

} // namespace

bool ShowSelectedInFileManager(const QString &file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !FileManagerOnBus(bus))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       kFileManager, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // True means only that the call was queued; no reply is awaited, so it says nothing of whether
    // the file was shown.
    return bus.send(call);
}
