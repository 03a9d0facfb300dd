#pragma once

#include "join/JoinRequest.h"

#include <QString>
#include <QStringList>

class QTextStream;

// The command-line front end:
//   marrowtune --join [OPTION...] FILE...   the join, without a window
//   marrowtune --books DIR [OPTION...]      one book of each book folder below DIR
//   marrowtune --help | --version
// Arguments are those after the program name. Options are read as GNU tools
// read them: "--jobs 2" or "--jobs=2", "-j 2" or "-j2", "-nj2" for -n -j 2;
// "--" ends them, and "-" is a file.

// True when the arguments ask for the front end rather than the window,
// before any "--": a long option ("--..."), or a single-dash word that reads
// wholly as the front end's short options (-h, -n, -o DIR, -j N, together as
// in -nj2). Qt's own single-dash options (-platform, -style, ...) are left to
// the window.
bool IsCommandLineRun(const QStringList &arguments);

// What the arguments ask for, read and checked before anything is done.
struct CommandLineRequest
{
    enum class Action { Join, Books, Help, Version, UsageError };
    Action action = Action::UsageError;
    QString error;       // the usage error, without the program's name
    QString output;      // the output folder as given; "" for the current one
    JoinOptions options; // jobs 0 when not given
    bool noClobber = false;
    QStringList files; // as given
    QString books;     // --books: the folder of book folders, as given
};
CommandLineRequest ParseCommandLine(const QStringList &arguments);

// Runs the front end; returns the exit status: 0 when the join is done (or
// help or version was asked for), 1 when it is refused or fails, 2 for a
// usage error. Messages go to err; a progress line too when progressLine.
int RunCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, bool progressLine);
// The same on the standard output and error, with a progress line when the
// error output is a terminal.
int RunCommandLine(const QStringList &arguments);
