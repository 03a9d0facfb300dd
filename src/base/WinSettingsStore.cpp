// The settings store in the registry, where Windows keeps program settings
// by application name and section.
#include "base/Settings.h"

#include <QSettings>

QString SettingsStorePath(const QString &appName)
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") + appName;
}

std::unique_ptr<QSettings> OpenSettingsStore(const QString &appName, bool)
{
    return std::make_unique<QSettings>(SettingsStorePath(appName), QSettings::NativeFormat);
}

void ClearSettingsStore(const QString &appName)
{
    OpenSettingsStore(appName, true)->clear();
}
