/*
 * Builds a join's output file name from its options, records the progress reports a list host
 * receives, shows the default end message, and writes a finished join's summary sentence and the
 * text of its failures.
 */
#include "join/JoinRequest.h"

#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "join/BookTags.h"
#include "join/Mp4Output.h"

#include <utility>

namespace {

// Two-part messages: two lone carriage returns between the parts.
const QString kTwoParts = QStringLiteral("\r\r");

} // namespace

QString JoinOptions::fileName(int numbered) const
{
    const OutputFormatInfo &info = FormatInfo(format);
    const QString extension = QLatin1Char('.') + info.extension;
    // A suggested title is used only when the typed title has no tag text and the format is MP4;
    // otherwise a blank title gives an empty stem.
    const bool suggested = TagText(book.title).isEmpty() && info.mp4;
    const QString stem = FileNameStem(suggested ? suggestedTitle.value_or(QString()) : book.title, extension);
    // An empty stem falls back to "joined", and NumberedName then applies the number.
    return NumberedName((stem.isEmpty() ? QStringLiteral("joined") : stem) + extension, numbered);
}

void JoinOptions::suggestTitle(const QString &firstInput, const QString &moduleFolder)
{
    // The title is read at most once, and only for MP4 formats.
    if (!suggestedTitle && FormatInfo(format).mp4)
        suggestedTitle = SuggestedTitle(firstInput, moduleFolder);
}

ListJoinHost::ListJoinHost(QStringList items, QString folder, const ProgramLife *life, JoinOptions options)
    : m_items(std::move(items)), m_folder(std::move(folder)), m_life(life), m_options(options)
{
}

void ListJoinHost::showProgress(const ProgressReport &report)
{
    // The report is stored before the callback, so progress() already returns it while onProgress
    // runs.
    m_progress = report;
    if (onProgress)
        onProgress(report);
}

void JoinHost::showDone(Dialogs &dialogs, const QString &title, const JoinSummary &)
{
    dialogs.message(QStringLiteral("Done."), title);
}

QString JoinSummary::sentence() const
{
    const OutputFormatInfo &info = FormatInfo(format);
    QString what = info.summary;
    if (info.chapters)
        what += QStringLiteral(" of %1 chapter%2").arg(chapters).arg(chapters == 1 ? QString() : QStringLiteral("s"));
    // Rounds to the nearest second: 3991050 samples at 44100 gives (3991050 + 22050) / 44100 = 91,
    // shown as 0:01:31; a rate of 0 gives 0.
    const qint64 seconds = rate > 0 ? (samples + rate / 2) / rate : 0;
    return QStringLiteral("%1, %2:%3:%4 long, %5.")
        .arg(what)
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(copied ? QStringLiteral("its frames copied") : QStringLiteral("re-encoded"));
}

bool ListJoinHost::abandoned() const
{
    // Without a program life, the join is never abandoned.
    return m_life && m_life->ending();
}

JoinFailure JoinFailure::failed(const QString &what, const QString &detail)
{
    // An empty detail leaves only what; otherwise kTwoParts separates the two.
    return {false, detail.isEmpty() ? what : what + kTwoParts + detail};
}

JoinFailure JoinFailure::fromCurrentException(const QString &what)
{
    return failed(what, StepTrap::describeCurrentException());
}
