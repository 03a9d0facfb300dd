#pragma once

#include <QString>

struct ListContext;

// "Add AAC File(s)": picked files are appended to the job list. The dialog
// opens where the last pick was made, with the filter it used.
class FileDialogAdder
{
public:
    explicit FileDialogAdder(ListContext &context) : m_context(context) {}

    void PushButton1_Click();

    // The dialog's filters, ";;"-separated: the AAC files the join copies
    // without re-encoding, the other audio it re-encodes, every file. Each
    // extension matches in any letter case.
    static QString filters();

private:
    ListContext &m_context;
};
