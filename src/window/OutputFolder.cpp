/*
 * Runs the output folder field and its picker. The picker browses from the last folder picked,
 * stores the new pick, and puts it in the field ending in a separator. Each field change is stored
 * as the output folder setting. A free function asks before making a missing folder and says why
 * when it cannot be made.
 */
#include "window/OutputFolder.h"

#include "base/AppError.h"
#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/Settings.h"
#include "base/StepTrap.h"
#include "window/Form1Location.h"

#include <QDir>
#include <QLineEdit>

void OutputFolder::PushButton9_Click()
{
    StepTrap trap(m_dialogs, Form1Location(QStringLiteral("PushButton9_Click")));
    QString result;
    trap.run(100, [&] {
        // In the system's form: Qt's dialogs answer with "/" on every platform.
        result = QDir::toNativeSeparators(BrowseForFolder(m_dialogs, m_owner, QStringLiteral("Please select folder:"),
                                                          Setting::lastOutputPick.get()));
    });
    // An empty answer means the picker was cancelled: the field and the stored pick stay as they
    // were.
    if (trap.test(102, [&] { return result.isEmpty(); }))
        return;
    trap.run(104, [&] { Setting::lastOutputPick.set(result); });
    const bool endsWithSeparator = trap.test(104, [&] { return result.endsWith(PathSeparator()); });
    // The field always ends in a separator, so "C:\Music" becomes "C:\Music\", and a path already
    // ending in one is kept as it is.
    if (!endsWithSeparator)
        trap.run(106, [&] { m_field.setText(result + PathSeparator()); });
    else
        trap.run(108, [&] { m_field.setText(result); });
}

void OutputFolder::Text1_Change(const QString &text)
{
    // Setting the field from the picker also lands here, so a pick is stored twice: once as the
    // last pick and once as the output folder.
    RunGuarded(m_dialogs, Form1Location(QStringLiteral("Text1_Change")), [&] { Setting::outputFolder.set(text); });
}

bool OfferToMakeOutputFolder(Dialogs &dialogs, const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    if (!dialogs.confirm(
            QStringLiteral("The output folder does not exist:\r\r%1\r\rCreate it and join into it?").arg(shown),
            ApplicationTitle(), QStringLiteral("&Create Folder"), QStringLiteral("&Cancel")))
        return false;
    try {
        MakeFolders(folder);
    } catch (const AppError &e) {
        dialogs.message(QStringLiteral("The output folder cannot be created:\r\r%1\r\r%2").arg(shown, e.description()),
                        ApplicationTitle());
        return false;
    }
    return true;
}
