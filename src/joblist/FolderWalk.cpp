#include "joblist/FolderWalk.h"

#include "app/AppError.h"
#include "app/FileHelpers.h"
#include "app/StepTrap.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

#ifdef PATH_MAX
constexpr int kPathLimit = PATH_MAX;
#else
constexpr int kPathLimit = 260;
#endif

using FolderId = std::pair<dev_t, ino_t>;

struct Subfolder
{
    QByteArray raw; // the name as the file system stores it
    QString name;
};

QString WalkLocation()
{
    return LocationText(QStringLiteral("Harbinvellum"), QStringLiteral("AddFolder"),
                        QStringLiteral("GetSubDirectories2016"));
}

bool StatPath(const QString &path, struct stat &st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The last name of a folder entry ("/a/b/" gives "b"; "/" gives "").
QString LastName(const QString &entry)
{
    const QChar sep = PathSeparator();
    qsizetype end = entry.size();
    while (end > 0 && entry[end - 1] == sep)
        --end;
    if (end == 0)
        return QString();
    const qsizetype start = entry.lastIndexOf(sep, end - 1) + 1;
    return entry.mid(start, end - start);
}

bool IsHiddenName(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// Direct subfolders of folder (links to folders included), in natural order.
std::vector<Subfolder> ListSubfolders(const QString &folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *handle = ::opendir(encoded.constData());
    if (!handle)
        throw AppError::fromErrno(errno, folder);
    std::vector<Subfolder> subfolders;
    int err = 0;
    for (;;) {
        errno = 0;
        const struct dirent *entry = ::readdir(handle);
        if (!entry) {
            err = errno;
            break;
        }
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::stat((encoded + '/' + raw).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
            subfolders.push_back({raw, QFile::decodeName(raw)});
    }
    ::closedir(handle);
    if (err != 0)
        throw AppError::fromErrno(err, folder);
    std::sort(subfolders.begin(), subfolders.end(),
              [](const Subfolder &a, const Subfolder &b) { return NaturalLess(a.name, b.name); });
    return subfolders;
}

class Walk
{
public:
    explicit Walk(Dialogs &dialogs) : m_dialogs(dialogs) {}

    void run(QStringList &folders, bool recursive, bool startingEntries);

private:
    // Records a folder about to be walked; false when it has been met before.
    bool firstVisit(const QString &folder);
    void dropUnlistable(QStringList &folders, qsizetype &index, const QString &folder);

    Dialogs &m_dialogs;
    std::set<FolderId> m_seen;
};

bool Walk::firstVisit(const QString &folder)
{
    struct stat st;
    if (!StatPath(folder, st))
        return true; // the later folder test leaves it out
    return m_seen.insert({st.st_dev, st.st_ino}).second;
}

void Walk::dropUnlistable(QStringList &folders, qsizetype &index, const QString &folder)
{
    const qsizetype first = folders.indexOf(folder);
    if (first < 0)
        return;
    folders.removeAt(first);
    if (first <= index)
        --index; // go on with the entry that followed the removed one
}

void Walk::run(QStringList &folders, bool recursive, bool startingEntries)
{
    StepTrap trap(m_dialogs, WalkLocation());
    const QChar sep = PathSeparator();
    QStringList found;
    // Until the first listing begins, a failing step is reported; from then on
    // failures are handled silently per folder.
    bool listingBegun = false;

    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString folder = folders.at(i);
        try {
            if (!IsFolder(folder) || QFile::encodeName(folder).size() >= kPathLimit)
                continue;
            const auto examine = [&] {
                struct stat st;
                if (!StatPath(folder, st))
                    throw AppError::fromErrno(errno, folder);
                if (startingEntries)
                    m_seen.insert({st.st_dev, st.st_ino});
            };
            if (listingBegun)
                examine();
            else
                trap.run(112, examine);
            DoEvents();
            // The entries the caller passed are walked whatever their name.
            if (!startingEntries && IsHiddenName(LastName(folder)))
                continue;
            listingBegun = true;
            for (const Subfolder &sub : ListSubfolders(folder)) {
                DoEvents();
                if (sub.raw.size() >= kPathLimit || HasUnsafeCharacter(sub.raw))
                    continue;
                const QString path = folder + sub.name + sep;
                // A hidden folder is left out below, so it does not claim its directory.
                if (!IsHiddenName(sub.name) && !firstVisit(path))
                    continue;
                found << path;
            }
        } catch (const AppError &e) {
            if (e.number() == AppError::PermissionDenied || e.number() == AppError::PathNotFound)
                dropUnlistable(folders, i, folder);
        } catch (...) {
            // Ends this folder's examination; it stays in the list.
        }
    }

    if (recursive && !found.isEmpty())
        trap.run(150, [&] { run(found, true, false); });

    for (const QString &entry : std::as_const(found)) {
        if (!IsFolder(entry))
            continue;
        DoEvents();
        if (!IsHiddenName(LastName(entry)))
            folders << entry;
    }
}

} // namespace

void GetSubDirectories2016(Dialogs &dialogs, QStringList &folders, bool recursive)
{
    Walk(dialogs).run(folders, recursive, true);
}

bool HasUnsafeCharacter(const QByteArray &name)
{
    const QString decoded = QFile::decodeName(name);
    if (QFile::encodeName(decoded) != name)
        return true;
    return std::any_of(decoded.cbegin(), decoded.cend(), [](QChar c) {
        const char16_t code = c.unicode();
        return code < 32 || (code >= 127 && code <= 159);
    });
}

QString FolderEntry(const QString &folder)
{
    const QChar sep = PathSeparator();
    QString entry = folder;
    while (entry.endsWith(sep))
        entry.chop(1);
    return entry + sep;
}

QString ComposeFilePath(const QString &folder, const QString &name)
{
    const QChar sep = PathSeparator();
    QString path = folder;
    while (path.endsWith(sep))
        path.chop(1);
    path = NormalizePath(path + sep + name);
    if (sep == QLatin1Char('/') && path.startsWith(QLatin1String("//")))
        path.remove(0, 1);
    return path;
}

QStringList FolderFiles(StepTrap &trap, int listStep, const QStringList &folders, const QString &pattern)
{
    QStringList items;
    for (const QString &entry : folders) {
        const QString folder = entry.chopped(1);
        const QStringList names = trap.value(listStep, [&] { return ListFiles(folder, pattern); }, QStringList());
        for (const QString &name : names) {
            if (name.startsWith(QLatin1Char('~')) || IsHiddenName(name))
                continue;
            const QString path = ComposeFilePath(folder, name);
            if (IsExistingFile(path))
                items << path;
        }
    }
    return items;
}
