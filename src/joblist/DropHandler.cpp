#include "joblist/DropHandler.h"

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
    drop(ArgumentPaths(arguments));
}
