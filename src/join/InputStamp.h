#pragma once

#include "join/JoinRequest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class JoinWorkspace;
class TemporaryOutput;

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
// The disks a join writes on.
enum class JoinDisk { Output, Temporary };
// A full disk (folder's) as the cause of a failure, in words that name it;
// nullopt while it has room.
std::optional<JoinFailure> FullDisk(JoinDisk which, const QString &folder);
// What changed underneath a join is the cause of its failure, whatever the
// encoder or the checks made of it: an input (items, each with its stamp)
// deleted, cut short or still being written, the output's folder deleted, a full
// disk, or
// the join's own folder removed. nullopt when nothing did.
std::optional<JoinFailure> ChangedUnderneath(const QList<InputStamp> &stamps, const QStringList &items,
                                             const TemporaryOutput *output, JoinWorkspace *workspace);
