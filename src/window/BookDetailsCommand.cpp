#include "window/BookDetailsCommand.h"

#include "base/Dialogs.h"
#include "base/Environment.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "join/BookTags.h"
#include "join/MediaProbe.h"
#include "window/Form1Location.h"

#include <QFileInfo>
#include <QWidget>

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
        if (!facts.isEmpty()) {
            const BookTags tags = TagsFor({}, facts.first(), true);
            form.suggested.title = tags.title;
            form.suggested.author = tags.artist;
            form.suggested.narrator = tags.composer;
            form.suggested.year = tags.date;
            form.suggested.genre = tags.genre;
            form.suggested.comment = tags.comment;
        }
        form.firstFile = paths.value(0);
        BookDetails byFiles = m_details;
        byFiles.chaptersFromFiles = true;
        BookDetails byChapters = m_details;
        byChapters.chaptersFromFiles = false;
        form.chapters = Titles(PlanChapters(paths, facts, 0, {}, byChapters));
        form.fileChapters = Titles(PlanChapters(paths, facts, 0, {}, byFiles));
        for (qsizetype i = 0; i < facts.size(); ++i) {
            if (!facts[i].cover.isEmpty())
                form.inputCovers.append({paths[i], facts[i].cover});
        }
        if (!m_dialogs.bookDetails(m_owner, form))
            return;
        BookDetails chosen = form.details;
        // Titles as the files give them are not the user's: they follow the
        // list as it changes.
        BookDetails plain = chosen;
        plain.chapterTitles.clear();
        if (chosen.chapterTitles == Titles(PlanChapters(paths, facts, 0, {}, plain)))
            chosen.chapterTitles.clear();
        m_details = chosen;
    });
}
