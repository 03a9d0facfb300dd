// The libav half of the audio checks, built as a module of its own that the
// program loads on first use: the libav libraries then cost nothing at start-up.
#include "join/MediaProbe.h"

#include "LibavFile.h"
#include "Mp4Times.h"
#include "PacketCount.h"
#include "StreamForm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

namespace {

AudioLength Failed(const QString &problem)
{
    AudioLength r;
    r.problem = problem;
    return r;
}

// In the same words as every other lack of memory the checker meets.
const QString kNoMemory = ReadProblem(AVERROR(ENOMEM));

qint64 StartSkip(const AVPacket *pkt)
{
    return SkipField(pkt, 0);
}

qint64 SkippedSamples(const AVPacket *pkt)
{
    return SkipField(pkt, 0) + SkipField(pkt, 4);
}

// Feeds one packet (or the flush, for nullptr) to the decoder; returns the
// samples of the frames it gives back, or a negative libav error. A watch,
// when given, sees each frame's form.
qint64 Decode(AVCodecContext *codec, const AVPacket *pkt, AVFrame *frame, FormWatch *watch = nullptr)
{
    int err = avcodec_send_packet(codec, pkt);
    if (err < 0 && err != AVERROR_EOF)
        return err;
    qint64 samples = 0;
    while ((err = avcodec_receive_frame(codec, frame)) >= 0) {
        samples += frame->nb_samples;
        if (watch)
            watch->add(frame->sample_rate, frame->ch_layout.nb_channels, -1, frame->nb_samples);
        av_frame_unref(frame);
    }
    return err == AVERROR(EAGAIN) || err == AVERROR_EOF ? samples : err;
}

// The edit list's length, in samples, or the media's exact length where the
// edit list says it only to the movie's coarser time scale: FFmpeg's muxer
// gives it in milliseconds, so taken as it is it would cut up to a
// millisecond of real audio from every part of a join (a click where they
// meet). An edit list that cuts more than that rounding is obeyed.
qint64 EditedLength(const QString &path, const AVStream *stream, int rate, qint64 priming)
{
    const qint64 edited = av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
    const std::optional<Mp4TrackTimes> times = ReadMp4TrackTimes(path, stream->id);
    if (!times || times->movieScale >= rate || times->mediaDuration <= 0)
        return edited;
    const qint64 exact = av_rescale(times->mediaDuration, rate, times->mediaScale) - priming;
    return exact > 0 && std::llabs(edited - exact) * times->movieScale < rate ? exact : edited;
}

// The audio's real length as an MP4 file states it: the iTunSMPB tag's
// count, or the edit list's length (libav's stream duration); -1 for other
// containers, whose decoders trim both ends themselves.
qint64 StatedLength(const QString &path, const AVFormatContext *ctx, const AVStream *stream, int rate, qint64 priming)
{
    if (!QString::fromLatin1(ctx->iformat->name).split(QLatin1Char(',')).contains(QLatin1String("mp4")))
        return -1;
    const AVDictionaryEntry *smpb = av_dict_get(ctx->metadata, "iTunSMPB", nullptr, 0);
    if (!smpb)
        smpb = av_dict_get(stream->metadata, "iTunSMPB", nullptr, 0);
    if (smpb) {
        // " 00000000 priming padding length ...", in hexadecimal.
        const QStringList fields = QString::fromLatin1(smpb->value).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const qint64 length = fields.size() > 3 ? fields[3].toLongLong(&ok, 16) : 0;
        if (ok && length > 0)
            return length;
    }
    if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
        return -1;
    return EditedLength(path, stream, rate, priming);
}

} // namespace

static AudioLength MeasureWithLibav(const QString &path, MeasureMode mode, const std::atomic<bool> *stop)
{
    Quiet();
    FormatContext format;
    bool named = false;
    int err = OpenFile(format, path, &named);
    // Too short or not in any format libav knows.
    // (A format left out above shows as an invalid argument.)
    if (err == AVERROR_INVALIDDATA || err == AVERROR_EOF || err == AVERROR(EINVAL))
        return Failed(QStringLiteral("it is not a sound file that can be read"));
    if (err < 0)
        return Failed(ReadProblem(err));
    // A format that libav only guessed, and whose reader then finds nothing,
    // was not the file's.
    if ((err = avformat_find_stream_info(format.ctx, nullptr)) < 0)
        return Failed(err == AVERROR_EOF && format.ctx->probe_score <= AVPROBE_SCORE_RETRY
                          ? QStringLiteral("it is not a sound file that can be read")
                          : ReadProblem(err));

    const AVCodec *decoder = nullptr;
    const int index = av_find_best_stream(format.ctx, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index == AVERROR(ENOMEM))
        return Failed(kNoMemory);
    // An audio stream whose rate or channels no frame told (damaged frames)
    // is not offered.
    if (index == AVERROR_STREAM_NOT_FOUND) {
        const bool audio = std::any_of(format.ctx->streams, format.ctx->streams + format.ctx->nb_streams,
                                       [](const AVStream *s) { return s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO; });
        return Failed(audio ? QStringLiteral("its audio cannot be decoded") : QStringLiteral("it holds no audio"));
    }
    if (index < 0 || !decoder)
        return Failed(QStringLiteral("its audio cannot be decoded"));
    const AVStream *stream = format.ctx->streams[index];

    CodecContext codec;
    codec.ctx = avcodec_alloc_context3(decoder);
    if (!codec.ctx)
        return Failed(kNoMemory);
    if ((err = avcodec_parameters_to_context(codec.ctx, stream->codecpar)) < 0
        || (err = avcodec_open2(codec.ctx, decoder, nullptr)) < 0)
        return Failed(err == AVERROR(ENOMEM)
                          ? kNoMemory
                          : QStringLiteral("its audio (%1) cannot be decoded").arg(QString::fromLatin1(decoder->name)));

    Packet packet;
    Frame frame;
    if (!packet.pkt || !frame.frame)
        return Failed(kNoMemory);

    // ADTS and MP3 frames each state their form: every one is looked at,
    // not only the first, and counted where that tells the decoder's length.
    // Decoded frames say their form too.
    const Counting counting = CountingOf(format.ctx->iformat->name, decoder->name, stream->codecpar);
    qint64 counted = 0; // in samples, while counting holds
    DecoderDrops dropped;
    bool countable = counting != Counting::None;
    FormWatch headers;
    FormWatch decodedForm;
    qint64 packetTime = 0; // in the stream's time base
    qint64 skipped = 0;    // in samples
    qint64 decoded = 0;    // in samples
    qint64 packets = 0;
    qint64 priming = 0; // in samples
    while ((err = av_read_frame(format.ctx, packet.pkt)) >= 0) {
        if (stop && stop->load(std::memory_order_relaxed))
            return Failed(QStringLiteral("the check was stopped"));
        if (packet.pkt->stream_index == index) {
            ++packets;
            packetTime += packet.pkt->duration;
            if (packets == 1)
                priming = StartSkip(packet.pkt);
            skipped += SkippedSamples(packet.pkt);
            const qint64 frameSamples = PacketSamples(counting, packet.pkt, stream, headers);
            if (!headers.change().isEmpty())
                return Failed(headers.change());
            countable = countable && frameSamples >= 0;
            if (countable)
                counted += dropped.keep(packet.pkt, frameSamples);
            if (mode == MeasureMode::DecodeAll || decoded == 0) {
                const qint64 got = Decode(codec.ctx, packet.pkt, frame.frame, &decodedForm);
                if (got == AVERROR(ENOMEM))
                    return Failed(kNoMemory);
                if (got < 0 && decoded > 0 && codec.ctx->sample_rate > 0)
                    return Failed(QStringLiteral("its audio is damaged: a frame at %1 s cannot be decoded (%2)")
                                      .arg(decodedForm.seconds(), 0, 'f', 2)
                                      .arg(ErrorText(int(got))));
                if (got < 0)
                    return Failed(QStringLiteral("its audio cannot be decoded (%1)").arg(ErrorText(int(got))));
                decoded += got;
                if (!decodedForm.change().isEmpty())
                    return Failed(decodedForm.change());
            }
        }
        av_packet_unref(packet.pkt);
    }
    if (err != AVERROR_EOF)
        return Failed(ReadProblem(err, "it cannot be read to its end"));
    if (mode == MeasureMode::DecodeAll) {
        const qint64 got = Decode(codec.ctx, nullptr, frame.frame, &decodedForm);
        if (got > 0)
            decoded += got;
        if (!decodedForm.change().isEmpty())
            return Failed(decodedForm.change());
    }
    if (packets == 0 || decoded == 0)
        return Failed(QStringLiteral("it holds no audio that can be decoded"));

    AudioLength r;
    r.ok = true;
    r.sampleRate = codec.ctx->sample_rate > 0 ? codec.ctx->sample_rate : stream->codecpar->sample_rate;
    if (r.sampleRate <= 0)
        return Failed(QStringLiteral("its audio has no sample rate"));
    r.samples = decoded;
    r.format = QString::fromLatin1(format.ctx->iformat->name);
    r.codec = QString::fromLatin1(decoder->name);
    r.channels = codec.ctx->ch_layout.nb_channels;
    if (codec.ctx->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        r.channelMask = codec.ctx->ch_layout.u.mask;
    r.sampleFormat = codec.ctx->sample_fmt;
    r.bitRate = stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : format.ctx->bit_rate;
    // The decoder knows the profile once it has read the stream's configuration.
    r.profile = codec.ctx->profile != FF_PROFILE_UNKNOWN ? codec.ctx->profile : stream->codecpar->profile;
    r.packets = packets;
    r.streamIndex = index;
    r.formatNamed = named;
    r.priming = priming;
    r.statedSamples = priming > 0 ? StatedLength(path, format.ctx, stream, r.sampleRate, priming) : -1;
    // Counted frames are the decoder's only where it decodes at the rate
    // they are stated in (an implicit HE-AAC stream doubles it).
    if (countable && mode == MeasureMode::CheckFirstFrame && r.sampleRate == stream->codecpar->sample_rate
        && counted > 0)
        r.countedSamples = counted;
    // Each frame's samples at its own rate.
    if (mode == MeasureMode::DecodeAll)
        r.seconds = decodedForm.seconds();
    else
        r.seconds = double(packetTime) * av_q2d(stream->time_base) - double(skipped) / r.sampleRate;
    return r;
}

extern "C" Q_DECL_EXPORT void marrowtune_measure_audio(const QString *path, int mode, const std::atomic<bool> *stop,
                                                       AudioLength *result)
{
    *result = MeasureWithLibav(*path, static_cast<MeasureMode>(mode), stop);
}

namespace {

QString Tag(const AVDictionary *tags, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(tags, key, nullptr, 0);
    return entry ? QString::fromUtf8(entry->value) : QString();
}

// Every tag by its key in lower case; of keys that differ only in case, the
// first, as libav's own look-up finds it.
QHash<QString, QString> Tags(const AVDictionary *tags)
{
    QHash<QString, QString> all;
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        const QString key = QString::fromUtf8(QByteArray(entry->key).toLower());
        if (!all.contains(key))
            all.insert(key, QString::fromUtf8(entry->value));
    }
    return all;
}

// The bytes of an ADTS frame after its header (7 bytes, 9 with a checksum).
bool AdtsPayload(const AVPacket *pkt, const uint8_t **data, int *size)
{
    if (pkt->size < 7 || pkt->data[0] != 0xFF || (pkt->data[1] & 0xF0) != 0xF0)
        return false;
    const int header = (pkt->data[1] & 0x01) ? 7 : 9;
    if (pkt->size < header)
        return false;
    *data = pkt->data + header;
    *size = pkt->size - header;
    return true;
}

// Reads the next packet of the given stream; false at the end or on an error.
bool NextPacket(AVFormatContext *ctx, int index, AVPacket *pkt)
{
    av_packet_unref(pkt);
    while (av_read_frame(ctx, pkt) >= 0) {
        if (pkt->stream_index == index)
            return true;
        av_packet_unref(pkt);
    }
    return false;
}

// Compares the audio of an open file, packet for packet, with the ADTS
// frames of reference, and decodes its first frame: a stream copied
// unchanged from a checked one is as good as that one.
void CompareWithReference(AVFormatContext *ctx, int index, const QString &reference, MediaFacts &r)
{
    FormatContext adts;
    int err = OpenFile(adts, reference);
    if (err >= 0)
        err = avformat_find_stream_info(adts.ctx, nullptr);
    const int adtsIndex = err < 0 ? err : av_find_best_stream(adts.ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (adtsIndex < 0) {
        r.problem = QStringLiteral("the checked audio cannot be read again (%1)").arg(ErrorText(adtsIndex));
        return;
    }
    const AVCodec *decoder = avcodec_find_decoder(ctx->streams[index]->codecpar->codec_id);
    CodecContext codec;
    codec.ctx = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!codec.ctx || avcodec_parameters_to_context(codec.ctx, ctx->streams[index]->codecpar) < 0
        || avcodec_open2(codec.ctx, decoder, nullptr) < 0) {
        r.problem = QStringLiteral("its audio cannot be decoded");
        return;
    }
    Packet ours;
    Packet theirs;
    Frame frame;
    if (!ours.pkt || !theirs.pkt || !frame.frame) {
        r.problem = kNoMemory;
        return;
    }
    for (;;) {
        const bool more = NextPacket(ctx, index, ours.pkt);
        const bool moreThere = NextPacket(adts.ctx, adtsIndex, theirs.pkt);
        if (more != moreThere) {
            r.problem = QStringLiteral("it holds %1 audio frames than the checked audio")
                            .arg(more ? QStringLiteral("more") : QStringLiteral("fewer"));
            return;
        }
        if (!more)
            break;
        const uint8_t *data = nullptr;
        int size = 0;
        if (!AdtsPayload(theirs.pkt, &data, &size) || size != ours.pkt->size
            || std::memcmp(data, ours.pkt->data, size_t(size)) != 0) {
            r.problem = QStringLiteral("its audio frame %1 differs from the checked audio").arg(r.frames + 1);
            return;
        }
        if (r.frames == 0 && Decode(codec.ctx, ours.pkt, frame.frame) < 0) {
            r.problem = QStringLiteral("its audio cannot be decoded");
            return;
        }
        ++r.frames;
    }
    r.sameAsReference = r.frames > 0;
}

} // namespace

static MediaFacts InspectWithLibav(const QString &path, const QString &reference)
{
    Quiet();
    MediaFacts r;
    FormatContext format;
    int err = OpenFile(format, path);
    if (err >= 0)
        err = avformat_find_stream_info(format.ctx, nullptr);
    if (err < 0) {
        r.problem = ReadProblem(err);
        return r;
    }
    AVFormatContext *ctx = format.ctx;
    const int index = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        r.problem = QStringLiteral("it holds no audio");
        return r;
    }
    const AVStream *audio = ctx->streams[index];
    // Container tags first, then the audio stream's (where Ogg keeps them).
    r.tags = Tags(ctx->metadata);
    const QHash<QString, QString> streamTags = Tags(audio->metadata);
    for (const QString &key : streamTags.keys() + r.tags.keys()) {
        if (r.tags.value(key).trimmed().isEmpty())
            r.tags.insert(key, streamTags.value(key));
    }
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream *stream = ctx->streams[i];
        const AVCodecID id = stream->codecpar->codec_id;
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && (id == AV_CODEC_ID_MJPEG || id == AV_CODEC_ID_PNG)) {
            r.coverStream = int(i);
            r.cover = QByteArray(reinterpret_cast<const char *>(stream->attached_pic.data), stream->attached_pic.size);
            break;
        }
    }
    r.sampleRate = audio->codecpar->sample_rate;
    if (audio->duration != AV_NOPTS_VALUE && r.sampleRate > 0)
        r.statedSamples = av_rescale_q(audio->duration, audio->time_base, AVRational{1, r.sampleRate});
    if (ctx->duration != AV_NOPTS_VALUE)
        r.statedMicroseconds = ctx->duration;
    for (unsigned i = 0; i < ctx->nb_chapters; ++i) {
        const AVChapter *chapter = ctx->chapters[i];
        r.chapters.append(MediaChapter{Tag(chapter->metadata, "title"), chapter->start, chapter->end,
                                       chapter->time_base.num, chapter->time_base.den});
    }
    if (!reference.isEmpty()) {
        CompareWithReference(ctx, index, reference, r);
        if (!r.sameAsReference)
            return r;
    }
    r.ok = true;
    return r;
}

extern "C" Q_DECL_EXPORT void marrowtune_inspect_media(const QString *path, const QString *reference,
                                                       MediaFacts *result)
{
    *result = InspectWithLibav(*path, *reference);
}
