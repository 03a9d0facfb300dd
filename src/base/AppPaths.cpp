/*
 * Decides where the program's data lives. It is the executable's folder when that folder holds one
 * of the data entries checked for, and otherwise the folder reached through the configured
 * relative path, provided that is a folder.
 */
#include "base/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "marrowtune_config.h"

namespace {
bool holdsProgramData(const QString &folder)
{
    const QDir dir(folder);
    // Any one of these entries is enough to make the executable's folder the data folder.
    for (const char *name : {"Samples", "x", "HAND-M.CUR", "drag.ico"}) {
        if (dir.exists(QString::fromLatin1(name)))
            return true;
    }
    return false;
}
} // namespace

QString ApplicationFolderFor(const QString &executableFolder, const QString &dataFromBin)
{
    if (!holdsProgramData(executableFolder)) {
        const QString installed = QDir::cleanPath(QDir(executableFolder).filePath(dataFromBin));
        if (QFileInfo(installed).isDir())
            return QDir::toNativeSeparators(installed);
    }
    // When neither place qualifies, the executable's folder is still returned, so callers always
    // get a path.
    return QDir::toNativeSeparators(executableFolder);
}

QString DataFolderFromExecutable()
{
    return QStringLiteral(MARROWTUNE_DATA_FROM_BIN);
}

QString ApplicationFolder()
{
    return ApplicationFolderFor(QCoreApplication::applicationDirPath(), DataFolderFromExecutable());
}
