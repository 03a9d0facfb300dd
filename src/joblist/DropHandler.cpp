/*
 * Adds dropped paths and start-up arguments to the job list. Both entry points go through add,
 * which expands one path at a time with ExpandDroppedPaths and appends each result under a
 * StepTrap. Files left out by the folder rules collect in one SkippedFiles, which ShowSkipped
 * reports once at the end. No report is shown once the program is ending.
 */
#include "joblist/DropHandler.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/DropPaths.h"
#include "joblist/JobListModel.h"
#include "joblist/ListContext.h"
#include "joblist/SkippedFiles.h"

void DropHandler::drop(const QStringList &paths)
{
    SkippedFiles skipped;
    const int added = add(paths, skipped);
    // A program that is ending shows no report, though the items added so far stay in the list.
    if (!m_context.life.ending())
        ShowSkipped(m_context, added, skipped);
}

int DropHandler::add(const QStringList &paths, SkippedFiles &skipped)
{
    const QString location = m_context.location(QStringLiteral("ListView1_OLEDragDrop"));
    StepTrap trap(m_context.dialogs, location);
    int added = 0;
    for (const QString &path : paths) {
        // One path per call, so one path's items reach the list before the next path's folder is
        // walked.
        const QStringList items =
            ExpandDroppedPaths(m_context.dialogs, m_context.life, {path}, location, &skipped, m_context.isOwnOutput);
        if (m_context.life.ending())
            break;
        // Only an append the trap lets finish counts; a failed one is reported there and adds 0.
        if (trap.run(108, [&] { m_context.list.append(items); }))
            added += int(items.size());
    }
    return added;
}

void DropHandler::dropArguments(const QStringList &arguments)
{
    SkippedFiles skipped;
    int added = 0;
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
        // skipped accumulates across arguments, so the single report at the end covers them all.
        added += add({path}, skipped);
        // Returning here skips the report, as drop does when ending.
        if (m_context.life.ending())
            return;
    }
    ShowSkipped(m_context, added, skipped);
}
