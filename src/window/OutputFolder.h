#pragma once

#include <QString>

class Dialogs;
class QLineEdit;
class QWidget;

// The output folder field (Text1) and its "..." picker (PushButton9).
class OutputFolder
{
public:
    OutputFolder(QLineEdit &field, Dialogs &dialogs, QWidget *dialogOwner)
        : m_field(field), m_dialogs(dialogs), m_owner(dialogOwner)
    {
    }

    void PushButton9_Click();
    // Every change of the field, typed or set, is stored at once.
    void Text1_Change(const QString &text);

private:
    QLineEdit &m_field;
    Dialogs &m_dialogs;
    QWidget *m_owner;
};
