#include "join/StreamCopy.h"

#include "join/JoinFiles.h"

namespace {

// The AAC frame: every copied frame decodes to this many samples.
constexpr qint64 kFrameSamples = 1024;

// Main, LC, SSR and LTP: frames of 1024 samples that ADTS can carry. HE-AAC
// (SBR, PS) and the low-delay kinds are re-encoded.
constexpr int kLastPlainProfile = 3;

bool InAdtsOrMp4(const AudioLength &input)
{
    // libav's name for the MP4 family's reader.
    return IsAdts(input) || input.format.split(QLatin1Char(',')).contains(QLatin1String("mp4"));
}

} // namespace

bool CanCopyFrames(const QList<AudioLength> &inputs)
{
    if (inputs.isEmpty())
        return false;
    const AudioLength &first = inputs.first();
    for (const AudioLength &input : inputs) {
        if (input.codec != QLatin1String("aac") || !InAdtsOrMp4(input) || input.formatNamed || input.profile < 0
            || input.profile > kLastPlainProfile || input.profile != first.profile || input.sampleRate != first.sampleRate
            || input.channels != first.channels)
            return false;
    }
    return true;
}

bool IsAdts(const AudioLength &input)
{
    return input.format == QLatin1String("aac");
}

QStringList RewriteAsAdtsArguments(const QList<AdtsRewrite> &rewrites)
{
    QStringList arguments = ToolArguments();
    for (const AdtsRewrite &rewrite : rewrites)
        arguments << ToolInput(rewrite.format.section(QLatin1Char(','), 0, 0), rewrite.input);
    for (qsizetype i = 0; i < rewrites.size(); ++i)
        arguments << QStringLiteral("-map") << QStringLiteral("%1:%2").arg(i).arg(rewrites[i].stream) << QStringLiteral("-c")
                  << QStringLiteral("copy") << QStringLiteral("-f") << QStringLiteral("adts")
                  << QStringLiteral("file:") + rewrites[i].adts;
    return arguments;
}

qint64 CopiedSamples(const AudioLength &input)
{
    return input.packets * kFrameSamples;
}
