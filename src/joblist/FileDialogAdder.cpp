#include "joblist/FileDialogAdder.h"

#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "joblist/ListContext.h"

void FileDialogAdder::PushButton1_Click()
{
    StepTrap trap(m_context.dialogs, m_context.location(QStringLiteral("PushButton1_Click")));
    JobListModel &list = m_context.list;

    QStringList picked;
    trap.run(112, [&] {
        picked = m_context.dialogs.openFiles(m_context.dialogOwner, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
                                            QStringLiteral("AAC Files (*.aac);;AAC in MP4 (*.m4a *.m4b *.mp4);;All Files (*)"));
    });
    if (picked.isEmpty())
        return; // cancelled
    if (picked.size() == 1) {
        trap.run(120, [&] { list.append(picked.first()); });
        return;
    }
    // Several files: the folder, a separator and each name, cleaned.
    for (const QString &file : picked) {
        QString composed;
        trap.run(136, [&] {
            const qsizetype cut = file.lastIndexOf(PathSeparator());
            composed = cut < 0 ? file : file.left(cut) + PathSeparator() + file.mid(cut + 1);
        });
        QString cleaned;
        trap.run(138, [&] { cleaned = NormalizePath(composed); });
        trap.run(140, [&] { list.append(cleaned); });
    }
}
