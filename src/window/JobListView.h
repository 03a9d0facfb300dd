#pragma once

#include "joblist/ListContext.h"

#include <QCursor>
#include <QStringList>
#include <QTreeView>

class JobListModel;

// The job list's view (ListView1): report view with the path and the length
// of each file, single selection, no in-place editing and no item drags of
// its own. A path too long for its column keeps its file name whole and
// loses the middle of its folder. The view turns the raw input events into
// the notifications the list's handlers use; positions are 1-based and 0
// means "none".
class JobListView : public QTreeView, public ListSelection
{
    Q_OBJECT

public:
    explicit JobListView(QWidget *parent = nullptr);

    void setJobList(JobListModel *model);
    JobListModel *jobList() const { return m_model; }

    // ListSelection
    int currentPosition() const override;
    void selectPosition(int position) override;
    void ensureVisible(int position) override;
    void focusList() override { setFocus(); }
    int hitTest(const QPoint &viewportPos) const override;
    void setDropMarker(int position) override;
    int dropMarker() const { return m_dropMarker; }
    int pointerScreenY() const override;
    void setListPointer(int value) override { setMousePointer(value); }
    void setListPointerPicture(const QString &path) override;

    // The path as shown in width pixels with the font's metrics: whole when
    // it fits, otherwise the file name whole after as much of the folder as
    // fits, elided in its middle (a name too long on its own is cut at its end).
    static QString shownPath(const QString &path, const QFontMetrics &metrics, int width);

    // Paths of local files and folders offered by a drag, in the source's order.
    static QStringList localPaths(const QMimeData *data);

    // The list's own pointer, apart from the window's (see ListSelection);
    // 99 shows the closed hand when no picture was set.
    int mousePointer() const { return m_mousePointer; }
    void setMousePointer(int value);
    void setMouseIcon(const QCursor &cursor);
    void clearMouseIcon();
    // While the window is busy the hourglass covers the list's own pointer;
    // the list's pointer comes back when the busy state ends.
    void setBusyCursor(bool busy);

signals:
    void doubleClickedAnywhere();
    void deletePressed();
    void mouseButtonDown();
    void itemClicked(); // after a press on an item selected it
    void mouseMoved(const QPoint &viewportPos);
    void mouseButtonUp();
    void filesDropped(const QStringList &paths);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyPointer();

    JobListModel *m_model = nullptr;
    int m_mousePointer = DefaultPointer;
    QCursor m_mouseIcon;
    bool m_hasMouseIcon = false;
    bool m_busyCursor = false;
    int m_dropMarker = 0;
};
