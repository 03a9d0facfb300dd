// The POSIX side of the program's life: termination signals.
#include "base/ProgramLife.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe that carries signal numbers out of the handler.
volatile sig_atomic_t g_signalWriteFd = -1;

extern "C" void forwardSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_signalWriteFd >= 0) [[maybe_unused]]
        const ssize_t written = ::write(g_signalWriteFd, &byte, 1);
    errno = saved;
}

} // namespace

// A signal handler may do almost nothing: it writes the number into a pipe,
// and the event loop reads it at its next pass.
struct ProgramLife::EndSources
{
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;

    ~EndSources()
    {
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            std::signal(s, SIG_DFL);
        g_signalWriteFd = -1;
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

ProgramLife::ProgramLife(QObject *parent) : QObject(parent)
{
}

ProgramLife::~ProgramLife() = default;

void ProgramLife::handleTerminationSignals()
{
    if (m_signals)
        return;
    auto pipe = std::make_unique<EndSources>();
    if (::pipe2(pipe->fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_signalWriteFd = pipe->fds[1];
    pipe->notifier = std::make_unique<QSocketNotifier>(pipe->fds[0], QSocketNotifier::Read);
    connect(pipe->notifier.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        int last = 0;
        while (::read(m_signals->fds[0], &byte, 1) == 1)
            last = byte;
        signalArrived(last);
    });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &action, nullptr);
    m_signals = std::move(pipe);
}

void EndProcess(int status)
{
    std::exit(status);
}
