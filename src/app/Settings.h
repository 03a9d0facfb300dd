#pragma once

#include <QString>

// The per-user settings store: text values addressed by application name,
// section and key. Stored as one INI file per application name in the user's
// configuration folder, one group per section. Every write reaches the disk at
// once; a failed write throws AppError. Absent and empty are distinct.
inline const char kSettingsApp[] = "Quillmere";
inline const char kSettingsSection[] = "Marrowtune";

QString ReadSetting(const QString &appName, const QString &section, const QString &key, const QString &defaultValue);
void WriteSetting(const QString &appName, const QString &section, const QString &key, const QString &value);

// The program's own values, under "Quillmere" / "Marrowtune".
QString ReadSetting(const QString &key, const QString &defaultValue);
void WriteSetting(const QString &key, const QString &value);

// The file that holds one application name's values.
QString SettingsFilePath(const QString &appName);

// Text form of a Boolean default, as the store returns it.
inline QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
