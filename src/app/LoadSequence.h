#pragma once

#include <QString>

class Form1;

// Form1's load sequence, each action under the window's error report with its
// step number: skin, pointer picture, the occasional home page, the first
// start's sample recording, caption, icon, title, the list's column and the
// output folder field. A failing action is reported and the next one runs.
void RunLoadSequence(Form1 &form);

// The user's desktop folder with a trailing separator; throws AppError when
// it cannot be resolved.
QString GetDesktopFolder();
