#include "joblist/JobListModel.h"

#include "base/AppError.h"

#include <algorithm>
#include <cmath>

namespace {
// The number list controls use for an index outside the items.
constexpr int kIndexOutOfBounds = 35600;
} // namespace

JobListModel::JobListModel(QObject *parent) : QAbstractListModel(parent)
{
}

void JobListModel::checkPosition(int position, int last) const
{
    if (position < 1 || position > last)
        throw AppError(QStringLiteral("Index out of bounds"), kIndexOutOfBounds);
}

QString JobListModel::text(int position) const
{
    checkPosition(position, count());
    return m_items.at(position - 1);
}

void JobListModel::setText(int position, const QString &text)
{
    checkPosition(position, count());
    m_items[position - 1] = text;
    m_lengths[position - 1] = Length();
    emit dataChanged(index(position - 1, PathColumn), index(position - 1, LengthColumn),
                     {Qt::DisplayRole, Qt::ToolTipRole});
}

void JobListModel::append(const QString &text)
{
    beginInsertRows(QModelIndex(), count(), count());
    m_items.append(text);
    m_lengths.append(Length());
    endInsertRows();
}

void JobListModel::append(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    beginInsertRows(QModelIndex(), count(), count() + static_cast<int>(texts.size()) - 1);
    m_items.append(texts);
    m_lengths.resize(m_items.size());
    endInsertRows();
}

void JobListModel::insert(int position, const QString &text)
{
    checkPosition(position, count() + 1);
    beginInsertRows(QModelIndex(), position - 1, position - 1);
    m_items.insert(position - 1, text);
    m_lengths.insert(position - 1, Length());
    endInsertRows();
}

void JobListModel::remove(int position)
{
    checkPosition(position, count());
    beginRemoveRows(QModelIndex(), position - 1, position - 1);
    m_items.removeAt(position - 1);
    m_lengths.removeAt(position - 1);
    endRemoveRows();
}

void JobListModel::move(int from, int to)
{
    checkPosition(from, count());
    checkPosition(to, count());
    if (from == to)
        return;
    // The row it goes before, counted before the move.
    const int before = to > from ? to : to - 1;
    beginMoveRows(QModelIndex(), from - 1, from - 1, QModelIndex(), before);
    m_items.move(from - 1, to - 1);
    m_lengths.move(from - 1, to - 1);
    endMoveRows();
}

void JobListModel::clear()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    m_lengths.clear();
    endResetModel();
}

JobListModel::Length JobListModel::length(int position) const
{
    checkPosition(position, count());
    return m_lengths.at(position - 1);
}

void JobListModel::setLength(int position, const Length &length)
{
    checkPosition(position, count());
    m_lengths[position - 1] = length;
    const QModelIndex changed = index(position - 1, LengthColumn);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole});
    emit lengthChanged(position);
}

double JobListModel::knownSeconds() const
{
    double total = 0;
    for (const Length &length : m_lengths)
        if (length.state == Length::Known)
            total += length.seconds;
    return total;
}

int JobListModel::countOf(Length::State state) const
{
    return static_cast<int>(
        std::count_if(m_lengths.cbegin(), m_lengths.cend(), [state](const Length &l) { return l.state == state; }));
}

void JobListModel::setHeaderText(const QString &text)
{
    m_header = text;
    emit headerDataChanged(Qt::Horizontal, PathColumn, PathColumn);
}

QString JobListModel::clockText(double seconds)
{
    const qint64 whole = std::llround(std::max(0.0, seconds));
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole / 60 % 60;
    const qint64 rest = whole % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

int JobListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int JobListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant JobListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (index.column() == PathColumn) {
        // The view shortens long paths: the tooltip shows the whole one.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_items.at(index.row());
        return {};
    }
    const Length &length = m_lengths.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (length.state == Length::Known)
            return clockText(length.seconds);
        return length.state == Length::Unreadable ? QStringLiteral("?") : QString();
    case Qt::ToolTipRole:
        if (length.state == Length::Unreadable)
            return QStringLiteral("No length: %1.").arg(length.problem);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (section == PathColumn && role == Qt::DisplayRole)
        return m_header;
    if (section == LengthColumn && role == Qt::DisplayRole)
        return QStringLiteral("Length");
    if (section == LengthColumn && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags JobListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
