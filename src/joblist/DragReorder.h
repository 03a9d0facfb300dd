#pragma once

#include <QPoint>

class Form1;

// Placeholder until the feature lands.
class DragReorder
{
public:
    explicit DragReorder(Form1 &form) : m_form(form) {}

    void itemClick() {}
    void mouseDown() {}
    void mouseMove(const QPoint &) {}
    void mouseUp() {}

private:
    [[maybe_unused]] Form1 &m_form;
};
