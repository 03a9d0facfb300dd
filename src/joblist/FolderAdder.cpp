#include "joblist/FolderAdder.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/PointerState.h"
#include "base/ProgramLife.h"
#include "base/Settings.h"
#include "base/StepTrap.h"
#include "joblist/FolderWalk.h"
#include "joblist/JobListModel.h"
#include "joblist/ListContext.h"

void FolderAdder::PushButton4_Click()
{
    Dialogs &dialogs = m_context.dialogs;
    StepTrap trap(dialogs, m_context.location(QStringLiteral("PushButton4_Click")));

    QString extension;
    trap.run(100, [&] {
        const QString preset = Setting::extension();
        extension = dialogs.textInput(ApplicationTitle(),
                                      QStringLiteral("Enter file extension to load:\r\r"
                                                     "(* for all files, txt for all txt files, "
                                                     "doc for all doc files, etc.)"),
                                      preset);
    });
    if (extension.isEmpty())
        return;
    trap.run(104, [&] { Setting::setExtension(extension); });

    QString picked;
    trap.run(106, [&] {
        m_lastFolder = Setting::lastFolder();
        picked = BrowseForFolder(dialogs, m_context.dialogOwner, QStringLiteral("Please select folder:"), m_lastFolder);
    });
    if (picked.isEmpty())
        return;
    m_lastFolder = picked;
    trap.run(334, [&] { Setting::setLastFolder(picked); });

    trap.run(114, [&] { m_context.pointer.setValue(PointerState::Busy); });
    QStringList folders{FolderEntry(picked)};
    trap.run(118, [&] { GetSubDirectories2016(dialogs, m_context.life, folders, true); });
    if (m_context.life.ending())
        return;
    const QStringList items = FolderFiles(trap, 124, folders, QStringLiteral("*.") + extension);
    // One update of the list for the whole tree; nothing yields in between.
    trap.run(134, [&] { m_context.list.append(items); });
    trap.run(138, [&] { m_context.pointer.setValue(PointerState::Default); });
}
