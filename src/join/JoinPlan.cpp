#include "join/JoinPlan.h"

#include "join/ChannelLayout.h"

#include <algorithm>
#include <iterator>

namespace {

// The bit rates the join asks of the encoder.
constexpr qint64 kMinBitRate = 32000;
constexpr qint64 kMaxBitRate = 320000;
// The encoder's own limit: 6144 bits a frame per channel.
constexpr qint64 kMaxFrameBitsPerChannel = 6144;
// Sample rates the AAC encoder takes, rising.
constexpr int kEncoderRates[] = {7350,  8000,  11025, 12000, 16000, 22050, 24000,
                                 32000, 44100, 48000, 64000, 88200, 96000};
// Main, LC, SSR and LTP: frames of 1024 samples that ADTS can carry. HE-AAC
// (SBR, PS) and the low-delay kinds are re-encoded.
constexpr int kLastPlainProfile = 3;

// The output's sample rate: the highest input rate, or the next rate the
// encoder takes above it.
int OutputRate(int highest)
{
    for (int rate : kEncoderRates)
        if (rate >= highest)
            return rate;
    return kEncoderRates[std::size(kEncoderRates) - 1];
}

bool InAdtsOrMp4(const AudioLength &input)
{
    // libav's name for the MP4 family's reader.
    return IsAdts(input) || input.format.split(QLatin1Char(',')).contains(QLatin1String("mp4"));
}

} // namespace

JoinPlan PlanJoin(const QList<AudioLength> &inputs, const JoinOptions &options)
{
    JoinPlan plan;
    const AudioLength &first = inputs.first();
    bool alike = true;
    int highestRate = 0;
    for (const AudioLength &input : inputs) {
        alike = alike && input.sameStreamAs(first);
        highestRate = std::max(highestRate, input.sampleRate);
        plan.channels = std::max(plan.channels, input.channels);
        plan.bitRate = std::max(plan.bitRate, input.bitRate);
    }
    const OutputLayout layout = LayoutFor(inputs);
    plan.layout = layout.name;
    plan.channels = std::max(plan.channels, layout.channels);
    // Inputs of one AAC form are joined as they are, unless re-encoding is
    // asked for.
    if (!options.reencode && CanCopyFrames(inputs)) {
        plan.method = JoinMethod::CopyFrames;
        plan.rate = first.sampleRate;
        plan.bitRate = 0;
        return plan;
    }
    // One decoder for all only when all are alike and the encoder takes them
    // as they are; otherwise each is decoded by its own and converted.
    plan.rate = OutputRate(highestRate);
    // Channels in places the output's layout puts elsewhere are moved to
    // their places by a decoder of their own.
    const bool otherPlaces = first.channels > 1 && first.channelMask != 0 && first.channelMask != layout.mask;
    // An input to be cut to its real length is cut in a graph of its own.
    const bool trims = std::any_of(inputs.cbegin(), inputs.cend(), TrimsEnd);
    plan.method = alike && plan.rate == first.sampleRate && !otherPlaces && !trims ? JoinMethod::OneDecoder
                                                                                   : JoinMethod::DecoderPerInput;
    const qint64 encoderMax = kMaxFrameBitsPerChannel * plan.rate / kFrameSamples * std::max(plan.channels, 1);
    if (plan.bitRate > 0)
        plan.bitRate = std::clamp(plan.bitRate, kMinBitRate, std::min(kMaxBitRate, encoderMax));
    return plan;
}

bool CanCopyFrames(const QList<AudioLength> &inputs)
{
    if (inputs.isEmpty())
        return false;
    const AudioLength &first = inputs.first();
    for (const AudioLength &input : inputs) {
        if (input.codec != QLatin1String("aac") || !InAdtsOrMp4(input) || input.formatNamed || input.profile < 0
            || input.profile > kLastPlainProfile || input.profile != first.profile
            || input.sampleRate != first.sampleRate || input.channels != first.channels
            || input.channelMask != first.channelMask)
            return false;
    }
    return true;
}

bool IsAdts(const AudioLength &input)
{
    return input.format == QLatin1String("aac");
}

qint64 CopiedSamples(const AudioLength &input)
{
    return input.packets * kFrameSamples;
}

bool TrimsEnd(const AudioLength &input)
{
    return input.statedSamples > 0;
}

qint64 RealSamples(const AudioLength &input)
{
    return TrimsEnd(input) ? std::min(input.samples, input.statedSamples) : input.samples;
}

qint64 SamplesAtRate(const AudioLength &input, int rate)
{
    const qint64 samples = RealSamples(input);
    return input.sampleRate == rate ? samples : (samples * rate + input.sampleRate - 1) / input.sampleRate;
}

qint64 CopiedPadding(const AudioLength &input)
{
    if (!TrimsEnd(input))
        return 0;
    const qint64 padding = CopiedSamples(input) - input.priming - input.statedSamples;
    return padding > 0 && padding < kFrameSamples ? padding : 0;
}
