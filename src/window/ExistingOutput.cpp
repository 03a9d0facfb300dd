#include "window/ExistingOutput.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"

#include <QDir>
#include <QFileInfo>

QString FreeOutputName(const QString &folder, const QString &name)
{
    const QFileInfo parts(name);
    const QString stem = parts.completeBaseName();
    const QString suffix = parts.suffix().isEmpty() ? QString() : QLatin1Char('.') + parts.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        if (!NameInUse(folder + candidate))
            return candidate;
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
    switch (pressed) {
    case 0:
        return ExistingOutputChoice::Replace;
    case 1:
        return ExistingOutputChoice::KeepBoth;
    default:
        return ExistingOutputChoice::Cancel;
    }
}
