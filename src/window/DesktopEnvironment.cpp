#include "window/DesktopEnvironment.h"

#include <QDesktopServices>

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
