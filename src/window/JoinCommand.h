#pragma once

#include <QObject>

#include <optional>

class Dialogs;
class Environment;
class JobListModel;
class PointerState;
class ProgramLife;
class ProgressBar;
class QLineEdit;
struct BookDetails;
struct JoinOptions;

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
    // The book's details as the user set them (Output > Book Details…).
    const BookDetails &book;
};

// "Start Joining" (PushButton2) on the main window: runs the join engine with
// the window's job list, output folder, pointer, progress bar and dialogs.
// Closing the window during a join asks whether to stop it; when the program
// ends during a join (stopped, or a termination signal), the join stops its
// encoder and cleans up before the program ends. Escape during a join asks
// whether to stop it, and the program goes on; so does a click on the
// button during a join, when it reads "Stop Joining". An output file that is
// already there is replaced only when the user says so.
class JoinCommand : public QObject
{
    Q_OBJECT

public:
    JoinCommand(const JoinContext &context, QObject *parent = nullptr);
    ~JoinCommand() override;

    void PushButton2_Click();
    // Escape on the window: during a join, asks whether to stop it.
    void Escape_KeyPress();

    // True while a join runs.
    bool joinRunning() const { return m_running; }
    void setJoinRunning(bool running);

signals:
    void joinRunningChanged(bool running);

private:
    // The join's options, with the output's name when one is already there
    // and the user keeps it; nothing when the user cancels.
    std::optional<JoinOptions> chooseOptions();

    JoinContext m_context;
    bool m_running = false;
    // The user chose to stop the running join.
    bool m_stopRequested = false;
    // The stop question is showing.
    bool m_asking = false;
};
