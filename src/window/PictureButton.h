#pragma once

#include <QPushButton>

// A push button that shows its picture above a word-wrapped caption, for the
// tall, narrow "Move Up" and "Move Down" buttons.
class PictureButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    // Whether the picture and the caption, drawn in font and wrapped between
    // words, fit whole in area (the room the style leaves inside the button).
    bool fitsIn(const QRect &area, const QFont &font) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The 32 x 32 arrow pictures of the move buttons, drawn by the program.
QPixmap ArrowPicture(bool up, qreal devicePixelRatio = 1.0);
