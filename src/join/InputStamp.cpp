#include "join/InputStamp.h"

#include <QFile>

#include <sys/stat.h>

InputStamp StampOf(const QString &path)
{
    InputStamp stamp;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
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
