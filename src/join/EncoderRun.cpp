#include "join/EncoderRun.h"

#include "base/AppError.h"
#include "join/JoinWorkspace.h"

RunResult RunEncoder(const JoinWorkspace &workspace, const QStringList &arguments, const std::function<bool()> &stop,
                     const std::function<void()> &onPoll)
{
    WaitOptions options = workspace.toolRun(stop);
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

QString RunEndText(const RunResult &result)
{
    if (result.status == RunResult::Status::NotStarted)
        return QStringLiteral("the encoder could not be started: %1").arg(StartFailureText(result.startError));
    return QStringLiteral("exit code %1").arg(result.exitCode);
}
