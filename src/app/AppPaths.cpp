/*
 * Decides where the program's data lives. A folder set through SetApplicationFolderOverride wins
 * while it is non-empty. Otherwise the executable's folder is used if it holds any marker entry;
 * if not, the folder reached from it by the build's relative data path is used when that folder
 * exists, and the executable's folder is the last fallback. Both resolved results are returned
 * with native separators.
 */
#include "app/AppPaths.h"

#include "app/FileHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef MARROWTUNE_DATA_FROM_BIN
#define MARROWTUNE_DATA_FROM_BIN "../share/marrowtune"
#endif

namespace {
QString g_override;

bool holdsProgramData(const QString &folder)
{
    const QDir dir(folder);
    // One of the four names is enough to count the folder as holding the data.
    for (const char *name : {"Samples", "x", "HAND-M.CUR", "drag.ico"}) {
        if (dir.exists(QString::fromLatin1(name)))
            return true;
    }
    return false;
}
} // namespace

void SetApplicationFolderOverride(const QString &folder)
{
    g_override = folder;
}

QString ApplicationFolderFor(const QString &executableFolder, const QString &dataFromBin)
{
    if (!holdsProgramData(executableFolder)) {
        const QString installed = QDir::cleanPath(QDir(executableFolder).filePath(dataFromBin));
        // When the installed data folder is missing too, the executable's folder is still
        // returned.
        if (QFileInfo(installed).isDir())
            return QDir::toNativeSeparators(installed);
    }
    return QDir::toNativeSeparators(executableFolder);
}

QString DataFolderFromExecutable()
{
    return QStringLiteral(MARROWTUNE_DATA_FROM_BIN);
}

QString ApplicationFolder()
{
    if (!g_override.isEmpty())
        return g_override;
    return ApplicationFolderFor(QCoreApplication::applicationDirPath(), DataFolderFromExecutable());
}

QString ApplicationFile(const QString &relativePath)
{
    QString rel = relativePath;
    // Callers may write inner paths with '/'; these become PathSeparator() before the path is
    // joined to the folder.
    rel.replace(QLatin1Char('/'), PathSeparator());
    return ApplicationFolder() + PathSeparator() + rel;
}
