/*
 * Finds one bold point size at which every given button's caption fits. FittingPointSize steps
 * down from the designed size, builds each candidate with WindowFont, and asks CaptionFits about
 * every button. CaptionFits measures against the content rectangle that the button's style reports
 * for the given size, and uses PictureButton's own test when the button is one.
 */
#include "window/WindowFont.h"

#include "window/PictureButton.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

QString WindowFontFamily()
{
    const QStringList families = QFontDatabase::families();
    // The list order is the preference, so Arial is taken before Liberation Sans, and family names
    // match without regard to case.
    for (const QString &family : {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}) {
        if (families.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont WindowFont(qreal points)
{
    QFont font(WindowFontFamily());
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

namespace {

// The room the style leaves for the caption on a button of that size.
QRect CaptionArea(const QPushButton &button, const QSize &size)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = QRect(QPoint(), size);
    option.text = button.text();
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    // The option's rect is the size passed in, so the caption is measured against that size and
    // not against the button's current geometry.
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

} // namespace

bool CaptionFits(const QPushButton &button, const QSize &size, const QFont &font)
{
    const QRect area = CaptionArea(button, size);
    if (const auto *picture = qobject_cast<const PictureButton *>(&button))
        return picture->fitsIn(area, font);
    const QFontMetrics metrics(font);
    // With TextShowMnemonic the ampersand that marks a shortcut is not counted, because it is not
    // drawn.
    return metrics.size(Qt::TextShowMnemonic, button.text()).width() <= area.width()
        && metrics.height() <= area.height();
}

qreal FittingPointSize(const QList<ButtonAtSize> &buttons, qreal designed)
{
    const auto allFit = [&](qreal points) {
        const QFont font = WindowFont(points);
        return std::all_of(buttons.begin(), buttons.end(),
                           [&](const ButtonAtSize &b) { return CaptionFits(*b.button, b.size, font); });
    };
    // Quarter points: fine enough that no button loses more than it must.
    for (qreal points = designed; points > designed / 2; points -= 0.25) {
        if (allFit(points))
            return points;
    }
    // Reached when no quarter-point step above half fits: designed 12 tries 12, 11.75 and so on
    // down to 6.25, then gives 6 without testing it.
    return designed / 2;
}
