// The libav half of the cover check: a JPEG or PNG picture's size from its
// header, then the picture decoded whole, as the encoder decodes a cover to
// learn its size.
#include "join/MediaProbe.h"

#include "LibavFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/intreadwrite.h>
}

namespace {

// The size a JPEG's frame header states (the first SOFn marker's); false when
// no frame header comes before its first scan.
bool JpegSize(const uint8_t *d, qsizetype n, int *width, int *height)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    qsizetype at = 2;
    while (at + 4 <= n) {
        if (d[at] != 0xFF) { // stray bytes between segments, which decoders skip
            ++at;
            continue;
        }
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF) { // a fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) // no length of their own
            continue;
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return false;
        const qsizetype length = AV_RB16(d + at);
        if (length < 2 || at + length > n)
            return false;
        // Start of frame, of every coding; C4, C8 and CC are other tables.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 7)
                return false;
            *height = AV_RB16(d + at + 3);
            *width = AV_RB16(d + at + 5);
            return true;
        }
        at += length;
    }
    return false;
}

// The size a PNG's header chunk states; false when it has none.
bool PngSize(const uint8_t *d, qsizetype n, int *width, int *height)
{
    if (n < 24 || std::memcmp(d, "\x89PNG\r\n\x1A\n", 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return false;
    *width = int(std::min<quint32>(AV_RB32(d + 16), INT_MAX));
    *height = int(std::min<quint32>(AV_RB32(d + 20), INT_MAX));
    return true;
}

// Whether a PNG's chunks are whole: each within the file, up to its IEND
// chunk. A file cut short fails here whether or not this libav can decode
// the picture.
bool PngChunksWhole(const uint8_t *d, qsizetype n)
{
    qsizetype at = 8;
    while (at + 12 <= n) {
        const quint32 length = AV_RB32(d + at);
        if (length > quint64(n - at - 12))
            return false;
        if (std::memcmp(d + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

} // namespace

static PictureFacts InspectPictureWithLibav(const QByteArray &bytes, int maxSide)
{
    Quiet();
    PictureFacts r;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const bool png = bytes.startsWith("\x89PNG");
    if (!(png ? PngSize : JpegSize)(data, bytes.size(), &r.width, &r.height)) {
        r.problem = QStringLiteral("its %1 header is missing or damaged").arg(QLatin1String(png ? "PNG" : "JPEG"));
        return r;
    }
    if (r.width <= 0 || r.height <= 0) {
        r.problem = QStringLiteral("its header states no size");
        return r;
    }
    if (r.width > maxSide || r.height > maxSide)
        return r; // too large to decode here; the caller says so
    if (png && !PngChunksWhole(data, bytes.size())) {
        r.problem = QStringLiteral("it is cut short or damaged");
        return r;
    }
    const AVCodec *decoder = avcodec_find_decoder(png ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG);
    // A libav built for audio may lack the decoder (the Windows module has
    // no PNG decoder, which needs zlib): the header's size and the chunks
    // are then all that is checked.
    if (!decoder) {
        r.ok = true;
        return r;
    }
    CodecContext codec;
    codec.ctx = avcodec_alloc_context3(decoder);
    Packet packet;
    Frame frame;
    if (!codec.ctx || !packet.pkt || !frame.frame || av_new_packet(packet.pkt, int(bytes.size())) < 0) {
        r.problem = ReadProblem(AVERROR(ENOMEM));
        return r;
    }
    // Damage in the picture's data fails the decode, not only damage that
    // leaves the decoder nothing to show.
    codec.ctx->err_recognition |= AV_EF_EXPLODE;
    codec.ctx->max_pixels = qint64(maxSide) * maxSide;
    std::memcpy(packet.pkt->data, data, size_t(bytes.size()));
    packet.pkt->flags |= AV_PKT_FLAG_KEY;
    int err = avcodec_open2(codec.ctx, decoder, nullptr);
    if (err >= 0)
        err = avcodec_send_packet(codec.ctx, packet.pkt);
    if (err >= 0)
        err = avcodec_send_packet(codec.ctx, nullptr);
    if (err >= 0)
        err = avcodec_receive_frame(codec.ctx, frame.frame);
    if (err == AVERROR(ENOMEM)) {
        r.problem = ReadProblem(err);
        return r;
    }
    if (err < 0) {
        r.problem = err == AVERROR_EOF ? QStringLiteral("it holds no picture that can be decoded")
                                       : QStringLiteral("it cannot be decoded (%1)").arg(ErrorText(err));
        return r;
    }
    // The decoder's size is the one the encoder takes.
    r.width = frame.frame->width;
    r.height = frame.frame->height;
    r.ok = true;
    return r;
}

extern "C" Q_DECL_EXPORT void marrowtune_inspect_picture(const QByteArray *bytes, int maxSide, PictureFacts *result)
{
    *result = InspectPictureWithLibav(*bytes, maxSide);
}
