#include "join/Mp4Output.h"

#include "base/AppError.h"
#include "base/ProgramLife.h"
#include "join/BookTags.h"
#include "join/EncoderCommands.h"
#include "join/EncoderRun.h"
#include "join/JoinFiles.h"
#include "join/JoinPlan.h"
#include "join/JoinWorkspace.h"
#include "join/MediaProbe.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <numeric>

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

QByteArray Metadata(const BookTags &tags, const QStringList &titles, const QList<qint64> &starts, qint64 end, int rate)
{
    QByteArray text = ";FFMETADATA1\n";
    const std::pair<const char *, QString> fields[] = {
        {"title", tags.title},         {"album", tags.title},       {"artist", tags.artist},
        {"album_artist", tags.artist}, {"composer", tags.composer}, {"date", tags.date},
        {"genre", tags.genre},         {"comment", tags.comment},   {"description", tags.comment},
    };
    for (const auto &[key, value] : fields) {
        if (!value.isEmpty())
            text += QByteArray(key) + '=' + MetadataValue(value) + '\n';
    }
    for (qsizetype i = 0; i < starts.size(); ++i) {
        text += "\n[CHAPTER]\nTIMEBASE=1/" + QByteArray::number(rate) + "\nSTART=" + QByteArray::number(starts[i])
            + "\nEND=" + QByteArray::number(i + 1 < starts.size() ? starts[i + 1] : end)
            + "\ntitle=" + MetadataValue(titles[i]) + '\n';
    }
    return text;
}

// The cover a file gives: the file itself when it is a JPEG or PNG picture,
// else its own cover. Throws AppError when it gives none.
void TakeCover(const QString &file, Mp4Extras &extras, const QString &moduleFolder)
{
    QFile picture(file);
    if (!picture.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("The cover picture cannot be read: %1\r\r%2").arg(picture.errorString(), file));
    const QByteArray head = picture.read(8);
    picture.close();
    extras.coverPath = ForTool(file);
    extras.coverStream = 0;
    if (head.startsWith("\xFF\xD8\xFF")) {
        extras.coverFormat = QStringLiteral("jpeg_pipe");
        return;
    }
    if (head.startsWith("\x89PNG")) {
        extras.coverFormat = QStringLiteral("png_pipe");
        return;
    }
    const MediaFacts facts = InspectMedia(file, QString(), moduleFolder);
    const AudioLength look = MeasureAudio(file, MeasureMode::CheckFirstFrame, moduleFolder);
    if (facts.coverStream < 0 || !look.ok)
        throw AppError(QStringLiteral("The cover must be a JPEG or PNG picture, or a sound file with a cover "
                                      "picture.\r\r%1")
                           .arg(file));
    extras.coverStream = facts.coverStream;
    extras.coverFormat = look.format.section(QLatin1Char(','), 0, 0);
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

Mp4Extras PrepareMp4(const JoinedStream &stream, bool chapters, const BookDetails &book, JoinFolder &folder,
                     const QString &moduleFolder)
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
    // The output's edit list cuts what comes before the first input's audio
    // (a re-encode's delay, or the priming its copied frames hold) and what
    // comes after the last one's (the last frame's fill, or its padding).
    qint64 parts = 0;
    for (const JoinedStream::Part &part : stream.parts)
        parts += part.samples;
    const qint64 fill = stream.samples - stream.leadIn - parts;
    extras.priming = stream.leadIn + stream.parts.first().priming;
    extras.padding = stream.parts.last().padding + (fill > 0 && fill < kFrameSamples ? fill : 0);
    if (extras.padding >= kFrameSamples)
        extras.padding = 0;
    extras.frames = stream.samples / kFrameSamples;
    if (chapters) {
        QStringList paths;
        QList<qint64> lengths;
        for (const JoinedStream::Part &part : stream.parts) {
            paths << part.path;
            lengths << part.samples;
        }
        const QList<PlannedChapter> planned = PlanChapters(paths, tags, stream.rate, lengths, book);
        // Where each input starts; the first chapter holds the lead-in too:
        // the file starts with it.
        QList<qint64> partStarts;
        qint64 at = stream.leadIn;
        for (const qint64 length : std::as_const(lengths)) {
            partStarts << at;
            at += length;
        }
        // Chapters count from where the output's edit list starts it.
        for (const PlannedChapter &chapter : planned) {
            // A chapter starts where the input's audio does, after the
            // priming its copied frames hold.
            extras.titles << chapter.title;
            extras.starts << (extras.starts.isEmpty() ? 0
                                                      : partStarts[chapter.part] + stream.parts[chapter.part].priming
                                      + chapter.offset - extras.priming);
        }
    }
    extras.metadataFile = folder.file(kMetadataName);
    WriteFileReplacing(extras.metadataFile,
                       Metadata(TagsFor(book, lead, chapters), extras.titles, extras.starts,
                                stream.samples - extras.priming - extras.padding, stream.rate));
    if (!book.coverFile.isEmpty()) {
        RunServingEvents([&] { TakeCover(book.coverFile, extras, moduleFolder); });
    } else if (lead.coverStream >= 0) {
        extras.coverStream = lead.coverStream;
        extras.coverPath = first.path;
        extras.coverFormat = first.format;
    }
    return extras;
}

Mp4Extras PrepareCopiedMp4(const QString &file, int rate, const QStringList &items, const QList<AudioLength> &facts,
                           bool chapters, const BookDetails &book, JoinFolder &folder, const QString &moduleFolder)
{
    QList<qint64> counts;
    for (const AudioLength &input : facts)
        counts << CopiedSamples(input);
    const qint64 total = std::accumulate(counts.cbegin(), counts.cend(), qint64(0));
    return PrepareMp4(JoinedStreamOf(file, rate, total, 0, items, facts, counts, true), chapters, book, folder,
                      moduleFolder);
}

void CheckCover(const BookDetails &book, const QString &moduleFolder)
{
    if (book.coverFile.isEmpty())
        return;
    Mp4Extras unused;
    RunServingEvents([&] { TakeCover(book.coverFile, unused, moduleFolder); });
}

QString CheckMp4(const QString &file, const JoinedStream &stream, const Mp4Extras &extras, const QString &moduleFolder)
{
    // Comparing a long file frame for frame takes a while.
    const MediaFacts facts = RunServingEvents([&] { return InspectMedia(file, stream.path, moduleFolder); });
    // The length it states is what its edit list leaves.
    JoinedStream stated = stream;
    stated.samples -= extras.priming + extras.padding;
    return CheckWritten(facts, stated, extras.titles, extras.starts);
}

std::optional<TemporaryOutput> WriteMp4(const JoinedStream &stream, bool chapters, const BookDetails &book,
                                        const OutputPlace &output, JoinWorkspace &workspace,
                                        const std::function<bool()> &stop, const QString &moduleFolder, QString *reason)
{
    const Mp4Extras extras = PrepareMp4(stream, chapters, book, workspace.folder(), moduleFolder);
    // Noted beside the stream's file: a join that dies now leaves both for a
    // later one to remove.
    TemporaryOutput mp4(output, workspace.folder());
    const RunResult run =
        RunEncoder(workspace, WrapInMp4Arguments(stream.path, extras, chapters, mp4.path(), stream.rate), stop);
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
                            const QList<AudioLength> &facts, const QList<qint64> &contributions, bool copied)
{
    JoinedStream stream{path, rate, samples, leadIn, {}};
    for (qsizetype i = 0; i < items.size(); ++i)
        stream.parts.append({ForTool(items[i]), facts[i].format, contributions.at(i), copied ? facts[i].priming : 0,
                             copied ? CopiedPadding(facts[i]) : 0});
    return stream;
}
