#pragma once

#include "base/FileSystem.h"

#include <QString>

#include <optional>

class QFile;

// An open folder, followed wherever it goes while it is open: files in it are
// named relative to it, so a rename or move of the folder (or of one above
// it) while a join writes there neither strands the join's temporary file nor
// lets it be placed elsewhere. On Windows the open folder cannot be renamed,
// moved or deleted at all while the handle lives. One implementation per
// platform.
class FolderHandle
{
public:
    // Opens the folder at path. Throws AppError.
    explicit FolderHandle(const QString &path);
    ~FolderHandle();
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    // The path the folder has now; empty once it has been deleted.
    QString currentPath() const;
    // The path the folder was opened by.
    QString openedPath() const { return m_openedPath; }
    // The path of name in the folder where it is now; empty when it is gone.
    QString filePath(const QString &name) const;

    // Which file name is in the folder (links not followed).
    std::optional<FileIdentity> identityOf(const QString &name) const;
    // Makes name a new empty file in the folder, exclusively, with the mode a
    // new file of the user's gets (the process's file-creation mask applies).
    // False when something already has that name; throws AppError for any
    // other failure, its text preceded by what.
    bool createNewFile(const QString &name, const QString &what) const;
    // Puts file from in the place of to, both in the folder, at once. Throws
    // AppError in the system's words.
    void replace(const QString &from, const QString &to) const;
    // Gives file from the name to, both in the folder, only while nothing has
    // that name: false, and nothing changed, when something has. The test and
    // the rename are one step where the file system can do that. Throws
    // AppError in the system's words.
    bool placeNew(const QString &from, const QString &to) const;
    // Opens name in the folder for writing, emptied, when it still is the
    // file identity names (links not followed). Throws AppError in the
    // system's words, or when another file has the name.
    void openForWriting(const QString &name, const FileIdentity &identity, QFile &file) const;
    // Removes name from the folder when it still is the file identity names.
    void removeIf(const QString &name, const FileIdentity &identity) const;
    // Marks name in the folder hidden, or shown, where the system keeps that
    // apart from the name (Windows' hidden attribute); elsewhere a name that
    // begins with a dot is hidden, and nothing changes. Throws AppError in
    // the system's words.
    void setHidden(const QString &name, bool hidden) const;

private:
    QString m_openedPath;
    qintptr m_handle = -1;
};
