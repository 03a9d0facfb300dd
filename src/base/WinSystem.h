#pragma once

// Windows pieces shared by the Windows files of the base layer.

#include "base/AppError.h"

#include <QString>

#include <string>

// A path as the wide Windows calls take it: backslashes, and the "\\?\"
// form for an absolute path too long for the classic limit (so long paths
// work also where the system has not enabled them).
std::wstring WinPath(const QString &path);

// The system's error code as an AppError: access denied as PermissionDenied,
// a missing file or folder as PathNotFound; the text is the system's, after
// what and ": ".
AppError WinError(unsigned long code, const QString &what = QString());
