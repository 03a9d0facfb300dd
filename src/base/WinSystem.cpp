/*
 * Wraps the Windows calls that the base layer shares. WinPath turns a path into the wide form
 * those calls take. FileInformation opens a path through that form, without asking for any access,
 * to read its attributes, volume and index, and IdentityFromInformation folds these into a
 * FileIdentity. WinError turns a system error code into an AppError that carries the system's own
 * message.
 */
#include "base/WinSystem.h"

#include <QDir>

std::wstring WinPath(const QString &path)
{
    QString native = QDir::toNativeSeparators(path);
    // Below MAX_PATH less room for an 8.3 name the classic form is enough.
    if (native.size() >= MAX_PATH - 12 && !native.startsWith(QLatin1String("\\\\?\\"))) {
        if (native.startsWith(QLatin1String("\\\\")))
            native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
        else if (native.size() > 2 && native[1] == QLatin1Char(':') && native[2] == QLatin1Char('\\'))
            native = QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(QDir::cleanPath(native));
    }
    return native.toStdWString();
}

AppError WinError(unsigned long code, const QString &what)
{
    int number = AppError::General;
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        number = AppError::PermissionDenied;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
        number = AppError::PathNotFound;
        break;
    default:
        break;
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text itself and writes its
    // address into buffer. That is why buffer's address is cast and passed, and why LocalFree
    // follows.
    wchar_t *buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    // A length of 0 means the system has no text, so the number is shown instead; trimmed drops
    // the line break the system text ends with.
    QString text = length > 0 ? QString::fromWCharArray(buffer, int(length)).trimmed()
                              : QStringLiteral("System error %1").arg(code);
    if (buffer)
        ::LocalFree(buffer);
    if (!what.isEmpty())
        text = what + QStringLiteral(": ") + text;
    return AppError(text, number);
}

std::optional<BY_HANDLE_FILE_INFORMATION> FileInformation(const QString &path, bool followLinks, DWORD *error)
{
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all. FILE_FLAG_OPEN_REPARSE_POINT
    // opens a link or junction itself rather than its target.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE file = ::CreateFileW(WinPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = ::GetLastError();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(file, &info);
    // The error is read before CloseHandle, which may replace the last error.
    if (!known && error)
        *error = ::GetLastError();
    ::CloseHandle(file);
    if (!known)
        return std::nullopt;
    return info;
}

FileIdentity IdentityFromInformation(const BY_HANDLE_FILE_INFORMATION &info)
{
    FileIdentity id;
    id.device = info.dwVolumeSerialNumber;
    // The 64-bit file index comes in two halves: high 1 and low 5 give 0x100000005.
    id.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}
