/*
 * Records an input file's identity, size and write time as a stamp, and later compares the file
 * with that stamp to say in words how it changed. It also turns a nearly full disk, or a vanished
 * output or temporary folder, into a failure message. ChangedUnderneath is called once a join has
 * failed and ties these together: it checks each input against its stamp first, then the output
 * folder, then the two disks, and last the join's own folder, and it returns the first cause it
 * finds.
 */
#include "join/InputStamp.h"

#include "base/WorkFiles.h"
#include "join/JoinWorkspace.h"
#include "join/TemporaryOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

// A file that StateOf cannot read gives the default stamp, with exists false, so ChangeSince later
// reports nothing for it.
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
    // A file that did not exist at the start has nothing to compare against, so no change is
    // claimed.
    if (!stamp.exists)
        return QString();
    const InputStamp now = StampOf(path);
    if (!now.exists)
        return QStringLiteral("it was deleted");
    // The tests run from the most telling to the least: a replaced file is reported before any
    // size change, and a new write time only when the size is unchanged. For example, 1000 bytes
    // at the start and 800 now gives "it was cut short from 1000 to 800 bytes".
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

namespace {

// Below this, a disk counts as full: what a failed write leaves is less.
constexpr qint64 kFullBelowBytes = 1024 * 1024;

bool DiskIsFull(const QString &folder)
{
    const QStorageInfo disk(folder);
    // A disk whose free space cannot be read (invalid, not ready, or a negative count) is never
    // taken as full, so no false cause is named. With 1048576 bytes free or more, the disk still
    // counts as having room.
    return disk.isValid() && disk.isReady() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kFullBelowBytes;
}

QString FreeSpaceText(const QString &folder)
{
    // Uses the C locale, no decimals and powers of 1024, so the message reads the same on every
    // system.
    return QLocale::c().formattedDataSize(QStorageInfo(folder).bytesAvailable(), 0, QLocale::DataSizeTraditionalFormat);
}

} // namespace

std::optional<JoinFailure> FullDisk(JoinDisk which, const QString &folder)
{
    // An empty folder name yields nullopt at once, without asking the disk.
    if (folder.isEmpty() || !DiskIsFull(folder))
        return std::nullopt;
    const QString text = which == JoinDisk::Output
        ? QStringLiteral("The disk of the output folder is full (%1 free). Please make room there or choose another "
                         "output folder.")
        : QStringLiteral("The disk of the join's temporary folder is full (%1 free). Please make room there, or set "
                         "TEMP to a folder on another disk.");
    return JoinFailure::failed(text.arg(FreeSpaceText(folder)), QDir::toNativeSeparators(folder));
}

std::optional<JoinFailure> ChangedUnderneath(const QList<InputStamp> &stamps, const QStringList &items,
                                             const TemporaryOutput *output, JoinWorkspace *workspace)
{
    // items is indexed by the positions in stamps, so it must hold at least as many entries. The
    // first changed input in list order wins.
    for (qsizetype i = 0; i < stamps.size(); ++i) {
        const QString change = ChangeSince(stamps[i], items[i]);
        if (!change.isEmpty())
            return JoinFailure::failed(QStringLiteral("This file changed while it was joined: %1.").arg(change),
                                       items[i]);
    }
    // An empty current path means the folder that was opened for the output can no longer be
    // found. The message then names the path it was opened at.
    if (output && output->place().folder->currentPath().isEmpty())
        return JoinFailure::failed(QStringLiteral("The output folder was deleted (or moved to another drive) while "
                                                  "the join ran, and the joined file with it."),
                                   output->place().folder->openedPath());
    // A full disk makes the encoder or a copy fail in words of its own
    // ("exit code 1", "too few frames"): the disk is named instead.
    if (output) {
        if (std::optional<JoinFailure> full = FullDisk(JoinDisk::Output, output->place().folder->currentPath()))
            return full;
    }
    if (workspace && QFileInfo::exists(workspace->folder().path())) {
        // The folder the user can do something about, not the join's own.
        if (std::optional<JoinFailure> full =
                FullDisk(JoinDisk::Temporary, QFileInfo(workspace->folder().path()).path()))
            return full;
    }
    // Reached with a missing folder only, since the disk check above needed the folder to exist.
    if (workspace && !QFileInfo::exists(workspace->folder().path()))
        return JoinFailure::failed(QStringLiteral("The join's temporary folder was removed while the join ran, and "
                                                  "the encoder's list and files with it. Was the temporary folder "
                                                  "(TEMP) cleaned?"),
                                   workspace->folder().path());
    return std::nullopt;
}
