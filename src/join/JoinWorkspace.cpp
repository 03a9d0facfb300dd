#include "join/JoinWorkspace.h"

#include "base/AppError.h"
#include "join/EncoderTool.h"
#include "join/JoinFiles.h"
#include "join/ShellAndWait.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const char kJoinFolderPrefix[] = "marrowtune-join-";
const char kLockName[] = "lock";
const char kOutputNote[] = "output";
// Temporary outputs are named after their output: ".joined.m4b.XXXXXX".
const char kTemporaryOutputPrefix[] = ".joined.";
// Temporary outputs are named after their output: ".joined.m4b.XXXXXX".
// A lock file younger than this may belong to a join that has not locked it yet.
constexpr time_t kLockGraceSeconds = 10;
// Makes folder (mode 0700) unless it exists, and makes sure it is a folder of
// this user's that no one else can enter. Throws AppError naming it.
void MakePrivateFolder(const QString &folder, const QString &remedy)
{
    const uid_t uid = ::geteuid();
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        throw AppError::fromErrno(errno, QStringLiteral("The folder %1 cannot be made").arg(folder));
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0)
        throw AppError::fromErrno(errno, QStringLiteral("The folder %1 cannot be used").arg(folder));
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw AppError(
            QStringLiteral("The folder %1 is not a folder of your own, so it is not used. %2").arg(folder, remedy),
            AppError::PermissionDenied);
    // Ours but open to others: close it before anything goes in.
    if ((st.st_mode & 077) != 0 && ::chmod(encoded.constData(), 0700) != 0)
        throw AppError::fromErrno(errno, QStringLiteral("The folder %1 cannot be made private").arg(folder));
}

// Removes every entry of the flat folder name in parentFd, then the folder.
void RemoveFlatFolder(int parentFd, const char *name)
{
    UniqueFd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd) {
        try {
            DirReader reader(std::move(fd), QFile::decodeName(name));
            while (const struct dirent *entry = reader.next())
                ::unlinkat(reader.fd(), entry->d_name, 0);
        } catch (const AppError &) {
            // What is left keeps the folder: it stays.
        }
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// The temporary output a join folder noted, removed when it is still there
// and still a temporary output (a regular file with the hidden name).
void RemoveNotedOutput(int folderFd)
{
    const UniqueFd note(::openat(folderFd, kOutputNote, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!note)
        return;
    char buffer[8192];
    const ssize_t n = ::read(note.get(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return;
    for (const QByteArray &path : QByteArray(buffer, n).split('\0')) {
        const qsizetype slash = path.lastIndexOf('/');
        struct stat st;
        if (path.mid(slash + 1).startsWith(kTemporaryOutputPrefix) && ::lstat(path.constData(), &st) == 0
            && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
}

} // namespace

QString TemporaryFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    if (!temp.isEmpty())
        return temp;
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("marrowtune-%1").arg(::geteuid()));
    MakePrivateFolder(folder, QStringLiteral("Please remove it or set TEMP to a folder of your own."));
    return folder;
}

JoinFolder::JoinFolder(const QString &parent)
{
    QByteArray pattern = QFile::encodeName(QDir(parent).filePath(QString::fromLatin1(kJoinFolderPrefix))) + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw AppError::fromErrno(errno, QStringLiteral("No folder for the join can be made in %1").arg(parent));
    m_path = QFile::decodeName(pattern);
    try {
        m_lock = std::make_unique<FileLock>(file(QString::fromLatin1(kLockName)));
    } catch (const AppError &e) {
        ::rmdir(pattern.constData());
        throw AppError(QStringLiteral("No folder for the join can be made in %1: %2").arg(parent, e.description()),
                       e.number());
    }
}

JoinFolder::~JoinFolder()
{
    const QByteArray encoded = QFile::encodeName(m_path);
    const qsizetype slash = encoded.lastIndexOf('/');
    const UniqueFd parent(
        ::open(slash > 0 ? encoded.left(slash).constData() : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent)
        RemoveFlatFolder(parent.get(), encoded.mid(slash + 1).constData());
}

QString JoinFolder::file(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

bool JoinFolder::allowsPrograms() const
{
    struct statvfs info;
    return ::statvfs(QFile::encodeName(m_path).constData(), &info) != 0 || (info.f_flag & ST_NOEXEC) == 0;
}

void JoinFolder::recordOutput(const QString &temporaryOutput)
{
    m_outputs << temporaryOutput;
    // Paths separated by a NUL, the one byte no path holds.
    QByteArray note;
    for (const QString &path : std::as_const(m_outputs))
        note += QFile::encodeName(path) + '\0';
    note.chop(1);
    WriteFileReplacing(file(QString::fromLatin1(kOutputNote)), note);
}

void RemoveLeftJoinFolders(const QString &parent)
{
    QList<QByteArray> left;
    try {
        DirReader reader(parent);
        while (const struct dirent *entry = reader.next()) {
            if (std::strncmp(entry->d_name, kJoinFolderPrefix, sizeof kJoinFolderPrefix - 1) != 0)
                continue;
            const UniqueFd folder(
                ::openat(reader.fd(), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st;
            if (!folder || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid())
                continue;
            const UniqueFd lock(::openat(folder.get(), kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            // No lock yet: a join that died before it took one, once it is old.
            const time_t born = lock && ::fstat(lock.get(), &st) == 0 ? st.st_mtime : st.st_mtime;
            if (std::time(nullptr) - born < kLockGraceSeconds)
                continue;
            const QString lockPath = QDir(parent).filePath(QFile::decodeName(entry->d_name) + QLatin1Char('/')
                                                           + QString::fromLatin1(kLockName));
            if (lock && !FileLock::isFree(lockPath))
                continue; // its join or its encoder still runs
            RemoveNotedOutput(folder.get());
            left << QByteArray(entry->d_name);
        }
        for (const QByteArray &name : std::as_const(left))
            RemoveFlatFolder(reader.fd(), name.constData());
    } catch (const AppError &) {
        // Left folders are a nicety: an unreadable parent leaves them.
    }
}

QString CacheJoinParent()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        throw AppError(QStringLiteral("There is no cache folder (XDG_CACHE_HOME or HOME)"), AppError::FileNotFound);
    if (!QDir().mkpath(cache))
        throw AppError(QStringLiteral("The folder %1 cannot be made").arg(cache), AppError::PermissionDenied);
    const QString folder = QDir(cache).filePath(QStringLiteral("marrowtune"));
    MakePrivateFolder(folder, QStringLiteral("Please remove it."));
    return folder;
}

JoinWorkspace::JoinWorkspace(const QByteArray &tool)
{
    const QString temp = TemporaryFolder();
    RemoveLeftJoinFolders(temp);
    m_folder = std::make_unique<JoinFolder>(temp);
    if (!m_folder->allowsPrograms()) {
        // A temporary folder mounted noexec: the user's cache folder instead.
        m_folder.reset();
        QString cache;
        QString problem;
        try {
            cache = CacheJoinParent();
            RemoveLeftJoinFolders(cache);
            m_folder = std::make_unique<JoinFolder>(cache);
            if (!m_folder->allowsPrograms()) {
                m_folder.reset();
                problem = QStringLiteral("%1 does not allow programs to run either").arg(cache);
            }
        } catch (const AppError &e) {
            problem = e.description();
        }
        if (!m_folder)
            throw AppError(QStringLiteral("Programs may not run from the temporary folder %1 (its file system is "
                                          "mounted noexec), and the folder in the cache cannot be used: %2. Please "
                                          "set TEMP to a folder where programs may run.")
                               .arg(temp, problem),
                           AppError::PermissionDenied);
    }
    m_toolPath = m_folder->file(ToolFileName());
    m_tool = ProvisionTool(m_toolPath, tool);
}

WaitOptions JoinWorkspace::toolRun(std::function<bool()> stop) const
{
    WaitOptions options;
    options.outputFile = m_folder->file(JoinFileNames::log());
    options.abandon = std::move(stop);
    options.programFd = m_tool.get();
    options.keepOpenFd = m_folder->lockFd();
    // Short pauses: the window is served between them.
    options.pollMilliseconds = 20;
    return options;
}

QString JoinWorkspace::readablePath(const QString &input) const
{
    return NeedsCopy(input) ? MakeTemporaryCopy(input, m_folder->path(), CopyName(input)) : input;
}
