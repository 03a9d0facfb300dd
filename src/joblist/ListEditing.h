#pragma once

struct ListContext;

// Removing the current item, "Move Up", "Move Down" and "Clear List". Like
// adding and dragging, each works at any time, during a join too: a join
// works on the list as it was when it started.
class ListEditing
{
public:
    explicit ListEditing(ListContext &context) : m_context(context) {}

    void removeCurrent();     // double-click or the Delete key
    void PushButton3_Click(); // Move Up
    void PushButton5_Click(); // Move Down
    void PushButton6_Click(); // Clear List

private:
    void move(int direction, const char *procedure);

    ListContext &m_context;
};
