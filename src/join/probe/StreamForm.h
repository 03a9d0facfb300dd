#pragma once

// What the audio checker reads of a stream's form without libav: ADTS frame
// headers, and whether a stream keeps one form from its first frame to its
// last.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The facts of one ADTS frame header.
struct AdtsHeader
{
    int profile = 0; // the audio object type less one
    int rateIndex = 0;
    int channelConfig = 0;
    int length = 0; // the frame's bytes, header included
    int blocks = 1; // raw blocks of 1024 samples each
};

inline constexpr std::array<int, 13> kAdtsRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                22050, 16000, 12000, 11025, 8000,  7350};

std::optional<AdtsHeader> ParseAdts(const uint8_t *p, qint64 size);

// The facts of one MPEG audio frame header (MP1, MP2, MP3).
struct MpegAudioHeader
{
    int rate = 0;
    int channels = 0;
    int samples = 0; // per frame
};

std::optional<MpegAudioHeader> ParseMpegAudio(const uint8_t *p, qint64 size);

// True when the file starts (after any ID3v2 tags) with an ADTS frame. The
// general probe wants several frames before it trusts the format, which a
// file of one or two frames does not have.
bool StartsWithAdts(const QString &path);

QString ChannelText(int channels);
QString ProfileText(int profile);

// Watches the form of a stream's frames, in order: a file whose frames
// change rate, channels or profile partway cannot be copied (its later
// frames would play at the first ones' rate) and is not re-encoded
// correctly either, so it is refused, saying where it changes.
class FormWatch
{
public:
    // One frame's form and length; profile -1 when it is not known.
    void add(int rate, int channels, int profile, qint64 samples)
    {
        if (rate <= 0)
            return;
        if (m_rate == 0) {
            m_rate = rate;
            m_channels = channels;
            m_profile = profile;
        } else if (m_change.isEmpty() && (rate != m_rate || channels != m_channels || profile != m_profile)) {
            const bool profiles = profile != m_profile;
            m_change = QStringLiteral("its audio changes from %1 to %2 at %3 s: a file must keep one sample rate, "
                                      "channel count and profile throughout (it may be two files put together "
                                      "byte by byte); please join its parts as files of their own")
                           .arg(form(m_rate, m_channels, profiles ? m_profile : -1),
                                form(rate, channels, profiles ? profile : -1))
                           .arg(m_seconds, 0, 'f', 2);
        }
        m_seconds += double(samples) / rate;
    }
    const QString &change() const { return m_change; }
    double seconds() const { return m_seconds; }

private:
    static QString form(int rate, int channels, int profile)
    {
        QString text = QStringLiteral("%1 Hz %2").arg(rate).arg(ChannelText(channels));
        if (profile >= 0)
            text += QLatin1Char(' ') + ProfileText(profile);
        return text;
    }

    int m_rate = 0;
    int m_channels = 0;
    int m_profile = -1;
    double m_seconds = 0;
    QString m_change;
};
