#include "join/ChannelLayout.h"

#include <algorithm>
#include <bitset>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

struct Candidate
{
    const char *name; // as libav names it
    quint64 mask;
};

// libav's standard layouts by channel count; where several have one count,
// the one AAC has a configuration of comes first, for inputs whose places
// are not known.
const Candidate kLayouts[] = {
    {"mono", AV_CH_LAYOUT_MONO},
    {"stereo", AV_CH_LAYOUT_STEREO},
    {"3.0", AV_CH_LAYOUT_SURROUND},
    {"2.1", AV_CH_LAYOUT_2POINT1},
    {"3.0(back)", AV_CH_LAYOUT_2_1},
    {"4.0", AV_CH_LAYOUT_4POINT0},
    {"quad", AV_CH_LAYOUT_QUAD},
    {"quad(side)", AV_CH_LAYOUT_2_2},
    {"3.1", AV_CH_LAYOUT_3POINT1},
    {"5.0", AV_CH_LAYOUT_5POINT0_BACK},
    {"5.0(side)", AV_CH_LAYOUT_5POINT0},
    {"4.1", AV_CH_LAYOUT_4POINT1},
    {"5.1", AV_CH_LAYOUT_5POINT1_BACK},
    {"5.1(side)", AV_CH_LAYOUT_5POINT1},
    {"6.0", AV_CH_LAYOUT_6POINT0},
    {"6.0(front)", AV_CH_LAYOUT_6POINT0_FRONT},
    {"hexagonal", AV_CH_LAYOUT_HEXAGONAL},
    {"6.1", AV_CH_LAYOUT_6POINT1},
    {"6.1(back)", AV_CH_LAYOUT_6POINT1_BACK},
    {"6.1(front)", AV_CH_LAYOUT_6POINT1_FRONT},
    {"7.0", AV_CH_LAYOUT_7POINT0},
    {"7.0(front)", AV_CH_LAYOUT_7POINT0_FRONT},
    {"7.1", AV_CH_LAYOUT_7POINT1},
    {"7.1(wide)", AV_CH_LAYOUT_7POINT1_WIDE_BACK},
    {"7.1(wide-side)", AV_CH_LAYOUT_7POINT1_WIDE},
    {"octagonal", AV_CH_LAYOUT_OCTAGONAL},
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
    for (const Candidate &layout : kLayouts) {
        if ((layout.mask & places) == places && Count(layout.mask) >= most)
            return {QString::fromLatin1(layout.name), Count(layout.mask), layout.mask};
    }
    const Candidate &largest = kLayouts[std::size(kLayouts) - 1];
    return {QString::fromLatin1(largest.name), Count(largest.mask), largest.mask};
}
