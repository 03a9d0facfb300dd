#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class Dialogs;
class QFile;
class QWidget;

// The platform's path separator ("/" on Linux, "\" on Windows).
QChar PathSeparator();

// Cleans a path composed from a folder, a separator and a name: doubled
// separators become one (single left-to-right pass over pairs); a leading run
// of two or more separators becomes exactly two (network paths keep their
// prefix), a single leading separator stays.
QString NormalizePath(const QString &path, QChar separator = PathSeparator());

// True for an existing directory. Never fails.
bool IsFolder(const QString &path);
// True when the path opens as an existing regular file, asking for no access.
// Folders, FIFOs, sockets and devices give false. Never fails.
bool IsExistingFile(const QString &path);
// True when the path's modification time can be read. Never fails.
bool FileExistsByDate(const QString &path);
// Opens path in file (which has no file name) for reading when it is a
// regular file. What is not one is never opened in a way that waits (a FIFO
// waits for a writer): false, and file stays closed. Throws AppError when a
// regular file cannot be opened.
bool OpenRegularFile(QFile &file, const QString &path);

// True when anything has the path's name, a dangling link included. Never fails.
bool NameInUse(const QString &path);
// True when something other than a folder has the path's name: a file a
// join's output would take the place of. Never fails.
bool OutputTaken(const QString &path);
// name numbered as another file of that name: "name (n).ext" for n from 2,
// name itself for 1.
QString NumberedName(const QString &name, int number);

// Case-insensitive wildcard match of a file name: "*" any run, "?" one
// character, "*.*" every name with or without a dot.
bool WildcardMatch(const QString &name, const QString &pattern);

// Natural order: case-insensitive, runs of digits compared by value.
bool NaturalLess(const QString &a, const QString &b);
void NaturalSort(QStringList &names);

// Bare names of the regular files in folder that match pattern, hidden files
// included, folders excluded, in natural order; empty when none matches.
// Throws AppError when the folder cannot be listed. undecodable, when given,
// counts the regular files left out because their names are not valid in
// the file-system encoding (they cannot be opened by their text).
QStringList ListFiles(const QString &folder, const QString &pattern, int *undecodable = nullptr);

// The output folder as typed in the field, as a folder path in the system's
// form that the output's name can follow: "~" and a leading "~/" stand for
// the home folder, and a separator is added when the text does not end with
// one. Empty stays empty.
QString OutputFolderPath(const QString &typed);

// Makes the folder path and every folder above it that is missing. Throws
// AppError in the system's words, naming the folder that could not be made.
void MakeFolders(const QString &path);

// The folder picker: the chosen path without a trailing separator (except a
// root), or "" on Cancel.
QString BrowseForFolder(Dialogs &dialogs, QWidget *owner, const QString &title, const QString &startFolder);
