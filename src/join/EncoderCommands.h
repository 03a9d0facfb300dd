#pragma once

#include "join/JoinPlan.h"
#include "join/Mp4Output.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Every command line the join gives the carried encoder, and the files it
// reads them with (the concat list, the filter graph): one place to read
// what the encoder is asked to do.

// What a run of the carried tool writes in its log: its errors, or also
// what its filters tell (the silences found).
enum class ToolMessages { Errors, Info };
// How every run of the carried tool starts: errors only in its log (or
// what messages says), nothing read from a terminal, its outputs replaced.
QStringList ToolArguments(ToolMessages messages = ToolMessages::Errors);
// One input of a run: the local file path read as format, and no file or
// address that it names.
QStringList ToolInput(const QString &format, const QString &path);
// Paths handed to the encoder are absolute: a relative one would be read
// from the list file's folder, and one starting with "-" taken for an option.
QString ForTool(const QString &path);

// One line of a concat list naming path: quoted, an apostrophe written as
// '\''. Paths with line breaks cannot be carried (see NeedsCopy).
QByteArray ListLine(const QString &path);

// What the encoder reads of one input: its path and the format its check
// found.
struct EncoderInput
{
    QString path;
    QString format;
    // The stream the checks measured (a file's default audio stream), by its
    // index: the one that is joined.
    int stream = 0;
    // Its real length in samples at its own rate, where a re-encode cuts
    // the encoder padding its container states; -1 to keep all it decodes.
    qint64 keep = -1;
};

// The concat list of a join read by one decoder: each input as the format
// its check found (ADTS for a copy, whose inputs all are by then).
QByteArray ConcatList(const QList<EncoderInput> &inputs, bool copy);
// The filter graph of a join with a decoder per input: each converted to
// the plan's rate and layout, then joined. It goes in a file, as a thousand
// inputs make it long. A segment of the joined stream skips its first skip
// samples and takes take samples (-1: to the end), counted at the plan's
// rate.
QByteArray JoinGraph(const QList<EncoderInput> &inputs, const JoinPlan &plan, qint64 skip = 0, qint64 take = -1);

// The join's run. joinFile is the concat list (one decoder, a copy) or the
// filter graph (a decoder per input); progressFile receives how far the run
// got; mp4, when given, has the run write the MP4 output (of format) at once.
struct EncoderJob
{
    JoinPlan plan;
    QString encoderName;
    QList<EncoderInput> inputs;
    QString joinFile;
    QString progressFile;
    const Mp4Extras *mp4 = nullptr;
    OutputFormat format = OutputFormat::Aac;
    QString output;
    // A segment of the joined stream read through the concat list: its
    // first skip samples are dropped and take samples kept (-1: to the end).
    // (The filter graph of a decoder per input cuts its own.)
    qint64 skip = 0;
    qint64 take = -1;
};
QStringList JoinArguments(const EncoderJob &command);

// The run that looks for silences in the inputs joined in order, writing
// no output: each stretch of at least minSeconds below noiseDb is told in
// the log (the silencedetect filter's lines), timed by the samples of the
// joined stream from its start, as the join's output counts them.
QStringList SilenceDetectArguments(const QList<EncoderInput> &inputs, double noiseDb, double minSeconds);

// An MP4 file whose AAC frames are to be written, unchanged, as an ADTS file.
struct AdtsRewrite
{
    QString input;
    QString format; // the input's demuxer, as the probe names it
    int stream = 0; // its stream that is joined, by index
    QString adts;
};
// The run that does the rewrites.
QStringList RewriteAsAdtsArguments(const QList<AdtsRewrite> &rewrites);

// The tool's inputs for the extras (the metadata file, then the cover's
// file), to come after the audio's inputs.
QStringList Mp4InputArguments(const Mp4Extras &extras);
// One MP4 output of the tool run, as its format's row says (muxer, brand,
// chapters): the audio of audioMap copied, with the
// extras read from input number firstExtraInput on. With a frameRate (the
// audio's sample rate), every frame is stamped 1024 samples after the one
// before: joined files then meet without a gap, whatever length the reader
// guessed for each; and the edit list cuts the extras' priming and padding.
QStringList Mp4OutputArguments(const Mp4Extras &extras, OutputFormat format, const QString &audioMap,
                               int firstExtraInput, const QString &file, int frameRate = 0);
// The run that puts a checked ADTS stream (of frameRate samples a second),
// unchanged, into an MP4 file with its extras.
QStringList WrapInMp4Arguments(const QString &stream, const Mp4Extras &extras, OutputFormat format, const QString &file,
                               int frameRate);
