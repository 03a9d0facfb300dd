#include "join/InputStamp.h"

#include "base/WorkFiles.h"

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
