#include "support/TestEnv.h"

#include "base/Settings.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

std::string makeDir(const char *label)
{
    std::string base = "/tmp/marrowtune-test-";
    base += label;
    base += "-XXXXXX";
    if (!mkdtemp(base.data()))
        std::abort();
    return base;
}

struct Isolation
{
    std::string root;
    Isolation()
    {
        root = makeDir("env");
        const std::string config = root + "/config";
        const std::string home = root + "/home";
        const std::string temp = root + "/temp";
        for (const std::string &d : {config, home, home + "/Desktop", temp})
            mkdir(d.c_str(), 0700);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DESKTOP_DIR", (home + "/Desktop").c_str(), 1);
        setenv("TEMP", temp.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    ~Isolation()
    {
        QDir(QString::fromStdString(root)).removeRecursively();
    }
};

Isolation &isolation()
{
    static Isolation instance;
    return instance;
}

// Before main: Qt reads the platform and the paths from the environment.
[[maybe_unused]] const bool g_isolated = (isolation(), true);

} // namespace

namespace TestEnv {

QString configDir()
{
    return QString::fromStdString(isolation().root + "/config");
}

QString tempDir()
{
    return QString::fromStdString(isolation().root + "/temp");
}

QString homeDir()
{
    return QString::fromStdString(isolation().root + "/home");
}

void resetSettings()
{
    ClearSettingsStore(QString::fromLatin1(kSettingsApp));
}

ScopedVariable::ScopedVariable(const char *name, const QByteArray &value)
    : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    qputenv(name, value);
}

ScopedVariable::~ScopedVariable()
{
    if (m_wasSet)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace TestEnv
