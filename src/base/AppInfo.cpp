#include "base/AppInfo.h"

#include <QRegularExpression>

namespace {
QString g_applicationTitle = QString::fromLatin1(kProductName);
} // namespace

QString ShortenTitle(QString name, int maxLength)
{
    while (name.size() > maxLength) {
        const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
        if (blank < 0) {
            name.truncate(maxLength); // one long word: nothing to cut before
            break;
        }
        name.truncate(blank);
    }
    return name;
}

QString ApplicationTitle()
{
    return g_applicationTitle;
}

void SetApplicationTitleFrom(const QString &name)
{
    g_applicationTitle = ShortenTitle(name);
}

void SetApplicationTitle()
{
    SetApplicationTitleFrom(QString::fromLatin1(kProductName));
}

QString JoinOutputName(const QString &extension)
{
    return QStringLiteral("joined.") + extension;
}

bool IsJoinOutputName(const QString &name)
{
    // "joined (2).m4b" is what keeping both outputs names the newer one; the
    // temporary one's ending is mkstemp's six characters.
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:joined(?: \\([0-9]+\\))?\\.(?:aac|m4a|m4b)|\\.joined(?: \\([0-9]+\\))?\\.(?:aac|m4a|m4b)\\.[A-Za-z0-9]{6})$"));
    return pattern.match(name).hasMatch();
}
