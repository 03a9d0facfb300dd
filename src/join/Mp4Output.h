#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class JoinFolder;

// The checked ADTS stream of a join, and where each input's audio lies in it.
struct JoinedStream
{
    struct Part
    {
        QString path;   // the input as the user gave it: its tags, cover and name
        QString format; // its demuxer
        qint64 samples = 0; // its length in the output, at the output's rate
    };

    QString path;       // the checked ADTS file
    int rate = 0;
    qint64 samples = 0; // its decoded length
    qint64 leadIn = 0;  // samples before the first input's audio (the encoder's delay)
    QList<Part> parts;  // the inputs in list order
};

// How the carried tool runs for this join.
struct ToolRun
{
    QString path;
    int programFd = -1;
    int keepOpenFd = -1;
    QString logFile;
    std::function<bool()> abandon;
};

// Puts a checked ADTS stream, unchanged, into an MP4 file beside output (a
// hidden temporary one), with the first input's album and artist as its
// title and artist and the first input's cover picture; with chapters, one
// chapter per input. The file is read back before it counts: the same audio
// frames, the stated length equal to the decoded one, the chapters as
// written. Returns the checked file's path; on failure (or a stop) it is
// gone and reason says why. Files of its own go in folder. Throws AppError
// when a file cannot be made.
QString WriteMp4(const JoinedStream &stream, bool chapters, const QString &output, JoinFolder &folder,
                 const ToolRun &tool, const QString &moduleFolder, QString *reason);

// The chapter title of an input: its title tag, else its file name without
// the extension.
QString ChapterTitle(const QString &path, const QString &titleTag);
// A tag as the MP4 file can carry it: without trailing backslashes; "" for
// a blank one.
QString TagText(const QString &tag);
// Text escaped for an ffmetadata value: '=', ';', '#', '\' and line breaks.
QByteArray MetadataValue(const QString &text);
