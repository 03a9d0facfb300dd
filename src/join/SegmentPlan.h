#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

// How a long re-encoding is shared between encoders running at once: the
// joined stream (after decoding, resampling and joining) is cut into
// segments at whole frames, and each segment's encoder starts a warm-up
// before its segment and runs a little past its end. The AAC encoder only
// reaches its full quality after about ten seconds, and a frame also needs
// the samples after it; the frames of the warm-up and of the tail are
// dropped. An encoder started at a whole frame of the joined stream gives,
// from its second frame on, the frames one encoder would give there (its
// first is the encoder's priming), so the kept frames splice without a seam
// and the whole has one encoder's length. Pure: nothing is read or run.

// Positions are samples of the joined stream at the output's rate.
struct Segment
{
    qint64 start = 0;  // the first sample it gives the output (a whole frame)
    qint64 end = 0;    // one past its last; for the last segment, the stream's (estimated) end
    qint64 warmUp = 0; // samples encoded before start and dropped (whole frames)
    qint64 tail = 0;   // samples encoded after end and dropped; 0 for the last segment
    bool last = true;

    qint64 encodeFrom() const { return start - warmUp; }
    // The encoder's frames that go into the output: from firstFrame(), keptFrames()
    // of them; -1 for every frame to the end (the last segment).
    qint64 firstFrame() const;
    qint64 keptFrames() const;
};

struct SegmentPolicy
{
    int jobs = 1;           // encoders at once
    qint64 warmUp = 0;      // samples, a whole number of frames
    qint64 tail = 0;        // samples, a whole number of frames
    qint64 leastLength = 0; // no segment shorter than this, in samples
    int mostInputs = 0;     // inputs per segment, as a rule (more segments for more inputs); 0: no limit
    // An encoder decodes its first input from that input's start, and what
    // comes before its warm-up is thrown away: a warm-up that would start
    // a long way into an input starts just after the input's end instead,
    // when that moves the cut by less than decodeShare (what decoding costs
    // against encoding) of the samples it saves decoding. snapMargin: how
    // far after the input's end (a whole number of frames), as estimated
    // lengths may be a little short. 0: never moved.
    double decodeShare = 0;
    qint64 snapMargin = 0;
};

// The shortest segment of a join's, in seconds.
inline constexpr double kLeastSegmentSeconds = 30;

// The policy for a join at the output's rate with jobs encoders: a warm-up
// of at least 12 s, a tail of a few frames, segments of at least
// leastSeconds, at most 64 inputs each; a warm-up moved to the next input's
// start (half a second into it) where that saves decoding.
SegmentPolicy JoinSegmentPolicy(int rate, int jobs, double leastSeconds = kLeastSegmentSeconds);

// Cuts a stream of inputs of the given (estimated) lengths into segments:
// one per encoder, more when there are many inputs (even for one encoder,
// which then runs them one after the other), but none shorter than
// the least length; each encoder gets the same work, its warm-up included.
// A join too short to gain gets one segment.
QList<Segment> PlanSegments(const QList<qint64> &lengths, const SegmentPolicy &policy);

// What the encoder of one segment reads: the inputs first to last (list
// indices), skipping the first skip samples (at the output's rate) of the
// first and taking take samples in all (-1: to the end).
struct SegmentInputs
{
    qsizetype first = 0;
    qsizetype last = 0;
    qint64 skip = 0;
    qint64 take = -1;
};

// The inputs of segment from the exact lengths known so far (the first
// known.size() inputs') and the estimates of all: nothing while the known
// ones do not tell where it starts.
std::optional<SegmentInputs> InputsOf(const Segment &segment, const QList<qint64> &known,
                                      const QList<qint64> &estimates);
