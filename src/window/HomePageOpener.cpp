#include "window/HomePageOpener.h"

#include "base/Environment.h"

#include <QUrl>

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
