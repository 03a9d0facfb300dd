/*
 * Counts decoded samples from packets without decoding them. CountingOf picks a method per stream;
 * PacketSamples gives each packet's frame length by it and feeds parsed ADTS and MPEG audio
 * headers to the FormWatch. DecoderDrops::keep then subtracts the skip side data.
 */
#include "PacketCount.h"

#include <QString>
#include <QStringList>

#include <algorithm>

extern "C" {
#include <libavutil/intreadwrite.h>
}

qint64 SkipField(const AVPacket *pkt, int offset)
{
    size_t size = 0;
    const uint8_t *skip = av_packet_get_side_data(pkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
    // The side data holds two little-endian 32-bit counts, the start skip at 0 and the end padding
    // at 4; shorter data counts as no skip.
    if (!skip || size < 8)
        return 0;
    return qint64(AV_RL32(skip + offset));
}

qint64 DecoderDrops::keep(const AVPacket *pkt, qint64 samples)
{
    m_skip += SkipField(pkt, 0);
    // With a skip of 2112 and 1024-sample frames, the first two frames give 0 and leave 64, and
    // the third keeps 960.
    const qint64 skipped = std::min(m_skip, samples);
    m_skip -= skipped;
    samples = std::max<qint64>(0, samples - skipped - SkipField(pkt, 4));
    return (pkt->flags & AV_PKT_FLAG_DISCARD) ? 0 : samples;
}

Counting CountingOf(const char *demuxer, const char *decoder, const AVCodecParameters *codec)
{
    const QString format = QString::fromLatin1(demuxer);
    const QString name = QString::fromLatin1(decoder);
    // Every ADTS header is watched for the form, counted or not.
    if (format == QLatin1String("aac"))
        return Counting::Adts;
    if (format == QLatin1String("mp3") && name.startsWith(QLatin1String("mp3")))
        return Counting::MpegAudio;
    if (name.startsWith(QLatin1String("pcm_")))
        return format == QLatin1String("wav") || format == QLatin1String("aiff") ? Counting::Pcm : Counting::None;
    // The demuxer's name can be a comma-joined list, so mp4 is looked for among its parts.
    const bool mp4 = format.split(QLatin1Char(',')).contains(QLatin1String("mp4"));
    return mp4 && name == QLatin1String("aac") && codec->profile == FF_PROFILE_AAC_LOW ? Counting::AacInMp4
                                                                                       : Counting::None;
}

qint64 PacketSamples(Counting counting, const AVPacket *pkt, const AVStream *stream, FormWatch &headers)
{
    switch (counting) {
    case Counting::Adts: {
        const auto h = ParseAdts(pkt->data, pkt->size);
        if (!h)
            return -1;
        headers.add(kAdtsRates[h->rateIndex], h->channelConfig, h->profile, qint64(h->blocks) * 1024);
        // Headers are recorded for every profile, but only AAC-LC frames are counted.
        return h->profile == FF_PROFILE_AAC_LOW ? qint64(h->blocks) * 1024 : -1;
    }
    case Counting::MpegAudio: {
        const auto h = ParseMpegAudio(pkt->data, pkt->size);
        if (!h)
            return -1;
        headers.add(h->rate, h->channels, -1, h->samples);
        return h->samples;
    }
    case Counting::AacInMp4:
        return 1024;
    case Counting::Pcm:
        // A duration of 1000 in a 1/1000 time base at 48000 Hz gives 48000 samples.
        return stream->codecpar->sample_rate > 0 && pkt->duration > 0
            ? av_rescale_q(pkt->duration, stream->time_base, AVRational{1, stream->codecpar->sample_rate})
            : -1;
    case Counting::None:
        break;
    }
    return -1;
}
