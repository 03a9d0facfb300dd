#include "join/EncoderStage.h"

#include "base/AppError.h"
#include "base/ProgramLife.h"
#include "join/EncoderRun.h"
#include "join/EncoderSlots.h"
#include "join/InputChecks.h"
#include "join/JoinFiles.h"
#include "join/JoinWorkspace.h"
#include "join/SegmentPlan.h"
#include "join/SegmentedEncode.h"
#include "join/TemporaryOutput.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <cmath>

EncoderStage::EncoderStage(const JoinWorkspace &workspace, const EncoderJob &job, const QList<AudioLength> &firstLooks,
                           int jobs, EncoderSlots *slots, double leastSegmentSeconds)
    : m_workspace(workspace), m_job(job), m_slots(slots)
{
    QList<qint64> estimates;
    for (const AudioLength &input : firstLooks) {
        m_inputSeconds += input.seconds;
        // Exact where the first look counted the samples.
        AudioLength counted = input;
        counted.samples = input.countedSamples;
        estimates << (input.countedSamples >= 0 ? SamplesAtRate(counted, job.plan.rate)
                                                : std::llround(input.seconds * job.plan.rate));
    }
    // A copy is as fast as the disk: nothing to share.
    if (job.plan.copies() || job.mp4)
        return;
    const QList<Segment> segments =
        PlanSegments(estimates, JoinSegmentPolicy(job.plan.rate, encodersFor(jobs), leastSegmentSeconds));
    if (segments.size() > 1)
        m_segments = std::make_unique<SegmentedEncode>(workspace, job.plan, job.encoderName, job.inputs, estimates,
                                                       segments, encodersFor(jobs));
}

EncoderStage::~EncoderStage() = default;

int EncoderStage::encodersFor(int jobs)
{
    const int cores = std::max(1, QThread::idealThreadCount());
    return std::min(jobs > 0 ? jobs : cores, mostEncoders());
}

int EncoderStage::mostEncoders()
{
    // Beyond a few encoders per core they only take turns, each holding its
    // memory; a larger count asked for is slower, not faster.
    constexpr int kEncodersPerCore = 4;
    return kEncodersPerCore * std::max(1, QThread::idealThreadCount());
}

qsizetype EncoderStage::encoders() const
{
    return m_segments ? m_segments->segments() : 1;
}

QStringList EncoderStage::progressFiles() const
{
    return m_segments ? m_segments->progressFiles() : QStringList{m_job.progressFile};
}

double EncoderStage::encodeSeconds() const
{
    return m_segments ? m_segments->encodeSeconds() : m_inputSeconds;
}

EncoderSlot::EncoderSlot(EncoderSlots *slots, const std::function<bool()> &stop) : m_slots(slots)
{
    constexpr unsigned long kWaitMilliseconds = 20;
    while (m_slots && !m_slots->tryTake()) {
        DoEvents();
        if (stop())
            return;
        QThread::msleep(kWaitMilliseconds);
    }
    m_held = true;
}

EncoderSlot::~EncoderSlot()
{
    if (m_slots && m_held)
        m_slots->give();
}

RunResult EncoderStage::run(const InputChecks &decoded, const std::function<bool()> &stop)
{
    // A copy is the disk's work: it takes no encoder's slot.
    const EncoderSlot slot(m_job.plan.copies() ? nullptr : m_slots, stop);
    if (!slot.held())
        return {RunResult::Status::Stopped, 0, 0, 0, 0};
    if (!m_segments)
        return RunEncoder(m_workspace, JoinArguments(m_job), stop);
    const int rate = m_job.plan.rate;
    return m_segments->run(
        [&decoded, rate](qsizetype i) -> std::optional<qint64> {
            if (!decoded.done(i) || !decoded.result(i).ok)
                return std::nullopt;
            return SamplesAtRate(decoded.result(i), rate);
        },
        stop);
}

QString EncoderStage::log() const
{
    return m_segments ? m_segments->log() : m_workspace.file(JoinFileNames::log());
}

std::optional<std::pair<qsizetype, AudioLength>>
EncoderStage::damagedInput(const RunResult &run, const QString &moduleFolder, const std::function<bool()> &stop) const
{
    // An encoder killed, or never started, read nothing wrong.
    if (run.status != RunResult::Status::Exited || run.exitCode == 0 || run.signal != 0)
        return std::nullopt;
    // The encoder says only that a frame failed, not in which input: the
    // inputs its run read are decoded in order, up to the first that fails.
    const std::optional<SegmentInputs> failed =
        m_segments ? m_segments->failedInputs() : SegmentInputs{0, m_job.inputs.size() - 1};
    if (!failed)
        return std::nullopt;
    QStringList paths;
    for (qsizetype i = failed->first; i <= failed->last; ++i)
        paths << m_job.inputs[i].path;
    InputChecks again(paths, MeasureMode::DecodeAll, moduleFolder);
    again.finish(stop);
    const std::optional<qsizetype> damaged = again.failed();
    if (!damaged || stop())
        return std::nullopt;
    return std::make_pair(failed->first + *damaged, again.result(*damaged));
}

StageResult EncoderStage::finish(const TemporaryOutput &output, const std::function<bool()> &stop) const
{
    if (!m_segments)
        return std::nullopt;
    // Through the output's folder as it is held open, not by the path it
    // had when the run started: the folder may have moved since.
    QFile out;
    try {
        output.openForWriting(out);
    } catch (const AppError &e) {
        return JoinFailure::failed(QStringLiteral("The joined file cannot be written: %1.").arg(e.description()));
    }
    return m_segments->splice(out, stop);
}
