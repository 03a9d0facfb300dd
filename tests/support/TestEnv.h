#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

// Every test program starts with its own empty settings store, desktop and
// temporary folder (set before main runs), so no test touches the real user's
// files. These give their paths.
namespace TestEnv {
// Whether the tests run on Windows, where rows of POSIX behaviour skip and
// say why.
#ifdef Q_OS_WIN
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

QString configDir(); // XDG_CONFIG_HOME: the settings store lives here
QString tempDir();   // TEMP
QString homeDir();   // HOME; the desktop is HOME/Desktop
// Removes the settings store file so the next read sees a fresh user.
void resetSettings();

// Where the program's settings store is (the INI file in configDir(), or on
// Windows its registry key), and the format another copy of the program
// opens it with. One implementation per platform.
QString settingsStore();
QSettings::Format settingsStoreFormat();

// Every write to the settings store fails while it lives: the store points
// at a place that cannot be made, even for root; on Windows the program's
// key is volatile, which takes no lasting section below it.
class UnwritableSettings
{
public:
    UnwritableSettings();
    ~UnwritableSettings();
    UnwritableSettings(const UnwritableSettings &) = delete;
    UnwritableSettings &operator=(const UnwritableSettings &) = delete;

private:
    QByteArray m_old; // the store's folder before, where a variable names it
    bool m_wasSet = false;
};

// Sets an environment variable for the guard's lifetime; the old value (or
// its absence) comes back however the test ends.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};
} // namespace TestEnv
