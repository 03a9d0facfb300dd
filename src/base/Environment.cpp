/*
 * Supplies defaults for a run without a desktop, for subclasses to override: nothing opens, no
 * probe folder, no width or segment override.
 */
#include "base/Environment.h"

#include "base/AppPaths.h"
#include "base/FileHelpers.h"
#include "base/HomePage.h"
#include "marrowtune_config.h"

#include <QDir>
#include <QFileInfo>

QString Environment::applicationFolder() const
{
    return ApplicationFolder();
}

bool Environment::openFolder(const QUrl &)
{
    return false;
}

bool Environment::showInFolder(const QString &file)
{
    // Goes through the virtual openFolder, so an override of it applies here too.
    return openFolder(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

void Environment::openWebPage(const QUrl &)
{
}

QString Environment::homePageAddress() const
{
    return QStringLiteral(MARROWTUNE_HOME_PAGE);
}

int Environment::homePageDraw()
{
    // The draw is taken from the seconds since midnight.
    return HomePageDraw(SecondsSinceMidnight());
}

QString Environment::probeModuleFolder() const
{
    return QString();
}

QString Environment::encoderSlotRoot() const
{
    return QStringLiteral(":/encoder");
}

std::optional<QString> Environment::addressWidth() const
{
    return std::nullopt;
}

std::optional<double> Environment::leastSegmentSeconds() const
{
    return std::nullopt;
}

QString Environment::applicationFile(const QString &relativePath) const
{
    QString rel = relativePath;
    // "x/o.cjs" becomes "x\o.cjs" on Windows, matching the separator joined after the folder.
    rel.replace(QLatin1Char('/'), PathSeparator());
    // One kind of separator throughout (Qt may give the folder with "/").
    return QDir::toNativeSeparators(applicationFolder()) + PathSeparator() + rel;
}
