#include "joblist/BookShelf.h"

#include "base/FileHelpers.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/FolderWalk.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString WithoutSeparator(const QString &entry)
{
    return entry.size() > 1 && entry.endsWith(PathSeparator()) ? entry.chopped(1) : entry;
}

QString ParentOf(const QString &folder)
{
    const qsizetype cut = folder.lastIndexOf(PathSeparator());
    return cut <= 0 ? folder.left(cut + 1) : folder.left(cut);
}

const QRegularExpression &DiscPattern()
{
    static const QRegularExpression disc(QStringLiteral("^\\s*(?:cd|disc|disk|part)[\\s._-]*(\\d+)(?:\\D.*)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return disc;
}

// A disc's number, or -1 for a folder that is none.
qint64 DiscNumber(const QString &name)
{
    const QRegularExpressionMatch match = DiscPattern().match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Natural order, one path component at a time: a book comes before the
// books below it, whatever its siblings are called; discs go by their
// numbers ("CD 2" after "CD1").
bool PathLess(const QString &a, const QString &b)
{
    const QStringList left = a.split(PathSeparator());
    const QStringList right = b.split(PathSeparator());
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        const qint64 leftDisc = DiscNumber(left[i]);
        const qint64 rightDisc = DiscNumber(right[i]);
        if (leftDisc >= 0 && rightDisc >= 0 && leftDisc != rightDisc)
            return leftDisc < rightDisc;
        if (NaturalLess(left[i], right[i]))
            return true;
        if (NaturalLess(right[i], left[i]))
            return false;
    }
    return left.size() < right.size();
}

} // namespace

bool IsDiscFolderName(const QString &name)
{
    return DiscNumber(name) >= 0;
}

Shelf FindBooks(Dialogs &dialogs, ProgramLife &life, const QString &root, const QString &location,
                const OwnOutputTest &isOwnOutput)
{
    Shelf shelf;
    StepTrap trap(dialogs, location);
    QStringList folders{FolderEntry(QFileInfo(root).absoluteFilePath())};
    trap.run(100, [&] { GetSubDirectories2016(dialogs, life, folders, true, &shelf.skipped); });
    if (life.ending() || folders.isEmpty())
        return shelf;
    const QString top = WithoutSeparator(folders.first());

    // Each folder's own audio, and the book it belongs to: its own, or, for
    // a disc, its folder's (a disc of a disc belongs to the same book).
    QHash<QString, QString> bookOf;
    QHash<QString, QStringList> filesOf;
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return PathLess(WithoutSeparator(a), WithoutSeparator(b)); });
    QStringList bookFolders;
    for (const QString &entry : std::as_const(folders)) {
        if (life.ending())
            return shelf;
        const QString folder = WithoutSeparator(entry);
        const QString parent = ParentOf(folder);
        const bool disc = folder != top && IsDiscFolderName(QFileInfo(folder).fileName()) && bookOf.contains(parent);
        const QString book = disc ? bookOf.value(parent) : folder;
        bookOf.insert(folder, book);
        const QStringList files = FolderFiles(trap, 102, {entry}, {}, &shelf.skipped, isOwnOutput);
        if (files.isEmpty())
            continue;
        if (!filesOf.contains(book))
            bookFolders << book;
        filesOf[book] << files;
    }
    // A book's place is its folder's, even when only its discs hold audio.
    std::sort(bookFolders.begin(), bookFolders.end(), PathLess);
    for (const QString &folder : std::as_const(bookFolders))
        shelf.books.append({folder, QFileInfo(folder).fileName(), filesOf.value(folder)});
    return shelf;
}
