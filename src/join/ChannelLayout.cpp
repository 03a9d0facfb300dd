#include "join/ChannelLayout.h"

#include <algorithm>
#include <bitset>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

struct Candidate
{
    const char *name;
    quint64 mask;
};

// AAC's own channel configurations, smallest first.
const Candidate kLayouts[] = {
    {"mono", AV_CH_LAYOUT_MONO},
    {"stereo", AV_CH_LAYOUT_STEREO},
    {"3.0", AV_CH_LAYOUT_SURROUND},
    {"4.0", AV_CH_LAYOUT_4POINT0},
    {"5.0(back)", AV_CH_LAYOUT_5POINT0_BACK},
    {"5.1(back)", AV_CH_LAYOUT_5POINT1_BACK},
    {"7.1", AV_CH_LAYOUT_7POINT1},
};

int Count(quint64 mask)
{
    return int(std::bitset<64>(mask).count());
}

} // namespace

OutputLayout LayoutFor(const QList<AudioLength> &inputs)
{
    // A mono input has no place of its own: it is heard from the front,
    // whatever the others need. An input of unknown places asks for its
    // number of channels only.
    quint64 places = 0;
    int most = 1;
    for (const AudioLength &input : inputs) {
        most = std::max(most, input.channels);
        if (input.channels > 1)
            places |= input.channelMask;
    }
    // Side and back pairs stand in for each other where only one is there
    // (5.1 is written with either); the resampler moves one to the other.
    constexpr quint64 side = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT;
    constexpr quint64 back = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT;
    if ((places & side) && !(places & back))
        places = (places & ~side) | back;
    for (const Candidate &layout : kLayouts) {
        if ((layout.mask & places) == places && Count(layout.mask) >= most)
            return {QString::fromLatin1(layout.name), Count(layout.mask), layout.mask};
    }
    const Candidate &largest = kLayouts[std::size(kLayouts) - 1];
    return {QString::fromLatin1(largest.name), Count(largest.mask), largest.mask};
}
