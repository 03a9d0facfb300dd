#include "window/BookDetailsCommand.h"

#include "base/Dialogs.h"
#include "base/Environment.h"
#include "base/FolderCover.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "join/BookTags.h"
#include "join/MediaProbe.h"
#include "window/Form1Location.h"

#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace {

QStringList Titles(const QList<PlannedChapter> &chapters)
{
    QStringList titles;
    for (const PlannedChapter &chapter : chapters)
        titles << chapter.title;
    return titles;
}

} // namespace

BookDetailsCommand::BookDetailsCommand(JobListModel &list, Dialogs &dialogs, const Environment &environment,
                                       QWidget *owner)
    : QObject(owner), m_list(list), m_dialogs(dialogs), m_environment(environment), m_owner(owner)
{
    setObjectName(QStringLiteral("BookDetailsCommand"));
    // A list emptied, whichever way, was the book's: the next files are
    // another book (or none), not to be named and tagged after this one.
    const auto forgetWhenEmpty = [this] {
        if (m_list.count() == 0)
            clear();
    };
    connect(&m_list, &JobListModel::rowsRemoved, this, forgetWhenEmpty);
    connect(&m_list, &JobListModel::modelReset, this, forgetWhenEmpty);
}

void BookDetailsCommand::BookDetails_Click()
{
    RunGuarded(m_dialogs, Form1Location(QStringLiteral("BookDetails_Click")), [this] {
        QStringList paths;
        for (int i = 1; i <= m_list.count(); ++i)
            paths << m_list.text(i);
        const QString moduleFolder = m_environment.probeModuleFolder();
        // Hundreds of files take a while to read: the window is served meanwhile.
        const QList<MediaFacts> facts = RunServingEvents([&] {
            QList<MediaFacts> read;
            for (const QString &path : std::as_const(paths))
                read << InspectMedia(path, QString(), moduleFolder);
            return read;
        });
        BookDetailsForm form;
        form.details = m_details;
        if (!facts.isEmpty())
            form.suggested = TagsFor({}, facts.first(), true);
        form.firstFile = paths.value(0);
        // The files' own titles, and the user's where set.
        BookDetails plain = m_details;
        plain.chapterTitles.clear();
        for (const bool byFiles : {false, true}) {
            plain.chaptersFromFiles = byFiles;
            BookDetails edited = m_details;
            edited.chaptersFromFiles = byFiles;
            (byFiles ? form.fileChapters : form.chapters) = Titles(PlanChapters(paths, facts, 0, {}, edited));
            (byFiles ? form.fileChapterPlaces : form.chapterPlaces) =
                ChapterPlaces(paths, PlanChapters(paths, facts, 0, {}, plain));
        }
        for (qsizetype i = 0; i < facts.size(); ++i) {
            if (!facts[i].cover.isEmpty())
                form.inputCovers.append({paths[i], facts[i].cover});
        }
        form.folderCover = FolderCover(paths);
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
    });
}
