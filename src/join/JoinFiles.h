#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The small file procedures of the join.

// The part of path after its last separator, or the whole path without one.
QString GetFileName(const QString &path);

// The join's temporary folder: TEMP when it is set and not empty, used as it
// is; otherwise this user's own folder inside the system temporary folder,
// created with mode 0700. Throws AppError when that folder cannot be made or
// is not this user's alone.
QString TemporaryFolder();
// folder + separator + name.
QString TemporaryPath(const QString &folder, const QString &name);

// Replaces path with a file holding bytes, atomically: a new file created
// exclusively beside it with the given mode is renamed over it, so a link
// planted under that name is replaced, never followed. Throws AppError.
void WriteFileReplacing(const QString &path, const QByteArray &bytes, unsigned mode);

// Yields to the event loop once, then deletes the file (never a folder).
// Every failure is ignored.
void DeleteFileQuietly(const QString &path);

// The name a temporary copy of input gets: its file name without the
// characters that the list file cannot carry (apostrophes, line breaks).
QString CopyName(const QString &input);
// True when input's path holds such a character.
bool NeedsCopy(const QString &input);
// Copies source into folder under name, or under "name (2)", "name (3)", ...
// when that name is taken: the copy is always a new file of its own. Returns
// its path. Throws AppError when the copy cannot be made.
QString MakeTemporaryCopy(const QString &source, const QString &folder, const QString &name);

// The last lines of a text file, at most maxLines lines from its last
// maxBytes bytes; blank lines and carriage-return progress updates are left
// out. Empty when the file cannot be read.
QStringList LastLines(const QString &path, int maxLines, qint64 maxBytes);
