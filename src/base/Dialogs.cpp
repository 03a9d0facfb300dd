/*
 * Turns CR LF before lone CRs, so a pair gives one break.
 */
#include "base/Dialogs.h"

QString DisplayText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}
