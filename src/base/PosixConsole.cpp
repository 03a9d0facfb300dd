/*
 * The POSIX console pieces: arguments are decoded from the locale, skipping the program name.
 * There is no console to attach, and only stderr is tested for a terminal.
 */
#include "base/Console.h"

#include <unistd.h>

QStringList ProgramArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void UseParentConsole()
{
}

bool ErrorOutputIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}
