#include "join/OutputCheck.h"

#include "base/ProgramLife.h"
#include "join/InputChecks.h"

#include <atomic>
#include <numeric>

namespace {

// Measures a file on a thread of its own while the event loop is served: a
// long file must not hold the window. A true stop() ends the measuring early
// (the result is then not ok).
AudioLength MeasureOffThread(const QString &path, MeasureMode mode, const QString &moduleFolder,
                             const std::function<bool()> &stop)
{
    std::atomic<bool> stopping{false};
    return RunServingEvents([&] { return MeasureAudio(path, mode, moduleFolder, &stopping); },
                            [&] {
                                if (stop())
                                    stopping = true;
                            });
}

} // namespace

OutputVerdict CheckJoinedFile(const QString &file, const JoinPlan &plan, const QList<AudioLength> &firstLooks,
                              const InputChecks &decoded, const Mp4Extras *mp4, const QString &moduleFolder,
                              const std::function<bool()> &stop, bool spliced)
{
    OutputVerdict verdict;
    const bool copy = plan.copies();
    for (qsizetype i = 0; i < firstLooks.size(); ++i)
        verdict.contributions << (copy ? CopiedSamples(firstLooks[i]) : SamplesAtRate(decoded.result(i), plan.rate));
    const qint64 total = std::accumulate(verdict.contributions.cbegin(), verdict.contributions.cend(), qint64(0));
    const qint64 least = total + (copy ? 0 : kEncoderDelay);
    const bool counted = copy || spliced;
    const AudioLength joined =
        MeasureOffThread(file, counted ? MeasureMode::CheckFirstFrame : MeasureMode::DecodeAll, moduleFolder, stop);
    if (stop()) {
        verdict.stopped = true;
        return verdict;
    }
    verdict.samples = counted ? CopiedSamples(joined) : joined.samples;
    if (!joined.ok)
        verdict.problem = QStringLiteral("The joined file is not usable: %1.").arg(joined.problem);
    else if (joined.sampleRate != plan.rate || verdict.samples < least
             || verdict.samples >= least + (copy ? 1 : kFrameSamples))
        verdict.problem = QStringLiteral("The joined file is %1 seconds long, but the files add up to %2 seconds.")
                              .arg(joined.seconds, 0, 'f', 3)
                              .arg(double(total) / plan.rate, 0, 'f', 3);
    // An MP4 file written at once has no ADTS stream to compare with: its
    // frame count was checked above.
    else if (mp4)
        verdict.problem =
            CheckMp4(file, JoinedStream{QString(), plan.rate, verdict.samples, 0, {}}, *mp4, moduleFolder);
    return verdict;
}
