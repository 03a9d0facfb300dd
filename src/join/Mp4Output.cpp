#include "join/Mp4Output.h"

#include "base/AppError.h"
#include "base/ProgramLife.h"
#include "join/EncoderCommands.h"
#include "join/EncoderRun.h"
#include "join/JoinFiles.h"
#include "join/JoinWorkspace.h"
#include "join/MediaProbe.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>

namespace {

const QString kMetadataName = QStringLiteral("joinmeta.txt");

// Within one tick of the chapter's own time base (or one sample, when that
// is finer): MP4 chapter tracks count in milliseconds.
bool StartsAt(const MediaChapter &chapter, qint64 sample, int rate)
{
    if (chapter.timeBaseDen <= 0 || chapter.timeBaseNum <= 0)
        return false;
    const double samplesPerTick = double(chapter.timeBaseNum) * rate / chapter.timeBaseDen;
    return std::fabs(double(chapter.start) * samplesPerTick - double(sample)) <= std::max(1.0, samplesPerTick);
}

QByteArray Metadata(const QString &title, const QString &artist, const QStringList &titles, const QList<qint64> &starts,
                    qint64 end, int rate)
{
    QByteArray text = ";FFMETADATA1\n";
    if (!title.isEmpty())
        text += "title=" + MetadataValue(title) + '\n';
    if (!artist.isEmpty())
        text += "artist=" + MetadataValue(artist) + '\n';
    for (qsizetype i = 0; i < starts.size(); ++i) {
        text += "\n[CHAPTER]\nTIMEBASE=1/" + QByteArray::number(rate) + "\nSTART=" + QByteArray::number(starts[i])
            + "\nEND=" + QByteArray::number(i + 1 < starts.size() ? starts[i + 1] : end)
            + "\ntitle=" + MetadataValue(titles[i]) + '\n';
    }
    return text;
}

// What is wrong with the written file, or "" when nothing is.
QString CheckWritten(const MediaFacts &facts, const JoinedStream &stream, const QStringList &titles,
                     const QList<qint64> &starts)
{
    if (!facts.ok)
        return QStringLiteral("The MP4 file is not usable: %1.").arg(facts.problem);
    const double seconds = double(stream.samples) / stream.rate;
    if (facts.statedSamples != stream.samples
        || std::llabs(facts.statedMicroseconds - qint64(std::llround(seconds * 1e6))) > 1000)
        return QStringLiteral("The MP4 file states a length of %1 seconds, but its audio is %2 seconds long.")
            .arg(double(facts.statedMicroseconds) / 1e6, 0, 'f', 3)
            .arg(seconds, 0, 'f', 3);
    if (facts.chapters.size() != starts.size())
        return QStringLiteral("The MP4 file holds %1 chapters instead of %2.")
            .arg(facts.chapters.size())
            .arg(starts.size());
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const MediaChapter &chapter = facts.chapters[i];
        if (chapter.title != titles[i] || !StartsAt(chapter, starts[i], stream.rate))
            return QStringLiteral("Chapter %1 of the MP4 file is not the one written (\"%2\").")
                .arg(i + 1)
                .arg(titles[i]);
    }
    return QString();
}

} // namespace

QString ChapterTitle(const QString &path, const QString &titleTag)
{
    QString title = TagText(titleTag);
    if (title.isEmpty()) {
        const QFileInfo file(path);
        title = file.completeBaseName().isEmpty() ? file.fileName() : file.completeBaseName();
    }
    return title;
}

QString TagText(const QString &tag)
{
    // FFmpeg 5.1's metadata reader takes the line break after a value ending
    // in an escaped backslash for part of the value.
    QString text = tag;
    while (text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    return text.trimmed().isEmpty() ? QString() : text;
}

QByteArray MetadataValue(const QString &text)
{
    QByteArray value;
    for (const char c : text.toUtf8()) {
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n' || c == '\r')
            value += '\\';
        value += c;
    }
    return value;
}

Mp4Extras PrepareMp4(const JoinedStream &stream, bool chapters, JoinFolder &folder, const QString &moduleFolder)
{
    const JoinedStream::Part &first = stream.parts.first();
    // Hundreds of inputs take a while to read: the window is served meanwhile.
    const QList<MediaFacts> tags = RunServingEvents([&] {
        QList<MediaFacts> facts;
        for (const JoinedStream::Part &part : stream.parts) {
            facts << InspectMedia(part.path, QString(), moduleFolder);
            if (!chapters)
                break; // the first input's tags are all an MP4 file without chapters takes
        }
        return facts;
    });
    const MediaFacts &lead = tags.first();
    Mp4Extras extras;
    if (chapters) {
        // The first chapter holds the lead-in too: the file starts with it.
        qint64 at = stream.leadIn;
        for (qsizetype i = 0; i < stream.parts.size(); ++i) {
            extras.titles << ChapterTitle(stream.parts[i].path, tags[i].title);
            extras.starts << (extras.starts.isEmpty() ? 0 : at);
            at += stream.parts[i].samples;
        }
    }
    extras.metadataFile = folder.file(kMetadataName);
    WriteFileReplacing(
        extras.metadataFile,
        Metadata(TagText(lead.album), TagText(lead.artist), extras.titles, extras.starts, stream.samples, stream.rate));
    if (lead.coverStream >= 0) {
        extras.coverStream = lead.coverStream;
        extras.coverPath = first.path;
        extras.coverFormat = first.format;
    }
    return extras;
}

QString CheckMp4(const QString &file, const JoinedStream &stream, const Mp4Extras &extras, const QString &moduleFolder)
{
    // Comparing a long file frame for frame takes a while.
    const MediaFacts facts = RunServingEvents([&] { return InspectMedia(file, stream.path, moduleFolder); });
    return CheckWritten(facts, stream, extras.titles, extras.starts);
}

std::optional<TemporaryOutput> WriteMp4(const JoinedStream &stream, bool chapters, const OutputPlace &output,
                                        JoinWorkspace &workspace, const std::function<bool()> &stop,
                                        const QString &moduleFolder, QString *reason)
{
    const Mp4Extras extras = PrepareMp4(stream, chapters, workspace.folder(), moduleFolder);
    // Noted beside the stream's file: a join that dies now leaves both for a
    // later one to remove.
    TemporaryOutput mp4(output, workspace.folder());
    const RunResult run = RunEncoder(workspace, WrapInMp4Arguments(stream.path, extras, chapters, mp4.path()), stop);
    if (run.stopped())
        *reason = QStringLiteral("The join was stopped.");
    else if (!run.succeeded())
        *reason =
            QStringLiteral("The encoder stopped with an error while it wrote the MP4 file (%1).").arg(RunEndText(run));
    else if (!mp4.isOurs())
        *reason = QStringLiteral("The MP4 file was replaced by another while it was written.");
    else
        *reason = CheckMp4(mp4.path(), stream, extras, moduleFolder);
    if (!reason->isEmpty())
        return std::nullopt;
    return mp4;
}

JoinedStream JoinedStreamOf(const QString &path, int rate, qint64 samples, qint64 leadIn, const QStringList &items,
                            const QList<AudioLength> &facts, const QList<qint64> &contributions)
{
    JoinedStream stream{path, rate, samples, leadIn, {}};
    for (qsizetype i = 0; i < items.size(); ++i)
        stream.parts.append({ForTool(items[i]), facts[i].format, contributions.at(i)});
    return stream;
}
