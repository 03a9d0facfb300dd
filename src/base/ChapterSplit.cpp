#include "base/ChapterSplit.h"

namespace {

// A silence this close to the book's start or end opens or closes it: the
// decoder's first and last frames may leave that much of a gap between the
// silence and the edge.
constexpr qint64 kEdgeMs = 250;

QList<Chapter> Numbered(const QList<qint64> &startsMs)
{
    QList<Chapter> chapters;
    for (const qint64 start : startsMs)
        chapters.append({start, NumberedChapterTitle(int(chapters.size()) + 1)});
    return chapters;
}

} // namespace

QList<Chapter> ChaptersAtSilences(const QList<Silence> &silences, qint64 bookMs)
{
    QList<qint64> starts{0};
    for (const Silence &silence : silences) {
        if (silence.startMs > kEdgeMs && silence.endMs < bookMs - kEdgeMs)
            starts << silence.middleMs();
    }
    return Numbered(starts);
}

QList<Chapter> ChaptersEvery(qint64 intervalMs, qint64 bookMs)
{
    QList<qint64> starts{0};
    for (qint64 start = intervalMs; intervalMs > 0 && start < bookMs; start += intervalMs)
        starts << start;
    return Numbered(starts);
}
