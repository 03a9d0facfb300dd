#include "join/InputChecks.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

// How often a wait asks whether to stop.
constexpr int kStopPollMilliseconds = 10;

// Serves the event loop until future has finished or stop() says to stop;
// true when it finished. The future's end wakes the wait at once.
bool ServeEventsUntil(const QFuture<void> &future, const std::function<bool()> &stop)
{
    if (future.isFinished())
        return true;
    QFutureWatcher<void> watcher;
    watcher.setFuture(future);
    QTimer tick;
    tick.start(kStopPollMilliseconds);
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (stop())
            return false;
    }
    return true;
}

} // namespace

InputChecks::InputChecks(QStringList paths, MeasureMode mode, QString moduleFolder)
    : m_paths(std::move(paths)), m_mode(mode), m_moduleFolder(std::move(moduleFolder)),
      m_results(size_t(m_paths.size()))
{
    // The pool starts its tasks in the order they came: input by input.
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    for (qsizetype i = 0; i < m_paths.size(); ++i)
        m_checks << QtConcurrent::run(&m_pool, [this, i] { check(i); });
}

InputChecks::~InputChecks()
{
    m_stop = true;
    m_pool.waitForDone();
}

void InputChecks::check(qsizetype i)
{
    const qsizetype failed = m_failed;
    if (m_stop || (failed >= 0 && failed < i))
        return; // a failure before it makes this input's check pointless
    AudioLength &result = m_results[size_t(i)];
    result = MeasureAudio(m_paths[i], m_mode, m_moduleFolder, &m_stop);
    if (result.ok || m_stop)
        return;
    // The earliest failure in list order is the one reported.
    qsizetype seen = m_failed;
    while ((seen < 0 || seen > i) && !m_failed.compare_exchange_weak(seen, i)) {}
}

bool InputChecks::waitFor(qsizetype i, const std::function<bool()> &stop)
{
    if (ServeEventsUntil(m_checks[i], stop))
        return true;
    m_stop = true;
    return false;
}

void InputChecks::finish(const std::function<bool()> &stop)
{
    // Once stopping, what is left ends soon: the waits go on without asking.
    bool stopping = false;
    const auto stopNow = [&] { return !stopping && stop(); };
    for (const QFuture<void> &future : std::as_const(m_checks)) {
        while (!ServeEventsUntil(future, stopNow)) {
            stopping = true;
            m_stop = true;
        }
    }
}

std::optional<qsizetype> InputChecks::failed() const
{
    const qsizetype failed = m_failed;
    return failed >= 0 ? std::optional<qsizetype>(failed) : std::nullopt;
}
