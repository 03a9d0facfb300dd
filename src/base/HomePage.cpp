#include "base/HomePage.h"

#include "base/Environment.h"

#include <QRandomGenerator>
#include <QTime>
#include <QUrl>

int HomePageDraw(quint32 seed)
{
    QRandomGenerator generator(seed);
    return static_cast<int>(generator.generateDouble() * 100) + 1;
}

quint32 SecondsSinceMidnight()
{
    return static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay() / 1000);
}

void MaybeOpenHomePage(Environment &environment)
{
    if (environment.homePageDraw() != 7)
        return;
    // Only a web address is handed to the browser; anything else opens nothing.
    const QUrl url(environment.homePageAddress(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    environment.openWebPage(url);
}
