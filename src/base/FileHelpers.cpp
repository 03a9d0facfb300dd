#include "base/FileHelpers.h"
#include "base/FileSystemName.h"

#include "base/AppError.h"
#include "base/Dialogs.h"
#include "base/FileSystem.h"
#include "base/FolderReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QChar PathSeparator()
{
    return QDir::separator();
}

namespace {

QString collapsePairs(const QString &text, QChar sep)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == sep && i + 1 < text.size() && text[i + 1] == sep)
            ++i; // the pair's second separator is dropped
    }
    return out;
}

} // namespace

QString NormalizePath(const QString &path, QChar separator)
{
    if (path.isEmpty() || path[0] != separator)
        return collapsePairs(path, separator);
    qsizetype first = 0;
    while (first < path.size() && path[first] == separator)
        ++first;
    // One leading separator is a rooted path ("/music/a.aac"), not the start
    // of a network path: it stays one. Two or more become exactly two.
    const int prefix = first == 1 ? 1 : 2;
    return QString(prefix, separator) + collapsePairs(path.mid(first), separator);
}

bool NameInUse(const QString &path)
{
    // As lstat: a link that leads nowhere still holds the name.
    const QFileInfo info(path);
    return !path.isEmpty() && (info.isSymLink() || info.exists());
}

bool OutputTaken(const QString &path)
{
    const QFileInfo info(path);
    return NameInUse(path) && (info.isSymLink() || !info.isDir());
}

QString NumberedName(const QString &name, int number)
{
    if (number <= 1)
        return name;
    const QFileInfo parts(name);
    const QString suffix = parts.suffix().isEmpty() ? QString() : QLatin1Char('.') + parts.suffix();
    // One arg() for all: a title may hold "%1" of its own.
    return QStringLiteral("%1 (%2)%3").arg(parts.completeBaseName(), QString::number(number), suffix);
}

namespace {

bool matchFrom(const QString &name, qsizetype n, const QString &pattern, qsizetype p)
{
    // Iterative matcher with single-star backtracking.
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()
            && (pattern[p] == QLatin1Char('?')
                || (pattern[p] != QLatin1Char('*') && pattern[p].toCaseFolded() == name[n].toCaseFolded()))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

bool WildcardMatch(const QString &name, const QString &pattern)
{
    // "*.*" and "*." + "*" style patterns match names without a dot as well,
    // as the classic find-file rules do: a trailing ".*" may match nothing.
    if (pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.'))
        && matchFrom(name, 0, pattern.left(pattern.size() - 2), 0))
        return true;
    return matchFrom(name, 0, pattern, 0);
}

bool NaturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype i0 = i, j0 = j;
            while (i0 < a.size() && a[i0] == QLatin1Char('0'))
                ++i0;
            while (j0 < b.size() && b[j0] == QLatin1Char('0'))
                ++j0;
            qsizetype i1 = i0, j1 = j0;
            while (i1 < a.size() && a[i1].isDigit())
                ++i1;
            while (j1 < b.size() && b[j1].isDigit())
                ++j1;
            if (i1 - i0 != j1 - j0)
                return i1 - i0 < j1 - j0;
            const int c = QStringView(a).mid(i0, i1 - i0).compare(QStringView(b).mid(j0, j1 - j0));
            if (c != 0)
                return c < 0;
            i = i1;
            j = j1;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b; // same in natural order: keep a stable, total order
}

void NaturalSort(QStringList &names)
{
    std::sort(names.begin(), names.end(), NaturalLess);
}

QStringList ListFiles(const QString &folder, const QString &pattern, int *undecodable)
{
    QString dir = folder;
    if (!dir.endsWith(PathSeparator()))
        dir += PathSeparator();
    FolderReader reader(dir, folder);
    QStringList names;
    while (reader.next()) {
        if (reader.listedAsFolder())
            continue;
        // A name that does not survive decoding cannot be opened by its text.
        const bool decodable = reader.nameDecodes();
        const QString name = reader.name();
        if (decodable && !WildcardMatch(name, pattern))
            continue;
        // IsExistingFile's test, made relative to the open folder so that the
        // whole path is not looked up again for every name.
        if (reader.kind() != FolderReader::Kind::File)
            continue;
        if (decodable)
            names << name;
        else if (undecodable)
            ++*undecodable;
    }
    NaturalSort(names);
    return names;
}

QString OutputFolderPath(const QString &typed)
{
    if (typed.isEmpty())
        return typed;
    // In the system's form: a folder typed with "/" on Windows gets no
    // second separator.
    QString folder = QDir::toNativeSeparators(ExpandPathVariables(typed));
    if (folder == QLatin1String("~"))
        folder = QDir::toNativeSeparators(QDir::homePath());
    else if (folder.startsWith(QLatin1Char('~')) && folder.size() > 1 && folder[1] == PathSeparator())
        folder = QDir::toNativeSeparators(QDir::home().filePath(folder.mid(2)));
    // A relative folder is taken from the working folder now, once: the
    // joined file's place then reads whole in "Done." and opens in the
    // file manager, whatever folder the program works in later.
    if (QDir::isRelativePath(folder))
        folder = QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(folder))));
    if (!folder.endsWith(PathSeparator()))
        folder += PathSeparator();
    return folder;
}

void MakeFolders(const QString &path)
{
    // The missing folders from the one nearest the root down.
    QStringList missing;
    for (QString level = QDir::cleanPath(QDir::current().absoluteFilePath(path)); !NameInUse(level);) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).path();
        if (parent == level)
            break;
        level = parent;
    }
    for (const QString &level : std::as_const(missing))
        MakeFolder(QDir::toNativeSeparators(level));
    if (!IsFolder(path))
        throw AppError(QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(path)),
                       AppError::PathNotFound);
}

QString BrowseForFolder(Dialogs &dialogs, QWidget *owner, const QString &title, const QString &startFolder)
{
    QString chosen = dialogs.browseForFolder(owner, title, startFolder);
    // No trailing separator except on a root. Qt's dialogs answer with "/"
    // on Windows too, where the system's own separator is "\\".
    const auto endsWithSeparator = [](const QString &path) {
        return path.endsWith(QLatin1Char('/')) || path.endsWith(PathSeparator());
    };
    while (chosen.size() > 1 && endsWithSeparator(chosen) && !chosen.endsWith(QStringLiteral(":\\"))
           && !chosen.endsWith(QStringLiteral(":/")))
        chosen.chop(1);
    return chosen;
}
