#pragma once

#include <QSize>
#include <QString>

#include <memory>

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

// The program's own keys, typed. Every read goes to the store and every write
// reaches it at once (a failed write throws AppError), as above.
namespace Setting {
// "Text1": the output folder field as the user left it.
QString outputFolder(const QString &fallback);
void setOutputFolder(const QString &text);
// "Extension": the last extension asked for by the folder add ("aac" at first).
QString extension();
void setExtension(const QString &extension);
// "LastFolder": the folder add's last picked folder.
QString lastFolder();
void setLastFolder(const QString &folder);
// "LastFolderDot": the output folder picker's last picked folder.
QString lastOutputPick();
void setLastOutputPick(const QString &folder);
// "OutputFormat": a format's word (OutputFormats: "aac", "m4a", "m4b");
// absent or anything else reads the default's, "aac".
QString outputFormat();
void setOutputFormat(const QString &format);
// "Reencode": "True" forces re-encoding; absent or anything else reads false.
bool reencode();
void setReencode(bool reencode);
// "Jobs": how many encoders a re-encoding runs at once; absent, empty or
// anything but a positive number reads 0, one per core.
int jobs();
void setJobs(int jobs);
// "AddFolder" and "AddFilter": where "Add AAC File(s)" last picked files,
// and the filter it showed them with ("" at first).
QString addFolder();
void setAddFolder(const QString &folder);
QString addFilter();
void setAddFilter(const QString &filter);
// "WindowSize": the window's size as the user left it, "800x600"; an
// invalid size when absent or unreadable.
QSize windowSize();
void setWindowSize(const QSize &size);
// "Snapshot": the recorded sample paths, scrambled; absent and empty differ.
QString snapshot(const QString &fallback);
void setSnapshot(const QString &scrambled);
} // namespace Setting
