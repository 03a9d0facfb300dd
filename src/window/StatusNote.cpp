/*
 * Puts short notes into the progress bar's caption and tooltip without taking the bar from a join.
 * The notes are cleared when the job list's rows change.
 */
#include "window/StatusNote.h"

#include "base/AppInfo.h"
#include "joblist/JobListModel.h"
#include "window/ProgressBar.h"

StatusNote::StatusNote(ProgressBar &bar, JobListModel &list, QObject *parent) : QObject(parent), m_bar(bar)
{
    // Lengths coming in change the list's data, not its rows: the note stays.
    for (auto signal : {&JobListModel::rowsInserted, &JobListModel::rowsRemoved})
        connect(&list, signal, this, &StatusNote::clear);
    connect(&list, &JobListModel::rowsMoved, this, &StatusNote::clear);
    connect(&list, &JobListModel::modelReset, this, &StatusNote::clear);
}

void StatusNote::show(const QString &note, const QString &details)
{
    // A join's progress keeps the bar.
    const QString caption = m_bar.caption();
    // Only the idle caption or this object's own note may be replaced; any other caption belongs
    // to a join.
    if (caption != QLatin1String(kIdleProgressCaption) && caption != m_note)
        return;
    m_note = note;
    m_bar.setCaption(note);
    m_bar.setToolTip(details);
}

void StatusNote::clear()
{
    if (m_note.isEmpty())
        return;
    // A join may have replaced the note in the meantime, and its caption is then left alone.
    if (m_bar.caption() == m_note)
        m_bar.setCaption(QString::fromLatin1(kIdleProgressCaption));
    m_bar.setToolTip(QString());
    m_note.clear();
}
