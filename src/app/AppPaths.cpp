#include "app/AppPaths.h"

#include "app/FileHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString g_override;

bool holdsProgramData(const QString &folder)
{
    const QDir dir(folder);
    return dir.exists(QStringLiteral("Samples")) || dir.exists(QStringLiteral("x"));
}
} // namespace

void SetApplicationFolderOverride(const QString &folder)
{
    g_override = folder;
}

QString ApplicationFolder()
{
    if (!g_override.isEmpty())
        return g_override;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!holdsProgramData(exeDir)) {
        const QString installed =
            QDir::cleanPath(exeDir + QStringLiteral("/../share/marrowtune"));
        if (QFileInfo(installed).isDir())
            return QDir::toNativeSeparators(installed);
    }
    return QDir::toNativeSeparators(exeDir);
}

QString ApplicationFile(const QString &relativePath)
{
    QString rel = relativePath;
    rel.replace(QLatin1Char('/'), PathSeparator());
    return ApplicationFolder() + PathSeparator() + rel;
}
