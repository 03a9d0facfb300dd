#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The job list: an ordered list of input paths, positions 1..count() with no
// gaps. Each item is its text alone. Out-of-range positions throw AppError.
class JobListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit JobListModel(QObject *parent = nullptr);

    int count() const { return static_cast<int>(m_items.size()); }
    QString text(int position) const;
    void setText(int position, const QString &text);
    void append(const QString &text);
    void append(const QStringList &texts); // many at once, one view update
    void insert(int position, const QString &text); // position may be count() + 1
    void remove(int position);
    void clear();
    const QStringList &texts() const { return m_items; }

    void setHeaderText(const QString &text);
    QString headerText() const { return m_header; }

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void checkPosition(int position, int last) const;

    QStringList m_items;
    QString m_header;
};
