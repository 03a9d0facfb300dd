/*
 * Turns a join's progress into one bar share and a caption. ProgressMeter places each phase's own
 * fraction inside that phase's slice of the bar, and never moves the bar back until showIdle
 * resets it. EncoderProgress follows one or more encoder progress files and adds up the output
 * seconds they report. From that sum it derives the Joining share, a percent and an estimate of
 * time left, and passes them to the meter. Each reader keeps its read position and any unfinished
 * line between calls, so update can be called again and again as the files grow.
 */
#include "join/JoinProgress.h"

#include "base/AppInfo.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <cmath>
#include <utility>

namespace {

// A time left is only told once the share written makes it meaningful.
constexpr double kLeastShareForEstimate = 0.02;
// The estimate waits until both hold: at least 2% of the output is written and two seconds have
// passed.
constexpr qint64 kLeastMillisecondsForEstimate = 2000;
// How long a run goes before the text says how to stop it.
constexpr qint64 kStopHintAfterMilliseconds = 3000;

// Where each phase starts on the bar; the next one's start is its end.
double PhaseStart(ProgressReport::Phase phase)
{
    // The phase starts rise as 0, 0.10, 0.90 and 0.95; a value outside the switch falls back to 0.
    switch (phase) {
    case ProgressReport::Phase::Idle:
    case ProgressReport::Phase::CheckingInputs:
        return 0;
    case ProgressReport::Phase::Joining:
        return 0.10;
    case ProgressReport::Phase::CheckingOutput:
        return 0.90;
    case ProgressReport::Phase::WritingMp4:
        return 0.95;
    }
    return 0;
}

double PhaseEnd(ProgressReport::Phase phase)
{
    // Each phase ends where the next one starts, so WritingMp4 covers 0.95 to 1 and Idle spans
    // nothing.
    switch (phase) {
    case ProgressReport::Phase::Idle:
        return 0;
    case ProgressReport::Phase::CheckingInputs:
        return PhaseStart(ProgressReport::Phase::Joining);
    case ProgressReport::Phase::Joining:
        return PhaseStart(ProgressReport::Phase::CheckingOutput);
    case ProgressReport::Phase::CheckingOutput:
        return PhaseStart(ProgressReport::Phase::WritingMp4);
    case ProgressReport::Phase::WritingMp4:
        return 1;
    }
    return 1;
}

} // namespace

void ProgressMeter::show(ProgressReport::Phase phase, double done, const QString &text, std::optional<double> runShare,
                         std::optional<qint64> secondsLeft)
{
    const double start = PhaseStart(phase);
    // Example: CheckingOutput with done 0.5 gives 0.90 + 0.05 × 0.5 = 0.925. A lower result, such
    // as a later call showing an earlier phase, leaves m_share as it was.
    m_share = std::max(m_share, start + (PhaseEnd(phase) - start) * std::clamp(done, 0.0, 1.0));
    m_host.showProgress({phase, m_share, runShare, secondsLeft, text});
}

void ProgressMeter::showIdle()
{
    // Resetting here lets the next join's bar start low again, since show only ever raises the
    // share.
    m_share = 0;
    m_host.showProgress(
        {ProgressReport::Phase::Idle, 0, std::nullopt, std::nullopt, QString::fromLatin1(kIdleProgressCaption)});
}

EncoderProgress::EncoderProgress(const QStringList &files, double totalSeconds, int count, bool copying,
                                 QString stopHint, std::function<qint64()> elapsed)
    : m_totalSeconds(totalSeconds), m_count(count), m_copying(copying), m_stopHint(std::move(stopHint)),
      m_elapsed(std::move(elapsed))
{
    for (const QString &file : files)
        m_readers.append({file, 0, QByteArray(), 0});
    // When no clock is given, a shared timer started here measures from construction; the
    // shared_ptr keeps it alive inside the copied lambda.
    if (!m_elapsed) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        m_elapsed = [clock] { return clock->elapsed(); };
    }
}

QString EncoderProgress::durationText(qint64 seconds)
{
    // Anything under one second shows as "1 s". For example, 3725 gives "1 h 2 min", with the
    // seconds dropped.
    seconds = std::max<qint64>(seconds, 1);
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString EncoderProgress::runText(int count, bool copying, std::optional<int> percent, std::optional<qint64> secondsLeft)
{
    QString text = copying ? QStringLiteral("Joining %1 file(s) without re-encoding.. please wait.").arg(count)
                           : QStringLiteral("Joining %1 file(s).. please wait.").arg(count);
    if (percent)
        text += QStringLiteral(" %1 %").arg(*percent);
    if (percent && secondsLeft)
        text += QStringLiteral(" - about %1 left").arg(durationText(*secondsLeft));
    return text;
}

QString EncoderProgress::text(std::optional<int> percent, std::optional<qint64> secondsLeft) const
{
    QString text = runText(m_count, m_copying, percent, secondsLeft);
    if (!m_stopHint.isEmpty() && m_elapsed() >= kStopHintAfterMilliseconds)
        text += QStringLiteral(" (") + m_stopHint + QLatin1Char(')');
    return text;
}

void EncoderProgress::Reader::read()
{
    // The file only grows: read what was added, keep a line not yet ended.
    QFile in(file);
    // A file that does not exist yet or cannot be read leaves the reader unchanged, to be tried
    // again on the next update.
    if (!in.open(QIODevice::ReadOnly) || !in.seek(readTo))
        return;
    const QByteArray added = in.readAll();
    readTo += added.size();
    partial += added;
    // Only complete lines are parsed; the bytes after the last newline wait in partial for the
    // rest of their line.
    const qsizetype end = partial.lastIndexOf('\n');
    if (end < 0)
        return;
    const QList<QByteArray> lines = partial.left(end).split('\n');
    partial.remove(0, end + 1);
    for (const QByteArray &line : lines) {
        // Microseconds of output written; "N/A" before the first frame.
        if (line.startsWith("out_time_us=")) {
            bool ok = false;
            // 12 is the length of "out_time_us=". "N/A" fails the conversion and leaves written
            // unchanged.
            const qint64 us = line.mid(12).trimmed().toLongLong(&ok);
            if (ok && us >= 0)
                written = double(us) / 1e6;
        }
    }
}

void EncoderProgress::update(ProgressMeter &meter)
{
    double written = 0;
    for (Reader &reader : m_readers) {
        reader.read();
        // Each reader follows its own file, and their seconds add up toward the one total.
        written += reader.written;
    }

    std::optional<double> share;
    std::optional<int> percent;
    std::optional<qint64> left;
    // With no known total there is no share, percent or estimate, and the bar does not advance
    // within the phase.
    if (m_totalSeconds > 0) {
        share = std::clamp(written / m_totalSeconds, 0.0, 1.0);
        percent = static_cast<int>(std::floor(*share * 100));
        const qint64 elapsed = m_elapsed();
        if (*share >= kLeastShareForEstimate && elapsed >= kLeastMillisecondsForEstimate)
            left = std::llround(double(elapsed) / 1000 * (1 - *share) / *share);
    }
    meter.show(ProgressReport::Phase::Joining, share.value_or(0), text(percent, left), share, left);
}
