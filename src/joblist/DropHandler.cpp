#include "joblist/DropHandler.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/DropPaths.h"
#include "joblist/JobListModel.h"
#include "joblist/ListContext.h"

void DropHandler::drop(const QStringList &paths)
{
    const QString location = m_context.location(QStringLiteral("ListView1_OLEDragDrop"));
    StepTrap trap(m_context.dialogs, location);
    for (const QString &path : paths) {
        const QStringList items = ExpandDroppedPaths(m_context.dialogs, m_context.life, {path}, location);
        if (m_context.life.ending())
            return;
        trap.run(108, [&] { m_context.list.append(items); });
    }
}

void DropHandler::dropArguments(const QStringList &arguments)
{
    for (const QString &path : ArgumentPaths(arguments)) {
        // A name the user gave that is not there is the user's slip, not a
        // failure of the program: a plain warning names it.
        if (!FileExistsByDate(path)) {
            RunGuarded(m_context.dialogs, m_context.location(QStringLiteral("Form_Load")), [&] {
                m_context.dialogs.warning(QStringLiteral("This file or folder does not exist, so it was not added:")
                                              + QStringLiteral("\r\r") + path,
                                          ApplicationTitle());
            });
            continue;
        }
        drop({path});
        if (m_context.life.ending())
            return;
    }
}
