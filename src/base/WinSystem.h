#pragma once

// Windows pieces shared by the Windows files of the base layer.

#include "base/AppError.h"
#include "base/FileSystem.h"

#include <QString>

#include <optional>
#include <string>

#include <windows.h>

// A path as the wide Windows calls take it: backslashes, and the "\\?\"
// form for an absolute path too long for the classic limit (so long paths
// work also where the system has not enabled them).
std::wstring WinPath(const QString &path);

// The system's error code as an AppError: access denied as PermissionDenied,
// a missing file or folder as PathNotFound; the text is the system's, after
// what and ": ".
AppError WinError(unsigned long code, const QString &what = QString());

// What a path leads to (links followed or not): its attributes, volume and
// index; nothing when it cannot be examined (error then holds the code).
// No access is asked, so files others hold open, or that we may not read,
// still answer.
std::optional<BY_HANDLE_FILE_INFORMATION> FileInformation(const QString &path, bool followLinks,
                                                          DWORD *error = nullptr);

// Which file that information describes: volume serial number and file index.
FileIdentity IdentityFromInformation(const BY_HANDLE_FILE_INFORMATION &info);
