#pragma once

#include "base/ChapterList.h"

#include <QList>

// Chapters for a book that has none of its own (one long file): at its
// silences, or every so many minutes. Titled "Chapter 1", "Chapter 2", ...

// A stretch of silence in the book, in milliseconds from its start.
struct Silence
{
    qint64 startMs = 0;
    qint64 endMs = 0;

    qint64 middleMs() const { return (startMs + endMs) / 2; }
    bool operator==(const Silence &other) const { return startMs == other.startMs && endMs == other.endMs; }
};

// A chapter at the book's start and one at the middle of each silence
// (silences in order of time), but for a silence that opens or closes the
// book: a chapter there would hold nothing to hear.
QList<Chapter> ChaptersAtSilences(const QList<Silence> &silences, qint64 bookMs);

// A chapter every intervalMs from the book's start: at 0, intervalMs,
// 2 * intervalMs, ... while that is before the book's end. One chapter for
// an interval of 0 or less.
QList<Chapter> ChaptersEvery(qint64 intervalMs, qint64 bookMs);
