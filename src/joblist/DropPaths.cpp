#include "joblist/DropPaths.h"

#include "base/AppError.h"
#include "base/FolderReader.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <set>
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
        const bool examined = trap.run(100, [&] { isFolder = KindOfPath(path) == FolderReader::Kind::Folder; });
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

enum class Skip { None, Hidden, Tilde, Unreadable };

// Counts the regular files below the open folder; skip is why all of them
// are left out (None: each is judged by its own name).
void CountBelow(FolderReader &dir, Skip skip, std::set<FileIdentity> &seen, SkippedFiles &counts)
{
    for (;;) {
        try {
            if (!dir.next())
                return;
        } catch (const AppError &) {
            return;
        }
        const QByteArray &raw = dir.rawName();
        const FolderReader::Kind kind = dir.kind();
        if (kind == FolderReader::Kind::Missing)
            continue;
        Skip why = skip;
        if (why == Skip::None && HasUnsafeCharacter(raw))
            why = Skip::Unreadable;
        else if (why == Skip::None && raw.startsWith('.'))
            why = Skip::Hidden;
        if (kind == FolderReader::Kind::Folder) {
            const std::optional<FileIdentity> id = dir.identity();
            if (!id || !seen.insert(*id).second)
                continue;
            if (const std::unique_ptr<FolderReader> sub = dir.openEntry())
                CountBelow(*sub, why, seen, counts);
            continue;
        }
        if (kind != FolderReader::Kind::File)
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
        case Skip::None:
            break;
        }
    }
}

} // namespace

SkippedFiles CountSkippedFiles(const QString &folder)
{
    SkippedFiles counts;
    std::set<FileIdentity> seen;
    if (const std::optional<FileIdentity> id = FolderIdentity(folder))
        seen.insert(*id);
    try {
        FolderReader dir(folder);
        CountBelow(dir, Skip::None, seen, counts);
    } catch (const AppError &) {
        // An unreadable folder has nothing to count.
    }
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
