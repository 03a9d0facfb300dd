#include "joblist/DropHandler.h"

#include "app/AppError.h"
#include "app/Form1.h"
#include "app/StepTrap.h"
#include "joblist/FolderWalk.h"
#include "joblist/JobListModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>

QString DropLocation()
{
    return Form1Location(QStringLiteral("ListView1_OLEDragDrop"));
}

QStringList ExpandDroppedPaths(Dialogs &dialogs, const QStringList &paths)
{
    return ExpandDroppedPaths(dialogs, paths, DropLocation());
}

QStringList ExpandDroppedPaths(Dialogs &dialogs, const QStringList &paths, const QString &location)
{
    StepTrap trap(dialogs, location);
    QStringList items;
    for (const QString &path : paths) {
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
        trap.run(104, [&] { GetSubDirectories2016(dialogs, folders, true); });
        items << FolderFiles(trap, 106, folders, QStringLiteral("*.*"));
    }
    return items;
}

QStringList ArgumentPaths(const QStringList &arguments)
{
    QStringList paths;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        paths << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}

void DropHandler::drop(const QStringList &paths)
{
    StepTrap trap(m_form.dialogs(), DropLocation());
    for (const QString &path : paths) {
        const QStringList items = ExpandDroppedPaths(m_form.dialogs(), {path});
        trap.run(108, [&] { m_form.jobList().append(items); });
    }
}

void DropHandler::dropArguments(const QStringList &arguments)
{
    drop(ArgumentPaths(arguments));
}
