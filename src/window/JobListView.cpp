/*
 * The job list's tree view and the delegate that draws its paths. The view sets itself up for
 * single-row selection with drops only, and keeps the path column stretched beside a fixed length
 * column. It turns mouse, key and drop events into signals for the list's handlers, and pointer
 * and drop-marker requests into cursors and a painted frame. Positions are 1-based, matching the
 * model's, and are converted to 0-based rows at each model index.
 */
#include "window/JobListView.h"

#include "joblist/JobListModel.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QUrl>

namespace {

// Draws a path the way shownPath() shortens it.
class PathDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Shortens the text itself to the width the style gives the text, then lets the style draw the
    // item as usual.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shown = option;
        initStyleOption(&shown, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &shown, widget);
        // The style keeps a margin on each side of the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // The usable width is the text rectangle less a margin on each side.
        shown.text = JobListView::shownPath(shown.text, shown.fontMetrics, textRect.width() - 2 * margin);
        // Turning off the style's own eliding keeps it from cutting the already shortened text
        // again.
        shown.textElideMode = Qt::ElideNone;
        style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, widget);
    }
};

} // namespace

JobListView::JobListView(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegateForColumn(JobListModel::PathColumn, new PathDelegate(this));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // No horizontal scroll bar: the path column stretches, and shownPath fits each path to it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(false);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // Tracking on the viewport makes mouseMoveEvent, and so mouseMoved, arrive even with no button
    // held.
    viewport()->setMouseTracking(true);
}

void JobListView::setJobList(JobListModel *model)
{
    m_model = model;
    setModel(model);
    // The path takes the width the length leaves it, which is just enough
    // for ten hours.
    header()->setSectionResizeMode(JobListModel::PathColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(JobListModel::LengthColumn, QHeaderView::Fixed);
    header()->resizeSection(JobListModel::LengthColumn,
                            fontMetrics().horizontalAdvance(QStringLiteral("Length 10:00:00")));
}

QString JobListView::shownPath(const QString &path, const QFontMetrics &metrics, int width)
{
    // Example with every character 10 px wide: "/music/album/song.mp3" is 210 px. At width 150,
    // cut is 12, the name "song.mp3" is 80 px, and the ellipsis plus "/" takes 20 px. Since 100 ≤
    // 150, the folder is middle-elided into 70 px and the name is appended whole.
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // The last separator of either kind; with none, cut is -1, so the name is the whole path and
    // the folder is empty.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QDir::separator()));
    const QString name = path.mid(cut + 1);
    const int nameWidth = metrics.horizontalAdvance(name);
    const QString folder = path.left(cut + 1);
    const QString ellipsis(QChar(0x2026));
    // When the name with an ellipsis and one separator does not fit, or when there is no folder at
    // all, only the name is shown, cut at its end.
    if (cut < 0 || nameWidth + metrics.horizontalAdvance(ellipsis + folder.right(1)) > width)
        return metrics.elidedText(name, Qt::ElideRight, width);
    // The folder keeps its separator at the end, so the name reads as a name.
    return metrics.elidedText(folder, Qt::ElideMiddle, width - nameWidth) + name;
}

void JobListView::setDropMarker(int position)
{
    // Skipping an unchanged marker avoids repainting the viewport on every mouse move.
    if (position == m_dropMarker)
        return;
    m_dropMarker = position;
    viewport()->update();
}

void JobListView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    // A marker of 0 or beyond the last item draws nothing.
    if (m_dropMarker < 1 || !m_model || m_dropMarker > m_model->count())
        return;
    // The row where the dragged file lands, framed across the whole width.
    const QRect row = visualRect(m_model->index(m_dropMarker - 1, 0));
    const QRect frame(0, row.top(), viewport()->width(), row.height());
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight).darker(150), 2));
    // Drawing the frame 1 px inside the edges keeps the 2 px pen within the viewport.
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
}

int JobListView::currentPosition() const
{
    if (!selectionModel())
        return 0;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With single selection, at most one row is selected; none gives 0.
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void JobListView::selectPosition(int position)
{
    const QModelIndex index = model()->index(position - 1, 0);
    // Position 0 or any position past the end gives an invalid index, so nothing is selected.
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void JobListView::ensureVisible(int position)
{
    const QModelIndex index = model()->index(position - 1, 0);
    if (index.isValid())
        scrollTo(index);
}

int JobListView::hitTest(const QPoint &viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? index.row() + 1 : 0;
}

int JobListView::pointerScreenY() const
{
    // Global screen coordinate, not viewport coordinate.
    return QCursor::pos().y();
}

void JobListView::setListPointerPicture(const QString &path)
{
    const QPixmap picture(path);
    // A picture that fails to load removes the custom picture, so the custom pointer falls back to
    // the closed hand.
    if (picture.isNull())
        clearMouseIcon();
    else
        setMouseIcon(QCursor(picture));
}

QStringList JobListView::localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        // Links to non-local resources are skipped; local paths are given in the platform's native
        // separators.
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    }
    return paths;
}

void JobListView::setMousePointer(int value)
{
    m_mousePointer = value;
    applyPointer();
}

void JobListView::setMouseIcon(const QCursor &cursor)
{
    m_mouseIcon = cursor;
    m_hasMouseIcon = true;
    applyPointer();
}

void JobListView::clearMouseIcon()
{
    m_hasMouseIcon = false;
    applyPointer();
}

void JobListView::setBusyCursor(bool busy)
{
    m_busyCursor = busy;
    applyPointer();
}

void JobListView::applyPointer()
{
    // The busy wait cursor wins over every pointer value, and setBusyCursor(false) restores the
    // list's own pointer because the choice is made again here.
    if (m_busyCursor) {
        viewport()->setCursor(Qt::WaitCursor);
        return;
    }
    switch (m_mousePointer) {
    case ArrowPointer:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    case CustomPointer:
        viewport()->setCursor(m_hasMouseIcon ? m_mouseIcon : QCursor(Qt::ClosedHandCursor));
        break;
    default:
        // Any other value drops the viewport's own cursor, so it inherits the one from its
        // parents.
        viewport()->unsetCursor();
        break;
    }
}

void JobListView::mousePressEvent(QMouseEvent *event)
{
    // The base handler runs first so the selection is already updated when itemClicked is emitted;
    // mouseButtonDown fires even on empty space.
    QTreeView::mousePressEvent(event);
    emit mouseButtonDown();
    if (indexAt(event->position().toPoint()).isValid())
        emit itemClicked();
}

void JobListView::mouseMoveEvent(QMouseEvent *event)
{
    // The base class would change the selection or start an item drag while a
    // button is held; reordering is done by the list's own handlers instead.
    emit mouseMoved(event->position().toPoint());
    // The base class is never called here, so the view neither changes the selection nor starts a
    // drag while a button is held.
    event->accept();
}

void JobListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    emit mouseButtonUp();
}

void JobListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler is bypassed, and the signal fires on empty space as well as on items.
    event->accept();
    emit doubleClickedAnywhere();
}

void JobListView::keyPressEvent(QKeyEvent *event)
{
    // Delete is consumed and passed on as a signal; all other keys keep the base class's
    // navigation.
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        emit deletePressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

namespace {

// The list keeps only the paths and the files stay where they are, so a drop is
// taken as a copy (or a link), never as a move, which would have the source
// delete the files. Data without local files is refused.
bool AcceptFileDrop(QDropEvent *event)
{
    const Qt::DropActions offered = event->possibleActions();
    // Both drag enter and drag move must accept, or the drop is refused, so every drop event runs
    // this same check.
    if (JobListView::localPaths(event->mimeData()).isEmpty() || !(offered & (Qt::CopyAction | Qt::LinkAction))) {
        event->ignore();
        return false;
    }
    // Copy is preferred when the source offers it, and link is used otherwise.
    event->setDropAction(offered & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
    event->accept();
    return true;
}

} // namespace

void JobListView::dragEnterEvent(QDragEnterEvent *event)
{
    AcceptFileDrop(event);
}

void JobListView::dragMoveEvent(QDragMoveEvent *event)
{
    AcceptFileDrop(event);
}

void JobListView::dropEvent(QDropEvent *event)
{
    // The drop is checked again before the paths are handed on.
    if (AcceptFileDrop(event))
        emit filesDropped(localPaths(event->mimeData()));
}
