#pragma once

#include "join/MediaProbe.h"

#include <QList>
#include <QStringList>

// Joining without re-encoding: when every input holds AAC of one profile,
// sample rate and channel count, in ADTS or MP4, the output is the inputs'
// frames one after the other, with no loss and at the speed of a copy.

// True when the inputs' frames can simply follow one another, read by the
// list reader (which cannot be told an input's format: an input that is
// read only with its format named is re-encoded).
bool CanCopyFrames(const QList<AudioLength> &inputs);
// True for an ADTS file, whose frames the copy reads as they are; an MP4 one
// is first rewritten as ADTS (the list reader would otherwise mix the two
// kinds' time bases and drop frames).
bool IsAdts(const AudioLength &input);
// An MP4 file whose AAC frames are to be written, unchanged, as an ADTS file.
struct AdtsRewrite
{
    QString input;
    QString format; // the input's demuxer, as the probe names it
    int stream = 0; // the input's audio stream that is joined, by index
    QString adts;
};
// The encoder's arguments that do the rewrites in one run.
QStringList RewriteAsAdtsArguments(const QList<AdtsRewrite> &rewrites);
// The samples an input's frames give the output: every frame decodes to one
// frame's worth, the encoder's priming included.
qint64 CopiedSamples(const AudioLength &input);
