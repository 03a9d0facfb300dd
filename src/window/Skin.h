#pragma once

#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QString>

class Environment;
class QWidget;

// The system's button-face colour, which a skinned window and its frames take.
QColor SkinColour();

// The skin: when the skin file (a Qt style sheet) exists, the window and its
// frames take the button-face colour and the sheet is applied to the whole
// application (the window and its dialogs).
// Without the file nothing changes. Throws AppError when the file cannot be
// read as text (the colours stay set).
void ApplySkin(QWidget &window, const QString &path);

// The skin file's path inside the application folder: "x/o.cjs".
QString SkinFilePath(const Environment &environment);

// A pointer picture (a .cur or any image Qt reads) as a cursor, with the
// hot spot the cursor file gives. Throws AppError when it is no picture.
QCursor LoadPointerPicture(const QString &path);

// The program's own icon in all its sizes (32, 48, 128 and 256 pixels).
// Throws AppError when the icon's images are missing from the program.
QIcon ApplicationIcon();

// The desktop entry's name, which desktop shells match the window with.
inline const char kDesktopFileName[] = "org.quillmere.Marrowtune";
