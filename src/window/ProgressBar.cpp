/*
 * Keeps a real-valued progress and a free caption on a bar whose integer value runs 0..100.
 */
#include "window/ProgressBar.h"

#include <algorithm>
#include <cmath>

ProgressBar::ProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void ProgressBar::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void ProgressBar::setProgress(double value)
{
    m_progress = value;
    // NaN shows as empty. For example, 42.6 shows as 43 and 130 as full, while progress() still
    // returns the value as it was set.
    if (std::isnan(value))
        value = 0;
    setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0))));
    update();
}
