#pragma once

#include <QCursor>
#include <QString>

#include <functional>

class Dialogs;
class Environment;
class JobListModel;
class JobListView;
class ProgramLife;
class QLineEdit;
class QWidget;

// What the load sequence sets up on the window.
struct LoadTarget
{
    QWidget &window;
    JobListModel &list;
    JobListView &listView;
    QLineEdit &outputField;
    Dialogs &dialogs;
    Environment &environment;
    ProgramLife &life;
    std::function<void(const QCursor &)> setPointerPicture; // pointer 99's picture
};

// The window's load sequence, each action under the window's error report with its
// step number: skin, pointer picture, the occasional home page, the first
// start's sample recording, caption, icon, title, the list's column and the
// output folder field. A failing action is reported and the next one runs.
void RunLoadSequence(const LoadTarget &target);

// The user's desktop folder with a trailing separator, or the home folder
// when there is no desktop folder; throws AppError when neither is known.
QString GetDesktopFolder();
