#include "base/ChildProcess.h"

#include "base/AppError.h"
#include "base/Posix.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

struct ChildProcess::Impl
{
    // Returns 0, or the errno of the failure.
    int start(const QString &program, const QStringList &arguments, const QString &outputFile, int programFd,
              int keepOpenFd)
    {
        std::vector<QByteArray> encoded;
        encoded.push_back(QFile::encodeName(program));
        for (const QString &a : arguments)
            encoded.push_back(QFile::encodeName(a));
        std::vector<char *> argv;
        for (QByteArray &a : encoded)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        UniqueFd output;
        if (!outputFile.isEmpty()) {
            // A fresh file of our own: a link planted under that name is
            // removed, not followed.
            const QByteArray path = QFile::encodeName(outputFile);
            if (::unlink(path.constData()) != 0 && errno != ENOENT)
                return errno;
            output.reset(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!output)
                return errno;
        }

        // The checked file itself, through the descriptor that the child
        // inherits until the exec: replacing the path meanwhile changes nothing.
        // A bare name is looked up here, not between fork and exec.
        QByteArray path;
        if (programFd >= 0) {
            path = QByteArray("/proc/self/fd/") + QByteArray::number(programFd);
        } else {
            path = QFile::encodeName(program);
            if (!path.contains('/')) {
                const QString found = QStandardPaths::findExecutable(program);
                if (found.isEmpty())
                    return ENOENT;
                path = QFile::encodeName(found);
            }
        }
        const int err = spawn(path.constData(), argv.data(), output.get(), keepOpenFd);
        if (err != 0) {
            m_pid = -1;
            return err;
        }
#ifdef SYS_pidfd_open
        m_pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)));
#endif
        return 0;
    }

    State poll(int &exitCode, int &signal)
    {
        if (m_pid <= 0)
            return State::Unknown;
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(m_pid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0)
            return State::Running;
        if (r != m_pid)
            return State::Unknown;
        m_pid = -1; // reaped: the number may be reused, never signal it again
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return State::Ended;
    }

    // One pass's pause. Where the system can say when the process ends, the
    // pause ends with it, so a finished run is not kept waiting.
    void pause(int milliseconds)
    {
        if (m_pidfd) {
            pollfd p{m_pidfd.get(), POLLIN, 0};
            ::poll(&p, 1, milliseconds);
        } else {
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        }
    }

    // Starts path as our child in a process group of its own, with no
    // blocked signals and default handlers whatever this program set up for
    // itself, its input the null device and its output outputFd (or the null
    // device). The child is killed when this thread ends, so a program that
    // is killed leaves no encoder running; ShellAndWait runs on the thread
    // that lives as long as the program. Returns 0, or the errno of the failure.
    int spawn(const char *path, char *const argv[], int outputFd, int keepOpenFd)
    {
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return errno;
        const UniqueFd reportRead(report[0]);
        UniqueFd reportWrite(report[1]);
        // No handler of this program's may run in the child.
        sigset_t all, saved;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &saved);
        const pid_t parent = ::getpid();
        // For a system without close_range: the descriptors to mark one by one.
        struct rlimit files;
        const int openLimit = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
            ? int(std::min<rlim_t>(files.rlim_cur, 1 << 20))
            : 1 << 16;
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Between fork and exec only async-signal-safe calls.
            struct sigaction byDefault = {};
            byDefault.sa_handler = SIG_DFL;
            for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
                ::sigaction(s, &byDefault, nullptr);
            ::setpgid(0, 0);
            int failure = 0;
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
                failure = ECHILD; // the program is already gone
            const int in = failure ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            const int out = outputFd >= 0 ? outputFd : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            // A descriptor already in its place keeps it past the exec.
            const auto place = [](int fd, int at) { return fd == at ? ::fcntl(fd, F_SETFD, 0) : ::dup2(fd, at); };
            if (!failure && (in < 0 || out < 0 || place(in, 0) < 0 || place(out, 1) < 0 || place(out, 2) < 0))
                failure = errno;
            // Nothing else this program holds, or inherited, reaches the
            // child; the one to keep stays open across the exec.
            if (!failure && ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
                for (int fd = 3; fd < openLimit; ++fd)
                    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
            if (!failure && keepOpenFd >= 0 && ::fcntl(keepOpenFd, F_SETFD, 0) != 0)
                failure = errno;
            if (!failure) {
                sigset_t none;
                sigemptyset(&none);
                ::sigprocmask(SIG_SETMASK, &none, nullptr);
                ::execve(path, argv, environ);
                failure = errno;
            }
            while (::write(report[1], &failure, sizeof failure) < 0 && errno == EINTR) {}
            ::_exit(127);
        }
        const int forkError = pid < 0 ? errno : 0;
        ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        if (pid < 0)
            return forkError;
        // Either side may set the group first: a stop right after the start
        // already finds it.
        ::setpgid(pid, pid);
        reportWrite.reset();
        // Nothing to read once the exec closed the pipe: the program runs.
        int failure = 0;
        ssize_t got;
        while ((got = ::read(reportRead.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {}
        if (got == ssize_t(sizeof failure) && failure != 0) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            return failure;
        }
        m_pid = pid;
        return 0;
    }

    // Kills the program's process group and reaps the program.
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
        m_pid = -1;
    }

    pid_t m_pid = -1;
    UniqueFd m_pidfd;
};

ChildProcess::ChildProcess() : d(std::make_unique<Impl>())
{
}

ChildProcess::~ChildProcess()
{
    d->stop();
}

int ChildProcess::start(const Launch &launch, int *systemError)
{
    if (const int err = d->start(launch.program, launch.arguments, launch.outputFile,
                                 static_cast<int>(launch.programHandle), static_cast<int>(launch.keepOpenHandle))) {
        if (systemError)
            *systemError = err;
        return AppError::numberForErrno(err, AppError::Subject::ProgramFile);
    }
    return 0;
}

ChildProcess::State ChildProcess::poll(int &exitCode, int &signal)
{
    return d->poll(exitCode, signal);
}

void ChildProcess::pause(int milliseconds)
{
    d->pause(milliseconds);
}

void ChildProcess::stop()
{
    d->stop();
}

QString SignalText(int signal)
{
    const char *name = ::sigabbrev_np(signal);
    const char *description = ::strsignal(signal);
    return (name ? QStringLiteral("SIG") + QString::fromLatin1(name) + QStringLiteral(": ") : QString())
        + (description ? QString::fromLocal8Bit(description) : QString());
}
