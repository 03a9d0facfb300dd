#include "join/InputStamp.h"

#include "base/WorkFiles.h"
#include "join/JoinWorkspace.h"
#include "join/TemporaryOutput.h"

#include <QFileInfo>

InputStamp StampOf(const QString &path)
{
    InputStamp stamp;
    const std::optional<FileState> state = StateOf(path);
    if (!state)
        return stamp;
    stamp.exists = true;
    stamp.device = state->identity.device;
    stamp.inode = state->identity.inode;
    stamp.size = state->size;
    stamp.modifiedNs = state->modifiedNs;
    return stamp;
}

QString ChangeSince(const InputStamp &stamp, const QString &path)
{
    if (!stamp.exists)
        return QString();
    const InputStamp now = StampOf(path);
    if (!now.exists)
        return QStringLiteral("it was deleted");
    if (now.device != stamp.device || now.inode != stamp.inode)
        return QStringLiteral("another file took its place");
    if (now.size < stamp.size)
        return QStringLiteral("it was cut short from %1 to %2 bytes").arg(stamp.size).arg(now.size);
    if (now.size > stamp.size)
        return QStringLiteral("it grew from %1 to %2 bytes: it was still being written").arg(stamp.size).arg(now.size);
    if (now.modifiedNs != stamp.modifiedNs)
        return QStringLiteral("it was written to");
    return QString();
}

std::optional<JoinFailure> ChangedUnderneath(const QList<InputStamp> &stamps, const QStringList &items,
                                             const TemporaryOutput *output, JoinWorkspace *workspace)
{
    for (qsizetype i = 0; i < stamps.size(); ++i) {
        const QString change = ChangeSince(stamps[i], items[i]);
        if (!change.isEmpty())
            return JoinFailure::failed(QStringLiteral("This file changed while it was joined: %1.").arg(change),
                                       items[i]);
    }
    if (output && output->place().folder->currentPath().isEmpty())
        return JoinFailure::failed(QStringLiteral("The output folder was deleted (or moved to another drive) while "
                                                  "the join ran, and the joined file with it."),
                                   output->place().folder->openedPath());
    if (workspace && !QFileInfo::exists(workspace->folder().path()))
        return JoinFailure::failed(QStringLiteral("The join's temporary folder was removed while the join ran, and "
                                                  "the encoder's list and files with it. Was the temporary folder "
                                                  "(TEMP) cleaned?"),
                                   workspace->folder().path());
    return std::nullopt;
}
