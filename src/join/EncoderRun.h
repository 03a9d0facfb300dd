#pragma once

#include "join/ShellAndWait.h"

#include <QString>
#include <QStringList>

#include <functional>

class JoinWorkspace;

// The one place the carried tool runs: from the checked file in the join's
// workspace, its messages in the workspace's log, the workspace's lock held
// for as long as it runs, the window served at every poll; stop() ends it.
RunResult RunEncoder(const JoinWorkspace &workspace, const QStringList &arguments, const std::function<bool()> &stop,
                     const std::function<void()> &onPoll = {});

// Why a run that could not start did not: "file not found", "permission
// denied", "error 5".
QString StartFailureText(int number);
// How a run that did not succeed ended: "exit code 1", or why it could not
// start.
QString RunEndText(const RunResult &result);
