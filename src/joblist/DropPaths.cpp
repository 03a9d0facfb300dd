#include "joblist/DropPaths.h"

#include "base/AppError.h"
#include "base/AppInfo.h"
#include "base/Posix.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

QStringList ExpandDroppedPaths(Dialogs &dialogs, ProgramLife &life, const QStringList &paths,
                               const QString &location)
{
    StepTrap trap(dialogs, location);
    QStringList items;
    for (const QString &path : paths) {
        if (life.ending())
            break;
        bool isFolder = false;
        const bool examined = trap.run(100, [&] {
            struct stat st;
            if (::stat(QFile::encodeName(path).constData(), &st) != 0)
                throw AppError::fromErrno(errno, path);
            isFolder = S_ISDIR(st.st_mode);
        });
        if (!examined)
            continue;
        if (!isFolder) {
            items << path;
            continue;
        }
        QStringList folders{FolderEntry(path)};
        trap.run(104, [&] { GetSubDirectories2016(dialogs, life, folders, true); });
        items << FolderFiles(trap, 106, folders, QStringLiteral("*.*"));
    }
    return items;
}

namespace {

enum class Skip { None, Hidden, Tilde, Unreadable, Output };

// Counts the regular files below the open folder fd; skip is why all of
// them are left out (None: each is judged by its own name).
void CountBelow(int fd, Skip skip, std::set<FileIdentity> &seen, SkippedFiles &counts)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0)
            continue;
        Skip why = skip;
        if (why == Skip::None && HasUnsafeCharacter(raw))
            why = Skip::Unreadable;
        else if (why == Skip::None && S_ISREG(st.st_mode) && IsJoinOutputName(QFile::decodeName(raw)))
            why = Skip::Output;
        else if (why == Skip::None && raw.startsWith('.'))
            why = Skip::Hidden;
        if (S_ISDIR(st.st_mode)) {
            if (!seen.insert({st.st_dev, st.st_ino}).second)
                continue;
            const int sub = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub >= 0)
                CountBelow(sub, why, seen, counts);
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        if (why == Skip::None && raw.startsWith('~'))
            why = Skip::Tilde;
        switch (why) {
        case Skip::Hidden:
            ++counts.hidden;
            break;
        case Skip::Tilde:
            ++counts.tilde;
            break;
        case Skip::Unreadable:
            ++counts.unreadable;
            break;
        case Skip::Output:
            ++counts.outputs;
            break;
        case Skip::None:
            break;
        }
    }
    ::closedir(dir);
}

} // namespace

SkippedFiles CountSkippedFiles(const QString &folder)
{
    SkippedFiles counts;
    std::set<FileIdentity> seen;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0)
        seen.insert({st.st_dev, st.st_ino});
    if (fd >= 0)
        CountBelow(fd, Skip::None, seen, counts);
    return counts;
}

QStringList ArgumentPaths(const QStringList &arguments)
{
    QStringList paths;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        // Only a full "file://" URL is one: "file:take2.aac" names a file.
        const bool isUrl = argument.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
        const QString path = isUrl ? QUrl(argument).toLocalFile() : argument;
        paths << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}
