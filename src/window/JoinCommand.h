#pragma once

#include <QObject>

class Dialogs;
class Environment;
class JobListModel;
class PointerState;
class ProgramLife;
class ProgressBar;
class QLineEdit;

// What "Start Joining" works with on the window.
struct JoinContext
{
    JobListModel &list;
    QLineEdit &outputField;
    ProgressBar &progressBar;
    PointerState &pointer;
    Dialogs &dialogs;
    Environment &environment;
    ProgramLife &life;
};

// "Start Joining" (PushButton2) on the main window: runs the join engine with
// the window's job list, output folder, pointer, progress bar and dialogs.
// Closing the window during a join asks whether to stop it; when the program
// ends during a join (stopped, or a termination signal), the join stops its
// encoder and cleans up before the program ends.
class JoinCommand : public QObject
{
    Q_OBJECT

public:
    JoinCommand(const JoinContext &context, QObject *parent = nullptr);
    ~JoinCommand() override;

    void PushButton2_Click();

    // True while a join runs: a second click is ignored.
    bool joinRunning() const { return m_running; }
    void setJoinRunning(bool running) { m_running = running; }

private:
    JoinContext m_context;
    bool m_running = false;
};
