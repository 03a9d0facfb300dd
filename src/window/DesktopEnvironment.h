#pragma once

#include "base/Environment.h"

// The environment of the program on a desktop: folders and pages open
// through the desktop's own handlers.
class DesktopEnvironment : public Environment
{
public:
    bool openFolder(const QUrl &folder) override;
    bool showInFolder(const QString &file) override;
    void openWebPage(const QUrl &page) override;
};
