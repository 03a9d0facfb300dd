// The open folder on Windows: a handle that does not share deleting, so the
// folder cannot be renamed, moved or deleted while it is open; files in it
// are then safely named by its path.
#include "base/FolderHandle.h"

#include "base/AppError.h"
#include "base/WinSystem.h"

#include <QDir>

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

void FolderHandle::removeIf(const QString &name, const FileIdentity &identity) const
{
    if (identityOf(name) == identity)
        ::DeleteFileW(WinPath(filePath(name)).c_str());
}
