/*
 * Opens the home page on a chance draw at start-up. The hooks live in a function-local static that
 * is built from the defaults on first use; SetHomePageHooks overwrites it, so tests can replace
 * the address, the draw or the opener. Only a draw of 7 goes on, and then only a strictly parsed
 * http or https address reaches the opener.
 */
#include "app/HomePage.h"

#include <QDesktopServices>
#include <QRandomGenerator>
#include <QTime>

namespace {

HomePageHooks &hooks()
{
    static HomePageHooks current = DefaultHomePageHooks();
    return current;
}

} // namespace

int HomePageDraw(quint32 seed)
{
    QRandomGenerator generator(seed);
    // generateDouble lies in [0, 1), so scaling by 100, truncating and adding 1 gives 1 to 100;
    // 0.065 gives 6 + 1 = 7.
    return static_cast<int>(generator.generateDouble() * 100) + 1;
}

quint32 SecondsSinceMidnight()
{
    // Ranges from 0 to 86399, so a given seed recurs on every day at the same second.
    return static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay() / 1000);
}

HomePageHooks DefaultHomePageHooks()
{
    HomePageHooks defaults;
    defaults.address = QStringLiteral(MARROWTUNE_HOME_PAGE);
    defaults.draw = [] { return HomePageDraw(SecondsSinceMidnight()); };
    defaults.open = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return defaults;
}

void SetHomePageHooks(const HomePageHooks &replacement)
{
    hooks() = replacement;
}

void MaybeOpenHomePage()
{
    const HomePageHooks &current = hooks();
    // Only 7 of the 100 possible values opens anything.
    if (current.draw() != 7)
        return;
    // Only a web address is handed to the browser; anything else opens nothing.
    const QUrl url(current.address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    current.open(url);
}
