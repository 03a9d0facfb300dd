#include "joblist/FolderAdder.h"

#include "app/AppInfo.h"
#include "app/Dialogs.h"
#include "app/FileHelpers.h"
#include "app/Form1.h"
#include "app/PointerState.h"
#include "app/Settings.h"
#include "app/StepTrap.h"
#include "joblist/FolderWalk.h"
#include "joblist/JobListModel.h"

void FolderAdder::PushButton4_Click()
{
    Dialogs &dialogs = m_form.dialogs();
    StepTrap trap(dialogs, Form1Location(QStringLiteral("PushButton4_Click")));

    QString extension;
    trap.run(100, [&] {
        const QString preset = ReadSetting(QStringLiteral("Extension"), QStringLiteral("aac"));
        extension = dialogs.textInput(ApplicationTitle(),
                                      QStringLiteral("Enter file extension to load:\r\r"
                                                     "(* for all files, txt for all txt files, "
                                                     "doc for all doc files, etc.)"),
                                      preset);
    });
    if (extension.isEmpty())
        return;
    trap.run(104, [&] { WriteSetting(QStringLiteral("Extension"), extension); });

    QString picked;
    trap.run(106, [&] {
        m_lastFolder = ReadSetting(QStringLiteral("LastFolder"), QString());
        picked = BrowseForFolder(dialogs, &m_form, QStringLiteral("Please select folder:"), m_lastFolder);
    });
    if (picked.isEmpty())
        return;
    m_lastFolder = picked;
    trap.run(334, [&] { WriteSetting(QStringLiteral("LastFolder"), picked); });

    trap.run(114, [&] { m_form.setMousePointer(PointerState::Busy); });
    QStringList folders{FolderEntry(picked)};
    trap.run(118, [&] { GetSubDirectories2016(dialogs, folders, true); });
    const QStringList items = FolderFiles(trap, 124, folders, QStringLiteral("*.") + extension);
    // One update of the list for the whole tree; nothing yields in between.
    trap.run(134, [&] { m_form.jobList().append(items); });
    trap.run(138, [&] { m_form.setMousePointer(PointerState::Default); });
}
