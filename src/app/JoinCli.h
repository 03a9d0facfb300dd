#pragma once

#include <QStringList>

class QTextStream;

// The command-line front end:
//   marrowtune --join [--output DIR] FILE...   the join, without a window
//   marrowtune --help | --version
// Arguments are those after the program name.

// True when the arguments ask for the front end rather than the window: a
// long option ("--..."), -h or -o before any "--". Qt's own single-dash
// options (-platform, -style, ...) are left to the window.
bool IsCommandLineRun(const QStringList &arguments);

// Runs the front end; returns the exit status: 0 when the join is done (or
// help or version was asked for), 1 when it is refused or fails, 2 for a
// usage error. Messages go to err; a progress line too when progressLine.
int RunCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, bool progressLine);
// The same on the standard output and error, with a progress line when the
// error output is a terminal.
int RunCommandLine(const QStringList &arguments);
