// The open folder on Windows: a handle that does not share deleting, so the
// folder cannot be renamed, moved or deleted while it is open; files in it
// are then safely named by its path.
#include "base/FolderHandle.h"

#include "base/AppError.h"
#include "base/WinSystem.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <io.h>

// windows.h names its own call so; ours is the portable one.
#undef ReplaceFile

FolderHandle::FolderHandle(const QString &path) : m_openedPath(path)
{
    const HANDLE folder = ::CreateFileW(WinPath(path).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        throw WinError(::GetLastError(), path);
    m_handle = reinterpret_cast<qintptr>(folder);
}

FolderHandle::~FolderHandle()
{
    ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

QString FolderHandle::currentPath() const
{
    return m_openedPath;
}

QString FolderHandle::filePath(const QString &name) const
{
    return QDir(m_openedPath).filePath(name);
}

std::optional<FileIdentity> FolderHandle::identityOf(const QString &name) const
{
    return name.isEmpty() ? std::nullopt : IdentityOf(filePath(name), false);
}

bool FolderHandle::createNewFile(const QString &name, const QString &what) const
{
    const HANDLE file = ::CreateFileW(WinPath(filePath(name)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return false;
        throw WinError(error, what);
    }
    ::CloseHandle(file);
    return true;
}

void FolderHandle::replace(const QString &from, const QString &to) const
{
    ReplaceFile(filePath(from), filePath(to));
}

bool FolderHandle::placeNew(const QString &from, const QString &to) const
{
    // Without MOVEFILE_REPLACE_EXISTING a name in use fails the move: the
    // test and the rename are one.
    if (::MoveFileExW(WinPath(filePath(from)).c_str(), WinPath(filePath(to)).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    throw WinError(error);
}

void FolderHandle::openForWriting(const QString &name, const FileIdentity &identity, QFile &file) const
{
    // Emptied only once it is known to be that file.
    const HANDLE handle = ::CreateFileW(WinPath(filePath(name)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw WinError(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info) || IdentityFromInformation(info) != identity) {
        ::CloseHandle(handle);
        throw AppError(QStringLiteral("another file has taken its name"));
    }
    if (!::SetEndOfFile(handle)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        throw WinError(error);
    }
    // The C runtime's descriptor owns the handle from here on.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        throw AppError(QStringLiteral("the joined file cannot be opened"));
    }
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        throw AppError(file.errorString());
    }
}

void FolderHandle::removeIf(const QString &name, const FileIdentity &identity) const
{
    if (identityOf(name) == identity)
        ::DeleteFileW(WinPath(filePath(name)).c_str());
}

void FolderHandle::setHidden(const QString &name, bool hidden) const
{
    const std::wstring path = WinPath(filePath(name));
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw WinError(::GetLastError());
    const DWORD wanted = hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~DWORD(FILE_ATTRIBUTE_HIDDEN);
    if (wanted != attributes && !::SetFileAttributesW(path.c_str(), wanted))
        throw WinError(::GetLastError());
}
