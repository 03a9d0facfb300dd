#pragma once

#include "base/BookDetails.h"
#include "base/OutputFormats.h"
#include "join/JoinRequest.h"
#include "join/MediaProbe.h"
#include "join/TemporaryOutput.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class JoinFolder;
class JoinWorkspace;

// The checked ADTS stream of a join, and where each input's audio lies in it.
struct JoinedStream
{
    struct Part
    {
        QString path;       // the input as the user gave it: its tags, cover and name
        QString format;     // its demuxer
        qint64 samples = 0; // its length in the output, at the output's rate
        qint64 priming = 0; // samples of its encoder's priming before its audio (copied frames keep it)
        qint64 padding = 0; // samples of its encoder's padding after its audio that a copy can cut
    };

    QString path; // the checked ADTS file
    int rate = 0;
    qint64 samples = 0; // its decoded length
    qint64 leadIn = 0;  // samples before the first input's audio (the encoder's delay)
    QList<Part> parts;  // the inputs in list order
};

// The join's stream and its inputs' parts in it. Tags, cover and name come
// from the user's files (items), not from the copies or the rewritten frames
// the encoder read.
JoinedStream JoinedStreamOf(const QString &path, int rate, qint64 samples, qint64 leadIn, const QStringList &items,
                            const QList<AudioLength> &facts, const QList<qint64> &contributions, bool copied);

// What an MP4 output carries besides the audio: the book's tags (the user's
// details, else the first input's), its chapters (the inputs' own, or one
// per input) and its cover picture (the book's cover file: the user's, or
// the picture of the book's folder the join took; else the first input's).
struct Mp4Extras
{
    QString metadataFile; // the ffmetadata file in the join's folder
    QStringList titles;   // the chapters' titles; none without chapters
    QList<qint64> starts; // the chapters' first samples
    int coverStream = -1; // the cover's stream in coverPath, or -1
    QString coverPath;
    QString coverFormat;
    // Copied frames: the samples the output's edit list cuts at the start
    // (the first input's priming) and at the end (the last one's padding),
    // and the frames in all.
    qint64 priming = 0;
    qint64 padding = 0;
    qint64 frames = 0;
};

// Where the book's inputs lie in its stream once the output's edit list
// has cut the samples before the first input's audio and after the last's:
// each input's first sample and the book's length, at the stream's rate.
struct BookTimeline
{
    int rate = 0;
    QList<qint64> inputStarts; // the first at 0
    qint64 samples = 0;        // the book's length
    qint64 priming = 0;        // the samples cut before the book
    qint64 padding = 0;        // and after it
};
BookTimeline TimelineOf(const JoinedStream &stream);

// A chapter placed on the book: its first sample, from the book's start at
// the stream's rate, and its title.
struct PlacedChapter
{
    qint64 start = 0;
    QString title;
};

// Reads the inputs' tags and writes the metadata file into folder. The
// stream's parts and length must be known; its file need not exist yet.
// The chapters are shaped ones when given, else the inputs' (PlanChapters);
// the first starts the book whatever its start.
// Throws AppError when the file cannot be written or the cover cannot be used.
Mp4Extras PrepareMp4(const JoinedStream &stream, bool chapters, const BookDetails &book, JoinFolder &folder,
                     const QString &moduleFolder, const std::optional<QList<PlacedChapter>> &shaped = std::nullopt);
// The stream an MP4 file the encoder writes in its own run from the
// inputs' copied frames (file, at rate) holds.
JoinedStream CopiedStreamOf(const QString &file, int rate, const QStringList &items, const QList<AudioLength> &facts);
// Throws AppError when the cover the book names cannot be used (checked again
// when the file is written: it may change meanwhile).
void CheckCover(const BookDetails &book, const QString &moduleFolder);
// Reads the written file back: the same audio frames as the checked stream,
// the stated length equal to the decoded one, the chapters as written.
// Returns what is wrong, or "" when nothing is.
QString CheckMp4(const QString &file, const JoinedStream &stream, const Mp4Extras &extras, const QString &moduleFolder);

// The MP4 file WriteMp4 made and checked, or why there is none: a stop, or
// what went wrong.
struct WrittenMp4
{
    std::optional<TemporaryOutput> file;
    StageResult failure; // set exactly when file is not
};

// Puts a checked ADTS stream, unchanged, into an MP4 file of format beside output (a
// temporary output of its own) with its extras (PrepareMp4's, in the
// workspace's folder), in a run of its own, and checks it. On failure (or a
// stop) the file is gone. Files of its own go in the workspace. Throws
// AppError when a file cannot be made.
WrittenMp4 WriteMp4(const JoinedStream &stream, const Mp4Extras &extras, OutputFormat format, const OutputPlace &output,
                    JoinWorkspace &workspace, const std::function<bool()> &stop, const QString &moduleFolder);

// The chapter title of an input: its title tag, else its file name without
// the extension.
QString ChapterTitle(const QString &path, const QString &titleTag);
// A tag as the MP4 file carries it: "" for a blank one.
QString TagText(const QString &tag);
// Text escaped for an ffmetadata value: '=', ';', '#', '\' and line breaks.
// FFmpeg reads it back byte for byte, a trailing backslash too.
QByteArray MetadataValue(const QString &text);
// The longest start of text within bytes bytes of UTF-8 that ends where a
// character does.
QString Utf8Prefix(const QString &text, qsizetype bytes);
// Text in quotes for a message: a long one is cut, and says its length.
QString Quoted(const QString &text);
