/*
 * Reads one track's time scales and media length straight from an MP4's boxes. The walk goes to
 * the first moov, takes the movie scale from mvhd, and in each trak pairs the id in tkhd with the
 * scale and length in mdia's mdhd. HeaderFields reads both header layouts by their version byte.
 */
#include "Mp4Times.h"

#include "Mp4Boxes.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <utility>

namespace {

// The two fields of a movie, track or media header that follow its version
// and its two times: the time scale and the length (mvhd, mdhd), or the
// track's id (tkhd). Times and lengths are 64 bits wide in version 1.
std::optional<std::pair<qint64, qint64>> HeaderFields(QFile &file, const Mp4Box &box)
{
    if (!file.seek(box.start))
        return std::nullopt;
    const QByteArray bytes = file.read(std::min<qint64>(box.end - box.start, 36));
    const bool wide = !bytes.isEmpty() && bytes[0] == 1;
    // Version and flags take 4 bytes and each of the two times 4 or 8, so the fields start at byte
    // 12, or 20 when wide; a version-1 mdhd needs 20 + 4 + 8 = 32 bytes.
    const qint64 at = wide ? 20 : 12;
    if (bytes.size() < at + (wide ? 12 : 8))
        return std::nullopt;
    const char *p = bytes.constData() + at;
    return std::make_pair(qint64(qFromBigEndian<quint32>(p)),
                          wide ? qint64(qFromBigEndian<quint64>(p + 4)) : qint64(qFromBigEndian<quint32>(p + 4)));
}

} // namespace

std::optional<Mp4TrackTimes> ReadMp4TrackTimes(const QString &path, qint64 trackId)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Mp4TrackTimes times;
    bool found = false;
    const auto inTrack = [&](const Mp4Box &trak) {
        qint64 id = -1;
        Mp4TrackTimes track;
        ForEachMp4Box(file, trak.start, trak.end, [&](const Mp4Box &box) {
            if (box.type == "tkhd") {
                if (const auto fields = HeaderFields(file, box))
                    id = fields->first;
            } else if (box.type == "mdia") {
                ForEachMp4Box(file, box.start, box.end, [&](const Mp4Box &mdhd) {
                    // Only mdhd is wanted, so the walk ends at the first one, whether its fields
                    // read or not.
                    if (mdhd.type != "mdhd")
                        return true;
                    if (const auto fields = HeaderFields(file, mdhd)) {
                        track.mediaScale = fields->first;
                        track.mediaDuration = fields->second;
                    }
                    return false;
                });
            }
            return true;
        });
        // The times are kept only for the matching trak; a later match overwrites them.
        if (id == trackId && track.mediaScale > 0) {
            times.mediaScale = track.mediaScale;
            times.mediaDuration = track.mediaDuration;
            found = true;
        }
    };
    ForEachMp4Box(file, 0, file.size(), [&](const Mp4Box &top) {
        if (top.type != "moov")
            return true;
        ForEachMp4Box(file, top.start, top.end, [&](const Mp4Box &box) {
            if (box.type == "mvhd") {
                if (const auto fields = HeaderFields(file, box))
                    times.movieScale = fields->first;
                return true;
            }
            if (box.type == "trak")
                inTrack(box);
            return true;
        });
        // Only the first moov is read; returning false stops the top-level walk.
        return false;
    });
    // movieScale is checked only here because mvhd may come after the trak boxes, or not at all.
    if (!found || times.movieScale <= 0)
        return std::nullopt;
    return times;
}
