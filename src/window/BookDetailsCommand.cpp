/*
 * Keeps the book details the user sets, across runs of the Book Details dialog, for the files in
 * the job list. On each click it reads every listed file's facts and measures the lengths the list
 * lacks. From these it fills a BookDetailsForm: chapters planned both per input and per file, with
 * their places and absolute starts, plus covers, suggested tags and a silence search bound to
 * these paths. Once the dialog is accepted, it keeps the chosen details and the paths they were
 * chosen for. The list model's signals then clear the details when the list empties, and drop
 * timed chapters once the paths differ.
 */
#include "window/BookDetailsCommand.h"

#include "base/Dialogs.h"
#include "base/Environment.h"
#include "base/FolderCover.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "join/BookTags.h"
#include "join/MediaProbe.h"
#include "join/SilenceFinder.h"
#include "window/Form1Location.h"

#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Chapters are planned at this rate: their offsets in milliseconds.
constexpr int kMsRate = 1000;

QStringList Titles(const QList<PlannedChapter> &chapters)
{
    QStringList titles;
    for (const PlannedChapter &chapter : chapters)
        titles << chapter.title;
    return titles;
}

} // namespace

BookDetailsCommand::BookDetailsCommand(JobListModel &list, Dialogs &dialogs, const Environment &environment,
                                       ProgramLife &life, QWidget *owner)
    : QObject(owner), m_list(list), m_dialogs(dialogs), m_environment(environment), m_life(life), m_owner(owner)
{
    setObjectName(QStringLiteral("BookDetailsCommand"));
    // A list emptied, whichever way, was the book's: the next files are
    // another book (or none), not to be named and tagged after this one.
    const auto forgetWhenEmpty = [this] {
        if (m_list.count() == 0)
            clear();
    };
    // Qt calls a signal's slots in the order they were connected. On rowsRemoved and modelReset
    // the details are therefore cleared before dropStaleChapters looks at them.
    connect(&m_list, &JobListModel::rowsRemoved, this, forgetWhenEmpty);
    connect(&m_list, &JobListModel::modelReset, this, forgetWhenEmpty);
    // Every change to the list is checked, but dropStaleChapters compares whole path lists. A data
    // change that leaves every path as it was, such as a length filled in, keeps the chapters.
    connect(&m_list, &JobListModel::rowsInserted, this, &BookDetailsCommand::dropStaleChapters);
    connect(&m_list, &JobListModel::rowsRemoved, this, &BookDetailsCommand::dropStaleChapters);
    connect(&m_list, &JobListModel::rowsMoved, this, &BookDetailsCommand::dropStaleChapters);
    connect(&m_list, &JobListModel::modelReset, this, &BookDetailsCommand::dropStaleChapters);
    connect(&m_list, &JobListModel::dataChanged, this, &BookDetailsCommand::dropStaleChapters);
}

void BookDetailsCommand::BookDetails_Click()
{
    RunGuarded(m_dialogs, Form1Location(QStringLiteral("BookDetails_Click")), [this] {
        // One snapshot of the paths serves the reading, the measuring, the silence search and
        // m_givenFor, so all of them refer to the same files even if the list changes while events
        // are served.
        const QStringList paths = this->paths();
        const QString moduleFolder = m_environment.probeModuleFolder();
        // Hundreds of files take a while to read: the window is served meanwhile.
        const QList<MediaFacts> facts = RunServingEvents([&] {
            QList<MediaFacts> read;
            for (const QString &path : std::as_const(paths))
                read << InspectMedia(path, QString(), moduleFolder);
            return read;
        });
        BookDetailsForm form;
        measure(paths, form);
        // Each input's length in the book, as far as they are known, in ms:
        // the chapters' offsets come in ms too.
        QList<qint64> partsMs;
        // The loop stops at the first unknown start. For starts {0, 60000, 150000} and a book of
        // 200000 ms, the parts are {60000, 90000, 50000}. For starts {0, 60000, -1}, only {60000}
        // is known, and the last part is added only when the book's length is known.
        for (qsizetype i = 0; i + 1 < form.inputStartsMs.size() && form.inputStartsMs[i + 1] >= 0; ++i)
            partsMs << form.inputStartsMs[i + 1] - form.inputStartsMs[i];
        if (form.bookMs >= 0 && !form.inputStartsMs.isEmpty())
            partsMs << form.bookMs - form.inputStartsMs.last();
        form.details = m_details;
        if (!facts.isEmpty())
            form.suggested = TagsFor({}, facts.first(), true);
        form.firstFile = paths.value(0);
        // The files' own titles, and the user's where set.
        BookDetails plain = m_details;
        // The places are planned without the user's titles, so they carry the files' own titles.
        // The dialog compares them with what the user typed.
        plain.chapterTitles.clear();
        // Both plans are built, one per input and one per file, so the dialog can switch between
        // them without calling back here.
        for (const bool byFiles : {false, true}) {
            plain.chaptersFromFiles = byFiles;
            BookDetails edited = m_details;
            edited.chaptersFromFiles = byFiles;
            const QList<PlannedChapter> planned = PlanChapters(paths, facts, kMsRate, partsMs, edited);
            (byFiles ? form.fileChapters : form.chapters) = Titles(planned);
            (byFiles ? form.fileChapterPlaces : form.chapterPlaces) =
                ChapterPlaces(paths, PlanChapters(paths, facts, kMsRate, partsMs, plain));
            QList<qint64> &starts = byFiles ? form.fileChapterStartsMs : form.chapterStartsMs;
            for (const PlannedChapter &chapter : planned) {
                // A chapter's part indexes the inputs. Its absolute start is that input's start
                // plus its offset: part 1 starting at 60000 with offset 5000 gives 65000. An
                // unknown input start makes the chapter's start -1.
                const qint64 inputStart = form.inputStartsMs.value(chapter.part, -1);
                starts << (inputStart < 0 ? -1 : inputStart + chapter.offset);
            }
        }
        for (qsizetype i = 0; i < facts.size(); ++i) {
            if (!facts[i].cover.isEmpty())
                form.inputCovers.append({paths[i], facts[i].cover});
        }
        form.folderCover = FolderCover(paths);
        // A silence search is offered only when the whole book's length is known and above zero.
        if (form.bookMs > 0) {
            const qint64 bookMs = form.bookMs;
            form.findSilences = [this, paths, bookMs](const SilenceDetection &detection,
                                                      const std::function<bool()> &stop) {
                return findSilences(paths, bookMs, detection, stop);
            };
        }
        // A cancelled dialog leaves m_details and m_givenFor unchanged.
        if (!m_dialogs.bookDetails(m_owner, form))
            return;
        BookDetails chosen = form.details;
        // Titles of files no longer listed go with them.
        chosen.chapterTitles.removeIf([&](const EditedChapterTitle &title) {
            const auto here = [&](const EditedChapterTitle &place) { return place.samePlace(title); };
            return std::none_of(form.chapterPlaces.begin(), form.chapterPlaces.end(), here)
                && std::none_of(form.fileChapterPlaces.begin(), form.fileChapterPlaces.end(), here);
        });
        m_details = chosen;
        // Recording the paths lets dropStaleChapters tell whether timed chapters still fit the
        // list.
        m_givenFor = paths;
    });
}

QStringList BookDetailsCommand::paths() const
{
    QStringList paths;
    // The list's rows are counted from 1 here, up to count().
    for (int i = 1; i <= m_list.count(); ++i)
        paths << m_list.text(i);
    return paths;
}

void BookDetailsCommand::dropStaleChapters()
{
    ChapterShape &shape = m_details.chapterShape;
    // A length found changes no path: the chapters still fit.
    if (shape.source != ChapterSource::Given || paths() == m_givenFor)
        return;
    // A given list falls back to the chapters the files produce, per file or per input as the user
    // chose. The timed chapters are dropped.
    shape.source = m_details.chaptersFromFiles ? ChapterSource::Files : ChapterSource::Inputs;
    shape.chapters.clear();
}

void BookDetailsCommand::measure(const QStringList &paths, BookDetailsForm &form) const
{
    const QString moduleFolder = m_environment.probeModuleFolder();
    QList<JobListModel::Length> lengths;
    // Rows are counted from 1, and no more are taken than there are paths.
    for (int i = 1; i <= m_list.count() && i <= paths.size(); ++i)
        lengths << m_list.length(i);
    // The lengths the list has not looked at yet are looked at as it would.
    lengths = RunServingEvents([&] {
        QList<JobListModel::Length> known = lengths;
        for (qsizetype i = 0; i < known.size(); ++i) {
            // Only lengths the list has not yet tried are measured. The results go into this local
            // copy, not back into the list.
            if (known[i].state != JobListModel::Length::Unknown)
                continue;
            const AudioLength measured = MeasureAudio(paths[i], MeasureMode::CheckFirstFrame, moduleFolder);
            known[i].state = measured.ok ? JobListModel::Length::Known : JobListModel::Length::Unreadable;
            known[i].seconds = measured.seconds;
            known[i].problem = measured.problem;
        }
        return known;
    });
    // Each start from the seconds summed, so that rounding does not add up.
    double seconds = 0;
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        // Each start is recorded before its own file's length is added, so it is the sum of the
        // files before it. An unreadable file still gets its start, but every later start is -1.
        // For example, 60 s, then unreadable, then 30 s gives {0, 60000, -1}, and bookMs stays
        // unset.
        form.inputStartsMs << (form.unmeasured.isEmpty() ? std::llround(seconds * 1000) : -1);
        if (!form.unmeasured.isEmpty())
            continue;
        if (lengths[i].state != JobListModel::Length::Known) {
            form.unmeasured = QStringLiteral("The length of %1 cannot be measured, so the chapters' times after it are "
                                             "not known: %2")
                                  .arg(QFileInfo(paths[i]).fileName(), lengths[i].problem);
            continue;
        }
        // Rounding once per start keeps errors from piling up. Three files of 0.4 ms each round to
        // 0 ms apiece, but their sum of 1.2 ms still rounds to 1.
        seconds += lengths[i].seconds;
    }
    if (form.unmeasured.isEmpty())
        form.bookMs = std::llround(seconds * 1000);
}

SilencesFound BookDetailsCommand::findSilences(const QStringList &paths, qint64 bookMs,
                                               const SilenceDetection &detection,
                                               const std::function<bool()> &stop) const
{
    // The program's end stops the search as the user's Stop does.
    const ProgramLife::Command command(m_life);
    const auto stopped = [&] { return !command.yield() || stop(); };
    const QString moduleFolder = m_environment.probeModuleFolder();
    // Every file is measured again, not taken from the list, because the encoder inputs need each
    // file's format and stream index.
    const QList<AudioLength> looks = RunServingEvents([&] {
        QList<AudioLength> measured;
        for (const QString &path : paths)
            measured << MeasureAudio(path, MeasureMode::CheckFirstFrame, moduleFolder);
        return measured;
    });
    QList<EncoderInput> inputs;
    for (qsizetype i = 0; i < looks.size(); ++i) {
        // The first unreadable file ends the search, reported as a problem and not as stopped.
        if (!looks[i].ok)
            return {{},
                    false,
                    QStringLiteral("%1 cannot be read: %2").arg(QFileInfo(paths[i]).fileName(), looks[i].problem)};
        inputs.append({paths[i], looks[i].format, looks[i].streamIndex});
    }
    // A stop asked for while the files were being measured ends here, before the search starts.
    if (stopped())
        return {{}, true, QString()};
    const SilenceSearch search = FindSilences(m_environment, inputs, bookMs, detection, stopped);
    // The failure says whether it was a stop or an error, and the dialog treats the two
    // differently.
    if (search.failure)
        return {{}, search.failure->stopped, search.failure->text};
    return {search.silences, false, QString()};
}
