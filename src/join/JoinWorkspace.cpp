#include "join/JoinWorkspace.h"

#include "base/AppError.h"
#include "base/FileHelpers.h"
#include "base/WorkFiles.h"
#include "join/EncoderTool.h"
#include "join/JoinFiles.h"
#include "join/ShellAndWait.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <ctime>

namespace {

const char kJoinFolderPrefix[] = "marrowtune-join-";
const char kLockName[] = "lock";
const char kOutputNote[] = "output";
// Temporary outputs are named after their output: ".joined.m4b.XXXXXX".
const char kTemporaryOutputPrefix[] = ".joined.";
// Temporary outputs are named after their output: ".joined.m4b.XXXXXX".
// A lock file younger than this may belong to a join that has not locked it yet.
constexpr time_t kLockGraceSeconds = 10;
// The temporary output a join folder noted, removed when it is still there
// and still a temporary output (a regular file with the hidden name).
void RemoveNotedOutput(const QString &folder)
{
    QFile note(QDir(folder).filePath(QString::fromLatin1(kOutputNote)));
    if (!note.open(QIODevice::ReadOnly))
        return;
    const QByteArray paths = note.read(8191);
    for (const QByteArray &path : paths.split('\0')) {
        const qsizetype slash = path.lastIndexOf('/');
        if (!path.isEmpty() && path.mid(slash + 1).startsWith(kTemporaryOutputPrefix))
            RemoveOwnFile(QFile::decodeName(path));
    }
}

} // namespace

QString TemporaryFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    if (!temp.isEmpty())
        return temp;
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("marrowtune-%1").arg(UserTag()));
    MakePrivateFolder(folder, QStringLiteral("Please remove it or set TEMP to a folder of your own."));
    return folder;
}

JoinFolder::JoinFolder(const QString &parent)
{
    m_path = MakeUniqueFolder(parent, QString::fromLatin1(kJoinFolderPrefix),
                              QStringLiteral("No folder for the join can be made in %1").arg(parent));
    try {
        m_lock = std::make_unique<FileLock>(file(QString::fromLatin1(kLockName)));
    } catch (const AppError &e) {
        QDir().rmdir(m_path);
        throw AppError(QStringLiteral("No folder for the join can be made in %1: %2").arg(parent, e.description()),
                       e.number());
    }
}

JoinFolder::~JoinFolder()
{
    m_lock.reset();
    RemoveFlatFolder(m_path);
}

QString JoinFolder::file(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

bool JoinFolder::allowsPrograms() const
{
    return FolderAllowsPrograms(m_path);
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
    const QDir dir(parent);
    for (const QString &name : OwnFoldersIn(parent, QString::fromLatin1(kJoinFolderPrefix))) {
        const QString folder = dir.filePath(name);
        const QString lockPath = QDir(folder).filePath(QString::fromLatin1(kLockName));
        const std::optional<FileState> lock = StateOf(lockPath);
        // No lock yet: a join that died before it took one, once it is old.
        const std::optional<FileState> born = lock ? lock : StateOf(folder);
        if (!born || std::time(nullptr) - born->modifiedNs / 1000000000 < kLockGraceSeconds)
            continue;
        if (lock && !FileLock::isFree(lockPath))
            continue; // its join or its encoder still runs
        RemoveNotedOutput(folder);
        RemoveFlatFolder(folder);
    }
}

void RemoveDeadJoins()
{
    try {
        RemoveLeftJoinFolders(TemporaryFolder());
    } catch (const AppError &) {
        // No temporary folder of ours: nothing was left in it.
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString folder = cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("marrowtune"));
    if (!folder.isEmpty() && IsFolder(folder))
        RemoveLeftJoinFolders(folder);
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
    m_tool = ProvisionTool(m_toolPath, tool).handle;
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
