#pragma once

#include "base/WorkFiles.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The encoder tool that the program carries inside itself, one build per
// address width ("32" and "64"), and its placement in the temporary folder.

struct CarriedBuild
{
    QByteArray tool;
    QString encoderName; // "libvo_aacenc" when the build offers it, else "aac"
};

// The operating system's address width: "64", "32", or "" when it cannot tell.
QString GetAddressWidth();
// The slot a width selects: exactly "64" selects "64", anything else "32".
QString SlotForWidth(const QString &width);
// The build in a slot, read in full; nothing when the slot is empty. The
// slot root holds one folder per slot, each with the tool and "encoder.txt"
// (the name of the tool's AAC encoder).
std::optional<CarriedBuild> LoadCarriedBuild(const QString &slotRoot, const QString &slot);

// The version of the tool in a slot ("5.1.4", as its -version says), read
// without loading the tool; "" when the slot holds none.
QString CarriedToolVersion(const QString &slotRoot, const QString &slot);
// The licence of the tool in a slot ("GNU Lesser General Public License", as
// its -L says); "" when the slot holds none or it did not say.
QString CarriedToolLicence(const QString &slotRoot, const QString &slot);

// The tool's file name in the temporary folder.
QString ToolFileName();

// The tool in place: a read-only descriptor of the file that passed the
// check, to start it by (what the path names later may differ), and whether
// that file was written now.
struct ProvisionedTool
{
    FileHandle handle;
    bool written = false;
};

// Makes sure toolPath holds exactly the carried tool. A file found there is
// used only when it is a regular file of this user's, not writable by group
// or others, executable and byte-identical to tool; anything else is replaced
// by a new file (mode 0700). Throws AppError when the tool cannot be put in
// place.
ProvisionedTool ProvisionTool(const QString &toolPath, const QByteArray &tool);
