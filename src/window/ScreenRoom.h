#pragma once

#include <QSize>

class QScreen;
class QWidget;

// The room a top-level window has on a screen: the screen's available area
// (without panels and docks) less the frame the system puts around the
// window. The frame is known once the window's native window is made, on
// some systems only once it shows; until then a title bar is allowed for.
QSize ScreenRoom(const QScreen &screen, const QWidget &window);
