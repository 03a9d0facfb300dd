#include "base/ProgramLife.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

void DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

// The write end of the pipe that carries signal numbers out of the handler.
volatile sig_atomic_t g_signalWriteFd = -1;

extern "C" void forwardSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_signalWriteFd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(g_signalWriteFd, &byte, 1);
    errno = saved;
}

} // namespace

// A signal handler may do almost nothing: it writes the number into a pipe,
// and the event loop reads it at its next pass.
struct ProgramLife::SignalPipe
{
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;

    ~SignalPipe()
    {
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            std::signal(s, SIG_DFL);
        g_signalWriteFd = -1;
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

ProgramLife::Command::Command(ProgramLife &life, MayEnd mayEnd) : m_life(life)
{
    m_life.add(this, std::move(mayEnd));
}

ProgramLife::Command::~Command()
{
    m_life.remove(this);
}

ProgramLife::ProgramLife(QObject *parent) : QObject(parent) {}

ProgramLife::~ProgramLife() = default;

void ProgramLife::add(const Command *command, MayEnd mayEnd)
{
    m_commands.push_back({command, std::move(mayEnd)});
}

void ProgramLife::remove(const Command *command)
{
    m_commands.erase(std::remove_if(m_commands.begin(), m_commands.end(),
                                    [command](const Registered &r) { return r.command == command; }),
                     m_commands.end());
}

bool ProgramLife::requestEnd(EndReason reason, int signal)
{
    if (m_ending)
        return true;
    // A question shown here runs its own event loop: work on a copy, since a
    // command may end meanwhile.
    const std::vector<Registered> running = m_commands;
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
        if (it->mayEnd && !it->mayEnd(reason))
            return false;
        if (m_ending)
            return true; // a second request ended it while we asked
    }
    m_ending = true;
    m_signal = signal;
    emit endingStarted(reason);
    // Takes effect when control is back in the main loop: commands still in a
    // yield stop first, as their yields now tell them to.
    QCoreApplication::quit();
    return true;
}

bool ProgramLife::yield()
{
    DoEvents();
    return !m_ending;
}

void ProgramLife::handleTerminationSignals()
{
    if (m_signals)
        return;
    auto pipe = std::make_unique<SignalPipe>();
    if (::pipe2(pipe->fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_signalWriteFd = pipe->fds[1];
    pipe->notifier = std::make_unique<QSocketNotifier>(pipe->fds[0], QSocketNotifier::Read);
    connect(pipe->notifier.get(), &QSocketNotifier::activated, this, &ProgramLife::signalArrived);
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &action, nullptr);
    m_signals = std::move(pipe);
}

void ProgramLife::signalArrived()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(m_signals->fds[0], &byte, 1) == 1)
        last = byte;
    if (last != 0)
        requestEnd(EndReason::Signal, last);
}
