#pragma once

// What an MP4 file's boxes say of one track's times that libav keeps to
// itself: the movie's time scale, in which the edit list's length is given,
// and the media's own length in the track's time scale.
#include <QString>
#include <QtGlobal>

#include <optional>

struct Mp4TrackTimes
{
    qint64 movieScale = 0;     // units a second of the movie header (the edit list's lengths)
    qint64 mediaScale = 0;     // units a second of the track's media header
    qint64 mediaDuration = -1; // the track's samples' length, in mediaScale units, priming included
};

// The times of the track whose id is trackId (libav's stream id of an MP4
// file); nothing when the file holds no such track or its boxes are cut
// short.
std::optional<Mp4TrackTimes> ReadMp4TrackTimes(const QString &path, qint64 trackId);
