#include "joblist/FolderWalk.h"

#include "base/AppError.h"
#include "base/AppInfo.h"
#include "base/FileHelpers.h"
#include "base/FolderReader.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"

#include <QDir>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace {

struct Subfolder
{
    QByteArray raw; // the name as the file system stores it
    QString name;
    FileIdentity id; // the directory it names, links followed
};

QString WalkLocation()
{
    return LocationText(QStringLiteral("Harbinvellum"), QStringLiteral("AddFolder"),
                        QStringLiteral("GetSubDirectories2016"));
}

QString WithoutTrailingSeparators(QString path)
{
    while (path.endsWith(PathSeparator()))
        path.chop(1);
    return path;
}

// The last name of a folder entry ("/a/b/" gives "b"; "/" gives "").
QString LastName(const QString &entry)
{
    const QString path = WithoutTrailingSeparators(entry);
    return path.mid(path.lastIndexOf(PathSeparator()) + 1);
}

bool IsHiddenName(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// Direct subfolders of folder (links to folders included), in natural order.
std::vector<Subfolder> ListSubfolders(const QString &folder)
{
    FolderReader reader(folder);
    std::vector<Subfolder> subfolders;
    while (reader.next()) {
        if (!reader.mayBeFolder())
            continue;
        // Relative to the open folder: no second lookup of the whole path.
        if (reader.kind() != FolderReader::Kind::Folder)
            continue;
        if (const std::optional<FileIdentity> id = reader.identity())
            subfolders.push_back({reader.rawName(), reader.name(), *id});
    }
    std::sort(subfolders.begin(), subfolders.end(),
              [](const Subfolder &a, const Subfolder &b) { return NaturalLess(a.name, b.name); });
    return subfolders;
}

// Counts the regular files in folder and below it into count, each
// directory once: the files of a folder the walk leaves out.
void CountFilesBelow(const QString &folder, std::set<FileIdentity> &seen, int &count)
{
    try {
        FolderReader reader(folder);
        while (reader.next()) {
            const FolderReader::Kind kind = reader.kind();
            if (kind == FolderReader::Kind::File) {
                ++count;
            } else if (kind == FolderReader::Kind::Folder) {
                const std::optional<FileIdentity> id = reader.identity();
                if (id && seen.insert(*id).second)
                    CountFilesBelow(QDir(folder).filePath(reader.name()), seen, count);
            }
        }
    } catch (const AppError &) {
        // What cannot be listed is not counted.
    }
}

class Walk
{
public:
    Walk(Dialogs &dialogs, ProgramLife &life, SkippedFiles *skipped)
        : m_dialogs(dialogs), m_life(life), m_skipped(skipped)
    {
    }

    void run(QStringList &folders, bool recursive, bool startingEntries);

private:
    // A folder left out, with every file below it, for reason.
    void leaveOut(const QString &folder, int SkippedFiles::*reason);

    Dialogs &m_dialogs;
    ProgramLife &m_life;
    SkippedFiles *m_skipped;
    std::set<FileIdentity> m_seen;    // every directory met so far
    std::set<FileIdentity> m_counted; // every directory whose files were counted as left out
};

void Walk::leaveOut(const QString &folder, int SkippedFiles::*reason)
{
    // Each directory counts once, however many links lead to it.
    const std::optional<FileIdentity> id = IdentityOf(folder, true);
    if (!m_skipped || !id || !m_counted.insert(*id).second)
        return;
    int files = 0;
    CountFilesBelow(folder, m_counted, files);
    m_skipped->*reason += files;
    // Named as a folder: its files are not looked at one by one.
    m_skipped->name(reason, LastName(folder) + PathSeparator(), files);
}

void Walk::run(QStringList &folders, bool recursive, bool startingEntries)
{
    const QChar sep = PathSeparator();
    const int pathLimit = PathLengthLimit();
    QStringList found;

    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString folder = folders.at(i);
        try {
            const std::optional<FileIdentity> id = FolderIdentity(folder);
            if (!id || FileSystemName(folder).size() >= pathLimit)
                continue;
            if (startingEntries)
                m_seen.insert(*id);
            if (!m_life.yield())
                return;
            // The entries the caller passed are walked whatever their name.
            if (!startingEntries && IsHiddenName(LastName(folder))) {
                leaveOut(folder, &SkippedFiles::hidden);
                continue;
            }
            for (const Subfolder &sub : ListSubfolders(folder)) {
                if (!m_life.yield())
                    return;
                if (sub.raw.size() >= pathLimit)
                    continue;
                if (HasUnsafeCharacter(sub.raw)) {
                    leaveOut(QDir(folder).filePath(sub.name), &SkippedFiles::unreadable);
                    continue;
                }
                // A hidden folder is left out below, so it does not claim its directory.
                if (!IsHiddenName(sub.name) && !m_seen.insert(sub.id).second)
                    continue;
                found << folder + sub.name + sep;
            }
        } catch (const AppError &e) {
            // Without permission, or gone: the folder is dropped, so its files
            // are not taken. Other failures end its examination only.
            if (e.number() == AppError::PermissionDenied || e.number() == AppError::PathNotFound) {
                const qsizetype first = folders.indexOf(folder);
                folders.removeAt(first);
                if (first <= i)
                    --i; // go on with the entry that followed the removed one
            }
        } catch (...) {
            // Ends this folder's examination; it stays in the list.
        }
    }

    if (recursive && !found.isEmpty()) {
        StepTrap trap(m_dialogs, WalkLocation());
        trap.run(150, [&] { run(found, true, false); });
        if (m_life.ending())
            return;
    }

    for (const QString &entry : std::as_const(found)) {
        if (!IsFolder(entry))
            continue;
        if (!m_life.yield())
            return;
        if (!IsHiddenName(LastName(entry)))
            folders << entry;
    }
}

} // namespace

void GetSubDirectories2016(Dialogs &dialogs, ProgramLife &life, QStringList &folders, bool recursive,
                           SkippedFiles *skipped)
{
    const ProgramLife::Command walking(life);
    Walk(dialogs, life, skipped).run(folders, recursive, true);
}

bool HasUnsafeCharacter(const QByteArray &name)
{
    const QString decoded = DecodeFileSystemName(name);
    if (FileSystemName(decoded) != name)
        return true;
    return std::any_of(decoded.cbegin(), decoded.cend(), [](QChar c) {
        const char16_t code = c.unicode();
        return code < 32 || (code >= 127 && code <= 159);
    });
}

QString FolderEntry(const QString &folder)
{
    return WithoutTrailingSeparators(folder) + PathSeparator();
}

QString ComposeFilePath(const QString &folder, const QString &name)
{
    // Composed from the folder without its trailing separator, so that a root
    // folder gives one separator and not the leading pair of a network path.
    return NormalizePath(WithoutTrailingSeparators(folder) + PathSeparator() + name);
}

namespace {

// The kind of a file that is not audio, by its extension, for the count of
// what a folder walk left out.
int SkippedFiles::*NotAudioKind(const QString &name)
{
    static const QStringList pictures{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("webp"),
                                      QStringLiteral("tif"), QStringLiteral("tiff")};
    static const QStringList documents{QStringLiteral("nfo"), QStringLiteral("pdf"),  QStringLiteral("txt"),
                                       QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("rtf"),
                                       QStringLiteral("odt"), QStringLiteral("epub"), QStringLiteral("htm"),
                                       QStringLiteral("html"), QStringLiteral("md"),  QStringLiteral("log")};
    static const QStringList playlists{QStringLiteral("m3u"), QStringLiteral("m3u8"), QStringLiteral("cue"),
                                       QStringLiteral("pls"), QStringLiteral("xspf")};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (pictures.contains(extension))
        return &SkippedFiles::pictures;
    if (documents.contains(extension))
        return &SkippedFiles::documents;
    if (playlists.contains(extension))
        return &SkippedFiles::playlists;
    return &SkippedFiles::otherNotAudio;
}

} // namespace

QStringList FolderFiles(StepTrap &trap, int listStep, const QStringList &folders, const QStringList &patterns,
                        SkippedFiles *skipped, const OwnOutputTest &isOwnOutput)
{
    int undecodable = 0;
    QStringList items;
    for (const QString &entry : folders) {
        const QString folder = entry.chopped(1);
        // Every name at once, so that the files several patterns take come in
        // one natural order.
        const QStringList names = trap.value(
            listStep, [&] { return ListFiles(folder, QStringLiteral("*"), &undecodable); }, QStringList());
        // A bare name holds no separator, so cleaning the folder part once
        // gives the same texts as cleaning every composed path.
        const QString prefix = ComposeFilePath(folder, QString());
        for (const QString &name : names) {
            if (!patterns.isEmpty()
                && std::none_of(patterns.cbegin(), patterns.cend(),
                                [&](const QString &pattern) { return WildcardMatch(name, pattern); }))
                continue;
            // ListFiles has kept only names that open as existing regular files.
            int SkippedFiles::*reason = nullptr;
            if (IsJoinOutputName(name))
                reason = &SkippedFiles::outputs;
            else if (IsHiddenName(name))
                reason = &SkippedFiles::hidden;
            else if (name.startsWith(QLatin1Char('~')))
                reason = &SkippedFiles::tilde;
            else if (patterns.isEmpty() && !IsAudioFileName(name))
                reason = NotAudioKind(name);
            // Opened only when the name alone would take it.
            else if (isOwnOutput && isOwnOutput(prefix + name))
                reason = &SkippedFiles::outputs;
            if (!reason)
                items << prefix + name;
            else if (skipped)
                skipped->add(reason, name);
        }
    }
    if (skipped)
        skipped->unreadable += undecodable;
    return items;
}
