#pragma once

// What the audio checker counts of a stream from its packets alone, without
// decoding them: the samples the decoder will give, for the formats whose
// packets tell them exactly, and what the container says the decoder drops.
#include "StreamForm.h"

#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Samples that the decoder will drop from this packet (encoder delay and
// padding that the container records): at its start (offset 0) or its end
// (offset 4).
qint64 SkipField(const AVPacket *pkt, int offset);

// What the decoder drops of each packet's frame, as libav's decoders do:
// the start's skip is taken from the frames in turn (a skip longer than a
// frame goes on into the next), then the end's padding; a frame marked to
// discard still takes its share of the skip, and then gives nothing.
class DecoderDrops
{
public:
    qint64 keep(const AVPacket *pkt, qint64 samples);

private:
    qint64 m_skip = 0;
};

// Where the packets tell the decoded length: each frame's samples come
// from its own header (MP3, ADTS), from the codec's fixed frame (AAC-LC in
// MP4) or from the packet's length (PCM), less what the container says the
// decoder drops. Other codecs (Vorbis, Opus, FLAC...) are decoded.
enum class Counting { None, MpegAudio, Adts, AacInMp4, Pcm };

Counting CountingOf(const char *demuxer, const char *decoder, const AVCodecParameters *codec);

// One packet's samples as counting tells them; -1 when it cannot. ADTS and
// MPEG audio headers go to headers, which watches their form.
qint64 PacketSamples(Counting counting, const AVPacket *pkt, const AVStream *stream, FormWatch &headers);
