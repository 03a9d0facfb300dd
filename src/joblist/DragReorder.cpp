/*
 * Lets the user reorder the job list by dragging. itemClick records which entry is being dragged
 * and shows the drag pointer. mouseDown arms the drag. Each mouseMove then moves that entry to the
 * hovered item, keeping the selection, marker and tracked index on it. mouseUp disarms the drag
 * and restores the marker and pointer. List positions here are 1-based, and 0 means no item.
 */
#include "joblist/DragReorder.h"

#include "base/Environment.h"
#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "joblist/ListContext.h"

void DragReorder::itemClick()
{
    RunGuarded(m_context.dialogs, m_context.location(QStringLiteral("ListView1_ItemClick")), [this] {
        ListSelection &view = m_context.selection;
        view.setListPointer(ListSelection::CustomPointer);
        view.setListPointerPicture(m_context.environment.applicationFile(QStringLiteral("drag.ico")));
        const int current = view.currentPosition();
        // Position 3 becomes model row 2; with no current item (0) m_dragged stays invalid, so
        // later moves do nothing.
        m_dragged = current > 0 ? QPersistentModelIndex(m_context.list.index(current - 1)) : QPersistentModelIndex();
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
    RunGuarded(m_context.dialogs, m_context.location(QStringLiteral("ListView1_MouseMove")),
               [&] { moveStep(viewportPos); });
}

void DragReorder::moveStep(const QPoint &viewportPos)
{
    JobListModel &list = m_context.list;
    ListSelection &view = m_context.selection;
    // A dragged entry removed since the click counts as none.
    const int dragged = m_dragged.isValid() ? m_dragged.row() + 1 : 0;
    if (dragged == 0)
        return;
    view.setDropMarker(dragged);
    const int hovered = view.hitTest(viewportPos);
    // Hovered 0 means the pointer is over no item, and the dragged position itself needs no move.
    if (hovered == 0 || hovered == dragged)
        return;

    // The dragged file goes where the pointer is and the rows it passed keep
    // their order, however far the pointer went in one step.
    list.move(dragged, hovered);
    view.selectPosition(hovered);
    // The file now sits at the hovered position, so the index is re-pointed there: dragging
    // position 2 to 5 leaves it at row 4.
    m_dragged = QPersistentModelIndex(list.index(hovered - 1));
    view.setDropMarker(hovered);

    const int y = view.pointerScreenY();
    if (y < kScrollUpBelow) {
        // The bounds keep the scrolled-to position between 1 and the list's count.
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
    // Marker position 0 is the value the code uses for none.
    m_context.selection.setDropMarker(0);
    m_context.selection.setListPointer(ListSelection::ArrowPointer);
}
