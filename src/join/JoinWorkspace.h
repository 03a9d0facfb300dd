#pragma once

#include "base/FileSystem.h"
#include "base/WorkFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct WaitOptions;

// Where a join works: a folder of its own, the carried tool placed in it,
// and copies of inputs the encoder cannot read by their own path.

// The join's temporary folder: TEMP when it is set and not empty, used as it
// is; otherwise this user's own folder inside the system temporary folder,
// created with mode 0700. Throws AppError when that folder cannot be made or
// is not this user's alone.
QString TemporaryFolder();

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
    qintptr lockFd() const { return m_lock ? m_lock->handle() : -1; }
    // True when programs can be started from the folder (its file system is
    // not mounted noexec).
    bool allowsPrograms() const;
    // Notes a temporary output of the join, for a later join to remove should
    // this one end without its clean-up. Throws AppError.
    void recordOutput(const QString &temporaryOutput);

private:
    QString m_path;
    std::unique_ptr<FileLock> m_lock;
    QStringList m_outputs;
};

// Removes the join folders in parent whose join and encoder are gone (their
// lock is free), together with the temporary outputs each recorded. Never
// fails.
void RemoveLeftJoinFolders(const QString &parent);

// RemoveLeftJoinFolders where joins work: the temporary folder and, when
// there is one, the cache's; for a start of the window, so that a join
// killed with its program leaves nothing in sight until the next join.
// Never fails.
void RemoveDeadJoins();

// A private folder for join folders under the user's cache folder
// (XDG_CACHE_HOME), for when the temporary folder does not allow programs to
// run. Throws AppError when it cannot be made or is not this user's alone.
QString CacheJoinParent();

// One join's workspace: its folder in the temporary folder (or, where that
// does not allow programs, in the cache folder), with the folders left by
// dead joins removed first, and the carried tool placed in it.
class JoinWorkspace
{
public:
    // Throws AppError.
    explicit JoinWorkspace(const QByteArray &tool);

    JoinFolder &folder() { return *m_folder; }
    QString file(const QString &name) const { return m_folder->file(name); }
    // How the tool runs here: from the checked file, with the log in the
    // folder and the folder's lock held; stop() ends a run.
    WaitOptions toolRun(std::function<bool()> stop) const;
    QString toolPath() const { return m_toolPath; }
    // The path the encoder reads input by: the input itself, or a copy in the
    // folder when its path holds a line break. Throws AppError.
    QString readablePath(const QString &input) const;

private:
    std::unique_ptr<JoinFolder> m_folder;
    QString m_toolPath;
    FileHandle m_tool;
};
