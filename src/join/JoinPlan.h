#pragma once

#include "join/JoinRequest.h"
#include "join/MediaProbe.h"

#include <QList>
#include <QString>

// How a join turns its inputs into the output, decided from the inputs'
// first looks alone: no file is read and nothing runs.

// The method of a join.
enum class JoinMethod {
    // Every input holds AAC of one profile, rate and channel layout, in ADTS
    // or MP4: the inputs' frames follow one another, with no loss and at the
    // speed of a copy.
    CopyFrames,
    // All inputs decode alike and at a rate the encoder takes, and none is
    // to be cut to the length its container states: one decoder reads them
    // one after the other.
    OneDecoder,
    // Each input through its own decoder, cut to its real length, converted
    // to the output's rate and channels, then joined.
    DecoderPerInput,
};

struct JoinPlan
{
    JoinMethod method = JoinMethod::OneDecoder;
    int rate = 0;       // the output's sample rate
    int channels = 0;   // the output's channel count
    QString layout;     // its channel layout, as libav names it: a place for every input's channels ("4.0")
    qint64 bitRate = 0; // bits per second asked of the encoder; 0 for a copy or when no input tells

    bool copies() const { return method == JoinMethod::CopyFrames; }
};

// The plan for inputs (their first looks, in list order, at least one).
JoinPlan PlanJoin(const QList<AudioLength> &inputs, const JoinOptions &options);

// True when the inputs' frames can simply follow one another, read by the
// list reader (which cannot be told an input's format: an input that is read
// only with its format named is re-encoded).
bool CanCopyFrames(const QList<AudioLength> &inputs);
// True for an ADTS file, whose frames a copy reads as they are; an MP4 one
// is first rewritten as ADTS (the list reader would otherwise mix the two
// kinds' time bases and drop frames).
bool IsAdts(const AudioLength &input);
// The samples an input's frames give the output: every frame decodes to one
// frame's worth, the encoder's priming included.
qint64 CopiedSamples(const AudioLength &input);
// An input's real length: what its decoder gives, cut to the length its
// container states (an MP4 file's encoder padding at the end, which the
// decoder keeps).
qint64 RealSamples(const AudioLength &input);
// True when a re-encode cuts the input to its real length.
bool TrimsEnd(const AudioLength &input);
// An input's real length at the output's rate: a resampled input gives its
// length at the new rate, rounded up.
qint64 SamplesAtRate(const AudioLength &input, int rate);
// The encoder padding at the end of an input's last frame that its
// container states, when a copy can cut it (less than a frame); else 0.
qint64 CopiedPadding(const AudioLength &input);

// The AAC frame, and the encoder's fixed delay at the start of a re-encoded
// output: a good join decodes to the inputs' total plus the delay, padded up
// to a whole frame.
inline constexpr qint64 kFrameSamples = 1024;
inline constexpr qint64 kEncoderDelay = 1024;
