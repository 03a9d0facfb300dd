#pragma once

#include <QString>
#include <QStringList>

class Dialogs;
class ProgramLife;

// The rules for paths dropped onto the list or named at start-up; free of
// widgets, so the command line takes its arguments by them too.

// Item texts for dropped paths, in the order given: a file as given (whatever
// its type), a folder walked with every file in it and below it, of any
// extension, except names starting with "~" or "." and the program's own
// outputs. A path that cannot be
// examined (it vanished, say) or a folder whose files cannot be listed is
// reported through the error report with location, and the next path or
// folder is tried.
QStringList ExpandDroppedPaths(Dialogs &dialogs, ProgramLife &life, const QStringList &paths,
                               const QString &location);

// Paths named on a command line, made absolute (relative to the current
// folder) so they still name the same files later. Only "file://" URLs are
// URLs, turned into paths; anything else ("file:take2.aac" too) is a path.
// Empty arguments are left out.
QStringList ArgumentPaths(const QStringList &arguments);

// The files below a folder that the folder rules leave out, by reason.
struct SkippedFiles
{
    int hidden = 0;     // name starting with ".", or in a hidden folder
    int tilde = 0;      // name starting with "~"
    int unreadable = 0; // name not valid UTF-8, or with control characters
    int outputs = 0;    // an output of an earlier join (joined.m4a, ...)

    int total() const { return hidden + tilde + unreadable + outputs; }
};

// Counts what a walk of folder (as ExpandDroppedPaths walks it) leaves out.
SkippedFiles CountSkippedFiles(const QString &folder);
