// The open folder on POSIX: a descriptor of it, and the *at() calls. Its
// current path is the one the kernel keeps for the descriptor.
#include "base/FolderHandle.h"

#include "base/AppError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Name(const QString &name)
{
    return QFile::encodeName(name);
}

} // namespace

FolderHandle::FolderHandle(const QString &path) : m_openedPath(path)
{
    m_handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_handle < 0)
        throw AppError::fromErrno(errno, path);
}

FolderHandle::~FolderHandle()
{
    ::close(int(m_handle));
}

QString FolderHandle::currentPath() const
{
    struct stat st;
    if (::fstat(int(m_handle), &st) != 0 || st.st_nlink == 0)
        return QString();
    const QString link = QStringLiteral("/proc/self/fd/%1").arg(m_handle);
    const QString target = QFileInfo(link).symLinkTarget();
    // Without /proc the folder is taken to be where it was opened.
    if (target.isEmpty())
        return m_openedPath;
    // The kernel marks a folder that is gone so.
    if (target.endsWith(QLatin1String(" (deleted)")) && !QFileInfo::exists(target))
        return QString();
    return target;
}

QString FolderHandle::filePath(const QString &name) const
{
    const QString folder = currentPath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

std::optional<FileIdentity> FolderHandle::identityOf(const QString &name) const
{
    struct stat st;
    if (name.isEmpty() || ::fstatat(int(m_handle), Name(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

bool FolderHandle::createNewFile(const QString &name, const QString &what) const
{
    // 0666 less the umask, applied by the kernel as for any new file.
    const int fd =
        ::openat(int(m_handle), Name(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw AppError::fromErrno(errno, what);
    }
    ::close(fd);
    return true;
}

void FolderHandle::replace(const QString &from, const QString &to) const
{
    if (::renameat(int(m_handle), Name(from).constData(), int(m_handle), Name(to).constData()) != 0)
        throw AppError::fromErrno(errno);
}

bool FolderHandle::placeNew(const QString &from, const QString &to) const
{
    const int folder = int(m_handle);
    const QByteArray source = Name(from);
    const QByteArray target = Name(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder, source.constData(), folder, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // A file system (or kernel) without the flag: a link, which never
    // replaces either, and then the old name goes.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        throw AppError::fromErrno(errno);
#endif
    if (::linkat(folder, source.constData(), folder, target.constData(), 0) == 0) {
        ::unlinkat(folder, source.constData(), 0);
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Nor links (FAT, some network shares): a look first, then the rename.
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS)
        throw AppError::fromErrno(errno);
    if (identityOf(to))
        return false;
    replace(from, to);
    return true;
}

void FolderHandle::openForWriting(const QString &name, const FileIdentity &identity, QFile &file) const
{
    // Emptied only once it is known to be that file.
    const int fd = ::openat(int(m_handle), Name(name).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw AppError::fromErrno(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || FileIdentity{quint64(st.st_dev), quint64(st.st_ino)} != identity) {
        ::close(fd);
        throw AppError(QStringLiteral("another file has taken its name"));
    }
    if (::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        throw AppError::fromErrno(err);
    }
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw AppError(file.errorString());
    }
}

void FolderHandle::removeIf(const QString &name, const FileIdentity &identity) const
{
    if (identityOf(name) == identity)
        ::unlinkat(int(m_handle), Name(name).constData(), 0);
}

void FolderHandle::setHidden(const QString &, bool) const
{
    // A leading dot hides a name here; there is nothing else to set.
}
