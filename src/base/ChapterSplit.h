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

// What counts as a silence. A reader pauses for well under a second between
// sentences and rarely two between paragraphs, but leaves two seconds or
// more between chapters. -35 dB lies far below a voice (speech sits around
// -20 dB and louder) and above the hiss of a quiet room or of a lossy
// encoding (-50 dB and below), so a pause reads as silent however it was
// recorded, and a soft word does not.
struct SilenceDetection
{
    double noiseDb = -35;
    double minSeconds = 2;
};

// A chapter at the book's start and one at the middle of each silence
// (silences in order of time), but for a silence that opens or closes the
// book: a chapter there would hold nothing to hear.
QList<Chapter> ChaptersAtSilences(const QList<Silence> &silences, qint64 bookMs);

// A chapter every intervalMs from the book's start: at 0, intervalMs,
// 2 * intervalMs, ... while that is before the book's end. One chapter for
// an interval of 0 or less.
QList<Chapter> ChaptersEvery(qint64 intervalMs, qint64 bookMs);
