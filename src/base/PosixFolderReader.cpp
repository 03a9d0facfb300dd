// Folder reading and path tests on POSIX: readdir's type where it tells
// enough, fstatat relative to the open folder otherwise.
#include "base/FolderReader.h"

#include "base/AppError.h"
#include "base/FileHelpers.h"
#include "base/Posix.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct FolderReader::Impl
{
    DIR *handle = nullptr;
    // Points into storage that readdir owns, valid only until the next readdir on this handle;
    // rawName() therefore serves a copy kept in raw.
    const struct dirent *entry = nullptr;
    QByteArray raw;
    // Empty both before asking and after a failed fstatat; looked tells these two apart, so a
    // failure is not tried again.
    std::optional<struct stat> st; // the entry looked at, once asked
    bool looked = false;

    ~Impl()
    {
        if (handle)
            ::closedir(handle);
    }

    // Stats the current entry relative to the open folder's descriptor, following links (flags 0),
    // so a link to a folder reads as a folder; nullptr when the entry is gone or cannot be read.
    // Needs a current entry from next().
    const struct stat *look()
    {
        if (!looked) {
            looked = true;
            struct stat s;
            if (::fstatat(::dirfd(handle), entry->d_name, &s, 0) == 0)
                st = s;
        }
        return st ? &*st : nullptr;
    }
};

// shown, when not empty, is the name used in error messages instead of folder.
FolderReader::FolderReader(const QString &folder, const QString &shown)
    : d(std::make_unique<Impl>()), m_folder(shown.isEmpty() ? folder : shown)
{
    d->handle = ::opendir(QFile::encodeName(folder).constData());
    if (!d->handle)
        throw AppError::fromErrno(errno, QDir::toNativeSeparators(m_folder));
}

FolderReader::~FolderReader() = default;

bool FolderReader::next()
{
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno set by the call tells
        // a failure, so it is cleared first.
        errno = 0;
        d->entry = ::readdir(d->handle);
        // The previous entry's stat is dropped before anything else, so kind() and identity()
        // always speak of the current entry.
        d->st.reset();
        d->looked = false;
        if (!d->entry) {
            if (errno != 0)
                throw AppError::fromErrno(errno, QDir::toNativeSeparators(m_folder));
            return false;
        }
        // "." and ".." are skipped and the loop reads on.
        if (std::strcmp(d->entry->d_name, ".") != 0 && std::strcmp(d->entry->d_name, "..") != 0) {
            d->raw = QByteArray(d->entry->d_name);
            return true;
        }
    }
}

const QByteArray &FolderReader::rawName() const
{
    return d->raw;
}

QString FolderReader::name() const
{
    return QFile::decodeName(d->raw);
}

// The name round-trips when encoding the decoded text gives back the same bytes; a name whose
// bytes the local encoding cannot hold decodes to other text, and name() then does not lead back
// to the entry.
bool FolderReader::nameDecodes() const
{
    return QFile::encodeName(name()) == d->raw;
}

// DT_LNK and DT_UNKNOWN count too, since the listing alone cannot rule out a folder there (file
// systems that fill no type give DT_UNKNOWN); kind() gives the answer.
bool FolderReader::mayBeFolder() const
{
    const unsigned char type = d->entry->d_type;
    return type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN;
}

// Only what the listing says: a link to a folder or an unknown type gives false.
bool FolderReader::listedAsFolder() const
{
    return d->entry->d_type == DT_DIR;
}

FolderReader::Kind FolderReader::kind()
{
    const struct stat *st = d->look();
    // Missing covers an entry removed since it was listed as well as one that cannot be stat'ed.
    if (!st)
        return Kind::Missing;
    if (S_ISDIR(st->st_mode))
        return Kind::Folder;
    // Devices, FIFOs, sockets and the like are Other.
    return S_ISREG(st->st_mode) ? Kind::File : Kind::Other;
}

std::optional<FileIdentity> FolderReader::identity()
{
    const struct stat *st = d->look();
    if (!st)
        return std::nullopt;
    return FileIdentity{quint64(st->st_dev), quint64(st->st_ino)};
}

std::optional<FileIdentity> FolderIdentity(const QString &path)
{
    struct stat st;
    // A path that cannot be stat'ed, or that is not a folder after links are followed, gives no
    // identity.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

int PathLengthLimit()
{
#ifdef PATH_MAX
    return PATH_MAX;
#else
    return 4096;
#endif
}

FolderReader::Kind KindOfPath(const QString &path)
{
    struct stat st;
    // Unlike IsFolder, a path that cannot be stat'ed throws, naming the path.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw AppError::fromErrno(errno, path);
    if (S_ISDIR(st.st_mode))
        return FolderReader::Kind::Folder;
    return S_ISREG(st.st_mode) ? FolderReader::Kind::File : FolderReader::Kind::Other;
}

bool IsFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsExistingFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // O_PATH asks for no access, so files that others hold open or that we may
    // not read still count; the type test keeps out folders and special files
    // that would block a reader for ever.
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC));
    struct stat st;
    // A failed open leaves fd empty, so fstat is not reached.
    return fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

bool OpenRegularFile(QFile &file, const QString &path)
{
    if (!IsExistingFile(path))
        return false;
    // Opened without waiting, in case something else took the name since.
    UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // The name passed the check just before; failing now is an error, not a "no".
    if (!fd)
        throw AppError::fromErrno(errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        throw AppError::fromErrno(errno);
    // Something other than a regular file took the name since the check: no.
    if (!S_ISREG(st.st_mode))
        return false;
    // A regular file's reads never wait; they go as ever.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw AppError::fromErrno(errno);
    // With AutoCloseHandle the QFile closes the descriptor, so UniqueFd must let go of it, or it
    // would be closed twice.
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw AppError(file.errorString());
    fd.release();
    return true;
}

bool FileExistsByDate(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    // True for any type of entry that stat reaches; links are followed, so a link to nothing gives
    // false.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}
