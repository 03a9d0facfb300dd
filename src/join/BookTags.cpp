#include "join/BookTags.h"

#include "base/AppError.h"
#include "base/BookFields.h"
#include "base/ChapterTitles.h"
#include "base/FolderCover.h"
#include "base/ProgramLife.h"
#include "join/Mp4Output.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {

// Longest file name the usual file systems take, in UTF-8 bytes (never
// fewer than the system's own measure: bytes on Linux, UTF-16 units on
// Windows, where Wine keeps names as UTF-8), less the room the output's
// other names need: its hidden temporary name (".NAME.XXXXXX")
// and a kept earlier output's number ("NAME (9999)").
constexpr qsizetype kNameMax = 255 - 16;

bool Unfit(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c);
}

QString Given(const QString &user, const QString &fromInput)
{
    const QString text = TagText(user);
    return text.isEmpty() ? TagText(fromInput) : text;
}

} // namespace

QString FileNameStem(const QString &title, const QString &extension)
{
    QString stem;
    for (const QChar c : title)
        stem += Unfit(c) ? QLatin1Char('_') : c;
    // Windows drops trailing dots and spaces, and a leading dot hides a file.
    const auto edge = [](QChar c) { return c == QLatin1Char('.') || c.isSpace(); };
    while (!stem.isEmpty() && edge(stem.front()))
        stem.remove(0, 1);
    while (!stem.isEmpty() && edge(stem.back()))
        stem.chop(1);
    // Whole characters only, within the name's length.
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > kNameMax) {
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
        while (!stem.isEmpty() && edge(stem.back()))
            stem.chop(1);
    }
    // Windows keeps these names for its devices, whatever the extension.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(stem).hasMatch())
        stem.insert(stem.indexOf(QLatin1Char('.')) < 0 ? stem.size() : stem.indexOf(QLatin1Char('.')),
                    QLatin1Char('_'));
    return stem;
}

BookDetails TagsFor(const BookDetails &book, const MediaFacts &lead, bool audiobook)
{
    BookDetails tags;
    for (const BookFieldInfo &field : BookFields()) {
        QString fromInput;
        for (const QLatin1String key : field.readKeys) {
            fromInput = TagText(lead.tag(key));
            if (!fromInput.isEmpty())
                break;
        }
        QString &value = tags.*field.member;
        value = Given(book.*field.member, fromInput);
        if (value.isEmpty() && audiobook)
            value = field.audiobookValue;
    }
    return tags;
}

QString SuggestedTitle(const QString &firstInput, const QString &moduleFolder)
{
    return TagsFor({}, InspectMedia(firstInput, QString(), moduleFolder), false).title;
}

FolderCoverChoice BookFolderCover(const QStringList &inputs, const QString &moduleFolder)
{
    BookDetails picture;
    picture.coverFile = FolderCover(inputs);
    if (picture.coverFile.isEmpty())
        return {};
    const MediaFacts first = RunServingEvents([&] { return InspectMedia(inputs.first(), QString(), moduleFolder); });
    if (first.coverStream >= 0)
        return {};
    try {
        CheckCover(picture, moduleFolder);
    } catch (const AppError &error) {
        return {QString(),
                QStringLiteral("%1 in the book's folder was not made its cover. %2")
                    .arg(QFileInfo(picture.coverFile).fileName(),
                         error.description().section(QStringLiteral("\r\r"), 0, 0))};
    }
    return {picture.coverFile, QString()};
}

QList<PlannedChapter> PlanChapters(const QStringList &paths, const QList<MediaFacts> &inputs, int rate,
                                   const QList<qint64> &partSamples, const BookDetails &details)
{
    QList<PlannedChapter> planned;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const MediaFacts &input = inputs[i];
        const QString fileTitle = ChapterTitle(paths[i], input.tag(QLatin1String("title")));
        if (details.chaptersFromFiles || input.chapters.isEmpty()) {
            planned.append({int(i), 0, fileTitle, 0});
            continue;
        }
        int number = 0;
        for (const MediaChapter &chapter : input.chapters) {
            ++number;
            // The input's first chapter starts where the input does: what
            // comes before it is heard in it.
            qint64 offset = 0;
            if (number > 1 && rate > 0 && chapter.timeBaseDen > 0)
                offset = std::llround(double(chapter.start) * chapter.timeBaseNum * rate / chapter.timeBaseDen);
            // Out of order, or past the input's end: left out.
            if (number > 1 && rate > 0
                && (offset <= planned.last().offset || (i < partSamples.size() && offset >= partSamples[i])))
                continue;
            const QString title = TagText(chapter.title);
            planned.append({int(i), offset,
                            title.isEmpty() ? QStringLiteral("%1 (%2)").arg(fileTitle).arg(number) : title, number});
        }
    }
    if (details.chapterTitles.isEmpty())
        return planned;
    const QList<EditedChapterTitle> places = ChapterPlaces(paths, planned);
    for (qsizetype k = 0; k < planned.size(); ++k) {
        for (const EditedChapterTitle &edited : details.chapterTitles) {
            const QString title = TagText(edited.title);
            if (edited.samePlace(places[k]) && !title.isEmpty())
                planned[k].title = title;
        }
    }
    return planned;
}

QList<PlannedChapter> PlanBookChapters(const QStringList &paths, const QList<MediaFacts> &inputs, int rate,
                                       const QList<qint64> &partSamples, const BookDetails &details)
{
    const ChapterSource source = details.chapterShape.source;
    BookDetails perFile = details;
    perFile.chaptersFromFiles =
        source == ChapterSource::Files || source == ChapterSource::ByTitle || details.chaptersFromFiles;
    const QList<PlannedChapter> planned = PlanChapters(paths, inputs, rate, partSamples, perFile);
    if (source != ChapterSource::ByTitle)
        return planned;
    // Merged after the user's titles: what the user typed is what is compared.
    QStringList titles;
    for (const PlannedChapter &chapter : std::as_const(planned))
        titles << chapter.title;
    QList<PlannedChapter> merged;
    for (const TitleGroup &group : GroupByTitle(titles)) {
        merged << planned[group.first];
        merged.last().title = group.title;
    }
    return merged;
}

QList<EditedChapterTitle> ChapterPlaces(const QStringList &paths, const QList<PlannedChapter> &chapters)
{
    // The list's names and the join's (made absolute) alike; each input's
    // copy among the list's copies of that file.
    QStringList files;
    QList<int> occurrence;
    QHash<QString, int> seen;
    for (const QString &path : paths) {
        files << QFileInfo(path).absoluteFilePath();
        occurrence << seen[files.last()]++;
    }
    QList<EditedChapterTitle> places;
    for (const PlannedChapter &chapter : chapters)
        places.append({files[chapter.part], occurrence[chapter.part], chapter.chapter, chapter.title});
    return places;
}
