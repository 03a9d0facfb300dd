#include "join/Mp4Output.h"

#include "base/AppError.h"
#include "base/AppInfo.h"
#include "base/BookFields.h"
#include "base/FileHelpers.h"
#include "base/ProgramLife.h"
#include "join/BookTags.h"
#include "join/EncoderCommands.h"
#include "join/EncoderRun.h"
#include "join/JoinFiles.h"
#include "join/JoinPlan.h"
#include "join/JoinWorkspace.h"
#include "join/MediaProbe.h"
#include "join/OutputMark.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace {

const QString kMetadataName = QStringLiteral("joinmeta.txt");
// The most of a chapter's title the MP4 file holds: the Nero chapter box
// gives a title 255 bytes (the chapter track 65535), and what it cuts
// itself it may cut within a character.
constexpr qsizetype kChapterTitleBytes = 255;

// Within one tick of the chapter's own time base (or one sample, when that
// is finer): MP4 chapter tracks count in milliseconds.
bool StartsAt(const MediaChapter &chapter, qint64 sample, int rate)
{
    if (chapter.timeBaseDen <= 0 || chapter.timeBaseNum <= 0)
        return false;
    const double samplesPerTick = double(chapter.timeBaseNum) * rate / chapter.timeBaseDen;
    return std::fabs(double(chapter.start) * samplesPerTick - double(sample)) <= std::max(1.0, samplesPerTick);
}

QByteArray Metadata(const BookDetails &tags, const QString &mark, const QStringList &titles,
                    const QList<qint64> &starts, qint64 end, int rate)
{
    QByteArray text = ";FFMETADATA1\n";
    for (const BookFieldInfo &field : BookFields()) {
        const QString &value = tags.*field.member;
        if (value.isEmpty())
            continue;
        for (const QLatin1String key : field.writtenKeys)
            text += QByteArray(key.data(), key.size()) + '=' + MetadataValue(value) + '\n';
    }
    // The program's mark, by which folder walks know the file whatever its
    // name. The MP4 muxer writes its encoder tag from "encoding_tool": the
    // "encoder" given here it replaces with libavformat's own name.
    text += "encoding_tool=" + MetadataValue(mark) + '\n';
    for (qsizetype i = 0; i < starts.size(); ++i) {
        text += "\n[CHAPTER]\nTIMEBASE=1/" + QByteArray::number(rate) + "\nSTART=" + QByteArray::number(starts[i])
            + "\nEND=" + QByteArray::number(i + 1 < starts.size() ? starts[i + 1] : end)
            + "\ntitle=" + MetadataValue(titles[i]) + '\n';
    }
    return text;
}

// The largest cover the MP4 step takes, on each side. libav itself refuses
// a picture of about 16000 x 16000 pixels or more, and a player decodes the
// whole cover to show it: 8192 x 8192 pixels are a quarter of a gigabyte
// decoded already.
constexpr int kCoverSide = 8192;
// A cover picture larger than this is not read in to be checked.
constexpr qint64 kCoverBytes = qint64(256) << 20;

// A picture's bytes, in full, as the cover. Throws AppError when they will
// not do: the MP4 step would fail on them only after the join's long work.
void CheckPicture(const QByteArray &bytes, const QString &file, const QString &moduleFolder)
{
    const PictureFacts picture = InspectPicture(bytes, kCoverSide, moduleFolder);
    if (picture.width > kCoverSide || picture.height > kCoverSide)
        throw AppError(QStringLiteral("The cover picture is %1 x %2 pixels; a cover may be at most %3 x %3 pixels. "
                                      "Please choose a smaller picture.\r\r%4")
                           .arg(picture.width)
                           .arg(picture.height)
                           .arg(kCoverSide)
                           .arg(file));
    if (!picture.ok)
        throw AppError(QStringLiteral("The cover picture cannot be used: %1.\r\r%2").arg(picture.problem, file));
}

// The cover a file gives: the file itself when it is a JPEG or PNG picture,
// else its own cover. Throws AppError when it gives none.
void TakeCover(const QString &file, Mp4Extras &extras, const QString &moduleFolder)
{
    const auto unreadable = [&](const QString &why) {
        return AppError(QStringLiteral("The cover picture cannot be read: %1\r\r%2").arg(why, file));
    };
    // Never a pipe or a device: a pipe would hold the join until something
    // writes into it.
    QFile picture;
    bool regular = false;
    try {
        regular = OpenRegularFile(picture, file);
    } catch (const AppError &error) {
        throw unreadable(error.description());
    }
    if (!regular && FileExistsByDate(file))
        throw AppError(
            QStringLiteral("The cover must be a picture file, not a folder, a device or a pipe.\r\r%1").arg(file));
    if (!regular)
        throw unreadable(QStringLiteral("the file does not exist"));
    const QByteArray head = picture.peek(8);
    extras.coverPath = ForTool(file);
    extras.coverStream = 0;
    const bool jpeg = head.startsWith("\xFF\xD8\xFF");
    if (jpeg || head.startsWith("\x89PNG")) {
        if (picture.size() > kCoverBytes)
            throw AppError(
                QStringLiteral("The cover picture is larger than %1 MB.\r\r%2").arg(kCoverBytes >> 20).arg(file));
        const QByteArray bytes = picture.readAll();
        if (picture.error() != QFileDevice::NoError)
            throw unreadable(picture.errorString());
        CheckPicture(bytes, file, moduleFolder);
        extras.coverFormat = jpeg ? QStringLiteral("jpeg_pipe") : QStringLiteral("png_pipe");
        return;
    }
    picture.close();
    const MediaFacts facts = InspectMedia(file, QString(), moduleFolder);
    const AudioLength look = MeasureAudio(file, MeasureMode::CheckFirstFrame, moduleFolder);
    if (facts.coverStream < 0 || !look.ok)
        throw AppError(QStringLiteral("The cover must be a JPEG or PNG picture, or a sound file with a cover "
                                      "picture.\r\r%1")
                           .arg(file));
    CheckPicture(facts.cover, file, moduleFolder);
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
            return QStringLiteral("Chapter %1 of the MP4 file is not the one written (%2).")
                .arg(i + 1)
                .arg(Quoted(titles[i]));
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
    return tag.trimmed().isEmpty() ? QString() : tag;
}

QByteArray MetadataValue(const QString &text)
{
    QByteArray value;
    for (const char c : text.toUtf8()) {
        if (c == '\0')
            continue; // no tag holds one
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n' || c == '\r')
            value += '\\';
        value += c;
    }
    // FFmpeg's metadata reader takes a line break after any backslash for
    // part of the value, an escaped one too; a NUL byte between them ends
    // the value where it should and is itself dropped.
    if (value.endsWith('\\'))
        value += '\0';
    return value;
}

QString Utf8Prefix(const QString &text, qsizetype bytes)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes)
        return text;
    qsizetype end = std::max<qsizetype>(bytes, 0);
    while (end > 0 && (quint8(utf8[end]) & 0xC0) == 0x80) // within a character
        --end;
    return QString::fromUtf8(utf8.left(end));
}

QString Quoted(const QString &text)
{
    constexpr qsizetype kShown = 80;
    if (text.size() <= kShown)
        return QLatin1Char('"') + text + QLatin1Char('"');
    QString shown = text.left(kShown - 1);
    if (shown.back().isHighSurrogate())
        shown.chop(1);
    return QLatin1Char('"') + shown + QChar(0x2026) + QStringLiteral("\" (%1 characters)").arg(text.size());
}

BookTimeline TimelineOf(const JoinedStream &stream)
{
    BookTimeline timeline;
    timeline.rate = stream.rate;
    // The output's edit list cuts what comes before the first input's audio
    // (a re-encode's delay, or the priming its copied frames hold) and what
    // comes after the last one's (the last frame's fill, or its padding).
    qint64 parts = 0;
    for (const JoinedStream::Part &part : stream.parts)
        parts += part.samples;
    const qint64 fill = stream.samples - stream.leadIn - parts;
    timeline.priming = stream.leadIn + stream.parts.first().priming;
    timeline.padding = stream.parts.last().padding + (fill > 0 && fill < kFrameSamples ? fill : 0);
    if (timeline.padding >= kFrameSamples)
        timeline.padding = 0;
    timeline.samples = stream.samples - timeline.priming - timeline.padding;
    // An input starts where its audio does, after the priming its copied
    // frames hold; the first chapter holds the lead-in too: the file starts
    // with it.
    qint64 at = stream.leadIn;
    for (const JoinedStream::Part &part : stream.parts) {
        timeline.inputStarts << at + part.priming - timeline.priming;
        at += part.samples;
    }
    return timeline;
}

Mp4Extras PrepareMp4(const JoinedStream &stream, bool chapters, const BookDetails &book, JoinFolder &folder,
                     const QString &moduleFolder, const std::optional<QList<PlacedChapter>> &shaped)
{
    const JoinedStream::Part &first = stream.parts.first();
    // The inputs' own chapters and titles are read only where they make the
    // book's chapters.
    const bool inputChapters = chapters && !shaped;
    // Hundreds of inputs take a while to read: the window is served meanwhile.
    const QList<MediaFacts> tags = RunServingEvents([&] {
        QList<MediaFacts> facts;
        for (const JoinedStream::Part &part : stream.parts) {
            facts << InspectMedia(part.path, QString(), moduleFolder);
            if (!inputChapters)
                break; // the first input's tags are all an MP4 file without chapters takes
        }
        return facts;
    });
    const MediaFacts &lead = tags.first();
    const BookTimeline timeline = TimelineOf(stream);
    Mp4Extras extras;
    extras.priming = timeline.priming;
    extras.padding = timeline.padding;
    extras.frames = stream.samples / kFrameSamples;
    QStringList paths;
    for (const JoinedStream::Part &part : stream.parts)
        paths << part.path;
    QList<PlacedChapter> placed;
    if (inputChapters) {
        QList<qint64> lengths;
        for (const JoinedStream::Part &part : stream.parts)
            lengths << part.samples;
        for (const PlannedChapter &chapter : PlanBookChapters(paths, tags, stream.rate, lengths, book))
            placed.append({timeline.inputStarts[chapter.part] + chapter.offset, chapter.title});
    } else if (chapters) {
        placed = *shaped;
    }
    // Chapters count from where the output's edit list starts it.
    for (const PlacedChapter &chapter : std::as_const(placed)) {
        extras.titles << Utf8Prefix(chapter.title, kChapterTitleBytes);
        extras.starts << (extras.starts.isEmpty() ? 0 : chapter.start);
    }
    extras.metadataFile = folder.file(kMetadataName);
    WriteFileReplacing(extras.metadataFile,
                       Metadata(TagsFor(book, lead, chapters), OutputMarkWithRecord(SourceRecord(paths)), extras.titles,
                                extras.starts, timeline.samples, stream.rate));
    if (!book.coverFile.isEmpty()) {
        RunServingEvents([&] { TakeCover(book.coverFile, extras, moduleFolder); });
    } else if (lead.coverStream >= 0) {
        extras.coverStream = lead.coverStream;
        extras.coverPath = first.path;
        extras.coverFormat = first.format;
    }
    return extras;
}

JoinedStream CopiedStreamOf(const QString &file, int rate, const QStringList &items, const QList<AudioLength> &facts)
{
    QList<qint64> counts;
    for (const AudioLength &input : facts)
        counts << CopiedSamples(input);
    const qint64 total = std::accumulate(counts.cbegin(), counts.cend(), qint64(0));
    return JoinedStreamOf(file, rate, total, 0, items, facts, counts, true);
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

WrittenMp4 WriteMp4(const JoinedStream &stream, const Mp4Extras &extras, OutputFormat format, const OutputPlace &output,
                    JoinWorkspace &workspace, const std::function<bool()> &stop, const QString &moduleFolder)
{
    // Noted beside the stream's file: a join that dies now leaves both for a
    // later one to remove.
    TemporaryOutput mp4(output, workspace.folder());
    const RunResult run =
        RunEncoder(workspace, WrapInMp4Arguments(stream.path, extras, format, mp4.path(), stream.rate), stop);
    if (run.stopped())
        return {std::nullopt, JoinFailure::stop()};
    QString reason;
    if (!run.succeeded())
        reason =
            QStringLiteral("The encoder stopped with an error while it wrote the MP4 file (%1).").arg(RunEndText(run));
    else if (!mp4.isOurs())
        reason = QStringLiteral("The MP4 file was replaced by another while it was written.");
    else
        reason = CheckMp4(mp4.path(), stream, extras, moduleFolder);
    if (!reason.isEmpty())
        return {std::nullopt, JoinFailure::failed(reason)};
    return {std::move(mp4), std::nullopt};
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
