#include "window/JoinCommand.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/Environment.h"
#include "base/FileHelpers.h"
#include "base/PointerState.h"
#include "base/Settings.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "join/JoinEngine.h"
#include "window/ProgressBar.h"
#include "window/ExistingOutput.h"
#include "window/Form1Location.h"
#include "window/OutputFolder.h"

#include <QDir>
#include <QLineEdit>

namespace {

class WindowHost : public JoinHost
{
public:
    WindowHost(const JoinContext &context, JoinCommand &command, const bool &stopRequested, JoinOptions options)
        : m_context(context), m_command(command), m_stopRequested(stopRequested), m_options(std::move(options))
    {
    }

    int itemCount() const override { return m_context.list.count(); }
    QString itemText(int position) const override { return m_context.list.text(position); }
    // The field keeps what the user typed; the join gets the folder it means.
    QString outputFolderText() const override { return OutputFolderPath(m_context.outputField.text()); }
    bool joinRunning() const override { return m_command.joinRunning(); }
    void setJoinRunning(bool running) override { m_command.setJoinRunning(running); }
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
    JoinOptions options() const override { return m_options; }
    // "Done.", what was made and the output's path, and a way to see it in
    // its folder.
    void showDone(Dialogs &dialogs, const QString &title, const JoinSummary &done) override
    {
        // Placed just as the window closed: nothing more to show.
        if (m_context.life.ending())
            return;
        const QString &outputPath = done.outputPath;
        QStringList parts{QStringLiteral("Done."), done.sentence()};
        if (!done.note.isEmpty())
            parts << done.note;
        parts << QDir::toNativeSeparators(outputPath);
        const int pressed = dialogs.choose(parts.join(QStringLiteral("\r\r")), title,
                                           {QStringLiteral("OK"), QStringLiteral("Show in &Folder")}, 0, 0);
        if (pressed == 1)
            showInFolder(dialogs, title, outputPath);
    }

private:
    // Without a file manager to ask, the path is all the user gets: said.
    void showInFolder(Dialogs &dialogs, const QString &title, const QString &outputPath)
    {
        if (!m_context.environment.showInFolder(outputPath))
            dialogs.message(QStringLiteral("No file manager could be opened to show the joined file.\r\r")
                                + QDir::toNativeSeparators(outputPath),
                            title);
    }

    const JoinContext &m_context;
    JoinCommand &m_command;
    const bool &m_stopRequested;
    JoinOptions m_options;
};

} // namespace

JoinCommand::JoinCommand(const JoinContext &context, QObject *parent) : QObject(parent), m_context(context)
{
    setObjectName(QStringLiteral("JoinCommand"));
}

JoinCommand::~JoinCommand() = default;

void JoinCommand::setJoinRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit joinRunningChanged(running);
}

std::optional<JoinOptions> JoinCommand::chooseOptions()
{
    // As the Output menu left them, read at the start of each join.
    JoinOptions options;
    options.format = Setting::outputFormat.get();
    options.reencode = Setting::reencode.get();
    options.jobs = Setting::jobs.get();
    options.book = m_context.book;
    // The join replaces only what the user agreed to replace: nothing unless
    // asked (a file put there meanwhile makes the output take the next free
    // name).
    options.replacing = JoinOptions::Replacing::Agreed;
    // A join its checks refuse replaces nothing: they speak first.
    const QString folder = OutputFolderPath(m_context.outputField.text());
    if (m_context.list.count() < 2)
        return options;
    // A folder typed that is not there yet is offered to be made; whatever
    // else stands in the way, the checks say.
    if (!folder.isEmpty() && !NameInUse(QDir::cleanPath(folder))) {
        const bool made = OfferToMakeOutputFolder(m_context.dialogs, folder);
        if (!made || m_context.life.ending())
            return std::nullopt;
    }
    if (!IsFolder(folder))
        return options;
    // The name follows the title the book will carry, the one its first file
    // suggests when the user typed none: the question below names it.
    options.suggestTitle(m_context.list.text(1), m_context.environment.probeModuleFolder());
    const QString path = folder + options.fileName();
    if (!OutputTaken(path))
        return options;
    // The file the question is about.
    const std::optional<FileIdentity> existing = IdentityOf(path, false);
    const int freeNumber = FreeOutputNumber(folder, options.fileName());
    const ExistingOutputChoice choice = AskAboutExistingOutput(m_context.dialogs, path, options.fileName(freeNumber));
    // The window may have been closed while the question showed.
    if (choice == ExistingOutputChoice::Cancel || m_context.life.ending())
        return std::nullopt;
    if (choice == ExistingOutputChoice::KeepBoth)
        options.number = freeNumber;
    else
        options.agreed = existing;
    return options;
}

void JoinCommand::PushButton2_Click()
{
    // During a join the button reads "Stop Joining".
    if (m_running) {
        Escape_KeyPress();
        return;
    }
    // A failure to choose (reported as it happens) runs no join.
    std::optional<JoinOptions> options;
    RunGuarded(m_context.dialogs, Form1Location(QStringLiteral("PushButton2_Click")),
               [&] { options = chooseOptions(); });
    if (!options)
        return;
    // Closing the window asks first (keeping the join is the default); a
    // termination signal stops the join without asking.
    Dialogs &dialogs = m_context.dialogs;
    const ProgramLife::Command joining(m_context.life, [&dialogs](ProgramLife::EndReason reason) {
        return reason == ProgramLife::EndReason::Signal
            || dialogs.confirm(QStringLiteral("A join is running. Stop it and close the window?\r\r"
                                              "Stopping removes the unfinished joined file; an earlier "
                                              "joined file stays as it is."),
                               ApplicationTitle(), QStringLiteral("&Stop and Close"), QStringLiteral("&Keep Joining"));
    });
    WindowHost host(m_context, *this, m_stopRequested, *options);
    JoinEngine engine(host, m_context.dialogs, m_context.environment,
                      Form1Location(QStringLiteral("PushButton2_Click")));
    // A join already running (another way in than this button) keeps its stop.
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
