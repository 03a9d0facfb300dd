#pragma once

#include "join/MediaProbe.h"

#include <QList>
#include <QString>

// The channel layout of a re-encoded join: the smallest of libav's standard
// layouts with a place for every channel of every input, so that no input's
// channel is folded into another's.
struct OutputLayout
{
    QString name; // as libav names it ("4.0")
    int channels = 0;
    quint64 mask = 0; // libav's channel bits
};

OutputLayout LayoutFor(const QList<AudioLength> &inputs);
