#include "window/ScreenRoom.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// A title bar's height, about, where the frame is not known yet.
constexpr int kTitleAllowance = 32;

} // namespace

QSize ScreenRoom(const QScreen &screen, const QWidget &window)
{
    QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = QMargins(0, kTitleAllowance, 0, 0);
    return screen.availableGeometry().size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}
