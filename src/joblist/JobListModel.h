#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// The job list: an ordered list of input paths, positions 1..count() with no
// gaps. Each item is its text; beside it the list keeps what a look at the
// file found out about its length, which goes with the item when it moves
// and is forgotten when its text changes. Out-of-range positions throw
// AppError. Column 0 shows the path, column 1 the length.
class JobListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Column { PathColumn = 0, LengthColumn = 1 };

    // What is known of an item's length.
    struct Length
    {
        enum State { Unknown, Known, Unreadable };
        State state = Unknown;
        double seconds = 0;
        QString problem; // why it has none, for an unreadable file
    };

    explicit JobListModel(QObject *parent = nullptr);

    int count() const { return static_cast<int>(m_items.size()); }
    QString text(int position) const;
    void setText(int position, const QString &text);
    void append(const QString &text);
    void append(const QStringList &texts);          // many at once, one view update
    void insert(int position, const QString &text); // position may be count() + 1
    void remove(int position);
    // The item at from goes to position to; the items between shift by one.
    // Views keep its selection and scroll position.
    void move(int from, int to);
    void clear();
    const QStringList &texts() const { return m_items; }

    Length length(int position) const;
    void setLength(int position, const Length &length);
    // The sum of the known lengths, and how many items have each state.
    double knownSeconds() const;
    int countOf(Length::State state) const;

    void setHeaderText(const QString &text);
    QString headerText() const { return m_header; }

    // "1:02:33", "4:05": hours only when there are any; whole seconds.
    static QString clockText(double seconds);

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // An item's length became known, or unreadable.
    void lengthChanged(int position);

private:
    void checkPosition(int position, int last) const;

    QStringList m_items;
    QList<Length> m_lengths; // one per item
    QString m_header;
};
