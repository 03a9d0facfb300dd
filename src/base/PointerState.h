#pragma once

#include <QObject>

// The main window's MousePointer: 0 default, 11 hourglass (the busy state), 99 the
// custom hand. Handlers read it; the window shows it.
class PointerState : public QObject
{
    Q_OBJECT

public:
    enum : int { Default = 0, Busy = 11, Custom = 99 };

    using QObject::QObject;

    int value() const { return m_value; }
    bool isBusy() const { return m_value == Busy; }
    void setValue(int value);

signals:
    void changed(int value);

private:
    int m_value = Default;
};
