#include "joblist/SampleFiles.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/Environment.h"
#include "base/FileHelpers.h"
#include "base/ProgramLife.h"
#include "base/Settings.h"
#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "joblist/ListContext.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

QString sampleKey()
{
    return QString::fromLatin1(kSampleKey);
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
    // UTF-8, not the system's 8-bit code page: on Windows that loses every
    // character it lacks. On Linux the two are the same.
    return QString::fromLatin1(text.toUtf8());
}

QString CodesToPathList(const QString &codes)
{
    // Codes above 255 come only from an edited store; they turn into '?',
    // a path that then simply fails the exists test. A list that is not
    // UTF-8 was recorded in the system's code page, as earlier versions did.
    const QByteArray bytes = codes.toLatin1();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLocal8Bit(bytes) : text;
}

QString SamplesFolder(const Environment &environment)
{
    return environment.applicationFile(QStringLiteral("Samples"));
}

void RecordSamples(const Environment &environment, ProgramLife &life)
{
    const ProgramLife::Command recording(life);
    const QString folder = SamplesFolder(environment);
    // No samples folder is no failure: there is simply nothing to record.
    const QStringList names = IsFolder(folder) ? ListFiles(folder, QStringLiteral("*.*")) : QStringList();
    QStringList paths;
    for (const QString &name : names)
        paths << folder + PathSeparator() + name;
    const QString plain = PathListToCodes(paths.join(QLatin1Char('|')));
    const QString scrambled = ScrambleText(plain, sampleKey());
    // A cipher cut short by the program's end must not replace the record.
    if (!life.ending())
        Setting::snapshot.set(scrambled);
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

namespace {

QStringList RecordedSamples()
{
    const QString plain = CodesToPathList(UnscrambleText(Setting::snapshot.get(), sampleKey()));
    return plain.isEmpty() ? QStringList() : plain.split(QLatin1Char('|'));
}

} // namespace

bool RecordedSamplesRemain()
{
    const QStringList recorded = RecordedSamples();
    return std::any_of(recorded.cbegin(), recorded.cend(), [](const QString &path) { return FileExistsByDate(path); });
}

void LoadSamples(JobListModel &list, ProgramLife &life)
{
    const ProgramLife::Command loading(life);
    const QStringList recorded = RecordedSamples();
    if (recorded.isEmpty() || life.ending())
        return;
    for (const QString &path : recorded) {
        if (FileExistsByDate(path) && !IsInJobList(list, path))
            list.append(path);
    }
}

void SampleFiles::PushButton7_Click()
{
    StepTrap trap(m_context.dialogs, m_context.location(QStringLiteral("PushButton7_Click")));
    trap.run(100, [&] {
        LoadSamples(m_context.list, m_context.life);
        if (m_context.life.ending())
            return;
        const bool open = m_context.dialogs.question(
            QStringLiteral("Would you like this software to open the folder where these sample files are stored "
                           "(so that you can view them before working with them)?"),
            ApplicationTitle());
        if (open)
            showFolder();
    });
}

void SampleFiles::showFolder()
{
    // The desktop's default action for a folder.
    const QString folder = SamplesFolder(m_context.environment) + PathSeparator();
    if (!m_context.environment.openFolder(QUrl::fromLocalFile(QDir::fromNativeSeparators(folder)))) {
        // No file manager to show it: say where the samples are instead.
        m_context.dialogs.message(QStringLiteral("The sample files are in this folder:\r\r") + folder,
                                  ApplicationTitle());
    }
}
