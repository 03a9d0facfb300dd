#pragma once

#include "joblist/SkippedFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class Dialogs;
class ProgramLife;
class StepTrap;

// The recursive folder walk of "Add All AAC File(s) In Folder" and of dropped
// folders. folders holds folder paths, each ending with a separator; the walk
// appends every folder below them, breadth-first by level (the given entries,
// then everything one level down, grouped by parent, each group in natural
// order). Below the given entries a hidden folder (name starting with ".") is
// left out with everything under it; the given entries themselves are always
// walked. A folder that cannot be listed for lack of permission or because it
// vanished is removed from folders without a message. Folder links are
// followed, but each directory (device and inode) is walked once, so a link
// back up the tree cannot make the walk endless. The walk yields to the event
// loop once per folder, once per subfolder name and once per folder merged.
// Other failures are reported through the error report. When the program
// starts ending during a yield, the walk stops where it is. skipped, when
// given, counts the regular files in the folders it leaves out.
void GetSubDirectories2016(Dialogs &dialogs, ProgramLife &life, QStringList &folders, bool recursive,
                           SkippedFiles *skipped = nullptr);

// True when a folder name, as the file system stores it, holds a control
// character (codes below 32, or 127 to 159) or bytes that are not valid in the
// file-system encoding and so cannot be handed on unchanged.
bool HasUnsafeCharacter(const QByteArray &name);

// A folder path as an entry of the walk's folder list: one trailing separator
// ("/" stays "/").
QString FolderEntry(const QString &folder);

// An item text: folder, one separator and name, cleaned by NormalizePath
// ("/" and "a.aac" give "/a.aac").
QString ComposeFilePath(const QString &folder, const QString &name);

// The files of every walked folder (entries as GetSubDirectories2016 leaves
// them) whose names match one of patterns, as item texts in list order (each
// folder's files in one natural order, whatever pattern they match). Without
// patterns, the audio the join takes (IsAudioFileName); the other files are
// left out and counted as not audio. Names starting with "~" or ".", the
// program's own outputs (by their names, IsJoinOutputName, or by their mark,
// isOwnOutput, asked only of files taken otherwise) and anything that is not
// an existing regular file are skipped. A folder that cannot be listed is
// reported through trap with listStep and the next folder is tried. skipped,
// when given, counts and names the files left out.
QStringList FolderFiles(StepTrap &trap, int listStep, const QStringList &folders, const QStringList &patterns,
                        SkippedFiles *skipped = nullptr, const OwnOutputTest &isOwnOutput = {});
