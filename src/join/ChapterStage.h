#pragma once

#include "base/BookDetails.h"
#include "base/ChapterList.h"
#include "join/EncoderCommands.h"
#include "join/JoinRequest.h"
#include "join/Mp4Output.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class JoinWorkspace;

// The chapters the user shaped (BookDetails::chapterShape), placed on the
// book as the join measured it: given, read from a chapter list, at the
// book's silences or every so many minutes. The inputs' own chapters, one
// per file or merged by title, are PlanChapters'.

// The chapter list a shape names, read before the join's work: a list that
// cannot be read, or a line of it, refuses the join at once. No list for
// any other source.
struct LoadedChapterList
{
    std::optional<ChapterListRead> list;
    StageResult failure;
};
LoadedChapterList LoadChapterList(const ChapterShape &shape);

// A list that cannot fit a book whose inputs are inputsMs long (as their
// first looks counted them), refused before the encoder runs: the placing
// on the made book decides the rest. A millisecond's rounding is allowed at
// the book's end.
StageResult ListMisfit(const ChapterListRead &list, const QList<qint64> &inputsMs);

// Where the silences are looked for: the join's workspace, the inputs as
// the encoder reads them, and what stops the search as it stops the join.
struct SilenceSource
{
    const JoinWorkspace &workspace;
    QList<EncoderInput> inputs;
    std::function<bool()> stop;
};

// The shaped chapters on the book in stream, or none (and no failure) where
// the chapters are the inputs'. A chapter within a millisecond of an
// input's start starts on that input's first sample; the others are placed
// to the millisecond. Chapters that do not fit the book (at or past its
// end, out of order, repeated) refuse the join, each named.
struct ShapedChapters
{
    std::optional<QList<PlacedChapter>> chapters;
    StageResult failure;
};
ShapedChapters ShapeChapters(const ChapterShape &shape, const std::optional<ChapterListRead> &list,
                             const JoinedStream &stream, const SilenceSource &silences);

// The chapters an MP4 output was written with, in milliseconds.
QList<Chapter> WrittenChapters(const Mp4Extras &extras, int rate);

// Writes chapters to path: a CUE sheet over bookFile when the name ends in
// .cue, else a chapter list. "" when written, else what "Done." notes.
QString SaveChapters(const QString &path, const QList<Chapter> &chapters, const QString &bookFile);
