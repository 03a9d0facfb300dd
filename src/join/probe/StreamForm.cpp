/*
 * Parses ADTS and MPEG audio frame headers from raw bytes into small structs, and decides whether
 * a file opens with ADTS frames. StartsWithAdts skips any ID3v2 tags and parses the first frame
 * with ParseAdts. It then uses that frame's length to find and check a second frame. The two text
 * helpers word channel counts and AAC profiles for messages.
 */
#include "StreamForm.h"

#include <QFile>

std::optional<AdtsHeader> ParseAdts(const uint8_t *p, qint64 size)
{
    // 12 bits of sync and a layer of 0 (an MPEG audio frame has another layer).
    if (size < 7 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
        return std::nullopt;
    AdtsHeader h;
    // The fields are packed across bytes 2 to 6 as ADTS lays them out. The length takes 13 bits
    // from three bytes, so it is at most 8191.
    h.profile = p[2] >> 6;
    h.rateIndex = (p[2] >> 2) & 0x0F;
    h.channelConfig = ((p[2] & 0x01) << 2) | (p[3] >> 6);
    h.length = ((p[3] & 0x03) << 11) | (p[4] << 3) | (p[5] >> 5);
    h.blocks = (p[6] & 0x03) + 1;
    // Rate indexes 13 to 15 fit in four bits but have no rate in the table. A length under 7 could
    // not hold this header. Either one means the bytes are not a frame.
    if (h.rateIndex >= int(kAdtsRates.size()) || h.length < 7)
        return std::nullopt;
    return h;
}

std::optional<MpegAudioHeader> ParseMpegAudio(const uint8_t *p, qint64 size)
{
    if (size < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (p[1] >> 3) & 0x03; // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = (p[1] >> 1) & 0x03;   // 1: layer III, 2: II, 3: I
    const int rateIndex = (p[2] >> 2) & 0x03;
    if (version == 1 || layer == 0 || rateIndex == 3)
        return std::nullopt;
    constexpr int kRates[] = {44100, 48000, 32000};
    MpegAudioHeader h;
    // The table holds MPEG 1 rates; MPEG 2 halves them and MPEG 2.5 quarters them, so index 0
    // gives 44100, 22050 or 11025 Hz.
    h.rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    h.samples = layer == 3 ? 384 : (layer == 1 && version != 3) ? 576 : 1152;
    return h;
}

bool StartsWithAdts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (;;) {
        const QByteArray head = file.peek(10);
        if (head.size() < 10 || !head.startsWith("ID3"))
            break;
        // A syncsafe size: 7 bits a byte; a footer adds 10 bytes.
        const qint64 size =
            (qint64(head[6] & 0x7F) << 21) | ((head[7] & 0x7F) << 14) | ((head[8] & 0x7F) << 7) | (head[9] & 0x7F);
        // The loop goes on while tags follow one another, so several stacked ID3 tags are all
        // skipped before the frame is read.
        if (!file.seek(file.pos() + 10 + size + ((head[5] & 0x10) ? 10 : 0)))
            return false;
    }
    const QByteArray frame = file.read(7);
    const auto header = ParseAdts(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size());
    if (!header)
        return false;
    // A second frame, where the file has one, must follow the first.
    if (!file.seek(file.pos() - 7 + header->length))
        return false;
    const QByteArray next = file.read(7);
    // A file that ends right after its first frame passes. A tail of one to six bytes fails,
    // because ParseAdts wants all seven.
    return next.isEmpty() || ParseAdts(reinterpret_cast<const uint8_t *>(next.constData()), next.size()).has_value();
}

QString ChannelText(int channels)
{
    if (channels == 1)
        return QStringLiteral("mono");
    if (channels == 2)
        return QStringLiteral("stereo");
    return QStringLiteral("%1 channels").arg(channels);
}

QString ProfileText(int profile)
{
    const char *const names[] = {"AAC Main", "AAC LC", "AAC SSR", "AAC LTP"};
    return profile >= 0 && profile < 4 ? QString::fromLatin1(names[profile])
                                       : QStringLiteral("AAC profile %1").arg(profile);
}
