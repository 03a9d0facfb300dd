#include "join/JoinRequest.h"

#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "join/BookTags.h"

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
    const QString stem = FileNameStem(book.title, extension);
    return NumberedName((stem.isEmpty() ? QStringLiteral("joined") : stem) + extension, numbered);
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

void JoinHost::showDone(Dialogs &dialogs, const QString &title, const QString &)
{
    dialogs.message(QStringLiteral("Done."), title);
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
