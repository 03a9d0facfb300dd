#pragma once

#include <QString>

// Shows file selected in the desktop's file manager, the platform's own way:
// the file manager's D-Bus interface on Linux desktops, the shell on
// Windows. The call is not waited for, so a slow file manager does not hold
// the window. False when the platform offers no such way here (the caller
// then opens the folder). One implementation per platform.
bool ShowSelectedInFileManager(const QString &file);
