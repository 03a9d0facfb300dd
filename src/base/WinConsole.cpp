/*
 * Gives the Windows side of console handling: the program's arguments read as wide text from the
 * process command line, the parent's console borrowed when standard output or errors lead nowhere,
 * and a test of whether error output reaches a console.
 */
#include "base/Console.h"

#include <cstdio>

// windows.h first: shellapi.h builds on it.
#include <windows.h>

#include <shellapi.h>

QStringList ProgramArguments(int, char *[])
{
    QStringList arguments;
    int count = 0;
    // argc and argv are ignored: the wide command line keeps characters the local code page could
    // not hold; entry 0, the program itself, is skipped.
    wchar_t **list = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!list)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments << QString::fromWCharArray(list[i]);
    ::LocalFree(list);
    return arguments;
}

void UseParentConsole()
{
    // Handles the parent gave (a pipe, a file) stay as they are.
    const auto leadsNowhere = [](DWORD which) {
        const HANDLE handle = ::GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    const bool out = leadsNowhere(STD_OUTPUT_HANDLE), err = leadsNowhere(STD_ERROR_HANDLE);
    if (!out && !err)
        return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (out)
        std::freopen("CONOUT$", "w", stdout);
    if (err)
        std::freopen("CONOUT$", "w", stderr);
}

bool ErrorOutputIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
