#include "join/JoinFiles.h"

#include "base/AppError.h"
#include "base/FileHelpers.h"
#include "base/Posix.h"
#include "base/ProgramLife.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Writes all of bytes to fd; returns 0 or the errno of the failure.
int WriteAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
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
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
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

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

const char kJoinFolderPrefix[] = "marrowtune-join-";
const char kLockName[] = "lock";
const char kOutputNote[] = "output";
// Temporary outputs are named after their output: ".joined.m4b.XXXXXX".
const char kTemporaryOutputPrefix[] = ".joined.";
// A lock file younger than this may belong to a join that has not locked it yet.
constexpr time_t kLockGraceSeconds = 10;
// Longest file name the usual Linux file systems take, in bytes.
constexpr qsizetype kNameMax = 255;

// Makes folder (mode 0700) unless it exists, and makes sure it is a folder of
// this user's that no one else can enter. Throws AppError naming it.
void MakePrivateFolder(const QString &folder, const QString &remedy)
{
    const uid_t uid = ::geteuid();
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        throw AppError::fromErrno(errno, QStringLiteral("The folder %1 cannot be made").arg(folder));
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0)
        throw AppError::fromErrno(errno, QStringLiteral("The folder %1 cannot be used").arg(folder));
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw AppError(QStringLiteral("The folder %1 is not a folder of your own, so it is not used. %2").arg(folder, remedy),
                       AppError::PermissionDenied);
    // Ours but open to others: close it before anything goes in.
    if ((st.st_mode & 077) != 0 && ::chmod(encoded.constData(), 0700) != 0)
        throw AppError::fromErrno(errno, QStringLiteral("The folder %1 cannot be made private").arg(folder));
}

// Removes every entry of the flat folder name in parentFd, then the folder.
void RemoveFlatFolder(int parentFd, const char *name)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR *dir = ::fdopendir(fd)) {
            while (const struct dirent *entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    ::unlinkat(fd, entry->d_name, 0);
            }
            ::closedir(dir);
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// The temporary output a join folder noted, removed when it is still there
// and still a temporary output (a regular file with the hidden name).
void RemoveNotedOutput(int folderFd)
{
    const UniqueFd note(::openat(folderFd, kOutputNote, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!note)
        return;
    char buffer[8192];
    const ssize_t n = ::read(note.get(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return;
    for (const QByteArray &path : QByteArray(buffer, n).split('\0')) {
        const qsizetype slash = path.lastIndexOf('/');
        struct stat st;
        if (path.mid(slash + 1).startsWith(kTemporaryOutputPrefix) && ::lstat(path.constData(), &st) == 0
            && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
}

// A name cut to at most maxBytes bytes in the file-system encoding, between
// whole characters.
QString FitName(const QString &name, qsizetype maxBytes)
{
    QString fitted = name;
    while (!fitted.isEmpty() && QFile::encodeName(fitted).size() > maxBytes)
        fitted.chop(fitted.size() >= 2 && fitted.at(fitted.size() - 1).isLowSurrogate() ? 2 : 1);
    return fitted;
}

} // namespace

JoinFolder::JoinFolder(const QString &parent)
{
    QByteArray pattern = QFile::encodeName(TemporaryPath(parent, QString::fromLatin1(kJoinFolderPrefix))) + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw AppError::fromErrno(errno, QStringLiteral("No folder for the join can be made in %1").arg(parent));
    m_path = QFile::decodeName(pattern);
    const QByteArray lock = QFile::encodeName(file(QString::fromLatin1(kLockName)));
    m_lock = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::unlink(lock.constData());
        ::rmdir(pattern.constData());
        if (m_lock >= 0)
            ::close(m_lock);
        throw AppError::fromErrno(err, QStringLiteral("No folder for the join can be made in %1").arg(parent));
    }
}

JoinFolder::~JoinFolder()
{
    const QByteArray encoded = QFile::encodeName(m_path);
    const qsizetype slash = encoded.lastIndexOf('/');
    const UniqueFd parent(::open(slash > 0 ? encoded.left(slash).constData() : "/",
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent)
        RemoveFlatFolder(parent.get(), encoded.mid(slash + 1).constData());
    ::close(m_lock);
}

QString JoinFolder::file(const QString &name) const
{
    return TemporaryPath(m_path, name);
}

bool JoinFolder::allowsPrograms() const
{
    struct statvfs info;
    return ::statvfs(QFile::encodeName(m_path).constData(), &info) != 0 || (info.f_flag & ST_NOEXEC) == 0;
}

void JoinFolder::recordOutputs(const QStringList &temporaryOutputs)
{
    // Paths separated by a NUL, the one byte no path holds.
    QByteArray note;
    for (const QString &path : temporaryOutputs)
        note += QFile::encodeName(path) + '\0';
    note.chop(1);
    WriteFileReplacing(file(QString::fromLatin1(kOutputNote)), note, 0600);
}

void RemoveLeftJoinFolders(const QString &parent)
{
    const UniqueFd parentFd(::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd)
        return;
    DIR *dir = ::fdopendir(::dup(parentFd.get()));
    if (!dir)
        return;
    QList<QByteArray> left;
    while (const struct dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kJoinFolderPrefix, sizeof kJoinFolderPrefix - 1) != 0)
            continue;
        const UniqueFd folder(
            ::openat(parentFd.get(), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!folder || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        const UniqueFd lock(::openat(folder.get(), kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // No lock yet: a join that died before it took one, once it is old.
        const time_t born = lock && ::fstat(lock.get(), &st) == 0 ? st.st_mtime : st.st_mtime;
        if (std::time(nullptr) - born < kLockGraceSeconds)
            continue;
        if (lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // its join or its encoder still runs
        RemoveNotedOutput(folder.get());
        left << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(left))
        RemoveFlatFolder(parentFd.get(), name.constData());
}

QString CacheJoinParent()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        throw AppError(QStringLiteral("There is no cache folder (XDG_CACHE_HOME or HOME)"), AppError::FileNotFound);
    if (!QDir().mkpath(cache))
        throw AppError(QStringLiteral("The folder %1 cannot be made").arg(cache), AppError::PermissionDenied);
    const QString folder = TemporaryPath(cache, QStringLiteral("marrowtune"));
    MakePrivateFolder(folder, QStringLiteral("Please remove it."));
    return folder;
}

QString CreateTemporaryOutput(const QString &output)
{
    const qsizetype slash = output.lastIndexOf(PathSeparator());
    const QString folder = slash >= 0 ? output.left(slash + 1) : QString();
    QByteArray pattern =
        QFile::encodeName(folder + QLatin1Char('.') + output.mid(slash + 1) + QLatin1Char('.')) + "XXXXXX";
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd)
        throw AppError::fromErrno(errno, QStringLiteral("The output folder %1 cannot be written").arg(folder));
    // The mode a new file of the user's gets: 0666 less the process umask,
    // which only /proc tells without changing it.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                mask = static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    ::fchmod(fd.get(), 0666 & ~mask);
    return QFile::decodeName(pattern);
}

QStringList ToolArguments()
{
    return {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
            QStringLiteral("error"), QStringLiteral("-y")};
}

QStringList ToolInput(const QString &format, const QString &path)
{
    return {QStringLiteral("-protocol_whitelist"), QStringLiteral("file"), QStringLiteral("-f"), format,
            QStringLiteral("-i"), QStringLiteral("file:") + path};
}

QByteArray ListLine(const QString &path)
{
    QByteArray quoted = QFile::encodeName(path);
    quoted.replace('\'', "'\\''");
    return "file '" + quoted + "'";
}

QString GetFileName(const QString &path)
{
    return path.mid(path.lastIndexOf(PathSeparator()) + 1);
}

QString TemporaryFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    if (!temp.isEmpty())
        return temp;
    const QString folder = TemporaryPath(QDir::tempPath(), QStringLiteral("marrowtune-%1").arg(::geteuid()));
    MakePrivateFolder(folder, QStringLiteral("Please remove it or set TEMP to a folder of your own."));
    return folder;
}

QString TemporaryPath(const QString &folder, const QString &name)
{
    return folder + PathSeparator() + name;
}

void WriteFileReplacing(const QString &path, const QByteArray &bytes, unsigned mode)
{
    QByteArray pattern = QFile::encodeName(path) + ".XXXXXX";
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0)
        throw AppError::fromErrno(errno, QStringLiteral("%1 cannot be written").arg(path));
    int err = WriteAll(fd.get(), bytes.constData(), bytes.size());
    if (err == 0 && ::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0)
        err = errno;
    if (err == 0)
        err = fd.close();
    if (err == 0 && ::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(pattern.constData());
        throw AppError::fromErrno(err, QStringLiteral("%1 cannot be written").arg(path));
    }
}

void DeleteFileQuietly(const QString &path)
{
    DoEvents();
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    // On Linux a read-only file goes as any other; only its folder decides.
    if (!path.isEmpty() && ::lstat(encoded.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(encoded.constData());
}

bool NeedsCopy(const QString &input)
{
    return std::any_of(input.begin(), input.end(), IsLineBreak);
}

QString CopyName(const QString &input)
{
    QString name = GetFileName(input);
    name.removeIf(IsLineBreak);
    return name.isEmpty() ? QStringLiteral("input") : name;
}

QString MakeTemporaryCopy(const QString &source, const QString &folder, const QString &name)
{
    UniqueFd from(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (from.get() < 0)
        throw AppError::fromErrno(errno, source);

    // A dot far from the end starts no extension worth keeping.
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && name.size() - dot > 16)
        dot = -1;
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int k = 1; k < 10000; ++k) {
        const QString suffix = (k == 1 ? QString() : QStringLiteral(" (%1)").arg(k)) + extension;
        const QString candidate = FitName(base, kNameMax - QFile::encodeName(suffix).size()) + suffix;
        const QString path = TemporaryPath(folder, candidate);
        const QByteArray encoded = QFile::encodeName(path);
        UniqueFd to(::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (to.get() < 0) {
            if (errno == EEXIST)
                continue; // someone else's file, or an earlier copy: never overwritten
            throw AppError::fromErrno(errno, path);
        }
        int err = CopyContents(from.get(), to.get());
        if (err == 0)
            err = to.close();
        if (err != 0) {
            ::unlink(encoded.constData());
            throw AppError::fromErrno(err, path);
        }
        return path;
    }
    throw AppError(QStringLiteral("No free name for a copy of %1 in %2").arg(source, folder));
}

QStringList LastLines(const QString &path, int maxLines, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const bool cut = file.size() > maxBytes;
    if (cut)
        file.seek(file.size() - maxBytes);
    QStringList raw = QString::fromLocal8Bit(file.read(maxBytes)).split(QLatin1Char('\n'));
    if (cut)
        raw.removeFirst(); // begins inside a line
    QStringList lines;
    for (const QString &line : raw) {
        // A line of progress updates keeps only its last update.
        const QStringList updates = line.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        const QString last = updates.isEmpty() ? QString() : updates.last().trimmed();
        if (!last.isEmpty())
            lines << last;
    }
    if (lines.size() > maxLines)
        lines = lines.mid(lines.size() - maxLines);
    return lines;
}
