#pragma once

#include <QString>

class Dialogs;

// What to do with an output file that is already there when a join starts.
enum class ExistingOutputChoice { Replace, KeepBoth, Cancel };

// The number of the first of "name (2).ext", "name (3).ext", ... that nothing
// in folder has (folder ends with a separator).
int FreeOutputNumber(const QString &folder, const QString &name);

// Asks whether the join replaces path, keeps both (the new file is named
// freeName) or does not start. Keeping both is the default and Escape
// cancels, so a hasty answer keeps the earlier file.
ExistingOutputChoice AskAboutExistingOutput(Dialogs &dialogs, const QString &path, const QString &freeName);
