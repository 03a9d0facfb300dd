/*
 * Holds the application title in one file-level string that starts as the product name and is
 * replaced, shortened at word boundaries, through SetApplicationTitleFrom; SetApplicationTitle
 * restores the product name. Twips converts twips to pixels at the vertical logical DPI of a
 * widget, else of the primary screen, else at 96.
 */
#include "app/AppInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {
QString g_applicationTitle = QString::fromLatin1(kProductName);
} // namespace

QString ShortenTitle(QString name, int maxLength)
{
    // Each pass drops the last word and the blank before it: "Big Red Book" with maxLength 7 cuts
    // at index 7 to "Big Red", which fits.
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

int Twips(int twips, const QWidget *widget)
{
    double dpi = 96.0;
    if (widget)
        dpi = widget->logicalDpiY();
    else if (QGuiApplication::primaryScreen())
        dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // There are 1440 twips to an inch, so 1440 twips at 96 dpi give 96 pixels and 15 twips give 1.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}
