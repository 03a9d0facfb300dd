#pragma once

#include <QString>

// The application folder, without a trailing separator: where the program
// finds its data ("Samples", "x/o.cjs", "HAND-M.CUR", "drag.ico"). That is the
// executable's folder when it holds the data (the build tree, a portable copy);
// for an installed program, its data folder (<prefix>/share/marrowtune),
// found relative to the executable's folder.
QString ApplicationFolder();

// The rule above for a given executable folder; dataFromBin is the data
// folder's path relative to the executable's folder.
QString ApplicationFolderFor(const QString &executableFolder, const QString &dataFromBin);

// The installed data folder relative to the installed executable's folder
// ("../share/marrowtune" for the usual layout).
QString DataFolderFromExecutable();
