/*
 * Draws a push button with its icon stacked above a word-wrapped caption, the pair centred
 * vertically in the button's contents area. fitsIn tells whether that stack fits a given area in a
 * given font. ArrowPicture paints a 32-unit arrow pixmap for such buttons.
 */
#include "window/PictureButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Between the picture and the caption.
constexpr int kGap = 4;
constexpr int kCaptionFlags = Qt::AlignHCenter | Qt::TextWordWrap;

} // namespace

bool PictureButton::fitsIn(const QRect &area, const QFont &font) const
{
    // A word wider than the area stays whole, so the bounds come out wider.
    const QRect bounds = QFontMetrics(font).boundingRect(area, kCaptionFlags, text());
    // The height that must fit is the icon's, plus the gap, plus the wrapped caption's.
    return bounds.width() <= area.width() && iconSize().height() + kGap + bounds.height() <= area.height();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    const QIcon icon = option.icon;
    // With caption and icon cleared, the style draws only the button's face; both are then painted
    // by hand below.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize iconSize = option.iconSize;
    const QFontMetrics metrics(font());
    const QRect textBounds = metrics.boundingRect(area, kCaptionFlags, caption);
    const int total = iconSize.height() + kGap + textBounds.height();
    // Centres the stack: in an area 60 high, with a 32-high icon, the 4 gap and a 16-high caption,
    // the total is 52, so the icon starts 4 below the area's top.
    int top = area.top() + (area.height() - total) / 2;
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon.paint(&painter,
               QRect(area.left() + (area.width() - iconSize.width()) / 2, top, iconSize.width(), iconSize.height()),
               Qt::AlignCenter, mode);
    top += iconSize.height() + kGap;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // QRect's bottom is inclusive, hence the +1 to reach the area's last row.
    painter.drawText(QRect(area.left(), top, area.width(), area.bottom() - top + 1), kCaptionFlags, caption);
}

QPixmap ArrowPicture(bool up, qreal devicePixelRatio)
{
    const int size = 32;
    // Sized in device pixels but drawn in logical units: at a ratio of 2 the pixmap is 64 by 64
    // and the path coordinates stay 0 to 32.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A broad arrow: triangular head and a short shaft, pointing up; mirrored for down.
    QPainterPath arrow;
    arrow.moveTo(16, 3);
    arrow.lineTo(29, 17);
    arrow.lineTo(21, 17);
    arrow.lineTo(21, 29);
    arrow.lineTo(11, 29);
    arrow.lineTo(11, 17);
    arrow.lineTo(3, 17);
    arrow.closeSubpath();
    if (!up) {
        QTransform flip;
        // Maps y to 32 − y, so the tip at (16, 3) moves to (16, 29).
        flip.translate(0, size);
        flip.scale(1, -1);
        arrow = flip.map(arrow);
    }
    // The gradient is set after any flip, so both arrows are lighter at the top.
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, QColor(0x4f, 0x9d, 0xe8));
    fill.setColorAt(1, QColor(0x1f, 0x5f, 0xb0));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x16, 0x3f, 0x75), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arrow);
    return pixmap;
}
