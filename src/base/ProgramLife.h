#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

// Lets the event loop handle pending events once: the yield of every long
// command, so the window stays responsive.
void DoEvents();

// Runs work on a thread of its own and serves the event loop until it is
// done, calling eachPass after every pass: a long read must not hold the
// window. The wait ends as soon as the work does. Returns the work's result.
template<typename Work>
auto RunServingEvents(Work &&work, const std::function<void()> &eachPass = {})
{
    auto result = std::async(std::launch::async, std::forward<Work>(work));
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        DoEvents();
        if (eachPass)
            eachPass();
    }
    return result.get();
}

// Ends the process with status, once main's objects are gone and the
// console's streams are flushed. On Windows the DLLs' detach handlers are
// skipped: MinGW's C++ runtime can wait there for good on a lock that a
// thread held as it ended alongside (seen after a shelf's worker threads),
// and the system frees all they would. On POSIX, exit().
[[noreturn]] void EndProcess(int status);

// The one owner of "the program is ending". A command that waits in yields
// (a folder walk, a drop, the sample cipher, a join) registers while it runs.
// An end request (the window closed, a termination signal) asks every running
// command whether it may end now; once all agree the program is ending: every
// yield from then on tells its command to stop, and the event loop quits as
// soon as the commands have returned to it.
class ProgramLife : public QObject
{
    Q_OBJECT

public:
    enum class EndReason { WindowClosed, Signal };

    // Asked before the program ends: false keeps it running (the end request
    // is refused). An empty function always agrees.
    using MayEnd = std::function<bool(EndReason)>;

    // A running command, registered for its lifetime.
    class Command
    {
    public:
        explicit Command(ProgramLife &life, MayEnd mayEnd = {});
        ~Command();
        Command(const Command &) = delete;
        Command &operator=(const Command &) = delete;

        // One pass of the event loop; true while the program goes on.
        bool yield() const { return m_life.yield(); }
        bool ending() const { return m_life.ending(); }

    private:
        ProgramLife &m_life;
    };

    explicit ProgramLife(QObject *parent = nullptr);
    ~ProgramLife() override;

    bool ending() const { return m_ending; }
    // The signal that ended the program, 0 when none did (on Windows: SIGINT
    // for Ctrl-C, SIGBREAK for Ctrl-Break, SIGTERM for the console's close and
    // the end of the session).
    int endSignal() const { return m_signal; }
    // Commands running now.
    int runningCommands() const { return static_cast<int>(m_commands.size()); }

    // Asks the running commands, newest first; true when the program now ends
    // (also when it already was ending).
    bool requestEnd(EndReason reason, int signal = 0);

    // One pass of the event loop; true while the program goes on.
    bool yield();

    // The system's requests to end become end requests (reason Signal),
    // handled at the next pass of the event loop: SIGINT, SIGTERM and SIGHUP;
    // on Windows Ctrl-C, Ctrl-Break, the console's close and the end of the
    // session. One object of a process may do this. One implementation per
    // platform.
    void handleTerminationSignals();

signals:
    // The program is ending: the window closes, the event loop quits.
    void endingStarted(ProgramLife::EndReason reason);

private:
    struct Registered
    {
        const Command *command;
        MayEnd mayEnd;
    };
    void add(const Command *command, MayEnd mayEnd);
    void remove(const Command *command);
    void signalArrived(int number);

    std::vector<Registered> m_commands;
    bool m_ending = false;
    int m_signal = 0;
    struct EndSources;
    std::unique_ptr<EndSources> m_signals;
};
