#pragma once

// Opening a file with libav as the audio checker does (local files only,
// read as themselves), the libav objects it uses, and libav's errors in
// words.
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct FormatContext
{
    AVFormatContext *ctx = nullptr;
    ~FormatContext() { avformat_close_input(&ctx); }
};

struct CodecContext
{
    AVCodecContext *ctx = nullptr;
    ~CodecContext() { avcodec_free_context(&ctx); }
};

struct Packet
{
    AVPacket *pkt = av_packet_alloc();
    ~Packet() { av_packet_free(&pkt); }
};

struct Frame
{
    AVFrame *frame = av_frame_alloc();
    ~Frame() { av_frame_free(&frame); }
};

// libav's own words for an error code.
QString ErrorText(int err);
// Why a file cannot be read, in words: lack of memory is said as such, not
// taken for a fault of the file.
QString ReadProblem(int err, const char *what = "it cannot be read");
// libav says nothing on the program's error output.
void Quiet();
// Opens path; a libav error when that fails. An ADTS file too short for
// libav to recognise (a frame or two), or that it takes for another format
// only by a doubtful guess, is opened as ADTS, and named says so: only a
// reader told its format reads it.
int OpenFile(FormatContext &format, const QString &path, bool *named = nullptr);
