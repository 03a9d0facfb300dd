/*
 * Finds a free numbered name for a new output that would clash with an existing file, and asks the
 * user whether to replace that file, keep both or not start.
 */
#include "window/ExistingOutput.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"

#include <QDir>
#include <QFileInfo>

int FreeOutputNumber(const QString &folder, const QString &name)
{
    // Counts up from 2 to the first number whose name is unused: if 2 and 3 are taken it returns
    // 4. The loop has no upper bound.
    for (int n = 2;; ++n) {
        if (!NameInUse(folder + NumberedName(name, n)))
            return n;
    }
}

ExistingOutputChoice AskAboutExistingOutput(Dialogs &dialogs, const QString &path, const QString &freeName)
{
    const QString name = QFileInfo(path).fileName();
    const QString text = QStringLiteral("%1 is already in the output folder:\r\r%2\r\r"
                                        "Replace it with the new file, or keep both and name the new one %3?")
                             .arg(name, QDir::toNativeSeparators(path), freeName);
    const int pressed =
        dialogs.choose(text, ApplicationTitle(),
                       {QStringLiteral("&Replace"), QStringLiteral("&Keep Both"), QStringLiteral("Cancel")}, 1, 2);
    // Index 0 is Replace and 1 is Keep Both; any other index, including the Cancel button at 2,
    // gives Cancel.
    switch (pressed) {
    case 0:
        return ExistingOutputChoice::Replace;
    case 1:
        return ExistingOutputChoice::KeepBoth;
    default:
        return ExistingOutputChoice::Cancel;
    }
}
