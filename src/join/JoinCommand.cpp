/*
 * Connects the main window to the join engine. Each click builds a host that reads the window's
 * job list, output field and running flag and drives its pointer and progress bar, then runs one
 * join to its end. An event filter on the window sets a flag that the host reports as abandoned,
 * and the engine polls it whenever it yields to the event loop.
 */
#include "join/JoinCommand.h"

#include "app/Form1.h"
#include "app/ProgressBar.h"
#include "app/StepTrap.h"
#include "joblist/JobListModel.h"
#include "join/JoinEngine.h"
#include "join/ShellAndWait.h"

#include <QEvent>
#include <QLineEdit>

namespace {

class ProgressBarIndicator : public ProgressIndicator
{
public:
    // Holds the bar by reference, so the bar must outlive the indicator; every call is passed
    // straight through.
    explicit ProgressBarIndicator(ProgressBar &bar) : m_bar(bar) {}
    QString text() const override { return m_bar.caption(); }
    void setText(const QString &text) override { m_bar.setCaption(text); }
    double value() const override { return m_bar.progress(); }
    void setValue(double value) override { m_bar.setProgress(value); }

private:
    ProgressBar &m_bar;
};

class WindowHost : public JoinHost
{
public:
    WindowHost(Form1 &form, const bool &windowClosed)
        : m_form(form), m_indicator(form.progressBar()), m_windowClosed(windowClosed)
    {
    }

    int itemCount() const override { return m_form.jobList().count(); }
    QString itemText(int position) const override { return m_form.jobList().text(position); }
    QString outputFolderText() const override { return m_form.outputField().text(); }
    bool joinRunning() const override { return m_form.joinRunning; }
    void setJoinRunning(bool running) override { m_form.joinRunning = running; }
    void setPointer(int value) override { m_form.setMousePointer(value); }
    ProgressIndicator &indicator() override { return m_indicator; }
    bool abandoned() const override { return m_windowClosed; }

private:
    Form1 &m_form;
    ProgressBarIndicator m_indicator;
    // A reference to the command's own flag, so a close that eventFilter sees during a join shows
    // up in abandoned() at once.
    const bool &m_windowClosed;
};

} // namespace

JoinCommand::JoinCommand(Form1 &form) : m_form(form)
{
    m_form.installEventFilter(this);
}

JoinCommand::~JoinCommand() = default;

bool JoinCommand::eventFilter(QObject *watched, QEvent *event)
{
    // The window closing ends the program; a join in progress must not hold it.
    if (watched == &m_form && event->type() == QEvent::Close && m_form.joinRunning)
        m_windowClosed = true;
    // The event is passed on untouched, so the window still closes; only the flag changes.
    return QObject::eventFilter(watched, event);
}

void JoinCommand::PushButton2_Click()
{
    // The host and engine live only for this click. A click while a join is running is turned away
    // by the engine's joinRunning check.
    WindowHost host(m_form, m_windowClosed);
    JoinEngine engine(host, m_form.dialogs(), Form1Location(QStringLiteral("PushButton2_Click")), m_source);
    engine.run();
}
