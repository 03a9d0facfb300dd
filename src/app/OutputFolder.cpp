/*
 * Handles the output folder field. The picker click browses from the folder stored under
 * "LastFolderDot", stores the new choice there and puts it in the field with a trailing separator.
 * Every change to the field is written under "Text1" inside RunGuarded.
 */
#include "app/OutputFolder.h"

#include "app/FileHelpers.h"
#include "app/Form1.h"
#include "app/Settings.h"
#include "app/StepTrap.h"

#include <QLineEdit>

void OutputFolder::PushButton9_Click()
{
    StepTrap trap(m_form.dialogs(), Form1Location(QStringLiteral("PushButton9_Click")));
    QString result;
    trap.run(100, [&] {
        m_startFolder = ReadSetting(QStringLiteral("LastFolderDot"), QString());
        result = BrowseForFolder(m_form.dialogs(), &m_form, QStringLiteral("Please select folder:"), m_startFolder);
    });
    // An empty result is taken as a cancelled picker, so neither the stored folder nor the field
    // changes.
    if (trap.test(102, [&] { return result.isEmpty(); }))
        return;
    trap.run(104, [&] {
        m_startFolder = result;
        WriteSetting(QStringLiteral("LastFolderDot"), result);
    });
    // The separator is appended only when it is missing: a folder picked as "X" is shown as "X"
    // plus the separator, and one that already ends in it is shown unchanged.
    const bool endsWithSeparator = trap.test(104, [&] { return result.endsWith(PathSeparator()); });
    if (!endsWithSeparator)
        trap.run(106, [&] { m_form.outputField().setText(result + PathSeparator()); });
    else
        trap.run(108, [&] { m_form.outputField().setText(result); });
}

void OutputFolder::Text1_Change(const QString &text)
{
    RunGuarded(m_form.dialogs(), Form1Location(QStringLiteral("Text1_Change")),
               [&] { WriteSetting(QStringLiteral("Text1"), text); });
}
