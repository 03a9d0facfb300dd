#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The file-system pieces whose calls differ from platform to platform, behind
// one interface; one implementation per platform.

// Which file a path leads to (on POSIX: device and inode).
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const FileIdentity &a, const FileIdentity &b)
    {
        return a.device == b.device && a.inode == b.inode;
    }
    friend bool operator!=(const FileIdentity &a, const FileIdentity &b) { return !(a == b); }
    friend bool operator<(const FileIdentity &a, const FileIdentity &b)
    {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    }
};

// The file a path names, following links or not; nothing when it cannot be
// examined (or the path is empty).
std::optional<FileIdentity> IdentityOf(const QString &path, bool followLinks);

// Puts the file from in the place of to at once: a reader of to sees the old
// file or the new one, never neither. Throws AppError in the system's words.
void ReplaceFile(const QString &from, const QString &to);

// Makes the folder path, whose parent is there. A folder already there is
// no failure. Throws AppError in the system's words, naming path.
void MakeFolder(const QString &path);

// Raises the limit of files open at once, which programs started from now
// on inherit, towards count (as far as the system lets this user). Returns
// the limit then in force.
qint64 AllowOpenFiles(qint64 count);

// An exclusive lock on a file of its own, held while the object lives and
// by every program started with its handle kept open: while someone holds
// it, the folder it stands for is in use.
class FileLock
{
public:
    // Creates path exclusively and locks it. Throws AppError.
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // The handle a started program keeps open to hold the lock too (a
    // descriptor on POSIX, a HANDLE's value on Windows).
    qintptr handle() const { return m_handle; }

    // True when the lock file at path is held by no one (its owners are gone);
    // false too when it cannot be examined.
    static bool isFree(const QString &path);

private:
    qintptr m_handle = -1;
};
