#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// One started program, our child in a process group of its own: its input is
// the null device, its output a file; it gets its standard handles and the
// one it is to keep, nothing else this program holds. It dies with this
// program, and is stopped only when asked (stop()), together with anything
// it started. One implementation per platform.
class ChildProcess
{
public:
    struct Launch
    {
        QString program;
        QStringList arguments;
        // Where its standard output and error go: a fresh file (a link
        // planted under the name is replaced, not followed); empty sends
        // them to the null device.
        QString outputFile;
        // Handles are the system's: a descriptor on POSIX, a HANDLE's value
        // on Windows. An open handle of the very file to run, when it was
        // checked before: that file starts, whatever the path names by then
        // (on Windows it is held without write or delete sharing, so the
        // path still names it); -1 looks the program up as usual.
        qintptr programHandle = -1;
        // A handle the program gets open (a lock it holds while it runs); -1: none.
        qintptr keepOpenHandle = -1;
    };
    enum class State { Running, Ended, Unknown };

    ChildProcess();
    // A wait left by a failure does not leave the program running unwatched.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts the program; 0, or the failure's error number (AppError's),
    // and then in systemError, when given, the system's own (errno).
    int start(const Launch &launch, int *systemError = nullptr);
    // Whether it still runs; once ended, exitCode is its exit code (128 +
    // the signal's number for a program killed by a signal) and signal that
    // signal's number (0 for a program that exited).
    State poll(int &exitCode, int &signal);
    // Waits up to milliseconds, less when the program ends first.
    void pause(int milliseconds);
    // Kills the program and what it started, and reaps it.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A signal's short name and description, as the C library has them
// ("SIGKILL: Killed"); empty where programs do not end by signals.
QString SignalText(int signal);
