/*
 * Builds the error report's location text for a main-window handler, by handler name.
 */
#include "window/Form1Location.h"

#include "base/StepTrap.h"

QString Form1Location(const QString &procedure)
{
    return LocationText(QStringLiteral("Korvath"), QStringLiteral("Form1"), procedure);
}
