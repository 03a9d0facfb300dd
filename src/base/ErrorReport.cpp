/*
 * Builds the error report's text and shows it as a warning through Dialogs, so a console run
 * prints it and tests can record it.
 */
#include "base/ErrorReport.h"

#include "base/Dialogs.h"
#include "marrowtune_config.h"

QString SupportAddress()
{
    return QStringLiteral(MARROWTUNE_SUPPORT_ADDRESS);
}

QString ErrorReportText(const QString &location, const QString &description, int number)
{
    // The CR LF and CR CR stay as composed; DisplayText turns them into breaks when shown.
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") + QString::number(number)
        + QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ") + SupportAddress();
}

void ReportError(Dialogs &dialogs, const QString &location, const QString &description, int number)
{
    dialogs.warning(ErrorReportText(location, description, number), QString::fromLatin1(kErrorReportTitle));
}
