// Folder reading and path tests on Windows: the find data where it tells
// enough, the file's own information (links followed) otherwise. Wide calls
// throughout; long paths in the "\\?\" form.
#include "base/FolderReader.h"

#include "base/FileHelpers.h"
#include "base/WinSystem.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Only the directory bit is read: every other entry counts as a file.
FolderReader::Kind KindFrom(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderReader::Kind::Folder : FolderReader::Kind::File;
}

QString WithoutTrailingSeparator(const QString &folder)
{
    // Trailing separators are stripped, so "D:\music\\" becomes "D:\music", while a drive root
    // such as "C:\" stays whole.
    QString path = QDir::toNativeSeparators(folder);
    // "C:\" keeps its separator: "C:" alone is the drive's current folder.
    while (path.endsWith(QLatin1Char('\\')) && !(path.size() == 3 && path[1] == QLatin1Char(':')))
        path.chop(1);
    return path;
}

} // namespace

// Holds the find handle and the current entry; name, raw and the cached information belong to the
// entry next() last returned.
struct FolderReader::Impl
{
    QString folder;
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data;
    bool pending = false; // data holds an entry next() has not returned yet
    QString name;
    QByteArray raw;
    // Set once the information was fetched, so a failed fetch (info empty) is not repeated for the
    // same entry.
    bool looked = false;
    std::optional<BY_HANDLE_FILE_INFORMATION> info;

    ~Impl()
    {
        if (find != INVALID_HANDLE_VALUE)
            ::FindClose(find);
    }

    // folder ends with a backslash only for a drive root, so exactly one separator joins it to the
    // name.
    QString entryPath() const
    {
        return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
    }
    bool reparse() const { return data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT; }
    // Fetches the entry's own information at most once per entry, following links; null when it
    // cannot be had, as for a link whose target is gone.
    const BY_HANDLE_FILE_INFORMATION *look()
    {
        if (!looked) {
            looked = true;
            info = FileInformation(entryPath(), true);
        }
        return info ? &*info : nullptr;
    }
};

// m_folder is the name used in error text: shown when given, folder otherwise. The first entry is
// found here and left pending for the first next().
FolderReader::FolderReader(const QString &folder, const QString &shown)
    : d(std::make_unique<Impl>()), m_folder(shown.isEmpty() ? folder : shown)
{
    d->folder = WithoutTrailingSeparator(folder);
    // "C:\" gives the pattern "C:\*", "D:\music" gives "D:\music\*".
    const QString pattern =
        d->folder.endsWith(QLatin1Char('\\')) ? d->folder + QLatin1Char('*') : d->folder + QStringLiteral("\\*");
    d->find = ::FindFirstFileExW(WinPath(pattern).c_str(), FindExInfoBasic, &d->data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
    if (d->find != INVALID_HANDLE_VALUE) {
        d->pending = true;
        return;
    }
    const DWORD error = ::GetLastError();
    // A drive's root has no "." and ".." entries: empty, not missing.
    if (error != ERROR_FILE_NOT_FOUND)
        throw WinError(error, QDir::toNativeSeparators(m_folder));
}

FolderReader::~FolderReader() = default;

// Returns the pending first entry or fetches the next, skipping "." and ".."; false at the end,
// and at once when the constructor found no entry.
bool FolderReader::next()
{
    for (;;) {
        if (!d->pending) {
            if (d->find == INVALID_HANDLE_VALUE)
                return false;
            if (!::FindNextFileW(d->find, &d->data)) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_NO_MORE_FILES)
                    return false;
                throw WinError(error, QDir::toNativeSeparators(m_folder));
            }
        }
        // The cached lookup is cleared so kind() and identity() answer for the new entry, not the
        // last one.
        d->pending = false;
        d->looked = false;
        d->info.reset();
        d->name = QString::fromWCharArray(d->data.cFileName);
        if (d->name == QLatin1String(".") || d->name == QLatin1String(".."))
            continue;
        // FileSystemName adds a marker byte when the name holds a lone surrogate, so raw then
        // differs from the name's plain UTF-8 form.
        d->raw = FileSystemName(d->name);
        return true;
    }
}

const QByteArray &FolderReader::rawName() const
{
    return d->raw;
}

QString FolderReader::name() const
{
    return d->name;
}

bool FolderReader::nameDecodes() const
{
    return QStringView(d->name).isValidUtf16();
}

// A reparse point may lead to a folder, so it counts as a possible folder until followed;
// listedAsFolder takes plain folders only.
bool FolderReader::mayBeFolder() const
{
    return (d->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || d->reparse();
}

bool FolderReader::listedAsFolder() const
{
    return (d->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !d->reparse();
}

// Plain entries are answered from the find data without opening anything; a reparse point is
// followed, and one that cannot be followed reads as Missing.
FolderReader::Kind FolderReader::kind()
{
    if (!d->reparse())
        return KindFrom(d->data.dwFileAttributes);
    const BY_HANDLE_FILE_INFORMATION *info = d->look();
    return info ? KindFrom(info->dwFileAttributes) : Kind::Missing;
}

std::optional<FileIdentity> FolderReader::identity()
{
    const BY_HANDLE_FILE_INFORMATION *info = d->look();
    if (!info)
        return std::nullopt;
    return IdentityFromInformation(*info);
}

int PathLengthLimit()
{
    // The longest path of the "\\?\" form (the program declares itself long-path aware).
    return 32767;
}

std::optional<FileIdentity> FolderIdentity(const QString &path)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = FileInformation(path, true);
    if (!info || !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return IdentityFromInformation(*info);
}

// Unlike FolderIdentity, a path whose information cannot be read throws with the system's error
// rather than giving an empty result.
FolderReader::Kind KindOfPath(const QString &path)
{
    DWORD error = 0;
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = FileInformation(path, true, &error);
    if (!info)
        throw WinError(error, path);
    return KindFrom(info->dwFileAttributes);
}

bool IsFolder(const QString &path)
{
    return !path.isEmpty() && FolderIdentity(path).has_value();
}

bool IsExistingFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = FileInformation(path, true);
    return info && !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool OpenRegularFile(QFile &file, const QString &path)
{
    if (!IsExistingFile(path))
        return false;
    // Every sharing mode is granted, so others may go on writing, renaming or deleting the file
    // while it is read.
    const HANDLE handle =
        ::CreateFileW(WinPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw WinError(::GetLastError());
    // A pipe or a device in the file's place since: a read of it could wait.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return false;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        throw AppError(QStringLiteral("The file cannot be opened."));
    }
    // The descriptor owns the handle from here on.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        throw AppError(file.errorString());
    }
    return true;
}

// Any readable attributes count as present, a folder's included.
bool FileExistsByDate(const QString &path)
{
    return !path.isEmpty() && ::GetFileAttributesW(WinPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
