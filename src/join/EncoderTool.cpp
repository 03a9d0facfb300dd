#include "join/EncoderTool.h"

#include "join/JoinFiles.h"

#include "base/AppError.h"

#include <QFile>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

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
    // The kernel's machine is the width the system runs with, also when this
    // program is a 32-bit build on a 64-bit system.
    struct utsname info;
    if (::uname(&info) == 0) {
        const QString width = WidthOfArchitecture(QString::fromLatin1(info.machine));
        if (!width.isEmpty())
            return width;
    }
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

QString CarriedToolVersion(const QString &slotRoot, const QString &slot)
{
    QFile version(slotRoot + QLatin1Char('/') + slot + QStringLiteral("/version.txt"));
    if (!version.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(version.readAll()).trimmed();
}

namespace {

// The file at toolPath, opened without following a link, when it is the
// trusted tool; an invalid descriptor otherwise.
UniqueFd OpenTrustedTool(const QString &toolPath, const QByteArray &tool)
{
    UniqueFd fd(::open(QFile::encodeName(toolPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_mode & S_IXUSR) == 0 || st.st_size != tool.size())
        return UniqueFd();
    // Judged by what was opened, read through a duplicate so the descriptor
    // itself stays at hand for the start.
    QFile found;
    const int copy = ::dup(fd.get());
    if (copy < 0 || !found.open(copy, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (copy >= 0)
            ::close(copy);
        return UniqueFd();
    }
    if (found.readAll() != tool)
        return UniqueFd();
    return fd;
}

} // namespace

UniqueFd ProvisionTool(const QString &toolPath, const QByteArray &tool, bool *written)
{
    if (written)
        *written = false;
    if (UniqueFd found = OpenTrustedTool(toolPath, tool))
        return found;
    WriteFileReplacing(toolPath, tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (written)
        *written = true;
    UniqueFd fresh = OpenTrustedTool(toolPath, tool);
    if (!fresh)
        throw AppError(QStringLiteral("%1 changed while it was written").arg(toolPath), AppError::PermissionDenied);
    return fresh;
}
