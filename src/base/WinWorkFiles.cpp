// The join's work files on Windows. A user's TEMP is their own (its access
// list admits only them), so "this user's" needs no owner check here; links
// and junctions (reparse points) are never followed. Wide calls throughout.
#include "base/WorkFiles.h"

#include "base/AppError.h"
#include "base/FolderReader.h"
#include "base/WinSystem.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// INVALID_FILE_ATTRIBUTES has every bit set, so a path that cannot be examined fails the reparse
// test and is never a plain folder.
bool IsPlainFolder(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsPlainFile(DWORD attributes)
{
    // A path that cannot be examined has INVALID_FILE_ATTRIBUTES, whose directory bit is set, so
    // it is never a plain file either.
    return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

DWORD AttributesOf(const QString &path)
{
    return ::GetFileAttributesW(WinPath(path).c_str());
}

// Deletes a file, read-only or not; false when it stays.
bool DeleteAnyFile(const QString &path)
{
    const std::wstring native = WinPath(path);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    // DeleteFileW refuses a read-only file, so the attribute is cleared first. If the delete then
    // fails, the attribute stays cleared.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(native.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return ::DeleteFileW(native.c_str());
}

} // namespace

void FileHandle::close(qintptr handle)
{
    // INVALID_HANDLE_VALUE cast to qintptr is -1, the empty FileHandle's value, so a handle from a
    // failed CreateFileW is never closed.
    if (handle != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

std::optional<FileState> StateOf(const QString &path)
{
    // Links are followed, so the identity, size and time are those of the target.
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = FileInformation(path, true);
    if (!info)
        return std::nullopt;
    FileState state;
    state.identity = IdentityFromInformation(*info);
    // A FILETIME counts from the year 1601, so modifiedNs is measured from then, not from 1970.
    state.size = qint64((quint64(info->nFileSizeHigh) << 32) | info->nFileSizeLow);
    // 100-nanosecond ticks.
    state.modifiedNs =
        qint64((quint64(info->ftLastWriteTime.dwHighDateTime) << 32) | info->ftLastWriteTime.dwLowDateTime) * 100;
    return state;
}

QString UserTag()
{
    wchar_t name[256 + 1];
    DWORD size = DWORD(std::size(name));
    // On success size holds the characters written including the terminating null, so size - 1 is
    // the name's length. A failure, for example a name longer than the 257-character buffer, gives
    // "user".
    if (::GetUserNameW(name, &size) && size > 1)
        return QString::fromWCharArray(name, int(size - 1));
    return QStringLiteral("user");
}

void MakePrivateFolder(const QString &folder, const QString &remedy)
{
    // An entry that already has the name passes here and is checked below. It may also be a file,
    // which IsPlainFolder then refuses.
    if (!::CreateDirectoryW(WinPath(folder).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        throw WinError(::GetLastError(), QStringLiteral("The folder %1 cannot be made").arg(folder));
    const DWORD attributes = AttributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw WinError(::GetLastError(), QStringLiteral("The folder %1 cannot be used").arg(folder));
    // A junction or link of that name is refused even when it leads to a folder.
    if (!IsPlainFolder(attributes))
        throw AppError(
            QStringLiteral("The folder %1 is not a folder of your own, so it is not used. %2").arg(folder, remedy),
            AppError::PermissionDenied);
}

QString MakeUniqueFolder(const QString &parent, const QString &prefix, const QString &what)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Up to 100 names are tried. Only a name that is already taken leads to another attempt; any
    // other failure throws at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
        const QString path = QDir(parent).filePath(name);
        if (::CreateDirectoryW(WinPath(path).c_str(), nullptr))
            return path;
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            throw WinError(::GetLastError(), what);
    }
    // All 100 names were taken, so the error reported is the one for an existing entry.
    throw WinError(ERROR_ALREADY_EXISTS, what);
}

void RemoveFlatFolder(const QString &folder)
{
    // A path that is a link, a junction, not a folder, or that cannot be examined is left as it
    // is.
    if (!IsPlainFolder(AttributesOf(folder)))
        return;
    QStringList names;
    try {
        FolderReader reader(folder);
        while (reader.next())
            names << reader.name();
    } catch (const AppError &) {
        // What is left keeps the folder: it stays.
    }
    const QDir dir(folder);
    for (const QString &name : std::as_const(names)) {
        const QString path = dir.filePath(name);
        // A junction or a link to a folder goes as a folder entry, never into.
        const DWORD attributes = AttributesOf(path);
        // RemoveDirectoryW removes only an empty folder or a link itself. A real sub-folder that
        // still holds files stays, and so does its parent.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            ::RemoveDirectoryW(WinPath(path).c_str());
        else
            DeleteAnyFile(path);
    }
    ::RemoveDirectoryW(WinPath(folder).c_str());
}

bool FolderAllowsPrograms(const QString &)
{
    // Windows has no noexec mount; a policy that forbids programs says so when
    // the encoder starts.
    return true;
}

QStringList OwnFoldersIn(const QString &parent, const QString &prefix)
{
    QStringList names;
    try {
        FolderReader reader(parent);
        while (reader.next())
            if (reader.listedAsFolder() && reader.name().startsWith(prefix, Qt::CaseInsensitive)
                && IsPlainFolder(AttributesOf(QDir(parent).filePath(reader.name()))))
                names << reader.name();
    } catch (const AppError &) {
        // An unreadable parent has none to offer.
    }
    return names;
}

void RemoveOwnFile(const QString &path)
{
    // Nothing is deleted when the attributes cannot be read, or when the path is a folder, a
    // reparse point or a device.
    if (IsPlainFile(AttributesOf(path)))
        DeleteAnyFile(path);
}

void RemoveFileQuietly(const QString &path)
{
    // An empty path is not looked up. A link to a file is a reparse point without the directory
    // bit, so the link itself is deleted; a folder, or a link to one, stays.
    const DWORD attributes = path.isEmpty() ? INVALID_FILE_ATTRIBUTES : AttributesOf(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteAnyFile(path);
}

bool CopyToNewFile(const QString &source, const QString &target)
{
    // Fails rather than replaces: the copy is always a file of its own.
    if (::CopyFileW(WinPath(source).c_str(), WinPath(target).c_str(), TRUE))
        return true;
    const DWORD error = ::GetLastError();
    // Both codes mean that something already has the target's name. It is not touched.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return false;
    ::DeleteFileW(WinPath(target).c_str());
    // The error names source when source can no longer be examined, and target otherwise.
    const bool sourceFailed = AttributesOf(source) == INVALID_FILE_ATTRIBUTES;
    throw WinError(error, sourceFailed ? source : target);
}

FileHandle OpenTrustedProgram(const QString &path, const QByteArray &expected)
{
    // Shared for reading only: nobody writes, renames or deletes it while we
    // hold it, so what was checked is what starts.
    FileHandle file(reinterpret_cast<qintptr>(::CreateFileW(WinPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                                             nullptr)));
    const HANDLE handle = reinterpret_cast<HANDLE>(file.get());
    BY_HANDLE_FILE_INFORMATION info;
    // The size is compared before anything is read, so a file of the wrong length is refused
    // without reading it.
    if (!file || !::GetFileInformationByHandle(handle, &info) || !IsPlainFile(info.dwFileAttributes)
        || ((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow) != quint64(expected.size()))
        return FileHandle();
    std::vector<char> found(size_t(expected.size()));
    size_t done = 0;
    while (done < found.size()) {
        DWORD n = 0;
        // Reads run in chunks of at most 1 << 20 = 1048576 bytes, which keeps each request within
        // a DWORD. A read of 0 bytes before the end means the file is shorter, and the handle is
        // refused.
        const DWORD want = DWORD(std::min<size_t>(found.size() - done, 1 << 20));
        if (!::ReadFile(handle, found.data() + done, want, &n, nullptr) || n == 0)
            return FileHandle();
        done += n;
    }
    // fromRawData compares against the buffer without copying it.
    if (QByteArray::fromRawData(found.data(), qsizetype(found.size())) != expected)
        return FileHandle();
    return file;
}
