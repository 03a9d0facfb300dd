#pragma once

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace JoinFixtures {

// The real program (exe), run the way a user runs it from a shell: a
// temporary folder of its own, no display.
struct ProgramRun
{
    explicit ProgramRun(QString exe) : executable(std::move(exe)) {}

    QString executable;
    QProcess process;
    QTemporaryDir temp;
    // Where the program's error output goes instead of a pipe (-1: a pipe).
    // POSIX only.
    int errorFd = -1;
    // Run in the started process before the program, e.g. to set its
    // limits. POSIX only.
    std::function<void()> inChild;

    void start(const QString &workingFolder, const QStringList &arguments, const QString &tempFolder = QString(),
               const QString &cacheFolder = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), tempFolder.isEmpty() ? temp.path() : tempFolder);
        if (!cacheFolder.isEmpty())
            env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheFolder);
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // no window, so no display needed
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingFolder);
#ifdef Q_OS_UNIX
        // A group of its own, as a shell's job: signals go to the group.
        process.setChildProcessModifier([fd = errorFd, inChild = inChild] {
            ::setpgid(0, 0);
            if (fd >= 0)
                ::dup2(fd, STDERR_FILENO);
            if (inChild)
                inChild();
        });
#endif
        process.start(executable, arguments);
    }
    bool finish()
    {
        return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    }
    QString err()
    {
        return QString::fromLocal8Bit(process.readAllStandardError());
    }
    QString tempFile(const QString &name) const
    {
        return QDir(temp.path()).filePath(name);
    }
};

} // namespace JoinFixtures
