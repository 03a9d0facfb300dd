#pragma once

#include "join/ShellAndWait.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class JoinWorkspace;

// The one place the carried tool runs: from the checked file in the join's
// workspace, its messages in the workspace's log, the workspace's lock held
// for as long as it runs, the window served at every poll; stop() ends it.
RunResult RunEncoder(const JoinWorkspace &workspace, const QStringList &arguments, const std::function<bool()> &stop,
                     const std::function<void()> &onPoll = {});

// Why a run that could not start did not, in the system's words ("Exec
// format error"), or by its number alone: "file not found", "permission
// denied", "error 5".
QString StartFailureText(const RunResult &result);
QString StartFailureText(int number);
// How a run that did not succeed ended, in words: "exit code 1", "it was
// stopped by signal 9 (SIGKILL: Killed)", or why it could not start ("the
// encoder could not be started: Exec format error").
QString RunEndText(const RunResult &result);

// text, followed by the encoder's last messages in log when it has any.
QString WithLastMessages(const QString &text, const QString &log);

// Why a run that did not succeed failed, as a join says it, and whether the
// encoder's log may tell more; nothing for a run that succeeded.
struct RunFailure
{
    QString reason;
    bool withLog = false;
};
std::optional<RunFailure> RunFailureOf(const RunResult &result);
