#pragma once

#include "base/FileSystemName.h"
#include "base/FileSystem.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Reads one folder's entries, each looked at no more than it has to be (the
// listing's own word where it is enough, one look relative to the open
// folder otherwise); the folder is closed with the reader. One
// implementation per platform.
class FolderReader
{
public:
    enum class Kind { File, Folder, Other, Missing };

    // Throws AppError (with the system's error mapped) when the folder cannot
    // be opened; failures name the folder as shown (the folder itself when
    // empty).
    explicit FolderReader(const QString &folder, const QString &shown = QString());
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    // Moves to the next entry, "." and ".." left out; false at the end.
    // Throws AppError when reading fails.
    bool next();

    // The entry's name as the file system stores it (on Windows in UTF-8),
    // and as text.
    const QByteArray &rawName() const;
    QString name() const;
    // False when the name does not survive decoding, so it cannot be opened
    // by its text.
    bool nameDecodes() const;
    // False when the listing already tells that the entry is no folder.
    bool mayBeFolder() const;
    // True when the listing already tells that the entry is a folder itself
    // (not a link to one).
    bool listedAsFolder() const;
    // What the entry leads to, links followed (Missing: a link to nothing, or
    // gone meanwhile), and which file that is.
    Kind kind();
    std::optional<FileIdentity> identity();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_folder;
};

// The longest path the system opens, in the units FileSystemName counts.
int PathLengthLimit();

// The folder a path leads to (links followed) and which it is; nothing when
// the path leads to no folder or cannot be examined.
std::optional<FileIdentity> FolderIdentity(const QString &path);

// What a path leads to, links followed; throws AppError (the system's error
// mapped, the path named) when it cannot be examined.
FolderReader::Kind KindOfPath(const QString &path);
