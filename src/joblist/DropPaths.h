#pragma once

#include <QString>
#include <QStringList>

class Dialogs;
class ProgramLife;

// The rules for paths dropped onto the list or named at start-up; free of
// widgets, so the command line takes its arguments by them too.

// Item texts for dropped paths, in the order given: a file as given (whatever
// its type), a folder walked with every file in it and below it, of any
// extension, except names starting with "~" or ".". A path that cannot be
// examined (it vanished, say) or a folder whose files cannot be listed is
// reported through the error report with location, and the next path or
// folder is tried.
QStringList ExpandDroppedPaths(Dialogs &dialogs, ProgramLife &life, const QStringList &paths,
                               const QString &location);

// Paths named on a command line, made absolute (relative to the current
// folder) so they still name the same files later; "file:" URLs are turned
// into paths. Empty arguments are left out.
QStringList ArgumentPaths(const QStringList &arguments);
