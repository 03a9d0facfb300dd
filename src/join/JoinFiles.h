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

// The folder of one join, inside a temporary folder: made exclusively with
// mode 0700, it holds the join's list, log, copies and tool, so that joins
// running at the same time never share a file. Everything in it goes when
// the object does. A lock on its "lock" file, held by the join and inherited
// by its encoder, tells a later join whether the folder's owners are gone.
class JoinFolder
{
public:
    // Makes a new folder in parent. Throws AppError.
    explicit JoinFolder(const QString &parent);
    ~JoinFolder();
    JoinFolder(const JoinFolder &) = delete;
    JoinFolder &operator=(const JoinFolder &) = delete;

    QString path() const { return m_path; }
    QString file(const QString &name) const;
    int lockFd() const { return m_lock; }
    // True when programs can be started from the folder (its file system is
    // not mounted noexec).
    bool allowsPrograms() const;
    // Notes the join's temporary output, for a later join to remove should
    // this one end without its clean-up.
    void recordOutput(const QString &temporaryOutput) { recordOutputs({temporaryOutput}); }
    void recordOutputs(const QStringList &temporaryOutputs);

private:
    QString m_path;
    int m_lock = -1;
};

// Removes the join folders in parent whose join and encoder are gone (their
// lock is free), together with the temporary output each recorded. Never
// fails.
void RemoveLeftJoinFolders(const QString &parent);

// A private folder for join folders under the user's cache folder
// (XDG_CACHE_HOME), for when the temporary folder does not allow programs to
// run. Throws AppError when it cannot be made or is not this user's alone.
QString CacheJoinParent();

// The temporary output beside output: a new file with a hidden name (the
// output's own, with a dot before and a unique ending after it), created
// exclusively, readable as a new file of the user's would be. Throws
// AppError when the folder cannot take it.
QString CreateTemporaryOutput(const QString &output);

// How every run of the carried tool starts: errors only in its log, nothing
// read from a terminal, its outputs replaced.
QStringList ToolArguments();
// One input of a run: the local file path read as format, and no file or
// address that it names.
QStringList ToolInput(const QString &format, const QString &path);

// One line of a concat list naming path: quoted, an apostrophe written as
// '\''. Paths with line breaks cannot be carried (see NeedsCopy).
QByteArray ListLine(const QString &path);

// Replaces path with a file holding bytes, atomically: a new file created
// exclusively beside it with the given mode is renamed over it, so a link
// planted under that name is replaced, never followed. Throws AppError.
void WriteFileReplacing(const QString &path, const QByteArray &bytes, unsigned mode);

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
