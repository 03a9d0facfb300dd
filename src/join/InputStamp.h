#pragma once

#include <QString>
#include <QtGlobal>

// What an input file was like when the join first looked at it: a failure
// later in the join can then say that the file changed underneath it (it was
// deleted, cut short or still being written) rather than blame the join.
struct InputStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
};

InputStamp StampOf(const QString &path);
// How path changed since stamp, in words ("it was deleted"); "" when it did not.
QString ChangeSince(const InputStamp &stamp, const QString &path);
