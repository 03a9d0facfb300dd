/*
 * Implements the file-system interface with POSIX calls: identities from stat or lstat,
 * replacement by rename, a flock-based lock file, folder creation and the open-file limit.
 * Failures become AppError from errno.
 */
#include "base/FileSystem.h"

#include "base/AppError.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<FileIdentity> IdentityOf(const QString &path, bool followLinks)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat st;
    const QByteArray encoded = QFile::encodeName(path);
    // lstat describes a link itself, while stat describes what it leads to.
    const int r = followLinks ? ::stat(encoded.constData(), &st) : ::lstat(encoded.constData(), &st);
    if (r != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

void ReplaceFile(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw AppError::fromErrno(errno);
}

FileLock::FileLock(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // O_EXCL fails when the file already exists, so an existing lock file is never taken over
    // here. O_NOFOLLOW refuses a link at path. O_CLOEXEC keeps the descriptor from surviving exec
    // unless the flag is cleared.
    m_handle = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_handle < 0 || ::flock(m_handle, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before unlink or close can overwrite it.
        const int err = errno;
        // This call created the file, so it is removed again when the lock is refused.
        if (m_handle >= 0) {
            ::unlink(encoded.constData());
            ::close(m_handle);
        }
        throw AppError::fromErrno(err, path);
    }
}

FileLock::~FileLock()
{
    ::close(m_handle);
}

bool FileLock::isFree(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock is granted only when no holder is left. Closing fd drops it again at once.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

void MakeFolder(const QString &path)
{
    // Its mode as the user's umask leaves it, as for any folder they make.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return;
    const int err = errno;
    struct stat st;
    // EEXIST still fails for a non-folder. stat follows links, so a link to a folder counts as the
    // folder being there.
    if (err == EEXIST && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    throw AppError::fromErrno(err, path);
}

qint64 AllowOpenFiles(qint64 count)
{
    struct rlimit files;
    // With no readable limit, or no limit at all, count is reported as granted.
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return count;
    if (files.rlim_cur < rlim_t(count)) {
        // The soft limit can rise no higher than the hard one: with soft 1024, hard 4096 and count
        // 10000, it asks for 4096. Reading the limit back reports what took effect, even if
        // setrlimit failed.
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, rlim_t(count));
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    return qint64(files.rlim_cur);
}
