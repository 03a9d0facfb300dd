#pragma once

class Form1;

// "Add AAC File(s)": picked files are appended to the job list.
class FileDialogAdder
{
public:
    explicit FileDialogAdder(Form1 &form) : m_form(form) {}

    void PushButton1_Click();

private:
    Form1 &m_form;
};
