#pragma once

#include <QString>

#include <atomic>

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
    QString format;    // the demuxer that read it ("aac", "wav", ...)
    QString codec;     // the decoder ("aac", "pcm_s16le", ...)
    int channels = 0;
    int sampleFormat = -1;
    qint64 bitRate = 0; // bits per second, 0 when unknown
    int profile = -1;   // the codec's profile (AAC: LC, HE, ...), -1 when unknown
    qint64 packets = 0; // the audio stream's packets (frames, for AAC)

    // Decoded the same way: one decoder and one set of parameters serve both.
    bool sameStreamAs(const AudioLength &other) const
    {
        return codec == other.codec && sampleRate == other.sampleRate && channels == other.channels
               && sampleFormat == other.sampleFormat;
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

// Loads the module now (in the calling thread); false with problem set when
// it cannot be loaded.
bool LoadAudioChecker(const QString &moduleFolder, QString *problem);
