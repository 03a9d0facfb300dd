#pragma once

#include "base/FileSystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The work files of a join whose calls differ from platform to platform:
// private folders, their clean-up, copies, the checked tool. Nothing here
// follows a link planted in a work folder. One implementation per platform.

// An open file of the system's (a descriptor on POSIX, a HANDLE on
// Windows), closed with the object.
class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle(qintptr handle) : m_handle(handle) {}
    FileHandle(FileHandle &&other) noexcept : m_handle(other.m_handle) { other.m_handle = -1; }
    FileHandle &operator=(FileHandle &&other) noexcept
    {
        if (this != &other) {
            close(m_handle);
            m_handle = other.m_handle;
            other.m_handle = -1;
        }
        return *this;
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle() { close(m_handle); }

    qintptr get() const { return m_handle; }
    bool valid() const { return m_handle != -1; }
    explicit operator bool() const { return valid(); }

private:
    // Closes handle unless it is -1 (one implementation per platform).
    static void close(qintptr handle);

    qintptr m_handle = -1;
};

// What a file is like now: which file, its size, its last write.
struct FileState
{
    FileIdentity identity;
    qint64 size = 0;
    qint64 modifiedNs = 0;
};
// The state of the file path leads to (links followed); nothing when it
// cannot be examined.
std::optional<FileState> StateOf(const QString &path);

// A short name for this user that tells them from the machine's other users
// (the user id on POSIX), for folders in a place all users share.
QString UserTag();

// Makes folder unless it exists, and makes sure it is a folder of this
// user's that no one else can enter (closing it when it is ours but open).
// Throws AppError naming it; remedy ends the text when it is someone else's
// or not a folder.
void MakePrivateFolder(const QString &folder, const QString &remedy);

// Makes a new folder in parent named prefix and six random characters, that
// only this user can enter. Returns its path. Throws AppError, its text
// preceded by what.
QString MakeUniqueFolder(const QString &parent, const QString &prefix, const QString &what);

// Removes every file in folder, then folder itself; what cannot go stays.
// A link in its place is not followed. Never fails.
void RemoveFlatFolder(const QString &folder);

// True when programs may be started from files in folder (its file system is
// not mounted noexec).
bool FolderAllowsPrograms(const QString &folder);

// The names of the folders in parent (not links) that begin with prefix and
// are this user's. Empty when parent cannot be read.
QStringList OwnFoldersIn(const QString &parent, const QString &prefix);

// Removes path when it is a regular file of this user's (not a link, not a
// folder). Never fails.
void RemoveOwnFile(const QString &path);

// Deletes the file at path (not a folder; a link itself, not what it leads
// to); a read-only file goes as any other. Never fails.
void RemoveFileQuietly(const QString &path);

// Copies source into a new file target (readable and writable by this user
// only). False when something already has that name (it is left alone);
// throws AppError naming the file for any other failure, leaving no target.
bool CopyToNewFile(const QString &source, const QString &target);

// Opens the file at path (a link is not followed) when it is a regular file
// of this user's, not writable by others, executable and holding exactly
// expected; an invalid handle otherwise. The handle is what the program is
// started by (on Windows it is held without write or delete sharing, so the
// path keeps naming that very file).
FileHandle OpenTrustedProgram(const QString &path, const QByteArray &expected);
