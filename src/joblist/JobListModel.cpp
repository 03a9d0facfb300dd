#include "joblist/JobListModel.h"

#include "base/AppError.h"

namespace {
// The number list controls use for an index outside the items.
constexpr int kIndexOutOfBounds = 35600;
} // namespace

JobListModel::JobListModel(QObject *parent) : QAbstractListModel(parent) {}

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
    const QModelIndex changed = index(position - 1);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole});
}

void JobListModel::append(const QString &text)
{
    beginInsertRows(QModelIndex(), count(), count());
    m_items.append(text);
    endInsertRows();
}

void JobListModel::append(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    beginInsertRows(QModelIndex(), count(), count() + static_cast<int>(texts.size()) - 1);
    m_items.append(texts);
    endInsertRows();
}

void JobListModel::insert(int position, const QString &text)
{
    checkPosition(position, count() + 1);
    beginInsertRows(QModelIndex(), position - 1, position - 1);
    m_items.insert(position - 1, text);
    endInsertRows();
}

void JobListModel::remove(int position)
{
    checkPosition(position, count());
    beginRemoveRows(QModelIndex(), position - 1, position - 1);
    m_items.removeAt(position - 1);
    endRemoveRows();
}

void JobListModel::clear()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
}

void JobListModel::setHeaderText(const QString &text)
{
    m_header = text;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int JobListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant JobListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    // The column cuts long paths at its edge: the tooltip shows the whole one.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_items.at(index.row());
    return {};
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_header;
    return {};
}

Qt::ItemFlags JobListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
