#pragma once

#include <QString>

class Form1;

// The output folder field (Text1) and its "..." picker (PushButton9).
class OutputFolder
{
public:
    explicit OutputFolder(Form1 &form) : m_form(form) {}

    void PushButton9_Click();
    // Every change of the field, typed or set, is stored at once.
    void Text1_Change(const QString &text);

    // The picker's start folder during the last click.
    QString pickerStartFolder() const { return m_startFolder; }

private:
    Form1 &m_form;
    QString m_startFolder;
};
