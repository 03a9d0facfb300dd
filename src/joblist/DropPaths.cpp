/*
 * Turns dropped or command-line paths into job-list item texts. ExpandDroppedPaths passes files
 * through unchanged, and expands each folder by walking it with GetSubDirectories2016 and
 * collecting its files with FolderFiles. Failures go through a StepTrap for the given location.
 * ArgumentPaths prepares raw arguments as absolute native paths for that expansion.
 */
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

#include <utility>

QStringList ExpandDroppedPaths(Dialogs &dialogs, ProgramLife &life, const QStringList &paths, const QString &location,
                               SkippedFiles *skipped, const OwnOutputTest &isOwnOutput)
{
    StepTrap trap(dialogs, location);
    QStringList items;
    for (const QString &path : paths) {
        if (life.ending())
            break;
        bool isFolder = false;
        const bool examined = trap.run(100, [&] { isFolder = KindOfPath(path) == FolderReader::Kind::Folder; });
        // A path whose kind could not be read was reported by the trap and adds nothing.
        if (!examined)
            continue;
        if (!isFolder) {
            items << path;
            continue;
        }
        // The list starts with the folder's entry; the walk appends every subfolder, and
        // FolderFiles with no patterns takes their audio.
        QStringList folders{FolderEntry(path)};
        trap.run(104, [&] { GetSubDirectories2016(dialogs, life, folders, true, skipped); });
        items << FolderFiles(trap, 106, folders, {}, skipped, isOwnOutput);
    }
    return items;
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
