#pragma once

#include <QtGlobal>

class Environment;

// On about one start in a hundred (the environment's draw comes out 7), opens
// the maker's home page in the desktop's browser. Only a web address is
// opened; the build setting's default, empty, opens nothing.
void MaybeOpenHomePage(Environment &environment);

// The draw: a whole number from 1 to 100 from a generator seeded with seed.
int HomePageDraw(quint32 seed);

// The seed the start-up uses: the seconds elapsed since midnight.
quint32 SecondsSinceMidnight();
