/*
 * Runs the carried encoder through ShellAndWait, using the workspace's tool path and run options,
 * and turns a RunResult into words. RunEndText and RunFailureOf both branch on status first, and
 * read the signal and exit code only for a run that exited. StartFailureText prefers the system's
 * errno text over the start error number. WithLastMessages appends the end of the encoder's log to
 * a message.
 */
#include "join/EncoderRun.h"

#include "base/AppError.h"
#include "base/ChildProcess.h"
#include "join/JoinFiles.h"
#include "join/JoinWorkspace.h"

namespace {

// The encoder's last messages added to a failure: lines, from the log's end.
constexpr int kTailLines = 6;
constexpr qint64 kTailBytes = 16 * 1024;

} // namespace

RunResult RunEncoder(const JoinWorkspace &workspace, const QStringList &arguments, const std::function<bool()> &stop,
                     const std::function<void()> &onPoll)
{
    WaitOptions options = workspace.toolRun(stop);
    // Assigned after toolRun, so the caller's callback replaces any onPoll that the workspace's
    // options carried.
    options.onPoll = onPoll;
    return ShellAndWait(workspace.toolPath(), arguments, options);
}

QString StartFailureText(int number)
{
    switch (number) {
    case AppError::FileNotFound:
        return QStringLiteral("file not found");
    case AppError::PermissionDenied:
        return QStringLiteral("permission denied");
    default:
        return QStringLiteral("error %1").arg(number);
    }
}

QString StartFailureText(const RunResult &result)
{
    // A nonzero errno wins; otherwise the start error is mapped by number, so startError 5 reads
    // "error 5".
    return result.startErrno != 0 ? AppError::errnoText(result.startErrno) : StartFailureText(result.startError);
}

QString RunEndText(const RunResult &result)
{
    switch (result.status) {
    case RunResult::Status::NotStarted:
        return QStringLiteral("the encoder could not be started: %1").arg(StartFailureText(result));
    case RunResult::Status::Lost:
        return QStringLiteral("how it ended cannot be told");
    case RunResult::Status::Stopped:
        return QStringLiteral("it was stopped before it ended");
    case RunResult::Status::Exited:
        break;
    }
    // The signal is tested before the exit code, so a killed run is told by its signal rather than
    // by whatever exit code it reports.
    if (result.signal != 0)
        return QStringLiteral("it was stopped by signal %1 (%2)").arg(result.signal).arg(SignalText(result.signal));
    return QStringLiteral("exit code %1").arg(result.exitCode);
}

QString WithLastMessages(const QString &text, const QString &log)
{
    const QStringList tail = LastLines(log, kTailLines, kTailBytes);
    // With no tail from the log, the text comes back unchanged.
    if (tail.isEmpty())
        return text;
    return text + QStringLiteral("\r\rThe encoder's last messages:\r\n") + tail.join(QStringLiteral("\r\n"));
}

std::optional<RunFailure> RunFailureOf(const RunResult &result)
{
    // Only a run that exited tells an exit code: one that was stopped, or
    // whose end is unknown, never reads as a success.
    switch (result.status) {
    case RunResult::Status::NotStarted:
        // The only failure with withLog false: a process that never started has written nothing to
        // its log.
        return RunFailure{QStringLiteral("The encoder could not be started (%1).").arg(StartFailureText(result)),
                          false};
    case RunResult::Status::Lost:
        return RunFailure{QStringLiteral("The encoder ended, but how it ended cannot be told."), true};
    case RunResult::Status::Stopped:
        return RunFailure{QStringLiteral("The encoder was stopped before it ended."), true};
    case RunResult::Status::Exited:
        break;
    }
    if (result.signal != 0)
        return RunFailure{QStringLiteral("The encoder stopped: %1.").arg(RunEndText(result)), true};
    if (result.exitCode != 0)
        return RunFailure{QStringLiteral("The encoder stopped with an error (exit code %1).").arg(result.exitCode),
                          true};
    // Reached only for an exited run with signal 0 and exit code 0.
    return std::nullopt;
}
