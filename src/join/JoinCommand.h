#pragma once

#include "join/EncoderTool.h"

#include <QObject>

class Form1;

// "Start Joining" (PushButton2) on the main window: runs the join engine with
// the window's job list, output folder, pointer, progress bar and dialogs.
// Closing the window during a join ends the join at once, leaving a running
// encoder to finish by itself.
class JoinCommand : public QObject
{
    Q_OBJECT

public:
    explicit JoinCommand(Form1 &form);
    ~JoinCommand() override;

    void PushButton2_Click();

    // Where the carried encoder builds are taken from (tests use their own).
    void setEncoderSource(const EncoderSource &source) { m_source = source; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Form1 &m_form;
    EncoderSource m_source;
    bool m_windowClosed = false;
};
