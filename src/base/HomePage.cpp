/*
 * Draws a number from a seeded generator, seeded by the time of day.
 */
#include "base/HomePage.h"

#include <QRandomGenerator>
#include <QTime>

int HomePageDraw(quint32 seed)
{
    QRandomGenerator generator(seed);
    // generateDouble lies in [0, 1), so truncation gives 0 to 99.
    return static_cast<int>(generator.generateDouble() * 100) + 1;
}

quint32 SecondsSinceMidnight()
{
    return static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay() / 1000);
}
