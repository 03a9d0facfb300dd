// The file-system pieces on Windows: identity by volume serial number and
// file index, the replace by a write-through rename, the join's lock as a file
// nobody else may open while a holder (this program or an encoder that
// inherited its handle) keeps it open.
#include "base/FileSystem.h"

#include "base/AppError.h"
#include "base/WinSystem.h"

#include <algorithm>

// windows.h names its own call so; ours is the portable one.
#undef ReplaceFile

std::optional<FileIdentity> IdentityOf(const QString &path, bool followLinks)
{
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = FileInformation(path, followLinks);
    if (!info)
        return std::nullopt;
    return IdentityFromInformation(*info);
}

void ReplaceFile(const QString &from, const QString &to)
{
    // A rename within the volume: readers see the old file or the new one;
    // written through, so it has reached the disk when this returns.
    if (!::MoveFileExW(WinPath(from).c_str(), WinPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw WinError(::GetLastError());
}

void MakeFolder(const QString &path)
{
    if (::CreateDirectoryW(WinPath(path).c_str(), nullptr))
        return;
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(WinPath(path).c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    throw WinError(error, path);
}

qint64 AllowOpenFiles(qint64 count)
{
    // Windows sets no limit to raise; the encoder's C runtime opens up to
    // 2048 files.
    return std::min<qint64>(count, 2048);
}

FileLock::FileLock(const QString &path)
{
    // Shared for deleting only: every other open fails while any handle of
    // it, ours or an inherited one, is open. Not inherited by default: only a
    // program started with it in its handle list gets it.
    const HANDLE file = ::CreateFileW(WinPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw WinError(::GetLastError(), path);
    OVERLAPPED whole = {};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        ::DeleteFileW(WinPath(path).c_str());
        throw WinError(error, path);
    }
    m_handle = reinterpret_cast<qintptr>(file);
}

FileLock::~FileLock()
{
    ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool FileLock::isFree(const QString &path)
{
    const HANDLE file = ::CreateFileW(WinPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}
