/*
 * Converts twips to pixels from the widget's logical vertical DPI, else the primary screen's, else
 * 96 when neither is available.
 */
#include "window/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

int Twips(int twips, const QWidget *widget)
{
    double dpi = 96.0;
    if (widget)
        dpi = widget->logicalDpiY();
    else if (QGuiApplication::primaryScreen())
        dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // At 96 DPI, 1440 twips give 96 pixels and 15 twips give 1; rounding is to the nearest pixel.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}
