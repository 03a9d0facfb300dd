#include "app/SingleInstance.h"

#include "base/AppError.h"
#include "base/WorkFiles.h"
#include "join/JoinWorkspace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QThread>

namespace {

constexpr char kPathsSuffix[] = ".paths";
constexpr int kLookMilliseconds = 1000;
constexpr int kWaitStepMilliseconds = 50;

} // namespace

SingleInstance::SingleInstance(QString folder) : m_folder(std::move(folder))
{
    try {
        if (m_folder.isEmpty())
            m_folder = InstanceFolder();
        const QString remedy = QStringLiteral("Please remove it.");
        MakePrivateFolder(m_folder, remedy);
        MakePrivateFolder(inbox(), remedy);
        m_usable = true;
    } catch (const AppError &) {
        // A folder someone else holds, a full disk: every start opens its own window.
        m_usable = false;
    }
    m_look.setInterval(kLookMilliseconds);
    connect(&m_look, &QTimer::timeout, this, &SingleInstance::takeInbox);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &SingleInstance::takeInbox);
}

SingleInstance::~SingleInstance()
{
    if (m_lock && m_lock->isLocked()) {
        m_lock.reset();
        // Only once empty: a later start may be leaving its paths right now.
        QDir().rmdir(inbox());
        QDir().rmdir(m_folder);
    }
}

QString SingleInstance::InstanceFolder()
{
    return QDir(TemporaryFolder()).filePath(QStringLiteral("marrowtune-instance"));
}

QString SingleInstance::inbox() const
{
    return QDir(m_folder).filePath(QStringLiteral("inbox"));
}

bool SingleInstance::claim()
{
    if (!m_usable)
        return true;
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("lock")));
    // Held as long as the window is open, however long: stale only once its
    // program is gone.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    // Left by a program killed earlier whose process number this one has
    // now (numbers come round again, under Wine soon): not a living holder.
    qint64 holder = 0;
    if (m_lock->error() == QLockFile::LockFailedError && m_lock->getLockInfo(&holder, nullptr, nullptr)
        && holder == QCoreApplication::applicationPid() && m_lock->removeStaleLockFile() && m_lock->tryLock(0))
        return true;
    // One that cannot be read or made at all is no reason not to start.
    return m_lock->error() == QLockFile::PermissionError || m_lock->error() == QLockFile::UnknownError;
}

bool SingleInstance::handOver(const QStringList &paths, std::chrono::milliseconds wait)
{
    if (!m_usable)
        return false;
    // Named by the time and the process: the first takes them in order.
    const QString name = QStringLiteral("%1-%2")
                             .arg(QDateTime::currentMSecsSinceEpoch(), 16, 10, QLatin1Char('0'))
                             .arg(QCoreApplication::applicationPid());
    const QDir box(inbox());
    const QString part = box.filePath(name + QStringLiteral(".part"));
    const QString left = box.filePath(name + QLatin1String(kPathsSuffix));
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A NUL cannot be part of a path.
    const bool written = file.write(paths.join(QChar(0)).toUtf8()) >= 0 && file.flush();
    file.close();
    if (!written || !QFile::rename(part, left)) {
        QFile::remove(part);
        return false;
    }
    for (auto waited = std::chrono::milliseconds(0); waited < wait;
         waited += std::chrono::milliseconds(kWaitStepMilliseconds)) {
        if (!QFile::exists(left))
            return true;
        QThread::msleep(kWaitStepMilliseconds);
    }
    // Taken back, unless the first took it at this very moment.
    return !QFile::remove(left);
}

void SingleInstance::listen()
{
    if (!m_usable)
        return;
    m_watcher.addPath(inbox());
    m_look.start();
    takeInbox();
}

void SingleInstance::takeInbox()
{
    QDir box(inbox());
    const QStringList names = box.entryList({QLatin1Char('*') + QLatin1String(kPathsSuffix)}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // Renamed first: the start that left it can no longer take it back.
        const QString taken = box.filePath(name + QStringLiteral(".taken"));
        if (!QFile::rename(box.filePath(name), taken))
            continue;
        QFile file(taken);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        QFile::remove(taken);
        QStringList paths = QString::fromUtf8(bytes).split(QChar(0));
        paths.removeAll(QString());
        emit pathsArrived(paths);
    }
}
