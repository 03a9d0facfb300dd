#include "join/SegmentPlan.h"

#include "join/JoinPlan.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr qint64 kWarmUpSeconds = 12;
constexpr qint64 kTailFrames = 4;
constexpr int kMostInputs = 64;
// Decoding and resampling a second of MP3 takes about a fifth of what
// encoding it takes.
constexpr double kDecodeShare = 0.2;

qint64 WholeFrames(qint64 samples)
{
    return (samples + kFrameSamples - 1) / kFrameSamples * kFrameSamples;
}

} // namespace

qint64 Segment::firstFrame() const
{
    // An encoder's first frame is its priming: the output keeps it only at
    // the stream's start.
    return start == 0 ? 0 : warmUp / kFrameSamples + 1;
}

qint64 Segment::keptFrames() const
{
    if (last)
        return -1;
    return (end - start) / kFrameSamples + (start == 0 ? 1 : 0);
}

SegmentPolicy JoinSegmentPolicy(int rate, int jobs, double leastSeconds)
{
    return {jobs,
            WholeFrames(kWarmUpSeconds * rate),
            kTailFrames * kFrameSamples,
            std::llround(leastSeconds * rate),
            kMostInputs,
            kDecodeShare,
            WholeFrames(rate / 2)};
}

namespace {

// Where a segment's warm-up starts, from from: moved to just after the end
// of the input it falls in when the policy finds that cheaper.
qint64 SnappedStart(qint64 from, const QList<qint64> &lengths, const SegmentPolicy &policy)
{
    if (policy.decodeShare <= 0)
        return from;
    qint64 before = 0;
    for (const qint64 length : lengths) {
        if (before + length > from) {
            const qint64 next = WholeFrames(before + length + policy.snapMargin);
            return next - from < policy.decodeShare * double(from - before) ? next : from;
        }
        before += length;
    }
    return from;
}

} // namespace

QList<Segment> PlanSegments(const QList<qint64> &lengths, const SegmentPolicy &policy)
{
    const qint64 total = std::accumulate(lengths.cbegin(), lengths.cend(), qint64(0));
    qint64 count = policy.jobs;
    if (policy.mostInputs > 0)
        count = std::max<qint64>(count, (lengths.size() + policy.mostInputs - 1) / policy.mostInputs);
    if (policy.leastLength > 0)
        count = std::min(count, total / policy.leastLength);
    // One encoder at a time still takes many inputs in parts: each part's
    // inputs are open at once.
    if (count < 2)
        return {Segment{0, total, 0, 0, true}};
    // Every encoder gets the same work: the segments after the first are
    // shorter by the warm-up they encode besides.
    const qint64 warmUp = std::min(policy.warmUp, total / (2 * count));
    const qint64 work = (total + (count - 1) * warmUp) / count;
    QList<Segment> segments;
    qint64 start = 0;
    for (qint64 k = 1; k <= count; ++k) {
        const bool last = k == count;
        // Cuts at whole frames.
        const qint64 cut = work + (k - 1) * (work - warmUp);
        qint64 end = last ? total : (cut + kFrameSamples / 2) / kFrameSamples * kFrameSamples;
        if (!last && end >= policy.warmUp) {
            // The next segment's warm-up, perhaps moved; the segments keep
            // their order and their least length.
            const qint64 moved = SnappedStart(end - policy.warmUp, lengths, policy) + policy.warmUp;
            const qint64 nextEnd = k + 1 == count ? total : work + k * (work - warmUp);
            if (moved - start >= policy.leastLength && nextEnd - moved >= policy.leastLength)
                end = moved;
        }
        segments.append({start, end, std::min(policy.warmUp, start), last ? 0 : policy.tail, last});
        start = end;
    }
    return segments;
}

std::optional<SegmentInputs> InputsOf(const Segment &segment, const QList<qint64> &known,
                                      const QList<qint64> &estimates)
{
    const qsizetype inputCount = estimates.size();
    const bool complete = known.size() >= inputCount;
    const qint64 from = segment.encodeFrom();
    SegmentInputs inputs;
    qint64 before = 0; // samples of the inputs before input i
    qsizetype i = 0;
    // The input the encoder starts in, and where in it: exactly.
    while (i < known.size() && before + known[i] <= from)
        before += known[i++];
    // Past the known inputs, unless it starts right where they end.
    if (i == known.size() && !complete && before < from)
        return std::nullopt;
    // A stream shorter than planned: the segment starts in its last input.
    inputs.first = std::min(i, inputCount - 1);
    inputs.skip = from - before;
    if (segment.last) {
        inputs.last = inputCount - 1;
        return inputs;
    }
    // Where it ends needs no more than the inputs it covers: where their
    // exact lengths are not known yet, their estimates tell, and one more
    // input makes up for an estimate a little short (the cut is exact).
    const qint64 to = segment.end + segment.tail;
    inputs.take = to - from;
    bool estimated = false;
    while (i < inputCount) {
        const bool exact = i < known.size();
        estimated = estimated || !exact;
        const qint64 length = exact ? known[i] : estimates[i];
        if (before + length >= to)
            break;
        before += length;
        ++i;
    }
    inputs.last = std::clamp<qsizetype>(i + (estimated ? 1 : 0), inputs.first, inputCount - 1);
    return inputs;
}
