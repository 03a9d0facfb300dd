#pragma once

#include <QtGlobal>

// The draw: a whole number from 1 to 100 from a generator seeded with seed.
int HomePageDraw(quint32 seed);

// The seed the start-up uses: the seconds elapsed since midnight.
quint32 SecondsSinceMidnight();
