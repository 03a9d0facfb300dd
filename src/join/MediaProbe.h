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

// The libav module is loaded on the first call, looked for first in
// moduleFolder when one is given (tests run from a sub-folder of the build
// tree), then beside the executable and in the installed library folder.
AudioLength MeasureAudio(const QString &path, MeasureMode mode, const QString &moduleFolder = QString());
