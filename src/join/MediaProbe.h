#pragma once

#include <QByteArray>
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <atomic>
#include <future>

// Audio files looked at in-process with libav: is it audio that can be
// decoded, how long is it, and in what form.
struct AudioLength
{
    bool ok = false;
    QString problem; // why not, in plain words, when !ok
    double seconds = 0;
    int sampleRate = 0;
    // The samples the decoder gives (DecodeAll), per channel.
    qint64 samples = 0;
    // The samples the decoder will give, counted from the packets without
    // decoding them (CheckFirstFrame), where the format tells them exactly:
    // MP3 and AAC-LC frames (whose every header is checked for the form)
    // and PCM in WAV or AIFF. -1 where only a full decode tells.
    qint64 countedSamples = -1;
    QString format; // the demuxer that read it ("aac", "wav", ...)
    QString codec;  // the decoder ("aac", "pcm_s16le", ...)
    int channels = 0;
    int sampleFormat = -1;
    qint64 bitRate = 0; // bits per second, 0 when unknown
    int profile = -1;   // the codec's profile (AAC: LC, HE, ...), -1 when unknown
    qint64 packets = 0; // the audio stream's packets (frames, for AAC)
    // The stream that is measured and joined: the file's default audio
    // stream (the one players pick), by its index among all its streams.
    int streamIndex = 0;
    // The channels' places (libav's channel mask), 0 when unknown.
    quint64 channelMask = 0;
    // The length the container states for the audio, without the encoder's
    // priming and padding, when it states the priming too (an MP4 edit list
    // or iTunSMPB tag, an MP3's LAME header); -1 otherwise. Decoders drop the
    // priming but may keep the end's padding, which a gapless join cuts. An
    // edit list's length rounded to the movie's time scale (FFmpeg's: a
    // millisecond) gives way to the exact length of the track's media.
    qint64 statedSamples = -1;
    // The priming the container says the decoder drops at the start.
    qint64 priming = 0;
    // Read only with its format named: libav does not recognise it by its
    // content (an ADTS file of a frame or two), so a reader that guesses,
    // as a list of files does, cannot read it.
    bool formatNamed = false;

    // Decoded the same way: one decoder and one set of parameters serve both,
    // and each is its file's first stream, as a list of files joins them
    // stream by stream.
    bool sameStreamAs(const AudioLength &other) const
    {
        return codec == other.codec && sampleRate == other.sampleRate && channels == other.channels
            && sampleFormat == other.sampleFormat && streamIndex == 0 && other.streamIndex == 0 && !formatNamed
            && !other.formatNamed;
    }
};

enum class MeasureMode {
    // Reads every packet for the length and decodes the first frame only:
    // quick enough for long lists of inputs.
    CheckFirstFrame,
    // Decodes every frame; the length is what the decoder gives, and a frame
    // that fails to decode fails the check.
    DecodeAll,
};

// The libav module is loaded on the first call, looked for first in
// moduleFolder when one is given (tests run from a sub-folder of the build
// tree), then beside the executable and in the installed library folder.
// Only plain files are read, as audio of one file each: formats that name
// other files (playlists, concat lists, image sequences, scripts) are
// refused. A set stop flag ends a DecodeAll early (the result is then not
// ok). Safe to call from several threads once the module is loaded.
AudioLength MeasureAudio(const QString &path, MeasureMode mode, const QString &moduleFolder = QString(),
                         const std::atomic<bool> *stop = nullptr);

// Loads the module now (in the calling thread); why it cannot be loaded, or
// "" once it is.
QString LoadAudioChecker(const QString &moduleFolder);
// Starts loading the module on a thread of its own (its libraries take a
// while to load), to be ready when the first file is measured; the future
// ends with the load. An invalid future when no thread can start: the
// module then loads on first use, as ever.
std::future<void> PreloadAudioChecker(const QString &moduleFolder);

// One chapter as a file states it, in its own time base.
struct MediaChapter
{
    QString title;
    qint64 start = 0;
    qint64 end = 0;
    int timeBaseNum = 1;
    int timeBaseDen = 1;
};

// What a file says about itself beyond its audio: its tags, its cover
// picture, the length its container states and its chapters; and, against
// a reference ADTS file, whether its audio is that file's audio, frame for
// frame.
struct MediaFacts
{
    bool ok = false;
    QString problem; // why not, in plain words, when !ok
    // Every tag, by its libav key in lower case (keys match whatever their
    // case): the container's, or the audio stream's (where Ogg keeps them)
    // where the container's is blank. BookFields() says which are the book's.
    QHash<QString, QString> tags;
    int coverStream = -1; // the stream holding a JPEG or PNG cover picture
    QByteArray cover;     // that picture's bytes
    int sampleRate = 0;
    qint64 statedSamples = -1;      // the audio stream's stated length, -1 when it states none
    qint64 statedMicroseconds = -1; // the whole file's
    qint64 frames = 0;              // audio packets
    bool sameAsReference = false;   // every frame equals the reference's, and the first decodes
    QList<MediaChapter> chapters;

    // A tag's value, "" when the file has none.
    QString tag(QLatin1String key) const { return tags.value(QString(key)); }
};

// Reads path's facts with the libav module (see MeasureAudio). With a
// reference, its audio is compared with the reference's packets.
MediaFacts InspectMedia(const QString &path, const QString &reference = QString(),
                        const QString &moduleFolder = QString());

// A JPEG or PNG picture, as a cover.
struct PictureFacts
{
    bool ok = false; // it decodes whole
    QString problem; // why not, in plain words, when !ok; "" when it was too large to decode
    int width = 0;   // as the decoder gives it, else as its header states; 0 when unknown
    int height = 0;
};

// Reads a JPEG or PNG picture's size from its header and, when neither side
// is larger than maxSide, decodes it whole with the libav module (see
// MeasureAudio), as the encoder decodes a cover to learn its size.
PictureFacts InspectPicture(const QByteArray &bytes, int maxSide, const QString &moduleFolder = QString());
