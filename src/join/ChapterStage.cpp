/*
 * Places the chapters the user shaped onto the joined book, and saves the chapters an output was
 * written with. LoadChapterList reads a named list file before any work, and ListMisfit checks
 * that list against the inputs' measured lengths before the encoder runs. ShapeChapters then
 * builds chapters from the given ones, the list, the book's silences or a fixed interval. It
 * measures them against the book's length from the joined stream's timeline and moves them onto
 * samples with OnSamples. Every refusal is a StageResult that names each problem found.
 */
#include "join/ChapterStage.h"

#include "base/AppError.h"
#include "base/ChapterSplit.h"
#include "base/FileHelpers.h"
#include "join/JoinFiles.h"
#include "join/SilenceFinder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

const QString kNotFit = QStringLiteral("The chapters given do not fit the book, so it was not joined.");
// A chapter list is a few lines a chapter: anything larger is no list.
constexpr qint64 kListBytes = qint64(16) << 20;

// Rounds to the nearest sample: 1500 ms at 44100 Hz gives 66150.
qint64 ToSamples(qint64 ms, int rate)
{
    return std::llround(double(ms) * rate / 1000);
}

// A rate of 0 gives 0 rather than dividing by zero.
qint64 ToMs(qint64 samples, int rate)
{
    return rate > 0 ? std::llround(double(samples) * 1000 / rate) : 0;
}

StageResult NotFit(const QStringList &problems)
{
    return JoinFailure::failed(kNotFit, problems.join(QLatin1Char('\n')));
}

// The chapters as given: each must start before the book's end and after
// the one before it.
QStringList GivenProblems(const QList<Chapter> &chapters, qint64 bookMs)
{
    QStringList problems;
    // An empty list is reported as a problem of its own, so it never passes with no problems
    // listed.
    if (chapters.isEmpty())
        problems << QStringLiteral("no chapters are given");
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const Chapter &chapter = chapters[i];
        const QString named = QStringLiteral("chapter %1 (%2 \"%3\")")
                                  .arg(QString::number(i + 1), ChapterClock(chapter.startMs), chapter.title);
        // The end is tested first, so a chapter that is both past the end and out of order is
        // named once, as past the end.
        if (chapter.startMs >= bookMs)
            problems << QStringLiteral("%1 is %2 the book's end (%3)")
                            .arg(named, chapter.startMs == bookMs ? QStringLiteral("at") : QStringLiteral("past"),
                                 ChapterClock(bookMs));
        else if (i > 0 && chapter.startMs == chapters[i - 1].startMs)
            problems << QStringLiteral("%1 starts where chapter %2 starts").arg(named).arg(i);
        else if (i > 0 && chapter.startMs < chapters[i - 1].startMs)
            problems << QStringLiteral("%1 is out of order: it starts before chapter %2 (%3)")
                            .arg(named)
                            .arg(i)
                            .arg(ChapterClock(chapters[i - 1].startMs));
    }
    return problems;
}

// The chapters on the book's samples: on an input's first sample where
// they start within a millisecond of it, else to the millisecond. The first
// holds the book's opening.
QList<PlacedChapter> OnSamples(const QList<Chapter> &chapters, const BookTimeline &timeline)
{
    QList<PlacedChapter> placed;
    for (const Chapter &chapter : chapters) {
        qint64 start = ToSamples(chapter.startMs, timeline.rate);
        for (const qint64 input : timeline.inputStarts) {
            // Within one millisecond counts as the input's start: an input at sample 441000 at
            // 44100 Hz is at 10000 ms, so a chapter at 10001 ms moves to sample 441000.
            const bool near = std::llabs(ToMs(input, timeline.rate) - chapter.startMs) <= 1;
            // Never onto the chapter before it.
            if (near && (placed.isEmpty() || input > placed.last().start))
                start = input;
        }
        // The first chapter always starts at 0, whatever was given, so the book's opening belongs
        // to it; a blank title is numbered by its place in the list.
        placed.append(
            {placed.isEmpty() ? 0 : start,
             chapter.title.trimmed().isEmpty() ? NumberedChapterTitle(int(placed.size()) + 1) : chapter.title});
    }
    return placed;
}

} // namespace

LoadedChapterList LoadChapterList(const ChapterShape &shape)
{
    if (shape.source != ChapterSource::ListFile)
        return {};
    const QString cannot = QStringLiteral("The chapter list cannot be read, so the book was not joined.");
    const QString shown = QDir::toNativeSeparators(shape.listFile);
    // Never a pipe or a device: a pipe would hold the join until something
    // writes into it.
    QFile file;
    QString reason;
    try {
        // When the file cannot be opened as a regular file, it is still checked for existence, to
        // tell "not a file" apart from "does not exist".
        if (!OpenRegularFile(file, shape.listFile))
            reason = FileExistsByDate(shape.listFile) ? QStringLiteral("it is not a file")
                                                      : QStringLiteral("the file does not exist");
        else if (file.size() > kListBytes)
            reason = QStringLiteral("it is larger than %1 MB").arg(kListBytes >> 20);
    } catch (const AppError &error) {
        reason = error.description();
    }
    QByteArray bytes;
    // The file is read only when opening and the size check gave no reason.
    if (reason.isEmpty()) {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
    }
    if (!reason.isEmpty())
        return {std::nullopt, JoinFailure::failed(cannot, QStringLiteral("%1: %2").arg(shown, reason))};
    ChapterListRead read = ReadChapterList(bytes);
    // Any problem in the list's lines refuses the join before the book is made.
    if (!read.problems.isEmpty())
        return {std::nullopt, NotFit(read.problems)};
    return {std::move(read), std::nullopt};
}

StageResult ListMisfit(const ChapterListRead &list, const QList<qint64> &inputsMs)
{
    QList<qint64> startsMs;
    qint64 bookMs = 0;
    // Each input starts where the lengths before it end: lengths 1000 and 2000 give starts 0 and
    // 1000 and a book of 3000 ms.
    for (const qint64 length : inputsMs) {
        startsMs << bookMs;
        bookMs += length;
    }
    // The end is passed one millisecond late, so a list chapter that lands on the end only through
    // rounding of the first measure is not refused.
    const PlacedChapters placed = PlaceChapters(list, startsMs, bookMs + 1);
    return placed.ok() ? StageResult() : NotFit(placed.problems);
}

ShapedChapters ShapeChapters(const ChapterShape &shape, const std::optional<ChapterListRead> &list,
                             const JoinedStream &stream, const SilenceSource &silences)
{
    const BookTimeline timeline = TimelineOf(stream);
    const qint64 bookMs = ToMs(timeline.samples, timeline.rate);
    QList<Chapter> chapters;
    switch (shape.source) {
    case ChapterSource::Inputs:
    case ChapterSource::Files:
    case ChapterSource::ByTitle:
        // These chapters come from the inputs (PlanChapters), so the result is no chapters and no
        // failure.
        return {};
    case ChapterSource::Given:
        if (const QStringList problems = GivenProblems(shape.chapters, bookMs); !problems.isEmpty())
            return {std::nullopt, NotFit(problems)};
        chapters = shape.chapters;
        break;
    case ChapterSource::ListFile: {
        // LoadChapterList should have read the list for this source; without it the join is
        // refused.
        if (!list)
            return {std::nullopt, JoinFailure::failed(kNotFit, QStringLiteral("the chapter list was not read"))};
        QList<qint64> startsMs;
        for (const qint64 start : timeline.inputStarts)
            startsMs << ToMs(start, timeline.rate);
        const PlacedChapters placed = PlaceChapters(*list, startsMs, bookMs);
        if (!placed.ok())
            return {std::nullopt, NotFit(placed.problems)};
        chapters = placed.chapters;
        break;
    }
    case ChapterSource::Silences: {
        // The inputs decoded hold the priming of the first one's copied
        // frames, which the book's edit list cuts.
        const qint64 aheadMs = ToMs(stream.parts.first().priming, timeline.rate);
        const SilenceSearch search =
            FindSilences(silences.workspace, silences.inputs, bookMs + aheadMs, shape.silence, silences.stop);
        if (search.failure)
            return {std::nullopt, search.failure};
        QList<Silence> found;
        for (const Silence &silence : search.silences)
            found.append(
                {std::max<qint64>(0, silence.startMs - aheadMs), std::max<qint64>(0, silence.endMs - aheadMs)});
        chapters = ChaptersAtSilences(found, bookMs);
        break;
    }
    case ChapterSource::Every:
        chapters = ChaptersEvery(shape.intervalMs, bookMs);
        break;
    }
    // Every shaped source ends here, so each chapter's start is in samples and the first is at 0.
    return {OnSamples(chapters, timeline), std::nullopt};
}

QList<Chapter> WrittenChapters(const Mp4Extras &extras, int rate)
{
    QList<Chapter> chapters;
    // Each start is paired with the title at the same index, then converted from samples back to
    // milliseconds.
    for (qsizetype i = 0; i < extras.starts.size(); ++i)
        chapters.append({ToMs(extras.starts[i], rate), extras.titles[i]});
    return chapters;
}

QString SaveChapters(const QString &path, const QList<Chapter> &chapters, const QString &bookFile)
{
    // The suffix is compared without regard to case, so "Book.CUE" also gets a CUE sheet.
    const bool cue = QFileInfo(path).suffix().compare(QLatin1String("cue"), Qt::CaseInsensitive) == 0;
    try {
        // Written with read and write for the owner and read for the group and others.
        WriteFileReplacing(path, cue ? WriteCueSheet(chapters, bookFile) : WriteChapterList(chapters),
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                               | QFileDevice::ReadOther);
    } catch (const AppError &error) {
        // Only the first paragraph of the error, the part before "\r\r", goes into the note.
        return QStringLiteral("The chapters were not saved to %1: %2")
            .arg(QDir::toNativeSeparators(path), error.description().section(QStringLiteral("\r\r"), 0, 0));
    }
    return QString();
}
