/*
 * Gives a move-only owner of a file descriptor, and a folder reader built on opendir or fdopendir
 * and readdir. The reader skips the dot entries and turns errno failures into AppError naming the
 * folder.
 */
#include "base/Posix.h"

#include "base/AppError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

int UniqueFd::close()
{
    if (m_fd < 0)
        return 0;
    // Releasing first leaves the object empty even when close fails. errno is read at once, before
    // another call can change it.
    const int r = ::close(release());
    return r == 0 ? 0 : errno;
}

DirReader::DirReader(const QString &folder, const QString &shown) : m_folder(shown.isEmpty() ? folder : shown)
{
    m_handle = ::opendir(QFile::encodeName(folder).constData());
    if (!m_handle)
        throw AppError::fromErrno(errno, QDir::toNativeSeparators(m_folder));
}

DirReader::DirReader(UniqueFd folder, const QString &shown) : m_folder(shown)
{
    m_handle = ::fdopendir(folder.get());
    if (!m_handle)
        throw AppError::fromErrno(errno, QDir::toNativeSeparators(m_folder));
    // On success the DIR owns the descriptor and closedir closes it, so releasing it prevents a
    // second close. On failure the UniqueFd still owns it and closes it.
    folder.release(); // the reader closes it now
}

DirReader::~DirReader()
{
    if (m_handle)
        ::closedir(m_handle);
}

const struct dirent *DirReader::next()
{
    for (;;) {
        // readdir returns null both at the end and on error. Clearing errno first is the only way
        // to tell the two apart.
        errno = 0;
        const struct dirent *entry = ::readdir(m_handle);
        if (!entry) {
            if (errno != 0)
                throw AppError::fromErrno(errno, QDir::toNativeSeparators(m_folder));
            return nullptr;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            return entry;
    }
}

int DirReader::fd() const
{
    return ::dirfd(m_handle);
}
