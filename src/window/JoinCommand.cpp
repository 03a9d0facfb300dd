#include "window/JoinCommand.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/PointerState.h"
#include "base/Settings.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "join/JoinEngine.h"
#include "window/ProgressBar.h"
#include "window/Form1Location.h"

#include <QLineEdit>

namespace {

class WindowHost : public JoinHost
{
public:
    WindowHost(const JoinContext &context, bool &running, const bool &stopRequested)
        : m_context(context), m_running(running), m_stopRequested(stopRequested)
    {
    }

    int itemCount() const override { return m_context.list.count(); }
    QString itemText(int position) const override { return m_context.list.text(position); }
    // The field keeps what the user typed; the join gets the folder it means.
    QString outputFolderText() const override { return OutputFolderPath(m_context.outputField.text()); }
    bool joinRunning() const override { return m_running; }
    void setJoinRunning(bool running) override { m_running = running; }
    void setPointer(int value) override { m_context.pointer.setValue(value); }
    // The bar shows the whole join's share, which only goes forward.
    void showProgress(const ProgressReport &report) override
    {
        m_context.progressBar.setProgress(report.share * 100);
        m_context.progressBar.setCaption(report.text);
    }
    bool abandoned() const override { return m_context.life.ending() || m_stopRequested; }
    bool stopRequested() const override { return m_stopRequested && !m_context.life.ending(); }
    QString stopHint() const override { return QStringLiteral("press Escape to stop"); }
    // As the Output menu left them, read at the start of each join.
    JoinOptions options() const override
    {
        JoinOptions options;
        options.format = JoinOptions::formatFromWord(Setting::outputFormat()).value_or(JoinOptions::Format::Aac);
        options.reencode = Setting::reencode();
        return options;
    }

private:
    const JoinContext &m_context;
    bool &m_running;
    const bool &m_stopRequested;
};

} // namespace

JoinCommand::JoinCommand(const JoinContext &context, QObject *parent) : QObject(parent), m_context(context)
{
    setObjectName(QStringLiteral("JoinCommand"));
}

JoinCommand::~JoinCommand() = default;

void JoinCommand::PushButton2_Click()
{
    // Closing the window asks first (keeping the join is the default); a
    // termination signal stops the join without asking.
    Dialogs &dialogs = m_context.dialogs;
    const ProgramLife::Command joining(m_context.life, [&dialogs](ProgramLife::EndReason reason) {
        return reason == ProgramLife::EndReason::Signal
               || dialogs.confirm(QStringLiteral("A join is running. Stop it and close the window?\r\r"
                                                 "Stopping removes the unfinished joined file; an earlier "
                                                 "joined file stays as it is."),
                                  ApplicationTitle(), QStringLiteral("&Stop and Close"),
                                  QStringLiteral("&Keep Joining"));
    });
    WindowHost host(m_context, m_running, m_stopRequested);
    JoinEngine engine(host, m_context.dialogs, m_context.environment, Form1Location(QStringLiteral("PushButton2_Click")));
    // A click during a join is ignored and leaves that join's stop alone.
    if (engine.run() != JoinOutcome::Ignored)
        m_stopRequested = false;
}

void JoinCommand::Escape_KeyPress()
{
    // Once asked or already stopping, a further Escape does nothing; the
    // question itself takes Escape as its "No".
    if (!m_running || m_stopRequested || m_asking)
        return;
    m_asking = true;
    const bool stop = m_context.dialogs.confirm(QStringLiteral("Stop joining?"), ApplicationTitle(),
                                                QStringLiteral("&Yes"), QStringLiteral("&No"));
    m_asking = false;
    // The join may have ended while the question showed.
    if (stop && m_running)
        m_stopRequested = true;
}
