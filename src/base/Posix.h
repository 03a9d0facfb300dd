#pragma once

#include "base/FileSystem.h"

#include <QString>

#include <dirent.h>
#include <optional>
#include <sys/types.h>

// The POSIX pieces the program uses in several places, written once.

// A file descriptor that closes itself.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    explicit operator bool() const { return valid(); }
    int release();
    void reset(int fd = -1);
    // Closes now and returns 0 or the errno close reported (a delayed write
    // error shows only here).
    int close();

private:
    int m_fd = -1;
};

// Reads one folder's entries; the folder is closed with the reader.
class DirReader
{
public:
    // Throws AppError (with the errno number mapped) when the folder cannot be
    // opened; failures name the folder as shown (the folder itself when empty).
    explicit DirReader(const QString &folder, const QString &shown = QString());
    // Reads the open folder fd (taken over), opened relative to another.
    DirReader(UniqueFd folder, const QString &shown);
    ~DirReader();
    DirReader(const DirReader &) = delete;
    DirReader &operator=(const DirReader &) = delete;

    // The next entry, "." and ".." left out; nullptr at the end. Throws
    // AppError when reading fails.
    const struct dirent *next();
    // The open folder's descriptor, for lookups relative to it.
    int fd() const;

private:
    QString m_folder;
    DIR *m_handle = nullptr;
};
