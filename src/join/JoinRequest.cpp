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

QString JoinOptions::formatWord(Format format)
{
    switch (format) {
    case Format::M4a:
        return QStringLiteral("m4a");
    case Format::M4b:
        return QStringLiteral("m4b");
    case Format::Aac:
        break;
    }
    return QStringLiteral("aac");
}

QString JoinOptions::fileName(int numbered) const
{
    const QString extension = QLatin1Char('.') + formatWord(format);
    const bool suggested = TagText(book.title).isEmpty() && format != Format::Aac;
    const QString stem = FileNameStem(suggested ? suggestedTitle.value_or(QString()) : book.title, extension);
    return NumberedName((stem.isEmpty() ? QStringLiteral("joined") : stem) + extension, numbered);
}

void JoinOptions::suggestTitle(const QString &firstInput, const QString &moduleFolder)
{
    if (!suggestedTitle && format != Format::Aac)
        suggestedTitle = SuggestedTitle(firstInput, moduleFolder);
}

std::optional<JoinOptions::Format> JoinOptions::formatFromWord(const QString &word)
{
    for (Format format : {Format::Aac, Format::M4a, Format::M4b}) {
        if (word == formatWord(format))
            return format;
    }
    return std::nullopt;
}

ListJoinHost::ListJoinHost(QStringList items, QString folder, const ProgramLife *life, JoinOptions options)
    : m_items(std::move(items)), m_folder(std::move(folder)), m_life(life), m_options(options)
{
}

void ListJoinHost::showProgress(const ProgressReport &report)
{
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
    QString what;
    switch (format) {
    case JoinOptions::Format::Aac:
        what = QStringLiteral("An AAC file");
        break;
    case JoinOptions::Format::M4a:
        what = QStringLiteral("An M4A file");
        break;
    case JoinOptions::Format::M4b:
        what = QStringLiteral("An M4B audiobook of %1 chapter%2")
                   .arg(chapters)
                   .arg(chapters == 1 ? QString() : QStringLiteral("s"));
        break;
    }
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
    return m_life && m_life->ending();
}

JoinFailure JoinFailure::failed(const QString &what, const QString &detail)
{
    return {false, detail.isEmpty() ? what : what + kTwoParts + detail};
}

JoinFailure JoinFailure::fromCurrentException(const QString &what)
{
    return failed(what, StepTrap::describeCurrentException());
}
