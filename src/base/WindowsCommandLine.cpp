/*
 * Builds a Windows command line from a program and its arguments. Each argument is quoted by the
 * backslash and quote rules that the C runtime uses to split the line back into arguments.
 */
#include "base/WindowsCommandLine.h"

QString QuoteWindowsArgument(const QString &argument)
{
    const bool plain = !argument.isEmpty() && !argument.contains(QLatin1Char(' '))
        && !argument.contains(QLatin1Char('\t')) && !argument.contains(QLatin1Char('\n'))
        && !argument.contains(QLatin1Char('\v')) && !argument.contains(QLatin1Char('"'));
    if (plain)
        return argument;
    QString quoted(QLatin1Char('"'));
    // Backslashes are held back until the next character shows whether they come before a quote.
    // For example, a\"b becomes "a\\\"b".
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // Each backslash before a quote is doubled, and the quote escaped.
            quoted += QString(backslashes * 2 + 1, QLatin1Char('\\'));
            quoted += QLatin1Char('"');
        } else {
            // Backslashes that are not followed by a quote stay literal, so C:\My Files becomes
            // "C:\My Files".
            quoted += QString(backslashes, QLatin1Char('\\'));
            quoted += c;
        }
        backslashes = 0;
    }
    // Backslashes before the closing quote are doubled so it stays one.
    quoted += QString(backslashes * 2, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}

QString WindowsCommandLine(const QString &program, const QStringList &arguments)
{
    QString line = QLatin1Char('"') + program + QLatin1Char('"');
    for (const QString &argument : arguments)
        line += QLatin1Char(' ') + QuoteWindowsArgument(argument);
    return line;
}
