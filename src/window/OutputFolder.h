#pragma once

#include <QString>

class Dialogs;
class QLineEdit;
class QWidget;

// A missing output folder (folder, as the join takes it): asks whether to
// make it, naming it, and makes it, or says why it cannot. True when the
// folder is there now; false when the user would rather not, or it could not
// be made.
bool OfferToMakeOutputFolder(Dialogs &dialogs, const QString &folder);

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
