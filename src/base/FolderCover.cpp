/*
 * Finds a cover picture for a list of files. It lists the first file's folder, keeps visible jpg,
 * jpeg and png files, tries the named stems in order, then accepts a lone picture. Failing that,
 * it looks only for a named cover in the deepest folder all the files share. A folder that cannot
 * be listed gives no cover rather than an error.
 */
#include "base/FolderCover.h"

#include "base/AppError.h"
#include "base/FileHelpers.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsPicture(const QString &name)
{
    static const QStringList suffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    return !name.startsWith(QLatin1Char('.')) && suffixes.contains(QFileInfo(name).suffix().toLower());
}

QString CoverIn(const QString &folder, bool namedOnly)
{
    QStringList pictures;
    try {
        pictures = ListFiles(QDir::toNativeSeparators(folder), QStringLiteral("*.*"));
    } catch (const AppError &) {
        return QString();
    }
    pictures.removeIf([](const QString &name) { return !IsPicture(name); });
    // Stem order outranks list order, so "folder.png" wins over "front.jpg". completeBaseName
    // drops only the last suffix, so "cover.back.jpg" has the base "cover.back" and does not
    // match.
    for (const char *stem : {"cover", "folder", "front"}) {
        for (const QString &name : std::as_const(pictures)) {
            if (QFileInfo(name).completeBaseName().toLower() == QLatin1String(stem))
                return QDir(folder).filePath(name);
        }
    }
    return !namedOnly && pictures.size() == 1 ? QDir(folder).filePath(pictures.first()) : QString();
}

// The deepest folder that holds every file, at any depth; "" for a root,
// which holds too much to tell about a book.
QString SharedFolder(const QStringList &files)
{
    // Each file cuts shared down to the leading parts it has in common. For "/a/b/CD1" and
    // "/a/b/CD2" that leaves "", "a", "b", joined back to "/a/b". For "/a" and "/b" only "" is
    // left, so the result is "".
    QStringList shared = QFileInfo(files.first()).absolutePath().split(QLatin1Char('/'));
    for (const QString &file : files) {
        const QStringList parts = QFileInfo(file).absolutePath().split(QLatin1Char('/'));
        qsizetype same = 0;
        while (same < shared.size() && same < parts.size() && shared[same] == parts[same])
            ++same;
        shared.resize(same);
    }
    return shared.size() > 1 ? shared.join(QLatin1Char('/')) : QString();
}

} // namespace

QString FolderCover(const QStringList &files)
{
    if (files.isEmpty())
        return QString();
    const QString first = QFileInfo(files.first()).absolutePath();
    const QString found = CoverIn(first, false);
    if (!found.isEmpty())
        return found;
    const QString shared = SharedFolder(files);
    // When shared equals first, that folder has already been searched.
    return shared.isEmpty() || shared == first ? QString() : CoverIn(shared, true);
}
