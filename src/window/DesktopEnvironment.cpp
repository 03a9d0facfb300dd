#include "window/DesktopEnvironment.h"

#include "window/ShowInFolder.h"

#include <QDesktopServices>
#include <QUrl>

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
    // The file manager selects the file where the platform offers that.
    return ShowSelectedInFileManager(file) || Environment::showInFolder(file);
}
