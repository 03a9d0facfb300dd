#pragma once

#include "join/MediaProbe.h"

#include <QList>
#include <QString>

// The channel layout of a re-encoded join: one that AAC carries as it is
// (mono, stereo, 3.0, 4.0, 5.0, 5.1, 7.1) with a place for every channel
// of every input, so that no input's channel is folded into another's.
struct OutputLayout
{
    QString name; // as libav names it ("4.0")
    int channels = 0;
    quint64 mask = 0; // libav's channel bits
};

OutputLayout LayoutFor(const QList<AudioLength> &inputs);
