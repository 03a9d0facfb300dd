#include "join/InputChecks.h"

#include "base/AppError.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

// How often a wait asks whether to stop.
constexpr int kStopPollMilliseconds = 10;

} // namespace

InputChecks::InputChecks(QStringList paths, MeasureMode mode, QString moduleFolder,
                         const QList<AudioLength> &firstLooks)
    : m_paths(std::move(paths)), m_mode(mode), m_moduleFolder(std::move(moduleFolder)),
      m_results(size_t(m_paths.size())), m_done(new std::atomic<bool>[size_t(m_paths.size())]),
      m_waiter(QAbstractEventDispatcher::instance())
{
    qsizetype toCheck = 0;
    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        const bool counted = mode == MeasureMode::DecodeAll && i < firstLooks.size() && firstLooks[i].ok
            && firstLooks[i].countedSamples >= 0;
        if (counted) {
            AudioLength &result = m_results[size_t(i)];
            result = firstLooks[i];
            result.samples = result.countedSamples;
            result.seconds = double(result.samples) / result.sampleRate;
        }
        m_done[size_t(i)] = counted;
        toCheck += counted ? 0 : 1;
    }
    const qsizetype wanted = std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), toCheck);
    // A system out of threads (a process limit, no memory for a stack) lets
    // fewer start; the checks go on with those that did.
    QString refusal;
    for (qsizetype t = 0; t < wanted; ++t) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &e) {
            refusal = QString::fromLocal8Bit(e.code().message());
            break;
        }
    }
    if (m_threads.empty() && wanted > 0)
        throw AppError(QStringLiteral("The files cannot be read: the system lets this program start no thread to "
                                      "read them (%1). Please close some programs, or raise this user's limits, and "
                                      "try again.")
                           .arg(refusal),
                       AppError::General);
}

InputChecks::~InputChecks()
{
    m_stop = true;
    for (std::thread &thread : m_threads)
        thread.join();
}

void InputChecks::work()
{
    for (qsizetype i = m_next++; i < m_paths.size(); i = m_next++) {
        if (m_done[size_t(i)])
            continue; // counted
        check(i);
        m_done[size_t(i)] = true;
        if (m_waiter)
            m_waiter->wakeUp();
    }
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
    if (m_done[size_t(i)])
        return true;
    // The end of a check wakes the event loop; the tick makes sure stop() is
    // asked now and then, whatever else happens.
    QTimer tick;
    tick.start(kStopPollMilliseconds);
    while (!m_done[size_t(i)]) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (stop()) {
            m_stop = true;
            return false;
        }
    }
    return true;
}

void InputChecks::finish(const std::function<bool()> &stop)
{
    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        // Once stopping, what is left ends soon: the waits go on without asking.
        if (!waitFor(i, m_stop ? std::function<bool()>([] { return false; }) : stop))
            --i;
    }
}

std::optional<qsizetype> InputChecks::failed() const
{
    const qsizetype failed = m_failed;
    return failed >= 0 ? std::optional<qsizetype>(failed) : std::nullopt;
}
