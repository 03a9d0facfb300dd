#pragma once

#include "base/OutputFormats.h"

#include <QSize>
#include <QString>

#include <memory>
#include <utility>

class QSettings;

// The per-user settings store: text values addressed by application name,
// section and key, one group per section. Stored as one INI file per
// application name in the user's configuration folder (the program's own as
// marrowtune/marrowtune.ini, its values moved once from the file an earlier
// version named after the publisher); on Windows in the
// registry's area for program settings, one key per application name
// (HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<name>). Every
// write reaches the store at once; a failed write throws AppError. Absent and
// empty are distinct.
inline const char kSettingsApp[] = "Quillmere";
inline const char kSettingsSection[] = "Marrowtune";

QString ReadSetting(const QString &appName, const QString &section, const QString &key, const QString &defaultValue);
void WriteSetting(const QString &appName, const QString &section, const QString &key, const QString &value);

// The program's own values, under "Quillmere" / "Marrowtune".
QString ReadSetting(const QString &key, const QString &defaultValue);
void WriteSetting(const QString &key, const QString &value);

// Where one application name's values are kept (the INI file, or the
// registry key), and that store opened; for writing, its folder is made
// first. One implementation per platform.
QString SettingsStorePath(const QString &appName);
std::unique_ptr<QSettings> OpenSettingsStore(const QString &appName, bool forWriting);
// Forgets every value of an application name.
void ClearSettingsStore(const QString &appName);

// Text form of a Boolean default, as the store returns it.
inline QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// One of the program's own values, typed: its stored name and its default
// are declared once, in the table below, and its type's codec (Settings.cpp)
// turns it into the stored text and back. Every read goes to the store
// (another copy of the program may have changed it) and every write reaches
// it at once (a failed write throws AppError), as above.
//
// Stored forms: QString as it is; bool "True" or "False"; int a positive
// number, anything else (written as "" for none) reading as the default;
// QSize "WxH", both positive; OutputFormat its word in OutputFormats. A stored
// text the codec cannot read counts as absent: the default is read.
template<typename T>
class SettingKey
{
public:
    SettingKey(const char *name, T defaultValue) : m_name(QLatin1String(name)), m_default(std::move(defaultValue)) {}

    const QString &name() const { return m_name; }
    T get() const { return get(m_default); }
    // With the caller's default, for a value whose default is known only
    // where it is read.
    T get(const T &fallback) const;
    void set(const T &value) const;

private:
    QString m_name;
    T m_default;
};

extern template class SettingKey<QString>;
extern template class SettingKey<bool>;
extern template class SettingKey<int>;
extern template class SettingKey<QSize>;
extern template class SettingKey<OutputFormat>;

// The program's own values, under "Quillmere" / "Marrowtune".
namespace Setting {
// The output folder field as the user left it; absent, the desktop folder
// (the caller's default: where it is is found when read).
inline const SettingKey<QString> outputFolder{"Text1", QString()};
// The last extension asked for by the folder add.
inline const SettingKey<QString> extension{"Extension", QStringLiteral("aac")};
// The folder add's last picked folder.
inline const SettingKey<QString> lastFolder{"LastFolder", QString()};
// The output folder picker's last picked folder.
inline const SettingKey<QString> lastOutputPick{"LastFolderDot", QString()};
// The Output menu's format; a word naming none reads the first row's.
inline const SettingKey<OutputFormat> outputFormat{"OutputFormat", OutputFormats().front().format};
// Whether a join re-encodes even when it could copy the frames.
inline const SettingKey<bool> reencode{"Reencode", false};
// How many encoders a re-encoding runs at once; 0, one per core.
inline const SettingKey<int> jobs{"Jobs", 0};
// Where "Add AAC File(s)" last picked files, and the filter it showed them
// with.
inline const SettingKey<QString> addFolder{"AddFolder", QString()};
inline const SettingKey<QString> addFilter{"AddFilter", QString()};
// The window's size as the user left it; invalid when there is none.
inline const SettingKey<QSize> windowSize{"WindowSize", QSize()};
// The recorded sample paths, scrambled; absent and empty differ. Absent
// reads "False", as it always has; the load asks with a default of its own,
// "", to record them when there are none.
inline const SettingKey<QString> snapshot{"Snapshot", BoolText(false)};
} // namespace Setting
