#pragma once

#include "base/BookDetails.h"

#include <QObject>

class Dialogs;
class Environment;
class JobListModel;
class ProgramLife;
class QWidget;

// Output > "Book Details…": the book's title, author, narrator, year,
// genre, description, cover and chapters, as the user sets them for the
// next joins, until the list is cleared or emptied; chapters placed in
// time only until the list's files change. The dialog shows
// what the list's files suggest (the first one's tags, every cover, the
// picture in their folder, the chapters they give); the user's values win.
class BookDetailsCommand : public QObject
{
    Q_OBJECT

public:
    BookDetailsCommand(JobListModel &list, Dialogs &dialogs, const Environment &environment, ProgramLife &life,
                       QWidget *owner);

    void BookDetails_Click();
    const BookDetails &details() const { return m_details; }
    // Forgets the details (Clear List: the next list is another book). So
    // does a list that becomes empty any other way.
    void clear() { m_details = {}; }

private:
    // The files' lengths for the chapters' times, and the search for
    // silences over them.
    void measure(const QStringList &paths, BookDetailsForm &form) const;
    QStringList paths() const;
    // Chapters placed in time fit only the files they were placed on.
    void dropStaleChapters();
    SilencesFound findSilences(const QStringList &paths, qint64 bookMs, const SilenceDetection &detection,
                               const std::function<bool()> &stop) const;

    JobListModel &m_list;
    Dialogs &m_dialogs;
    const Environment &m_environment;
    ProgramLife &m_life;
    QWidget *m_owner;
    BookDetails m_details;
    // The files the given chapters were placed on.
    QStringList m_givenFor;
};
