#pragma once

#include "joblist/SkippedFiles.h"

#include <QString>

#include <functional>

class Dialogs;
class Environment;
class JobListModel;
class PointerState;
class ProgramLife;
class QPoint;
class QWidget;

// What the list's commands need of the list's view: positions are 1-based and
// 0 means "none". The window's list view provides it.
class ListSelection
{
public:
    virtual ~ListSelection() = default;

    virtual int currentPosition() const = 0; // the selected item, 0 when none
    virtual void selectPosition(int position) = 0;
    virtual void ensureVisible(int position) = 0;
    virtual void focusList() = 0;
    virtual int hitTest(const QPoint &viewportPos) const = 0; // item under a point, 0 when none
    // Marks the row where a dragged item lands; 0 removes the mark.
    virtual void setDropMarker(int position) = 0;
    // Where the pointer is, in screen coordinates (device-independent pixels).
    virtual int pointerScreenY() const = 0;

    // The list's own pointer, apart from the window's: 0 default, 1 arrow,
    // 99 the pointer picture.
    enum : int { DefaultPointer = 0, ArrowPointer = 1, CustomPointer = 99 };
    virtual void setListPointer(int value) = 0;
    // The picture pointer 99 shows: a picture file, or "" (or a file that is
    // no picture) for the closed hand.
    virtual void setListPointerPicture(const QString &path) = 0;
};

// The narrow context each of the list's commands works in: the list, the
// window's busy state, the dialogs, the program's life and its environment.
struct ListContext
{
    JobListModel &list;
    ListSelection &selection;
    PointerState &pointer;
    Dialogs &dialogs;
    ProgramLife &life;
    Environment &environment;
    QWidget *dialogOwner = nullptr; // the window that file pickers belong to
    // The error report's location text of one of the window's handlers.
    std::function<QString(const QString &procedure)> location;
    // Whether a file a folder walk meets is an earlier output of the program.
    OwnOutputTest isOwnOutput;
    // Shows a short note in the window's status line, with more in its tip:
    // what an addition left out, without a box to dismiss.
    std::function<void(const QString &note, const QString &details)> showNote;
};
