#pragma once

#include <QPersistentModelIndex>
#include <QPoint>

struct ListContext;

// Reordering the job list by dragging inside it: while a button is held the
// dragged file moves to each item the pointer enters (a marker shows where
// it is), the others keeping their order, and near the top or bottom of the
// screen the list scrolls one row with each move.
class DragReorder
{
public:
    explicit DragReorder(ListContext &context) : m_context(context) {}

    void itemClick();
    void mouseDown();
    void mouseMove(const QPoint &viewportPos);
    void mouseUp();

    // Screen heights of the pointer (device-independent pixels): higher than
    // the first, a move also brings the row above into view; lower than the
    // second, the row below.
    static constexpr int kScrollUpBelow = 305;
    static constexpr int kScrollDownAbove = 364;

private:
    void moveStep(const QPoint &viewportPos);

    ListContext &m_context;
    bool m_armed = false;
    // The entry holding the dragged file. It follows its row while others are
    // added or removed, becomes invalid when its own row goes, and outlives
    // the drag.
    QPersistentModelIndex m_dragged;
};
