#pragma once

#include <QObject>
#include <QString>

class JobListModel;
class ProgressBar;

// A short note in the window's status line, the progress bar's caption,
// with more in its tip: what a drop or a folder add left out, said without
// a box to dismiss. It shows only while the bar is at rest (no join
// reports there) and goes at the list's next change of rows, or when a
// join takes the bar.
class StatusNote : public QObject
{
    Q_OBJECT

public:
    StatusNote(ProgressBar &bar, JobListModel &list, QObject *parent = nullptr);

    void show(const QString &note, const QString &details);
    // Back to the resting caption, when the note still shows.
    void clear();

private:
    ProgressBar &m_bar;
    QString m_note; // the note showing, "" when none
};
