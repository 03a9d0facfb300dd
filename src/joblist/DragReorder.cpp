#include "joblist/DragReorder.h"

#include "app/AppPaths.h"
#include "app/Form1.h"
#include "app/StepTrap.h"
#include "joblist/JobListModel.h"
#include "joblist/JobListView.h"

#include <QCursor>
#include <QPixmap>

void DragReorder::itemClick()
{
    RunGuarded(m_form.dialogs(), Form1Location(QStringLiteral("ListView1_ItemClick")), [this] {
        JobListView &view = m_form.listView();
        view.setMousePointer(JobListView::CustomPointer);
        const QPixmap picture(ApplicationFile(QStringLiteral("drag.ico")));
        if (picture.isNull())
            view.clearMouseIcon();
        else
            view.setMouseIcon(QCursor(picture));
        view.setDragEnabled(false); // the list never starts a drag of its own items
        const int current = view.currentPosition();
        m_dragged = current > 0 ? QPersistentModelIndex(m_form.jobList().index(current - 1)) : QPersistentModelIndex();
    });
}

void DragReorder::mouseDown()
{
    m_armed = true;
}

void DragReorder::mouseMove(const QPoint &viewportPos)
{
    if (!m_armed)
        return;
    RunGuarded(m_form.dialogs(), Form1Location(QStringLiteral("ListView1_MouseMove")),
               [&] { moveStep(viewportPos); });
}

void DragReorder::moveStep(const QPoint &viewportPos)
{
    JobListModel &list = m_form.jobList();
    JobListView &view = m_form.listView();
    const int hovered = view.hitTest(viewportPos);
    // A dragged entry removed since the click counts as none.
    const int dragged = m_dragged.isValid() ? m_dragged.row() + 1 : 0;
    if (hovered == 0 || dragged == 0 || list.text(dragged) == list.text(hovered))
        return;

    const QString moving = list.text(dragged);
    list.setText(dragged, list.text(hovered));
    list.setText(hovered, moving);
    view.selectPosition(hovered);
    m_dragged = QPersistentModelIndex(list.index(hovered - 1));

    const int y = QCursor::pos().y();
    if (y < kScrollUpBelow) {
        if (hovered >= 2)
            view.ensureVisible(hovered - 1);
    } else if (y > kScrollDownAbove) {
        if (hovered + 1 <= list.count())
            view.ensureVisible(hovered + 1);
    }
}

void DragReorder::mouseUp()
{
    m_armed = false;
    m_form.listView().setMousePointer(JobListView::ArrowPointer);
}
