#pragma once

#include <QString>

// The application folder, without a trailing separator: where the program
// finds its data ("Samples", "x/o.cjs", "HAND-M.CUR", "drag.ico"). That is the
// executable's folder when it holds the data (the build tree, a portable copy);
// for an installed program, <prefix>/share/marrowtune beside <prefix>/bin.
QString ApplicationFolder();

// For tests: use this folder instead (empty restores the normal rule).
void SetApplicationFolderOverride(const QString &folder);

// folder + separator + name, for paths inside the application folder.
QString ApplicationFile(const QString &relativePath);
