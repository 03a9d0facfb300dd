// The settings store as INI files in the user's configuration folder.
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString ConfigFolder()
{
    // Read at every use, so tests (and XDG_CONFIG_HOME) can move the store.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// The program's values lived in a file named after the publisher, which its
// users did not connect with the program. They move, once, to the program's
// own file; the publisher's file keeps whatever else it holds.
void MoveEarlierValues(const QString &file)
{
    const QString earlier = QDir(ConfigFolder()).filePath(QLatin1String(kSettingsApp) + QStringLiteral(".ini"));
    if (QFileInfo::exists(file) || !QFileInfo::exists(earlier))
        return;
    QSettings from(earlier, QSettings::IniFormat);
    if (!from.childGroups().contains(QLatin1String(kSettingsSection)))
        return;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings to(file, QSettings::IniFormat);
    from.beginGroup(QLatin1String(kSettingsSection));
    to.beginGroup(QLatin1String(kSettingsSection));
    const QStringList keys = from.childKeys();
    for (const QString &key : keys)
        to.setValue(key, from.value(key));
    to.endGroup();
    to.sync();
    // Removed from the earlier file only once they are safely in the new one.
    if (to.status() != QSettings::NoError)
        return;
    from.endGroup();
    from.remove(QLatin1String(kSettingsSection));
    from.sync();
    if (from.allKeys().isEmpty())
        QFile::remove(earlier);
}

} // namespace

QString SettingsStorePath(const QString &appName)
{
    // The program's own values in a file named after the program.
    if (appName == QLatin1String(kSettingsApp))
        return QDir(ConfigFolder()).filePath(QStringLiteral("marrowtune/marrowtune.ini"));
    return QDir(ConfigFolder()).filePath(appName + QStringLiteral(".ini"));
}

std::unique_ptr<QSettings> OpenSettingsStore(const QString &appName, bool forWriting)
{
    const QString file = SettingsStorePath(appName);
    if (appName == QLatin1String(kSettingsApp))
        MoveEarlierValues(file);
    if (forWriting)
        QDir().mkpath(QFileInfo(file).absolutePath());
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

void ClearSettingsStore(const QString &appName)
{
    QFile::remove(SettingsStorePath(appName));
}
