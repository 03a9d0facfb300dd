#pragma once

#include <QString>
#include <QStringList>

// A program and its arguments as one Windows command line, quoted so that
// the program's C runtime (and CommandLineToArgvW) splits it back into
// exactly these arguments. Plain text on every platform, so its rules are
// tested everywhere.

// One argument: as it is when it has no blank, tab, line break or quote and
// is not empty; otherwise in quotes, with a quote and the backslashes before
// it, and the backslashes before the closing quote, escaped.
QString QuoteWindowsArgument(const QString &argument);

// The program's path in quotes (it is read by other rules: up to the next
// quote, backslashes as they are; a path holds no quote), then each argument
// quoted as above, separated by single blanks.
QString WindowsCommandLine(const QString &program, const QStringList &arguments);
