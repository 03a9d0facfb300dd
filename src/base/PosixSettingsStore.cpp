// The settings store as INI files in the user's configuration folder.
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

QString SettingsStorePath(const QString &appName)
{
    // Read at every use, so tests (and XDG_CONFIG_HOME) can move the store.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(dir).filePath(appName + QStringLiteral(".ini"));
}

std::unique_ptr<QSettings> OpenSettingsStore(const QString &appName, bool forWriting)
{
    const QString file = SettingsStorePath(appName);
    if (forWriting)
        QDir().mkpath(QFileInfo(file).absolutePath());
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

void ClearSettingsStore(const QString &appName)
{
    QFile::remove(SettingsStorePath(appName));
}
