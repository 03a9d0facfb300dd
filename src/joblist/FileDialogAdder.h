#pragma once

struct ListContext;

// "Add AAC File(s)": picked files are appended to the job list.
class FileDialogAdder
{
public:
    explicit FileDialogAdder(ListContext &context) : m_context(context) {}

    void PushButton1_Click();

private:
    ListContext &m_context;
};
