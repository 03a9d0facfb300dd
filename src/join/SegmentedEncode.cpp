/*
 * Runs one encoder child process per segment of the joined stream, then splices their ADTS outputs
 * into one file. The constructor fixes the plan and the segments. run() starts the encoders in
 * segment order, up to m_jobs at once, as the inputs' exact lengths become known, and records the
 * failing run's log and inputs. After a run that succeeds, splice() appends each segment file's
 * kept frames in order. Each segment's join list or graph, progress file, log and output are kept
 * in the workspace under names numbered from 1.
 */
#include "join/SegmentedEncode.h"

#include "base/ChildProcess.h"
#include "base/FileSystem.h"
#include "base/ProgramLife.h"
#include "join/JoinFiles.h"
#include "join/JoinWorkspace.h"
#include "join/probe/StreamForm.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace {

// How often the encoders are looked at; the window is served between.
constexpr int kPollMilliseconds = 20;
// Files an encoder holds open besides its inputs: its standard ones, its
// log, the lock, its libraries, its outputs.
constexpr qint64 kToolsOwnFiles = 64;
// The most bytes an ADTS frame header takes (with its checksum).
constexpr qint64 kAdtsHeaderBytes = 9;

// Segment k counts from 0 but is numbered k + 1 in file names, so segment 0 writes
// "segment-1.aac".
QString Numbered(const char *pattern, qsizetype k)
{
    return QString::fromLatin1(pattern).arg(k + 1);
}

} // namespace

// A jobs value below 1 becomes 1. Any join method other than OneDecoder becomes DecoderPerInput,
// so every segment reads its inputs in one of these two ways.
SegmentedEncode::SegmentedEncode(const JoinWorkspace &workspace, JoinPlan plan, QString encoderName,
                                 QList<EncoderInput> inputs, QList<qint64> estimates, QList<Segment> segments, int jobs)
    : m_workspace(workspace), m_plan(std::move(plan)), m_encoderName(std::move(encoderName)),
      m_inputs(std::move(inputs)), m_estimates(std::move(estimates)), m_segments(std::move(segments)),
      m_jobs(std::max(1, jobs))
{
    // Inputs that one decoder reads in turn are read so in each segment too;
    // a copy's frames are never split.
    if (m_plan.method != JoinMethod::OneDecoder)
        m_plan.method = JoinMethod::DecoderPerInput;
}

QString SegmentedEncode::segmentFile(qsizetype k)
{
    return Numbered("segment-%1.aac", k);
}

QStringList SegmentedEncode::progressFiles() const
{
    QStringList files;
    for (qsizetype k = 0; k < m_segments.size(); ++k)
        files << m_workspace.file(Numbered("joinprogress-%1.txt", k));
    return files;
}

// Each encoder encodes its warm-up, its segment and its tail. For example, start 1,440,000, warmUp
// 576,000, end 2,880,000 and tail 4,096 give 2,020,096 samples, about 42.1 s at 48,000 Hz. A rate
// of 0 gives 0 rather than dividing by it.
double SegmentedEncode::encodeSeconds() const
{
    qint64 samples = 0;
    for (const Segment &segment : m_segments)
        samples += segment.end + segment.tail - segment.encodeFrom();
    return m_plan.rate > 0 ? double(samples) / m_plan.rate : 0;
}

// Writes segment k's join file as a side effect before building the command. With OneDecoder, the
// list names the inputs, and skip and take go into the job. Otherwise the graph itself carries
// skip and take.
QStringList SegmentedEncode::arguments(qsizetype k, const SegmentInputs &inputs) const
{
    // first and last are inclusive indices, hence the + 1.
    const QList<EncoderInput> read = m_inputs.mid(inputs.first, inputs.last - inputs.first + 1);
    EncoderJob job{m_plan,
                   m_encoderName,
                   read,
                   QString(),
                   m_workspace.file(Numbered("joinprogress-%1.txt", k)),
                   nullptr,
                   OutputFormat::Aac,
                   m_workspace.file(segmentFile(k))};
    if (m_plan.method == JoinMethod::OneDecoder) {
        job.joinFile = m_workspace.file(Numbered("joinlist-%1.txt", k));
        WriteFileReplacing(job.joinFile, ConcatList(read, false));
        job.skip = inputs.skip;
        job.take = inputs.take;
    } else {
        job.joinFile = m_workspace.file(Numbered("joingraph-%1.txt", k));
        WriteFileReplacing(job.joinFile, JoinGraph(read, m_plan, inputs.skip, inputs.take));
    }
    return JoinArguments(job);
}

RunResult SegmentedEncode::run(const std::function<std::optional<qint64>(qsizetype)> &exactLength,
                               const std::function<bool()> &stop, const std::function<void()> &onPoll)
{
    const WaitOptions tool = m_workspace.toolRun({});
    struct Running
    {
        qsizetype segment;
        SegmentInputs inputs;
        std::unique_ptr<ChildProcess> child;
    };
    std::vector<Running> running;
    const auto stopAll = [&running] {
        for (Running &r : running)
            r.child->stop();
        running.clear();
    };
    QList<qint64> known;
    qsizetype next = 0;
    qsizetype done = 0;
    for (;;) {
        // Lengths are asked for in input order, and the loop stops at the first one still unknown.
        // known is therefore always a prefix of the inputs.
        while (known.size() < m_inputs.size()) {
            const std::optional<qint64> length = exactLength(known.size());
            if (!length)
                break;
            known << *length;
        }
        // The next segments start, in order, as soon as their inputs are known.
        while (next < m_segments.size() && qsizetype(running.size()) < m_jobs) {
            // A segment whose inputs cannot yet be placed holds back every later one, even when
            // job slots are free, so segments always start in order.
            const std::optional<SegmentInputs> inputs = InputsOf(m_segments[next], known, m_estimates);
            if (!inputs)
                break;
            // Each of its inputs is open at once.
            AllowOpenFiles(inputs->last - inputs->first + 1 + kToolsOwnFiles);
            auto child = std::make_unique<ChildProcess>();
            // m_log follows the last encoder started, until a failure points it at the failing
            // one.
            m_log = m_workspace.file(Numbered("joinlog-%1.txt", next));
            int systemError = 0;
            if (const int err = child->start(
                    {m_workspace.toolPath(), arguments(next, *inputs), m_log, tool.programFd, tool.keepOpenFd},
                    &systemError)) {
                // A start failure stops the encoders already running and returns NotStarted with
                // both error codes.
                stopAll();
                return {RunResult::Status::NotStarted, 0, err, systemError, 0};
            }
            running.push_back({next++, *inputs, std::move(child)});
        }
        for (auto it = running.begin(); it != running.end();) {
            int exitCode = 0;
            int signal = 0;
            const ChildProcess::State state = it->child->poll(exitCode, signal);
            if (state == ChildProcess::State::Running) {
                ++it;
                continue;
            }
            // A child whose state cannot be read counts as failed (Lost). So does a nonzero exit
            // code or any signal.
            if (state == ChildProcess::State::Unknown || exitCode != 0 || signal != 0) {
                // One failed: the others' work is lost anyway.
                m_log = m_workspace.file(Numbered("joinlog-%1.txt", it->segment));
                m_failed = it->inputs;
                stopAll();
                if (state == ChildProcess::State::Unknown)
                    return {RunResult::Status::Lost, 0, 0, 0, 0};
                return {RunResult::Status::Exited, exitCode, 0, 0, signal};
            }
            // A clean exit frees a job slot for the next pass.
            it = running.erase(it);
            ++done;
        }
        // This is reached only after every segment has finished cleanly.
        if (done == m_segments.size())
            return {RunResult::Status::Exited, 0, 0, 0, 0};
        DoEvents();
        if (onPoll)
            onPoll();
        if (stop()) {
            stopAll();
            return {RunResult::Status::Stopped, 0, 0, 0, 0};
        }
        // Between polls the wait goes to the first running child's pause. When nothing runs yet,
        // because lengths are still unknown, the loop sleeps half the poll interval instead.
        if (!running.empty())
            running.front().child->pause(kPollMilliseconds);
        else
            QThread::msleep(kPollMilliseconds / 2);
    }
}

// The stop callback is checked on the serving side and only sets an atomic flag. The worker reads
// that flag between segment files, so a stop takes effect after the segment being written.
StageResult SegmentedEncode::splice(QFileDevice &out, const std::function<bool()> &stop) const
{
    std::atomic<bool> stopping{false};
    return RunServingEvents(
        [&]() -> StageResult {
            for (qsizetype k = 0; k < m_segments.size(); ++k) {
                if (stopping)
                    return JoinFailure::stop();
                const Segment &segment = m_segments[k];
                // A result of 0 counts as a failure too. For example, the last segment (count -1)
                // whose file has no frames past firstFrame() falls through.
                if (AppendAdtsFrames(m_workspace.file(segmentFile(k)), segment.firstFrame(), segment.keptFrames(), out)
                    >= 1)
                    continue;
                // A write that failed is the output's fault, not the part's.
                if (out.error() != QFileDevice::NoError)
                    return JoinFailure::failed(
                        QStringLiteral("The joined file cannot be written: %1.").arg(out.errorString()));
                return JoinFailure::failed(QStringLiteral("The encoder of part %1 of %2 gave too few frames.")
                                               .arg(k + 1)
                                               .arg(m_segments.size()));
            }
            if (!out.flush())
                return JoinFailure::failed(
                    QStringLiteral("The joined file cannot be written: %1.").arg(out.errorString()));
            return std::nullopt;
        },
        [&] {
            if (stop())
                stopping = true;
        });
}

// Peeks each frame's header, then reads the whole frame by the length the header gives. Frames
// before first are read and dropped. With first 13 and count 100, frames 0 to 12 are skipped, 13
// to 112 are written, and the loop ends at 100 written.
qint64 AppendAdtsFrames(const QString &from, qint64 first, qint64 count, QIODevice &out)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    qint64 frame = 0;
    qint64 written = 0;
    while (count < 0 || written < count) {
        const QByteArray head = in.peek(kAdtsHeaderBytes);
        // An empty peek means the file's end, which stops the loop even before count is reached.
        if (head.isEmpty())
            break;
        const std::optional<AdtsHeader> header =
            ParseAdts(reinterpret_cast<const uint8_t *>(head.constData()), head.size());
        if (!header)
            return -1;
        const QByteArray bytes = in.read(header->length);
        if (bytes.size() != header->length)
            return -1;
        if (frame++ >= first) {
            if (out.write(bytes) != bytes.size())
                return -1;
            ++written;
        }
    }
    // With count -1 every frame to the end is written, and the result may be 0. Otherwise, falling
    // short of count is -1.
    return count >= 0 && written < count ? -1 : written;
}
