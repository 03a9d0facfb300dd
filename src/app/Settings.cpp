/*
 * Reads and writes text settings, with one INI file per application name and each value addressed
 * by a "section/key" path. Every call opens its own QSettings on the path that SettingsFilePath
 * gives at that moment, so nothing is cached between calls. The two-argument overloads fix the
 * application and section to the program's own.
 */
#include "app/Settings.h"

#include "app/AppError.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

QString SettingsFilePath(const QString &appName)
{
    // Read at every use, so tests (and XDG_CONFIG_HOME) can move the store.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(dir).filePath(appName + QStringLiteral(".ini"));
}

namespace {

QString keyPath(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

QString ReadSetting(const QString &appName, const QString &section, const QString &key, const QString &defaultValue)
{
    QSettings store(SettingsFilePath(appName), QSettings::IniFormat);
    const QString path = keyPath(section, key);
    // contains() tells a missing key apart from one stored as empty text, so only a missing key
    // yields defaultValue.
    if (!store.contains(path))
        return defaultValue;
    return store.value(path).toString();
}

void WriteSetting(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    const QString file = SettingsFilePath(appName);
    // The configuration folder may not exist before the first write, and mkpath creates it so that
    // sync can write the file.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings store(file, QSettings::IniFormat);
    store.setValue(keyPath(section, key), value);
    // sync writes the value now, so status() reports this write's result and a failure surfaces as
    // AppError here rather than going unnoticed.
    store.sync();
    if (store.status() != QSettings::NoError)
        throw AppError(QStringLiteral("Cannot write the setting \"%1\" to %2").arg(key, QDir::toNativeSeparators(file)),
                       AppError::PermissionDenied);
}

QString ReadSetting(const QString &key, const QString &defaultValue)
{
    return ReadSetting(QString::fromLatin1(kSettingsApp), QString::fromLatin1(kSettingsSection), key, defaultValue);
}

void WriteSetting(const QString &key, const QString &value)
{
    WriteSetting(QString::fromLatin1(kSettingsApp), QString::fromLatin1(kSettingsSection), key, value);
}
