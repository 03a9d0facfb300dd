#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// On about one start in a hundred, opens the maker's home page in the
// desktop's default browser. The address is a build setting; empty (the
// default) opens nothing.
void MaybeOpenHomePage();

// The draw: a whole number from 1 to 100 from a generator seeded with seed.
int HomePageDraw(quint32 seed);

// The seed the start-up uses: the seconds elapsed since midnight.
quint32 SecondsSinceMidnight();

// What MaybeOpenHomePage uses; tests replace the parts they need.
struct HomePageHooks
{
    QString address;                            // the build setting by default
    std::function<int()> draw;                  // HomePageDraw(SecondsSinceMidnight()) by default
    std::function<void(const QUrl &)> open;     // the desktop's browser by default
};
HomePageHooks DefaultHomePageHooks();
void SetHomePageHooks(const HomePageHooks &hooks);
