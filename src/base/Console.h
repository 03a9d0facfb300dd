#pragma once

#include <QStringList>

// The program's command line and console, as each platform has them. One
// implementation per platform.

// The arguments after the program's name, as the user gave them (on Windows
// from the wide command line, so no name is lost to the ANSI code page).
QStringList ProgramArguments(int argc, char *argv[]);

// A run without a window writes to the console it was started from. On
// Windows the program is a windowed one and has none of its own: it takes
// its parent's, where its standard handles lead nowhere else.
void UseParentConsole();

// Whether the error output is a terminal (a console on Windows).
bool ErrorOutputIsTerminal();
