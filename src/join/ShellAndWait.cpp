/*
 * Starts the program through ChildProcess, then polls its state, pauses and yields to the event
 * loop in turn until it ends, cannot be followed, or the caller abandons the wait, which stops it.
 */
#include "join/ShellAndWait.h"

#include "base/ChildProcess.h"
#include "base/ProgramLife.h"

RunResult ShellAndWait(const QString &program, const QStringList &arguments, const WaitOptions &options)
{
    ChildProcess child;
    int systemError = 0;
    if (const int err =
            child.start({program, arguments, options.outputFile, options.programFd, options.keepOpenFd}, &systemError))
        return {RunResult::Status::NotStarted, 0, err, systemError, 0};

    // Yields before asking, so events handled during the pause can change what abandon() answers;
    // it is asked both before and after each pause.
    const auto abandoned = [&] {
        DoEvents();
        return options.abandon && options.abandon();
    };
    int exitCode = 0;
    int signal = 0;
    for (;;) {
        // The state read before the pause decides: a program that ended
        // meanwhile is seen at the next pass.
        const ChildProcess::State state = child.poll(exitCode, signal);
        if (abandoned())
            break;
        child.pause(options.pollMilliseconds);
        if (options.onPoll)
            options.onPoll();
        if (abandoned())
            break;
        // A state that cannot be read stops the program and is reported as Lost, never as an exit.
        if (state == ChildProcess::State::Unknown) {
            child.stop();
            return {RunResult::Status::Lost, 0, 0, 0, 0};
        }
        if (state == ChildProcess::State::Ended)
            return {RunResult::Status::Exited, exitCode, 0, 0, signal};
    }
    child.stop();
    return {RunResult::Status::Stopped, 0, 0, 0, 0};
}
