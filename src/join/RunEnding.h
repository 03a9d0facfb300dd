#pragma once

#include "join/ShellAndWait.h"

#include <QString>

// How a run of the encoder ended, in words, for a message: "it was stopped
// by signal 9 (SIGKILL: Killed)", "it could not be started (Exec format
// error)", "exit code 1".
QString EndingText(int exitCode, const WaitEnding &ending);
