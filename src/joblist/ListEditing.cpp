#include "joblist/ListEditing.h"

#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "joblist/ListContext.h"

void ListEditing::removeCurrent()
{
    RunGuarded(m_context.dialogs, m_context.location(QStringLiteral("ListView1_Remove")), [this] {
        if (m_context.list.count() == 0)
            return;
        const int p = m_context.selection.currentPosition();
        if (p == 0)
            return; // nothing selected: nothing to remove
        m_context.list.remove(p);
    });
}

void ListEditing::PushButton3_Click()
{
    move(-1, "PushButton3_Click");
}

void ListEditing::PushButton5_Click()
{
    move(+1, "PushButton5_Click");
}

// Move Up (direction -1) and Move Down (+1): the current item trades places
// with its neighbour and stays selected and in view.
void ListEditing::move(int direction, const char *procedure)
{
    StepTrap trap(m_context.dialogs, m_context.location(QString::fromLatin1(procedure)));
    JobListModel &list = m_context.list;
    ListSelection &view = m_context.selection;

    if (trap.test(102, [&] { return list.count() == 0; }))
        return;
    const int p = trap.value(
        104, [&] { return view.currentPosition(); }, 0);
    if (p == 0) {
        // Nothing selected: nothing to move; the focus goes back to the list.
        trap.run(118, [&] { view.focusList(); });
        return;
    }
    const bool atEdge = trap.test(106, [&] { return direction < 0 ? p < 2 : p >= list.count(); });
    if (atEdge) {
        trap.run(118, [&] { view.focusList(); });
        return;
    }
    const int target = p + direction; // where the item ends up
    // A move, not a new entry and a removal: the item keeps its selection and
    // the view its scroll position, so the next click moves the same file.
    trap.run(108, [&] { list.move(p, target); });
    trap.run(112, [&] { view.selectPosition(target); });
    // Scrolls only when the moved item left the view.
    trap.run(114, [&] { view.ensureVisible(target); });
    trap.run(116, [&] { view.focusList(); });
}

void ListEditing::PushButton6_Click()
{
    StepTrap trap(m_context.dialogs, m_context.location(QStringLiteral("PushButton6_Click")));
    trap.run(100, [&] { m_context.list.clear(); });
}
