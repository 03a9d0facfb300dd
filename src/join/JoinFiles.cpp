#include "join/JoinFiles.h"

#include "base/AppError.h"
#include "base/FileHelpers.h"
#include "base/Posix.h"
#include "base/ProgramLife.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace

QString GetFileName(const QString &path)
{
    return path.mid(path.lastIndexOf(PathSeparator()) + 1);
}

QString TemporaryFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    if (!temp.isEmpty())
        return temp;

    const uid_t uid = ::geteuid();
    const QString folder = TemporaryPath(QDir::tempPath(), QStringLiteral("marrowtune-%1").arg(uid));
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        throw AppError::fromErrno(errno, QStringLiteral("The temporary folder %1 cannot be made").arg(folder));
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0)
        throw AppError::fromErrno(errno, QStringLiteral("The temporary folder %1 cannot be used").arg(folder));
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw AppError(QStringLiteral("The temporary folder %1 is not a folder of your own, so it is not used. "
                                      "Please remove it or set TEMP to a folder of your own.")
                           .arg(folder),
                       AppError::PermissionDenied);
    // Ours but open to others: close it before anything goes in.
    if ((st.st_mode & 077) != 0 && ::chmod(encoded.constData(), 0700) != 0)
        throw AppError::fromErrno(errno, QStringLiteral("The temporary folder %1 cannot be made private").arg(folder));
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
    return input.contains(QLatin1Char('\'')) || std::any_of(input.begin(), input.end(), IsLineBreak);
}

QString CopyName(const QString &input)
{
    QString name = GetFileName(input);
    name.remove(QLatin1Char('\''));
    name.removeIf(IsLineBreak);
    return name.isEmpty() ? QStringLiteral("input") : name;
}

QString MakeTemporaryCopy(const QString &source, const QString &folder, const QString &name)
{
    UniqueFd from(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (from.get() < 0)
        throw AppError::fromErrno(errno, source);

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int k = 1; k < 10000; ++k) {
        const QString candidate = k == 1 ? name : QStringLiteral("%1 (%2)%3").arg(base).arg(k).arg(extension);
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
