#include "join/JoinFiles.h"

#include "base/AppError.h"
#include "base/FileHelpers.h"
#include "base/ProgramLife.h"
#include "base/WorkFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Longest file name the usual file systems take, counted in UTF-8 bytes:
// never fewer than the system's own measure (bytes on Linux, UTF-16 units
// on Windows; Wine keeps Windows names as UTF-8 on a Linux file system).
constexpr qsizetype kNameMax = 255;

// A name cut to at most maxBytes bytes of UTF-8, between whole characters.
QString FitName(const QString &name, qsizetype maxBytes)
{
    QString fitted = name;
    while (!fitted.isEmpty() && fitted.toUtf8().size() > maxBytes)
        fitted.chop(fitted.size() >= 2 && fitted.at(fitted.size() - 1).isLowSurrogate() ? 2 : 1);
    return fitted;
}

} // namespace

QString GetFileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

void WriteFileReplacing(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    // A link planted under the name is replaced, never followed (the saving
    // file would write where it points).
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.setPermissions(permissions)
        && file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        throw AppError(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}

void DeleteFileQuietly(const QString &path)
{
    DoEvents();
    RemoveFileQuietly(path);
}

bool NeedsCopy(const QString &input)
{
    return std::any_of(input.begin(), input.end(), IsLineBreak);
}

QString CopyName(const QString &input)
{
    QString name = GetFileName(input);
    name.removeIf(IsLineBreak);
    return name.isEmpty() ? QStringLiteral("input") : name;
}

QString MakeTemporaryCopy(const QString &source, const QString &folder, const QString &name)
{
    // A dot far from the end starts no extension worth keeping.
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && name.size() - dot > 16)
        dot = -1;
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int k = 1; k < 10000; ++k) {
        const QString suffix = (k == 1 ? QString() : QStringLiteral(" (%1)").arg(k)) + extension;
        const QString candidate = FitName(base, kNameMax - suffix.toUtf8().size()) + suffix;
        const QString path = QDir(folder).filePath(candidate);
        // A name taken (someone else's file, or an earlier copy) is never
        // overwritten.
        if (CopyToNewFile(source, path))
            return path;
    }
    throw AppError(QStringLiteral("No free name for a copy of %1 in %2").arg(source, folder));
}

QStringList LastLines(const QString &path, int maxLines, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const bool cut = file.size() > maxBytes;
    if (cut)
        file.seek(file.size() - maxBytes);
    QStringList raw = QString::fromLocal8Bit(file.read(maxBytes)).split(QLatin1Char('\n'));
    if (cut)
        raw.removeFirst(); // begins inside a line
    QStringList lines;
    for (const QString &line : raw) {
        // A line of progress updates keeps only its last update.
        const QStringList updates = line.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        const QString last = updates.isEmpty() ? QString() : updates.last().trimmed();
        if (!last.isEmpty())
            lines << last;
    }
    if (lines.size() > maxLines)
        lines = lines.mid(lines.size() - maxLines);
    return lines;
}
