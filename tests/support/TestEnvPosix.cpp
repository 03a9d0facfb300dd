#include "support/TestEnv.h"

#include "base/Settings.h"

#include <QDir>

namespace TestEnv {

// Where the user finds the settings: a file named after the program in
// the configuration folder (not the program's own word for it).
QString settingsStore()
{
    return QDir(configDir()).filePath(QStringLiteral("marrowtune/marrowtune.ini"));
}

QSettings::Format settingsStoreFormat()
{
    return QSettings::IniFormat;
}

UnwritableSettings::UnwritableSettings()
    : m_old(qgetenv("XDG_CONFIG_HOME")), m_wasSet(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    qputenv("XDG_CONFIG_HOME", "/dev/null/config");
}

UnwritableSettings::~UnwritableSettings()
{
    if (m_wasSet)
        qputenv("XDG_CONFIG_HOME", m_old);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

} // namespace TestEnv
