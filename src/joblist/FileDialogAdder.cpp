#include "joblist/FileDialogAdder.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/FileSystemName.h"
#include "base/Settings.h"
#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "joblist/ListContext.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>

namespace {

// "Name: .a .b (*.a *.b)". Where names keep their case, the patterns spell
// every letter in both cases (*.[aA]), as some desktop dialogs match
// case-sensitively; Windows' own dialog knows no brackets, and needs none.
QString Filter(const QString &name, const QStringList &extensions)
{
    QStringList shown;
    QStringList patterns;
    for (const QString &extension : extensions) {
        shown << QLatin1Char('.') + extension;
        QString pattern = QStringLiteral("*.");
        for (const QChar c : extension)
            pattern += c.isLetter() && !FileNamesIgnoreCase() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper())
                                                             : QString(c);
        patterns << pattern;
    }
    return QStringLiteral("%1: %2 (%3)").arg(name, shown.join(QLatin1Char(' ')), patterns.join(QLatin1Char(' ')));
}

} // namespace

QString FileDialogAdder::filters()
{
    return QStringList{
        Filter(QStringLiteral("AAC audio"), AacExtensions()),
        Filter(QStringLiteral("Other audio, re-encoded"), OtherAudioExtensions()),
        QStringLiteral("All files (*)"),
    }
        .join(QStringLiteral(";;"));
}

void FileDialogAdder::PushButton1_Click()
{
    StepTrap trap(m_context.dialogs, m_context.location(QStringLiteral("PushButton1_Click")));
    JobListModel &list = m_context.list;

    FilePlace place;
    trap.run(110, [&] {
        place = FilePlace{Setting::addFolder.get(), Setting::addFilter.get()};
        // At first in the user's music, not wherever the program was started.
        const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        if (place.folder.isEmpty() && !music.isEmpty() && IsFolder(music))
            place.folder = music;
    });
    QStringList picked;
    trap.run(112, [&] {
        picked = m_context.dialogs.openFiles(m_context.dialogOwner,
                                             QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
                                             filters(), place);
    });
    if (picked.isEmpty())
        return; // cancelled
    trap.run(114, [&] {
        Setting::addFolder.set(place.folder);
        Setting::addFilter.set(place.filter);
    });
    // Qt's dialogs answer with "/" on every platform; the list holds the
    // system's own form, as a drop gives it.
    for (QString &file : picked)
        file = QDir::toNativeSeparators(file);
    if (picked.size() == 1) {
        trap.run(120, [&] { list.append(picked.first()); });
        return;
    }
    // Several files, in natural order as a folder add takes them: Qt's own
    // dialog (where no platform dialog is at hand) answers in its own order.
    // Each is the folder, a separator and the name, cleaned.
    std::stable_sort(picked.begin(), picked.end(), NaturalLess);
    for (const QString &file : picked) {
        QString composed;
        trap.run(136, [&] {
            const qsizetype cut = file.lastIndexOf(PathSeparator());
            composed = cut < 0 ? file : file.left(cut) + PathSeparator() + file.mid(cut + 1);
        });
        QString cleaned;
        trap.run(138, [&] { cleaned = NormalizePath(composed); });
        trap.run(140, [&] { list.append(cleaned); });
    }
}
