#include "join/JoinEngine.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/Environment.h"
#include "base/PointerState.h"
#include "base/Posix.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "join/EncoderTool.h"
#include "join/JoinFiles.h"
#include "join/MediaProbe.h"
#include "join/ShellAndWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kTwoParts = QStringLiteral("\r\r");
constexpr int kTailLines = 6;
constexpr qint64 kTailBytes = 16 * 1024;
// One AAC frame: the output may differ from the inputs' total by one frame
// per input and one more (encoder delay and padding).
constexpr double kFrameSamples = 1024;

// Paths handed to the encoder are absolute: a relative one would be read
// from the list file's folder, and one starting with "-" taken for an option.
QString ForTool(const QString &path)
{
    return QFileInfo(path).isRelative() ? QDir::current().absoluteFilePath(path) : path;
}

QString StartFailureText(int number)
{
    switch (number) {
    case AppError::FileNotFound:
        return QStringLiteral("file not found");
    case AppError::PermissionDenied:
        return QStringLiteral("permission denied");
    default:
        return QStringLiteral("error %1").arg(number);
    }
}

// Runs one step whose failure stops the join with a message: the text is
// what went wrong, followed by the failure's own description.
template<typename F>
bool StopOnFailure(QString &failure, const QString &what, F &&action)
{
    try {
        std::forward<F>(action)();
        return true;
    } catch (...) {
        failure = what + kTwoParts + StepTrap::describeCurrentException();
        return false;
    }
}

} // namespace

struct JoinEngine::Run
{
    QString temp;
    QString toolPath;
    QString listPath;
    QString logPath;
    QString outputPath;
    QString encoderName;
    QByteArray tool;
    QStringList copies;
    QByteArray list;
    int inputs = 0;
    double inputSeconds = 0;
    // An old output that could not be deleted: not ours to remove.
    std::optional<FileIdentity> leftOutput;
    bool encoderStarted = false;
    QString failure;
};

ListJoinHost::ListJoinHost(QStringList items, QString folder, ProgressIndicator &indicator, const ProgramLife *life)
    : m_items(std::move(items)), m_folder(std::move(folder)), m_indicator(indicator), m_life(life)
{
}

bool ListJoinHost::abandoned() const
{
    return m_life && m_life->ending();
}

JoinEngine::JoinEngine(JoinHost &host, Dialogs &dialogs, const Environment &environment, QString location)
    : m_host(host), m_dialogs(dialogs), m_environment(environment), m_location(std::move(location))
{
}

bool JoinEngine::yieldAndGoOn()
{
    DoEvents();
    return !m_host.abandoned();
}

JoinOutcome JoinEngine::run()
{
    if (m_host.joinRunning()) // [100]
        return JoinOutcome::Ignored;
    m_host.setJoinRunning(true); // [102]

    StepTrap trap(m_dialogs, m_location);
    const QString title = ApplicationTitle();

    // The checks: one message, and nothing else changes.
    int messageStep = 0;
    QString refusal;
    if (trap.test(104, [&] { return m_host.itemCount() == 0; })) {
        messageStep = 196;
        refusal = QStringLiteral("No files added.");
    } else if (trap.test(106, [&] { return m_host.itemCount() == 1; })) {
        messageStep = 194;
        refusal = QStringLiteral("Must be at least 2 files to join.");
    } else if (trap.test(108, [&] { return !IsFolder(m_host.outputFolderText()); })) {
        messageStep = 192;
        refusal = QStringLiteral("Folder does not exist. Please select another folder.");
    }
    if (!refusal.isEmpty()) {
        trap.run(messageStep, [&] { m_dialogs.message(refusal, title); });
        trap.run(198, [&] { m_host.setJoinRunning(false); });
        return JoinOutcome::Refused;
    }

    Run run;
    if (prepare(trap, run) && collectInputs(trap, run))
        encode(trap, run);

    if (m_host.abandoned()) {
        // Copies that no encoder reads yet need not outlive us.
        if (!run.encoderStarted)
            for (const QString &copy : std::as_const(run.copies))
                ::unlink(QFile::encodeName(copy).constData());
        return JoinOutcome::Abandoned;
    }

    cleanUp(trap, run);
    trap.run(184, [&] { m_host.setPointer(PointerState::Default); });
    trap.run(186, [&] { m_host.indicator().setValue(0); });
    trap.run(188, [&] { m_host.indicator().setText(QString::fromLatin1(kIdleProgressCaption)); });
    const bool joined = run.failure.isEmpty();
    if (!m_host.abandoned()) {
        trap.run(190, [&] {
            if (joined)
                m_dialogs.message(QStringLiteral("Done."), title);
            else
                m_dialogs.warning(run.failure, title);
        });
    }
    trap.run(198, [&] { m_host.setJoinRunning(false); });
    return joined ? JoinOutcome::Joined : JoinOutcome::Failed;
}

bool JoinEngine::prepare(StepTrap &trap, Run &run)
{
    if (!yieldAndGoOn()) // [110]
        return false;
    trap.run(110, [&] { m_host.setPointer(PointerState::Busy); });

    QString width;
    trap.run(112, [&] { width = m_environment.addressWidth().value_or(GetAddressWidth()); });
    const QString slot = SlotForWidth(width); // [114]
    std::optional<CarriedBuild> build;
    trap.run(slot == QLatin1String("64") ? 116 : 118,
             [&] { build = LoadCarriedBuild(m_environment.encoderSlotRoot(), slot); });
    if (!build) {
        run.failure = QStringLiteral("This program carries no encoder for a %1-bit system, so it cannot join files.")
                          .arg(slot);
        return false;
    }
    run.tool = build->tool;
    run.encoderName = build->encoderName;

    if (!yieldAndGoOn()) // [120]
        return false;
    if (!StopOnFailure(run.failure, QStringLiteral("The encoder cannot be placed in the temporary folder."), [&] {
            run.temp = TemporaryFolder();
            run.toolPath = TemporaryPath(run.temp, ToolFileName());
            ProvisionTool(run.toolPath, run.tool);
        }))
        return false;
    run.listPath = TemporaryPath(run.temp, listName());
    run.logPath = TemporaryPath(run.temp, logName());

    trap.run(122, [&] { m_host.setPointer(PointerState::Busy); });
    return true;
}

bool JoinEngine::collectInputs(StepTrap &trap, Run &run)
{
    trap.run(124, [&] { run.outputPath = m_host.outputFolderText() + outputName(); });
    m_outputPath = run.outputPath;
    const std::optional<FileIdentity> output = IdentityOf(run.outputPath, false);

    int count = 0;
    trap.run(136, [&] { count = m_host.itemCount(); });
    for (int i = 1; i <= count; ++i) {
        QString item;
        trap.run(138, [&] { item = m_host.itemText(i); });

        // Every input is checked before anything of the user's is touched:
        // the encoder would skip a bad one and still end well.
        const AudioLength length = MeasureAudio(item, MeasureMode::CheckFirstFrame, m_environment.probeModuleFolder());
        if (!length.ok) {
            run.failure = QStringLiteral("This file cannot be joined: %1.").arg(length.problem) + kTwoParts + item;
            return false;
        }
        if (output && IdentityOf(item, true) == output) {
            run.failure = QStringLiteral("This file is the output file itself, which the join replaces. "
                                         "Please remove it from the list or choose another folder.")
                          + kTwoParts + item;
            return false;
        }
        run.inputSeconds += length.seconds;

        QString input = item; // [148]
        if (NeedsCopy(item)) { // [138] to [146]
            if (!StopOnFailure(run.failure, QStringLiteral("A copy of this file cannot be made:") + kTwoParts + item,
                               [&] { input = MakeTemporaryCopy(item, run.temp, CopyName(item)); }))
                return false;
            run.copies << input;
        }

        trap.run(150, [&] { m_host.indicator().setValue(double(i) / m_host.itemCount() * 100); });
        trap.run(152, [&] { m_host.indicator().setText(QStringLiteral("Processing: ") + GetFileName(input)); });
        if (!yieldAndGoOn()) // [154]
            return false;
        run.list += "file '" + QFile::encodeName(ForTool(input)) + "'\r\n"; // [156]
    }
    run.inputs = count;
    return true;
}

void JoinEngine::encode(StepTrap &trap, Run &run)
{
    // The old output goes only now, when every input has passed.
    DeleteFileQuietly(run.outputPath); // [126]
    run.leftOutput = IdentityOf(run.outputPath, false);

    run.list.chop(2); // [162]
    if (!StopOnFailure(run.failure, QStringLiteral("The list file cannot be written."),
                       [&] { WriteFileReplacing(run.listPath, run.list, 0600); })) // [164]
        return;
    trap.run(166, [&] {
        m_host.indicator().setText(
            QStringLiteral("Joining %1 file(s).. please wait.").arg(m_host.itemCount()));
    });
    if (!yieldAndGoOn()) // [168]
        return;

    const QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-f"),    QStringLiteral("concat"),
                                QStringLiteral("-safe"),    QStringLiteral("0"),     QStringLiteral("-i"),
                                ForTool(run.listPath),      QStringLiteral("-acodec"), run.encoderName,
                                ForTool(run.outputPath)};
    WaitOptions options;
    options.outputFile = run.logPath;
    options.abandon = [this] { return m_host.abandoned(); };
    std::optional<int> exitCode;
    run.encoderStarted = true;
    trap.run(174, [&] {
        ProgressIndicator &bar = m_host.indicator();
        exitCode = ShellAndWait(ForTool(run.toolPath), arguments, 0, &bar, bar.text(),
                                static_cast<int>(std::nearbyint(bar.value())), m_host.itemCount(), options);
    });
    if (m_host.abandoned())
        return;
    if (!exitCode)
        run.failure = QStringLiteral("The wait for the encoder failed.");
    else
        verify(run, *exitCode);
}

void JoinEngine::verify(Run &run, int exitCode)
{
    QString reason;
    bool withOutput = true;
    if (exitCode < 0) {
        reason = QStringLiteral("The encoder could not be started (%1).")
                     .arg(StartFailureText(exitCode - kStartFailureBase));
        withOutput = false;
    } else if (exitCode != 0) {
        reason = QStringLiteral("The encoder stopped with an error (exit code %1).").arg(exitCode);
    } else {
        const AudioLength joined = MeasureAudio(run.outputPath, MeasureMode::DecodeAll, m_environment.probeModuleFolder());
        const double tolerance = joined.ok ? (run.inputs + 1) * kFrameSamples / joined.sampleRate : 0;
        if (!joined.ok)
            reason = QStringLiteral("The joined file is not usable: %1.").arg(joined.problem);
        else if (std::abs(joined.seconds - run.inputSeconds) > tolerance)
            reason = QStringLiteral("The joined file is %1 seconds long, but the files add up to %2 seconds.")
                         .arg(joined.seconds, 0, 'f', 2)
                         .arg(run.inputSeconds, 0, 'f', 2);
    }
    if (reason.isEmpty())
        return;

    run.failure = QStringLiteral("Joining failed. ") + reason;
    const QStringList tail = withOutput ? LastLines(run.logPath, kTailLines, kTailBytes) : QStringList();
    if (!tail.isEmpty())
        run.failure += kTwoParts + QStringLiteral("The encoder's last messages:\r\n") + tail.join(QStringLiteral("\r\n"));

    // A partial output is removed, but only one that this join wrote.
    const std::optional<FileIdentity> now = IdentityOf(run.outputPath, false);
    if (now && now != run.leftOutput)
        ::unlink(QFile::encodeName(run.outputPath).constData());
}

void JoinEngine::cleanUp(StepTrap &trap, Run &run)
{
    for (const QString &copy : std::as_const(run.copies)) // [176] to [180]
        trap.run(178, [&] { DeleteFileQuietly(copy); });
    if (!run.toolPath.isEmpty()) {
        trap.run(182, [&] { DeleteFileQuietly(run.toolPath); });
        trap.run(182, [&] { DeleteFileQuietly(run.logPath); });
    }
}
