#pragma once

#include "joblist/FolderWalk.h"

#include <QString>
#include <QStringList>

class Dialogs;
class ProgramLife;

// The rules for paths dropped onto the list or named at start-up; free of
// widgets, so the command line takes its arguments by them too.

// Item texts for dropped paths, in the order given: a file as given (whatever
// its type, an earlier output too), a folder walked with the audio in it and
// below it (see IsAudioFileName), except names starting with "~" or "." and
// the program's own outputs (by name, or by the mark isOwnOutput finds); a
// book's cover, notes and playlists are left out. A path that cannot be
// examined (it vanished, say) or a folder whose files cannot be listed is
// reported through the error report with location, and the next path or
// folder is tried. skipped, when given, counts and names the files the
// folder rules left out.
QStringList ExpandDroppedPaths(Dialogs &dialogs, ProgramLife &life, const QStringList &paths, const QString &location,
                               SkippedFiles *skipped = nullptr, const OwnOutputTest &isOwnOutput = {});

// Paths named on a command line, made absolute (relative to the current
// folder) so they still name the same files later. Only "file://" URLs are
// URLs, turned into paths; anything else ("file:take2.aac" too) is a path.
// Empty arguments are left out.
QStringList ArgumentPaths(const QStringList &arguments);
