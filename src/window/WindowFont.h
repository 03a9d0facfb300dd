#pragma once

#include <QFont>
#include <QList>
#include <QSize>
#include <QString>

class QPushButton;

// The family the window's text is drawn in: Arial where the system has it,
// else Liberation Sans (Arial's measures), else the system's own sans. A
// family the system lacks would be replaced by whatever the font matcher
// picks, however wide.
QString WindowFontFamily();

// A bold font of that family at the given size in points.
QFont WindowFont(qreal points);

// Whether the button's caption, drawn in font, fits whole on the button at
// the given size, as its style (and style sheet) leaves room for it.
bool CaptionFits(const QPushButton &button, const QSize &size, const QFont &font);

// A button and its size at the window's least size.
struct ButtonAtSize
{
    const QPushButton *button;
    QSize size;
};

// The largest size in points, at most designed, at which every button's
// caption fits; one size for all keeps the buttons alike. Half the designed
// size at the least.
qreal FittingPointSize(const QList<ButtonAtSize> &buttons, qreal designed);
