#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct WaitOptions
{
    // Where the program's standard output and error go; empty sends them to
    // the null device. A file, never a pipe: the program may outlive us.
    QString outputFile;
    // Asked after every yield; true stops the program (its whole process
    // group) and ends the wait.
    std::function<bool()> abandon;
    // An open handle (ChildProcess) of the very file to run, when it was checked before:
    // that file starts, whatever the program's path names by then. -1: the
    // path is looked up as usual.
    qintptr programFd = -1;
    // A handle the program gets open (a lock it holds while it runs);
    // -1: none.
    qintptr keepOpenFd = -1;
    // Called once per poll, after the pause.
    std::function<void()> onPoll;
    // The pause between polls; shorter keeps the event loop closer at hand.
    int pollMilliseconds = 100;
};

// How a run ended.
struct RunResult
{
    enum class Status {
        Exited,     // exitCode is the program's (128 + signal for one killed by a signal)
        NotStarted, // startError is the failure's error number (AppError's)
        Stopped,    // the wait was abandoned and the program stopped
        Lost,       // how the program ended cannot be learned: never a success
    };
    Status status = Status::Exited;
    int exitCode = 0;
    int startError = 0;
    int startErrno = 0; // the system's error number behind startError, for its words
    int signal = 0;     // the signal that ended the program, 0 when it exited

    bool succeeded() const { return status == Status::Exited && exitCode == 0; }
    bool stopped() const { return status == Status::Stopped; }
};

// Starts program with arguments (no shell in between) in a process group of
// its own and waits for it to end, yielding to the event loop at every poll.
// Its own group keeps a terminal's Ctrl-C away from it: the caller decides
// when it stops; it dies with this program.
RunResult ShellAndWait(const QString &program, const QStringList &arguments, const WaitOptions &options = {});
