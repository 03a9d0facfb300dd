// The join's fixtures that ask the system itself: processes from /proc,
// process groups, FIFOs and files made unchangeable.
#include "join/JoinFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JoinFixtures {

QList<qint64> EncoderGroups(const QString &folder)
{
    // A process matches when its command line contains "file:" followed by the folder's path.
    // cmdline separates arguments with NUL bytes, and the byte search still finds the match inside
    // one argument.
    const QByteArray needle = "file:" + QFile::encodeName(folder);
    QList<qint64> groups;
    // Every entry of /proc is tried. An entry that is not a process has no cmdline, so ReadAll
    // gives empty bytes and it never matches.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!ReadAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(needle))
            continue;
        const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
        // The command name in parentheses may hold spaces or ')', so fields are counted after the
        // last ')': index 0 is the state, 1 the parent id and 2 the process group.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLongLong() > 0)
            groups << fields[2].toLongLong();
    }
    return groups;
}

qint64 OwnGroup()
{
    return ::getpgrp();
}

bool GroupEnded(qint64 group)
{
    // Signal 0 sent to a negative id probes the whole group. Only ESRCH counts as ended, so a
    // group that refuses the signal with EPERM does not.
    return ::kill(pid_t(-group), 0) != 0 && errno == ESRCH;
}

bool MakeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

Unchangeable::Unchangeable(const QString &path) : m_path(path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::geteuid() == 0) {
        // The flag ioctls need a descriptor, and O_NONBLOCK keeps the open from blocking on a
        // FIFO.
        const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            // m_flag tells the destructor to clear the immutable flag instead of restoring a mode.
            m_ok = m_flag = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        // Root never falls back to modes, so a failed open or ioctl leaves ok() false.
        return;
    }
    struct stat st;
    if (::stat(encoded.constData(), &st) != 0)
        return;
    // Without root a file's folder loses its write permission instead: the
    // file can then be neither deleted nor replaced.
    if (!S_ISDIR(st.st_mode)) {
        m_path = QFileInfo(path).absolutePath();
        if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
            return;
    }
    // All twelve permission bits are kept for restoring, and the write bits of user, group and
    // others are cleared: 0755 becomes 0555.
    m_mode = st.st_mode & 07777;
    m_ok = ::chmod(QFile::encodeName(m_path).constData(), m_mode & ~0222u) == 0;
}

Unchangeable::~Unchangeable()
{
    const QByteArray encoded = QFile::encodeName(m_path);
    if (m_flag) {
        const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    } else if (m_ok) {
        ::chmod(encoded.constData(), m_mode);
    }
}

bool HoldGroup(qint64 group)
{
    // A negative id signals every process of the group; a group of 0 or less is refused, because
    // kill with 0 would reach the caller's own group.
    return group > 0 && ::kill(-pid_t(group), SIGSTOP) == 0;
}

bool ReleaseGroup(qint64 group)
{
    return group > 0 && ::kill(-pid_t(group), SIGCONT) == 0;
}

SmallDisk::SmallDisk(const QString &folder, const QString &options) : m_folder(folder)
{
    // Mounting needs root. Without root, or when the folder cannot be made or mount fails,
    // mounted() is false and the destructor does nothing.
    m_mounted = ::geteuid() == 0 && QDir().mkpath(folder)
        && QProcess::execute(QStringLiteral("mount"),
                             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                              QStringLiteral("tmpfs"), folder})
            == 0;
}

SmallDisk::~SmallDisk()
{
    // umount -l detaches lazily, so the unmount goes through even while files on the disk are
    // still open.
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
}

} // namespace JoinFixtures
