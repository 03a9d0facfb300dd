#pragma once

#include "join/MediaProbe.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QAbstractEventDispatcher;

// Measures a join's inputs on threads of its own (one per core), in list
// order: their first look while the list is gone through, and a full decode
// while the encoder runs, where a damaged frame anywhere fails the join and
// the decoded lengths give the output's exact expected length. Once an input
// fails, no later one is started. The waits serve the event loop.
class InputChecks
{
public:
    // Inputs whose first look (in firstLooks, by index) counted the samples
    // the decoder gives are not decoded again: the encoder decodes them, and
    // stops at a damaged frame itself. Their result is that look, with the
    // count as the decoded length.
    // Throws AppError when not one thread can be started.
    InputChecks(QStringList paths, MeasureMode mode, QString moduleFolder, const QList<AudioLength> &firstLooks = {});
    // Stops what still runs and waits for it.
    ~InputChecks();
    InputChecks(const InputChecks &) = delete;
    InputChecks &operator=(const InputChecks &) = delete;

    // Waits for input i's result; false when stop() said to stop first (the
    // checks then stop too).
    bool waitFor(qsizetype i, const std::function<bool()> &stop);
    // Waits for every check to end; stops them early when stop() says so.
    void finish(const std::function<bool()> &stop);
    // True once input i's check has ended (its result is then there).
    bool done(qsizetype i) const { return m_done[size_t(i)]; }
    // The first input in list order that failed, once one did.
    std::optional<qsizetype> failed() const;
    const AudioLength &result(qsizetype i) const { return m_results[size_t(i)]; }

private:
    void work();
    void check(qsizetype i);

    const QStringList m_paths;
    const MeasureMode m_mode;
    const QString m_moduleFolder;
    std::vector<AudioLength> m_results;
    std::atomic<bool> m_stop{false};
    // The earliest failed input so far, or -1.
    std::atomic<qsizetype> m_failed{-1};
    // Set once input i's check has ended (or was passed over).
    std::unique_ptr<std::atomic<bool>[]> m_done;
    // The next input a thread takes: the list is gone through in order.
    std::atomic<qsizetype> m_next{0};
    // Woken when a check ends, so a wait ends at once.
    QAbstractEventDispatcher *m_waiter = nullptr;
    std::vector<std::thread> m_threads;
};
