/*
 * Creates, checks, copies and removes the program's working files and folders on POSIX, acting
 * through descriptors wherever a name could change between two steps. The folder helpers make
 * private or uniquely named folders owned by the effective user, list such folders by prefix, and
 * remove flat folders entry by entry relative to the parent's descriptor. The file helpers read a
 * path's state, remove only plain files, copy into a file that must be new, and hand out a
 * program's descriptor only when its owner, permissions, size and full contents match what the
 * caller expects.
 */
#include "base/WorkFiles.h"

#include "base/AppError.h"
#include "base/Posix.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Removes every entry of the flat folder name in parentFd, then the folder.
void RemoveFlatFolderAt(int parentFd, const char *name)
{
    // O_DIRECTORY with O_NOFOLLOW means a link or a non-folder under name is never opened or
    // emptied; only the removal of name itself is then tried.
    UniqueFd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd) {
        try {
            DirReader reader(std::move(fd), QFile::decodeName(name));
            // unlinkat with no flags removes only non-folders, so a subfolder stays and the
            // folder's own removal below then fails; that is what "flat" asks of the caller.
            while (const struct dirent *entry = reader.next())
                ::unlinkat(reader.fd(), entry->d_name, 0);
        } catch (const AppError &) {
            // What is left keeps the folder: it stays.
        }
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Writes all of bytes to fd; returns 0 or the errno of the failure.
int WriteAll(int fd, const char *data, qint64 size)
{
    // write may take only part of the bytes; the pointer and the count move on by what was taken,
    // e.g. 100 asked, 60 written, then 40 asked.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            // An interrupted write took nothing, so it is simply tried again.
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

int CopyContents(int from, int to)
{
    // 64 KiB on the stack, read and written in turn until read reports the end.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        // A read of 0 is the end of the source; the copy is complete.
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int err = WriteAll(to, buffer, n))
            return err;
    }
}

} // namespace

void FileHandle::close(qintptr handle)
{
    if (handle != -1)
        ::close(static_cast<int>(handle));
}

// stat follows links, so the state is that of the file a link points to.
std::optional<FileState> StateOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    FileState state;
    state.identity.device = st.st_dev;
    state.identity.inode = st.st_ino;
    state.size = st.st_size;
    // Seconds and nanoseconds merged into one count, e.g. 2 s and 500 ns give 2000000500.
    state.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return state;
}

// The effective user's number as decimal text.
QString UserTag()
{
    return QString::number(::geteuid());
}

void MakePrivateFolder(const QString &folder, const QString &remedy)
{
    const uid_t uid = ::geteuid();
    const QByteArray encoded = QFile::encodeName(folder);
    // An existing folder is not an error: the checks below decide whether it may be used.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        throw AppError::fromErrno(errno, QStringLiteral("The folder %1 cannot be made").arg(folder));
    struct stat st;
    // lstat, not stat: a link under the name is not a folder, so the test below refuses it even
    // when it points at one.
    if (::lstat(encoded.constData(), &st) != 0)
        throw AppError::fromErrno(errno, QStringLiteral("The folder %1 cannot be used").arg(folder));
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw AppError(
            QStringLiteral("The folder %1 is not a folder of your own, so it is not used. %2").arg(folder, remedy),
            AppError::PermissionDenied);
    // Ours but open to others: close it before anything goes in.
    if ((st.st_mode & 077) != 0 && ::chmod(encoded.constData(), 0700) != 0)
        throw AppError::fromErrno(errno, QStringLiteral("The folder %1 cannot be made private").arg(folder));
}

QString MakeUniqueFolder(const QString &parent, const QString &prefix, const QString &what)
{
    // mkdtemp replaces the six X's in place with a name no entry had, and makes the folder with
    // mode 0700.
    QByteArray pattern = QFile::encodeName(QDir(parent).filePath(prefix)) + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw AppError::fromErrno(errno, what);
    return QFile::decodeName(pattern);
}

void RemoveFlatFolder(const QString &folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    // The path splits at its last slash, e.g. "/tmp/work1" gives the parent "/tmp" and the name
    // "work1", and "/work1" gives the parent "/".
    const qsizetype slash = encoded.lastIndexOf('/');
    const UniqueFd parent(
        ::open(slash > 0 ? encoded.left(slash).constData() : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A parent that cannot be opened leaves everything as it is, without an error.
    if (parent)
        RemoveFlatFolderAt(parent.get(), encoded.mid(slash + 1).constData());
}

bool FolderAllowsPrograms(const QString &folder)
{
    struct statvfs info;
    // A folder whose state cannot be read counts as allowing programs; only the mount's noexec
    // flag says no.
    return ::statvfs(QFile::encodeName(folder).constData(), &info) != 0 || (info.f_flag & ST_NOEXEC) == 0;
}

QStringList OwnFoldersIn(const QString &parent, const QString &prefix)
{
    const QByteArray start = QFile::encodeName(prefix);
    QStringList names;
    try {
        DirReader reader(parent);
        while (const struct dirent *entry = reader.next()) {
            // Only entries whose bytes begin with the prefix's bytes are looked at.
            if (std::strncmp(entry->d_name, start.constData(), size_t(start.size())) != 0)
                continue;
            const UniqueFd folder(
                ::openat(reader.fd(), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st;
            // A link is not followed and an entry that is not a folder does not open, so only real
            // folders owned by the effective user are listed.
            if (folder && ::fstat(folder.get(), &st) == 0 && st.st_uid == ::geteuid())
                names << QFile::decodeName(entry->d_name);
        }
    } catch (const AppError &) {
        // An unreadable parent has none to offer.
    }
    return names;
}

void RemoveOwnFile(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    // lstat sees a link as a link, not a regular file, so a link is never removed, nor a file of
    // another user.
    if (::lstat(encoded.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(encoded.constData());
}

void RemoveFileQuietly(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    // On Linux a read-only file goes as any other; only its folder decides.
    if (!path.isEmpty() && ::lstat(encoded.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(encoded.constData());
}

bool CopyToNewFile(const QString &source, const QString &target)
{
    // O_NONBLOCK keeps the opening of a FIFO or a device from waiting.
    UniqueFd from(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (from.get() < 0)
        throw AppError::fromErrno(errno, source);
    const QByteArray encoded = QFile::encodeName(target);
    // O_EXCL with O_NOFOLLOW fails with EEXIST for any existing name, a link included, so the
    // target is only ever a file made here, readable by its owner alone.
    UniqueFd to(::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (to.get() < 0) {
        if (errno == EEXIST)
            return false;
        throw AppError::fromErrno(errno, target);
    }
    int err = CopyContents(from.get(), to.get());
    // An error that only closing reports also counts as a failed copy.
    if (err == 0)
        err = to.close();
    if (err != 0) {
        ::unlink(encoded.constData());
        throw AppError::fromErrno(err, target);
    }
    return true;
}

FileHandle OpenTrustedProgram(const QString &path, const QByteArray &expected)
{
    // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps a FIFO from
    // holding the open.
    FileHandle fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    // Any failing test returns an empty handle: it must be a regular file of the effective user,
    // writable by no group or other, executable by its owner and exactly as long as expected.
    if (!fd || ::fstat(int(fd.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_mode & S_IXUSR) == 0 || st.st_size != expected.size())
        return FileHandle();
    // Judged by what was opened, read through a duplicate so the descriptor
    // itself stays at hand for the start.
    QFile found;
    // QFile owns and closes the duplicate, so fd stays open whatever happens to found.
    const int copy = ::dup(int(fd.get()));
    if (copy < 0 || !found.open(copy, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (copy >= 0)
            ::close(copy);
        return FileHandle();
    }
    // The whole content is compared byte for byte; the size test above already matched its length.
    if (found.readAll() != expected)
        return FileHandle();
    // The descriptor checked here is what ChildProcess starts through /proc/self/fd, so a later
    // change of the path has no effect.
    return fd;
}
