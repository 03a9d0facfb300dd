/*
 * Measures each job-list file's audio length in the background and writes it back into the list.
 * lookAt files a ticket holding a persistent index and queues a task on a one-thread pool. The
 * task measures by path and posts found back to the window's thread, which stores the result only
 * if the item still holds that path. A shared generation counter, raised on a reset, makes queued
 * tasks skip the measuring.
 */
#include "window/ItemLengths.h"

#include "base/Environment.h"
#include "joblist/JobListModel.h"
#include "join/MediaProbe.h"

ItemLengths::ItemLengths(JobListModel &list, const Environment &environment, QObject *parent)
    : QObject(parent), m_list(list), m_environment(environment)
{
    // One file at a time: the lengths come in list order and a long list
    // leaves the disk to the rest of the program.
    m_pool.setMaxThreadCount(1);
    // rowsInserted gives 0-based rows, while the model's text, length and setLength take 1-based
    // positions, hence the row + 1 used throughout.
    connect(&m_list, &JobListModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { lookAt(first, last); });
    connect(&m_list, &JobListModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    // Rows already known or unreadable are not looked at again; only those back in
                    // the unknown state are.
                    if (m_list.length(row + 1).state == JobListModel::Length::Unknown)
                        lookAt(row, row);
                }
            });
    connect(&m_list, &JobListModel::modelAboutToBeReset, this, [this] { ++*m_generation; });
}

ItemLengths::~ItemLengths()
{
    // Raising the generation first makes any queued task that still starts skip the measuring;
    // clear drops the tasks not begun and waitForDone waits for the one running.
    ++*m_generation;
    m_pool.clear();
    m_pool.waitForDone();
}

void ItemLengths::lookAt(int first, int last)
{
    const QString moduleFolder = m_environment.probeModuleFolder();
    for (int row = first; row <= last; ++row) {
        const quint64 ticket = m_nextTicket++;
        m_waiting.insert(ticket, QPersistentModelIndex(m_list.index(row)));
        const QString path = m_list.text(row + 1);
        const int generation = *m_generation;
        // The task takes the path by value and never touches the model off the window's thread;
        // its own copy of the shared counter stays valid whatever happens to this object.
        m_pool.start([this, ticket, path, moduleFolder, generation, current = m_generation] {
            JobListModel::Length length;
            if (*current == generation) {
                const AudioLength measured = MeasureAudio(path, MeasureMode::CheckFirstFrame, moduleFolder);
                length.state = measured.ok ? JobListModel::Length::Known : JobListModel::Length::Unreadable;
                length.seconds = measured.seconds;
                length.problem = measured.problem;
            }
            // A skipped look still reports back, so its ticket leaves m_waiting and busy() can
            // turn false.
            QMetaObject::invokeMethod(
                this, [this, ticket, path, length] { found(ticket, path, length); }, Qt::QueuedConnection);
        });
    }
}

void ItemLengths::found(quint64 ticket, const QString &path, const JobListModel::Length &length)
{
    const QPersistentModelIndex item = m_waiting.take(ticket);
    // The item may have gone, or hold another path by now.
    if (length.state != JobListModel::Length::Unknown && item.isValid() && m_list.text(item.row() + 1) == path)
        m_list.setLength(item.row() + 1, length);
}
