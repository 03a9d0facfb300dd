#pragma once

#include <QByteArray>
#include <QString>

// Every test program starts with its own empty settings store, desktop and
// temporary folder (set before main runs), so no test touches the real user's
// files. These give their paths.
namespace TestEnv {
QString configDir(); // XDG_CONFIG_HOME: the settings store lives here
QString tempDir();   // TEMP
QString homeDir();   // HOME; the desktop is HOME/Desktop
// Removes the settings store file so the next read sees a fresh user.
void resetSettings();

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
