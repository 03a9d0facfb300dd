#pragma once

#include <QString>

// Audio files looked at in-process with libav: is it audio that can be
// decoded, and how long is it.
struct AudioLength
{
    bool ok = false;
    QString problem; // why not, in plain words, when !ok
    double seconds = 0;
    int sampleRate = 0;
};

enum class MeasureMode {
    // Reads every packet for the length and decodes the first frame only:
    // quick enough for long lists of inputs.
    CheckFirstFrame,
    // Decodes every frame; the length is what the decoder gives.
    DecodeAll,
};

AudioLength MeasureAudio(const QString &path, MeasureMode mode);

// Where else to look for the libav module first (tests run from a sub-folder
// of the build tree).
void SetAudioProbeFolder(const QString &folder);
