#pragma once

#include "joblist/JobListModel.h"

#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QThreadPool>

#include <atomic>
#include <memory>

class Environment;

// Gives each item of the job list its length: every file added (or whose
// path changes) gets a first look on a thread of the lookup's own, and its
// result goes to the item that still holds that path. Clearing the list
// drops the looks not yet begun.
class ItemLengths : public QObject
{
    Q_OBJECT

public:
    ItemLengths(JobListModel &list, const Environment &environment, QObject *parent = nullptr);
    // Waits for the look under way, if any; the others are dropped.
    ~ItemLengths() override;

    // True until every look asked for so far has reported.
    bool busy() const { return !m_waiting.isEmpty(); }

private:
    void lookAt(int first, int last);
    void found(quint64 ticket, const QString &path, const JobListModel::Length &length);

    JobListModel &m_list;
    const Environment &m_environment;
    QThreadPool m_pool;
    // Raised by a clear: looks queued before it are not begun.
    std::shared_ptr<std::atomic<int>> m_generation = std::make_shared<std::atomic<int>>(0);
    // The items waiting for their look, kept on the window's thread only.
    QHash<quint64, QPersistentModelIndex> m_waiting;
    quint64 m_nextTicket = 0;
};
