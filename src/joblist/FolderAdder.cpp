#include "joblist/FolderAdder.h"

#include "base/AppError.h"
#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/PointerState.h"
#include "base/ProgramLife.h"
#include "base/Settings.h"
#include "base/StepTrap.h"
#include "joblist/FolderWalk.h"
#include "joblist/JobListModel.h"
#include "joblist/ListContext.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The patterns for the extensions answered ("mp3", "mp3 m4a", "mp3,m4a"):
// none, which stands for all the audio the join takes, for "*" or blanks.
QStringList Patterns(const QString &answer)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    const QStringList extensions = answer.split(separators, Qt::SkipEmptyParts);
    if (extensions.contains(QStringLiteral("*")))
        return {};
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return patterns;
}

} // namespace

void FolderAdder::PushButton4_Click()
{
    Dialogs &dialogs = m_context.dialogs;
    StepTrap trap(dialogs, m_context.location(QStringLiteral("PushButton4_Click")));

    // Nothing typed takes all the audio, as "*" does; Cancel adds nothing.
    std::optional<QString> answer;
    trap.run(100, [&] {
        const QString preset = Setting::extension.get();
        answer = dialogs.textInput(ApplicationTitle(),
                                   QStringLiteral("Enter file extension to load:\r\r"
                                                  "(aac, mp3 or m4a; several at once as \"mp3 m4a\"; "
                                                  "* or nothing for all audio)"),
                                   preset);
    });
    if (!answer)
        return;
    const QString extension = *answer;
    trap.run(104, [&] { Setting::extension.set(extension); });

    QString picked;
    trap.run(106, [&] {
        m_lastFolder = Setting::lastFolder.get();
        picked = BrowseForFolder(dialogs, m_context.dialogOwner, QStringLiteral("Please select folder:"), m_lastFolder);
    });
    if (picked.isEmpty())
        return;
    m_lastFolder = picked;
    trap.run(334, [&] { Setting::lastFolder.set(picked); });

    trap.run(114, [&] { m_context.pointer.setValue(PointerState::Busy); });
    const QStringList patterns = Patterns(extension);
    QStringList folders{FolderEntry(picked)};
    // The files of hidden folders count as left out only when all audio was
    // asked for, as a drop takes it; an extension asked for by name leaves
    // out only files of that extension.
    SkippedFiles skipped;
    trap.run(118, [&] {
        GetSubDirectories2016(dialogs, m_context.life, folders, true, patterns.isEmpty() ? &skipped : nullptr);
    });
    if (m_context.life.ending())
        return;
    const QStringList items = FolderFiles(trap, 124, folders, patterns, &skipped, m_context.isOwnOutput);
    // One update of the list for the whole tree; nothing yields in between.
    const bool added = trap.run(134, [&] { m_context.list.append(items); });
    trap.run(138, [&] { m_context.pointer.setValue(PointerState::Default); });
    if (added)
        ShowSkipped(m_context, int(items.size()), skipped);

    // The extensions asked for found nothing, but there is audio: say what
    // there is rather than adding nothing without a word.
    if (!items.isEmpty() || patterns.isEmpty())
        return;
    QStringList held;
    for (const QString &entry : std::as_const(folders)) {
        try {
            for (const QString &name : ListFiles(entry.chopped(1), QStringLiteral("*"))) {
                const QString kind = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
                // What was asked for and left out is in the note, not other audio.
                const bool asked = std::any_of(patterns.cbegin(), patterns.cend(),
                                               [&](const QString &pattern) { return WildcardMatch(name, pattern); });
                if (IsAudioFileName(name) && !asked && !name.startsWith(QLatin1Char('.'))
                    && !name.startsWith(QLatin1Char('~')) && !held.contains(kind))
                    held << kind;
            }
        } catch (const AppError &) {
            // Already reported by the listing above.
        }
    }
    if (held.isEmpty())
        return;
    held.sort();
    trap.run(140, [&] {
        dialogs.message(QStringLiteral("No files added: no %1 files are in this folder or below it, but it holds "
                                       "other audio (%2):\r\r%3\r\rEnter * to add all its audio.")
                            .arg(extension.trimmed(), held.join(QStringLiteral(", ")), picked),
                        ApplicationTitle());
    });
}
