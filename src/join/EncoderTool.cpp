#include "join/EncoderTool.h"

#include "join/JoinFiles.h"

#include "base/AppError.h"
#include "base/WorkFiles.h"

#include <QFile>
#include <QSysInfo>

#include <utility>

namespace {

// "64" or "32" for a machine or architecture name, "" for one we do not know.
QString WidthOfArchitecture(const QString &name)
{
    if (name.isEmpty())
        return QString();
    if (name.contains(QLatin1String("64")) || name == QLatin1String("s390x") || name == QLatin1String("alpha"))
        return QStringLiteral("64");
    static const char *const narrow[] = {"i386", "i486", "i586",    "i686",  "x86",  "arm", "ppc", "powerpc",
                                         "s390", "mips", "riscv32", "sparc", "m68k", "sh",  "hppa"};
    for (const char *prefix : narrow)
        if (name.startsWith(QLatin1String(prefix)))
            return QStringLiteral("32");
    return QString();
}

} // namespace

QString GetAddressWidth()
{
    // The system's machine (uname's on Linux, the native one on Windows) is
    // the width the system runs with, also when this program is a 32-bit
    // build on a 64-bit system.
    return WidthOfArchitecture(QSysInfo::currentCpuArchitecture());
}

QString SlotForWidth(const QString &width)
{
    return width == QLatin1String("64") ? QStringLiteral("64") : QStringLiteral("32");
}

QString ToolFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ffmpeg.exe");
#else
    return QStringLiteral("ffmpeg");
#endif
}

std::optional<CarriedBuild> LoadCarriedBuild(const QString &slotRoot, const QString &slot)
{
    const QString folder = slotRoot + QLatin1Char('/') + slot + QLatin1Char('/');
    QFile tool(folder + ToolFileName());
    if (!tool.open(QIODevice::ReadOnly))
        return std::nullopt;
    CarriedBuild build;
    build.tool = tool.readAll();
    if (build.tool.isEmpty())
        return std::nullopt;
    QFile name(folder + QStringLiteral("encoder.txt"));
    if (name.open(QIODevice::ReadOnly))
        build.encoderName = QString::fromLatin1(name.readAll()).trimmed();
    if (build.encoderName.isEmpty())
        build.encoderName = QStringLiteral("aac");
    return build;
}

namespace {

// A line the build wrote into the slot beside the tool; "" when it is not there.
QString SlotNote(const QString &slotRoot, const QString &slot, const QString &name)
{
    QFile note(slotRoot + QLatin1Char('/') + slot + QLatin1Char('/') + name);
    if (!note.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(note.readAll()).trimmed();
}

} // namespace

QString CarriedToolVersion(const QString &slotRoot, const QString &slot)
{
    return SlotNote(slotRoot, slot, QStringLiteral("version.txt"));
}

QString CarriedToolLicence(const QString &slotRoot, const QString &slot)
{
    return SlotNote(slotRoot, slot, QStringLiteral("licence.txt"));
}

ProvisionedTool ProvisionTool(const QString &toolPath, const QByteArray &tool)
{
    if (FileHandle found = OpenTrustedProgram(toolPath, tool))
        return {std::move(found), false};
    WriteFileReplacing(toolPath, tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FileHandle fresh = OpenTrustedProgram(toolPath, tool);
    if (!fresh)
        throw AppError(QStringLiteral("%1 changed while it was written").arg(toolPath), AppError::PermissionDenied);
    return {std::move(fresh), true};
}
