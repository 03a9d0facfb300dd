#include "joblist/SampleFiles.h"

#include "app/AppInfo.h"
#include "app/AppPaths.h"
#include "app/Dialogs.h"
#include "app/FileHelpers.h"
#include "app/Form1.h"
#include "app/Settings.h"
#include "app/StepTrap.h"
#include "joblist/JobListModel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>

namespace {

const QString kSnapshotKey = QStringLiteral("Snapshot");

QString sampleKey()
{
    return QString::fromLatin1(kSampleKey);
}

SampleFiles::FolderOpener &folderOpener()
{
    static SampleFiles::FolderOpener opener;
    return opener;
}

// Shared walk of the two cipher directions: the key position advances by one
// per character and starts over after the key's last character.
template<typename Step>
QString cipher(const QString &text, const QString &key, Step step)
{
    QString result;
    result.reserve(text.size());
    qsizetype k = 0;
    for (const QChar c : text) {
        DoEvents();
        const int kc = key.isEmpty() ? 0 : key[k].unicode();
        if (!key.isEmpty())
            k = (k + 1) % key.size();
        result += QChar(static_cast<char16_t>(step(int(c.unicode()), kc)));
    }
    return result;
}

} // namespace

QString ScrambleText(const QString &text, const QString &key)
{
    return cipher(text, key, [](int c, int kc) {
        int v = c + kc;
        if (v > 255)
            v -= 255;
        return v;
    });
}

QString UnscrambleText(const QString &text, const QString &key)
{
    return cipher(text, key, [](int c, int kc) {
        int v = c - kc;
        if (v < 1)
            v += 255;
        return v;
    });
}

QString PathListToCodes(const QString &text)
{
    return QString::fromLatin1(QFile::encodeName(text));
}

QString CodesToPathList(const QString &codes)
{
    // Codes above 255 come only from an edited store; they turn into '?',
    // a path that then simply fails the exists test.
    return QFile::decodeName(codes.toLatin1());
}

QString SamplesFolder()
{
    return ApplicationFile(QStringLiteral("Samples"));
}

void RecordSamples()
{
    const QString folder = SamplesFolder();
    // No samples folder is no failure: there is simply nothing to record.
    const QStringList names = IsFolder(folder) ? ListFiles(folder, QStringLiteral("*.*")) : QStringList();
    QStringList paths;
    for (const QString &name : names)
        paths << folder + PathSeparator() + name;
    const QString plain = PathListToCodes(paths.join(QLatin1Char('|')));
    WriteSetting(kSnapshotKey, ScrambleText(plain, sampleKey()));
}

bool IsInJobList(const JobListModel &list, const QString &path)
{
    bool found = false;
    for (int i = 1; i <= list.count(); ++i) {
        if (list.text(i) == path)
            found = true;
    }
    return found;
}

void LoadSamples(JobListModel &list)
{
    const QString stored = ReadSetting(kSnapshotKey, BoolText(false));
    const QString plain = CodesToPathList(UnscrambleText(stored, sampleKey()));
    if (plain.isEmpty())
        return;
    for (const QString &path : plain.split(QLatin1Char('|'))) {
        if (FileExistsByDate(path) && !IsInJobList(list, path))
            list.append(path);
    }
}

void SampleFiles::SetFolderOpener(FolderOpener opener)
{
    folderOpener() = std::move(opener);
}

void SampleFiles::PushButton7_Click()
{
    StepTrap trap(m_form.dialogs(), Form1Location(QStringLiteral("PushButton7_Click")));
    trap.run(100, [&] {
        LoadSamples(m_form.jobList());
        const bool open = m_form.dialogs().question(
            QStringLiteral("Would you like this software to open the folder where these sample files are stored "
                           "(so that you can view them before working with them)?"),
            ApplicationTitle());
        if (!open)
            return;
        // The desktop's default action for a folder; its outcome is not checked.
        const QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(SamplesFolder() + PathSeparator()));
        if (folderOpener())
            folderOpener()(url);
        else
            QDesktopServices::openUrl(url);
    });
}
