/*
 * Before main runs, a static Isolation makes a fresh temporary root holding config, home,
 * home/Desktop, temp and scratch folders, each readable only by its owner, and points
 * XDG_CONFIG_HOME, HOME, XDG_DESKTOP_DIR, TEMP, USERPROFILE and TMP at them. The TestEnv path
 * functions build their answers from that same root. ScopedVariable saves and restores one
 * variable around a test.
 */
#include "support/TestEnv.h"

#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace {

std::string makeDir(const char *label)
{
    // The trailing XXXXXX is replaced to give a unique name; failing here stops the program rather
    // than leave the tests on the real user's folders.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/marrowtune-test-") + QLatin1String(label)
                      + QStringLiteral("-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    // Kept past this function; the Isolation destructor removes it.
    dir.setAutoRemove(false);
    return dir.path().toStdString();
}

void setVariable(const char *name, const std::string &value)
{
    qputenv(name, QByteArray::fromStdString(value));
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
        const std::string scratch = root + "/scratch";
        for (const std::string &d : {config, home, home + "/Desktop", temp, scratch}) {
            const QString path = QString::fromStdString(d);
            QDir().mkdir(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        setVariable("XDG_CONFIG_HOME", config);
        setVariable("HOME", home);
        setVariable("XDG_DESKTOP_DIR", home + "/Desktop");
        setVariable("TEMP", temp);
        // Windows reads the home folder from this. Its temporary folder is
        // TMP's first: the tests' own temporary files go there, apart from
        // the program's (TEMP), which the tests see empty after a join.
        setVariable("USERPROFILE", home);
        setVariable("TMP", scratch);
        // A platform the caller already chose wins; offscreen is only the default.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ~Isolation() { QDir(QString::fromStdString(root)).removeRecursively(); }
};

Isolation &isolation()
{
    // A function-local static is built on first use, so the early initializer below and any later
    // path query share one root whatever the static initialization order.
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
    // Absence is restored as absence, not as an empty value.
    if (m_wasSet)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace TestEnv
