#include "Mp4Times.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// A box: its type and where its contents lie in the file.
struct Box
{
    QByteArray type;
    qint64 start = 0; // after the header
    qint64 end = 0;
};

// Calls visit for each box between start and end in turn, until it returns
// false or a box does not fit where it stands.
void ForEachBox(QFile &file, qint64 start, qint64 end, const std::function<bool(const Box &)> &visit)
{
    for (qint64 at = start; at + 8 <= end;) {
        if (!file.seek(at))
            return;
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return;
        qint64 size = qFromBigEndian<quint32>(header.constData());
        qint64 headerSize = 8;
        if (size == 1) { // a 64-bit size follows the type
            if (header.size() < 16)
                return;
            size = qint64(qFromBigEndian<quint64>(header.constData() + 8));
            headerSize = 16;
        } else if (size == 0) { // up to the end of its parent
            size = end - at;
        }
        if (size < headerSize || size > end - at || !visit(Box{header.mid(4, 4), at + headerSize, at + size}))
            return;
        at += size;
    }
}

// The two fields of a movie, track or media header that follow its version
// and its two times: the time scale and the length (mvhd, mdhd), or the
// track's id (tkhd). Times and lengths are 64 bits wide in version 1.
std::optional<std::pair<qint64, qint64>> HeaderFields(QFile &file, const Box &box)
{
    if (!file.seek(box.start))
        return std::nullopt;
    const QByteArray bytes = file.read(std::min<qint64>(box.end - box.start, 36));
    const bool wide = !bytes.isEmpty() && bytes[0] == 1;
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
    const auto inTrack = [&](const Box &trak) {
        qint64 id = -1;
        Mp4TrackTimes track;
        ForEachBox(file, trak.start, trak.end, [&](const Box &box) {
            if (box.type == "tkhd") {
                if (const auto fields = HeaderFields(file, box))
                    id = fields->first;
            } else if (box.type == "mdia") {
                ForEachBox(file, box.start, box.end, [&](const Box &mdhd) {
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
        if (id == trackId && track.mediaScale > 0) {
            times.mediaScale = track.mediaScale;
            times.mediaDuration = track.mediaDuration;
            found = true;
        }
    };
    ForEachBox(file, 0, file.size(), [&](const Box &top) {
        if (top.type != "moov")
            return true;
        ForEachBox(file, top.start, top.end, [&](const Box &box) {
            if (box.type == "mvhd") {
                if (const auto fields = HeaderFields(file, box))
                    times.movieScale = fields->first;
                return true;
            }
            if (box.type == "trak")
                inTrack(box);
            return true;
        });
        return false;
    });
    if (!found || times.movieScale <= 0)
        return std::nullopt;
    return times;
}
