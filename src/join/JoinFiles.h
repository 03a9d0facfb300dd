#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

// The small file procedures of the join.

// The names of the files in a join's folder.
namespace JoinFileNames {
inline QString list()
{
    return QStringLiteral("joinlist.txt");
}
inline QString graph()
{
    return QStringLiteral("joingraph.txt");
}
inline QString log()
{
    return QStringLiteral("joinlog.txt");
}
inline QString progress()
{
    return QStringLiteral("joinprogress.txt");
}
} // namespace JoinFileNames

// The part of path after its last separator, or the whole path without one.
QString GetFileName(const QString &path);

// Replaces path with a file holding bytes, atomically: a new file beside it
// with the given permissions takes its place once it is written in full; a
// link planted under that name is replaced, not followed. Throws AppError.
void WriteFileReplacing(const QString &path, const QByteArray &bytes,
                        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

// Yields to the event loop once, then deletes the file (never a folder).
// Every failure is ignored.
void DeleteFileQuietly(const QString &path);

// The name a temporary copy of input gets: its file name without the
// characters that a list line cannot carry (line breaks).
QString CopyName(const QString &input);
// True when input's path holds such a character.
bool NeedsCopy(const QString &input);
// Copies source into folder under name, or under "name (2)", "name (3)", ...
// when that name is taken: the copy is always a new file of its own. A name
// too long for the file system is shortened, its extension kept. Returns
// its path. Throws AppError when the copy cannot be made.
QString MakeTemporaryCopy(const QString &source, const QString &folder, const QString &name);

// The last lines of a text file, at most maxLines lines from its last
// maxBytes bytes; blank lines and carriage-return progress updates are left
// out. Empty when the file cannot be read.
QStringList LastLines(const QString &path, int maxLines, qint64 maxBytes);
