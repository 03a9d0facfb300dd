/*
 * Holds the program's naming rules: a file-level application title kept shortened by whole words,
 * and the names a join gives its outputs together with how those names are recognized. It also
 * holds the encoder mark with its version-independent test, and the audio extensions that
 * IsAudioFileName matches case-insensitively.
 */
#include "base/AppInfo.h"

#include "base/OutputFormats.h"

#include "marrowtune_config.h"

#include <QRegularExpression>

namespace {
// The title starts as the product name, so ApplicationTitle returns a value before
// SetApplicationTitle has run.
QString g_applicationTitle = QString::fromLatin1(kProductName);
} // namespace

QString ShortenTitle(QString name, int maxLength)
{
    // Each pass drops the last word together with its blank. "Big Book Title" at maxLength 8 is
    // cut at index 8 to "Big Book", which is 8 long, so the loop stops.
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
    static const QRegularExpression pattern = [] {
        QStringList extensions;
        for (const OutputFormatInfo &format : OutputFormats())
            extensions << QRegularExpression::escape(format.extension);
        return QRegularExpression(
            QStringLiteral(
                "^(?:joined(?: \\([0-9]+\\))?\\.(?:%1)|\\.joined(?: \\([0-9]+\\))?\\.(?:%1)\\.[A-Za-z0-9]{6})$")
                .arg(extensions.join(QLatin1Char('|'))));
    }();
    return pattern.match(name).hasMatch();
}

QString OwnOutputMark()
{
    return QStringLiteral("%1 %2").arg(QLatin1String(kProductName), QLatin1String(MARROWTUNE_VERSION));
}

bool IsOwnOutputMark(const QString &encoderTag)
{
    // A book made by an earlier version is as much the program's own.
    const QString name = QLatin1String(kProductName);
    // Either the bare name or the name followed by a blank matches, so "Marrowtune 0.9" counts and
    // "MarrowtuneX" does not.
    return encoderTag == name || encoderTag.startsWith(name + QLatin1Char(' '));
}

const QStringList &AacExtensions()
{
    static const QStringList extensions{QStringLiteral("aac"), QStringLiteral("m4a"), QStringLiteral("m4b"),
                                        QStringLiteral("mp4")};
    return extensions;
}

const QStringList &OtherAudioExtensions()
{
    static const QStringList extensions{
        QStringLiteral("mp3"), QStringLiteral("wav"),  QStringLiteral("flac"), QStringLiteral("ogg"),
        QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("wma"),  QStringLiteral("aif"),
        QStringLiteral("aiff"), QStringLiteral("ac3"), QStringLiteral("mka"),  QStringLiteral("wv"),
        QStringLiteral("ape"), QStringLiteral("amr")};
    return extensions;
}

bool IsAudioFileName(const QString &name)
{
    // The extension is whatever follows the last dot, lower-cased: "Part.01.MP3" gives "mp3". A
    // name without a dot is never audio.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot + 1).toLower();
    return AacExtensions().contains(extension) || OtherAudioExtensions().contains(extension);
}
