#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class QLockFile;

// One window for the user: a later start of the program (Open With on three
// files starts it three times) hands its files to the window already open
// and ends. The first start holds a lock in a folder of the user's own and
// watches an inbox there; a later one leaves its paths in the inbox, a file
// per start, and waits until they are taken. Nothing here may keep the
// program from starting: where the folder cannot be used, every start is a
// first.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // folder: where the lock and the inbox live ("" for the default,
    // InstanceFolder()).
    explicit SingleInstance(QString folder = QString());
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock: true when this is the first start (or the folder
    // cannot be used), which then receives the later starts' paths.
    bool claim();
    // For a later start: leaves paths (made whole already) for the first and
    // waits until it took them. False when it did not within the time: the
    // first is ending or hangs; the paths are taken back.
    bool handOver(const QStringList &paths, std::chrono::milliseconds wait = std::chrono::seconds(10));
    // For the first: from now on each later start's paths arrive, those left
    // before this call first, in the order the starts left them.
    void listen();

    // The default folder: "marrowtune-instance" in the join's temporary
    // folder (TEMP, else this user's own folder in the system's).
    static QString InstanceFolder();

signals:
    void pathsArrived(const QStringList &paths);

private:
    void takeInbox();
    QString inbox() const;

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    bool m_usable = false;
    QFileSystemWatcher m_watcher;
    // Watchers miss changes on some file systems: a slow look as well.
    QTimer m_look;
};
