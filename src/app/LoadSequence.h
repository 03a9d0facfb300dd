#pragma once

#include <QString>

class Form1;

// Form1's load sequence: skin, pointer picture, caption, icon, title, the
// list's column and the output folder field.
void RunLoadSequence(Form1 &form);

// The user's desktop folder with a trailing separator; throws AppError when
// it cannot be resolved.
QString GetDesktopFolder();
