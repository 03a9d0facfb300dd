#pragma once

// Include "app/JoinCli.h" in the test itself: the test's layers are read
// from its own includes.
#include "app/JoinCli.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace JoinFixtures {

// A run of the command line in the test's process (its audio checker
// loaded first): its exit status, its error output and the joined file's
// path, the last line of its standard output.
struct CommandLineRun
{
    explicit CommandLineRun(const QStringList &arguments)
    {
        QString printed;
        QTextStream out(&printed);
        QTextStream err(&said);
        status = RunCommandLine(arguments, out, err, false);
        output = QDir::fromNativeSeparators(printed.trimmed().section(QLatin1Char('\n'), -1));
    }
    int status = -1;
    QString said;
    QString output;
};

} // namespace JoinFixtures
