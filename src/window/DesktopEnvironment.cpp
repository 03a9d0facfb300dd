#include "window/DesktopEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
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
    const QDBusReply<QStringList> activatable = busInterface->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kFileManager);
}

} // namespace

bool DesktopEnvironment::openFolder(const QUrl &folder)
{
    // The desktop's default action for a folder, with no working folder or
    // window style of ours.
    return QDesktopServices::openUrl(folder);
}

void DesktopEnvironment::openWebPage(const QUrl &page)
{
    QDesktopServices::openUrl(page);
}

bool DesktopEnvironment::showInFolder(const QString &file)
{
    // The file manager selects the file when it offers the desktop's
    // interface for that; the call is not waited for, so a slow file manager
    // does not hold the window.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && FileManagerOnBus(bus)) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kFileManager, QStringLiteral("/org/freedesktop/FileManager1"), kFileManager, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
        if (bus.send(call))
            return true;
    }
    return Environment::showInFolder(file);
}
