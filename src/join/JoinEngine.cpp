#include "join/JoinEngine.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/Environment.h"
#include "base/PointerState.h"
#include "base/Posix.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "join/ChannelLayout.h"
#include "join/EncoderTool.h"
#include "join/InputStamp.h"
#include "join/JoinFiles.h"
#include "join/JoinProgress.h"
#include "join/MediaProbe.h"
#include "join/RunEnding.h"
#include "join/Mp4Output.h"
#include "join/ShellAndWait.h"
#include "join/StreamCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QString kTwoParts = QStringLiteral("\r\r");
constexpr int kTailLines = 6;
constexpr qint64 kTailBytes = 16 * 1024;
// The AAC encoder's fixed delay, and its frame: a good join decodes to the
// inputs' total plus the delay, padded up to a whole frame.
constexpr qint64 kEncoderDelay = 1024;
constexpr qint64 kFrameSamples = 1024;
// The bit rates the join asks of the encoder.
constexpr qint64 kMinBitRate = 32000;
constexpr qint64 kMaxBitRate = 320000;
// Sample rates the AAC encoder takes, rising.
constexpr int kEncoderRates[] = {7350, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};

// Paths handed to the encoder are absolute: a relative one would be read
// from the list file's folder, and one starting with "-" taken for an option.
QString ForTool(const QString &path)
{
    return QFileInfo(path).isRelative() ? QDir::current().absoluteFilePath(path) : path;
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

// The output's sample rate: the highest input rate, or the next rate the
// encoder takes above it.
int OutputRate(int highest)
{
    for (int rate : kEncoderRates)
        if (rate >= highest)
            return rate;
    return kEncoderRates[std::size(kEncoderRates) - 1];
}

// An input's decoded length at the output's rate: a resampled input gives
// its length at the new rate, rounded up.
qint64 SamplesAtRate(const AudioLength &input, int rate)
{
    return input.sampleRate == rate ? input.samples : (input.samples * rate + input.sampleRate - 1) / input.sampleRate;
}

// Measures a file on a thread of its own while the event loop is served: a
// long file must not hold the window. A true stop() ends the measuring early
// (the result is then not ok).
AudioLength MeasureOffThread(const QString &path, MeasureMode mode, const QString &moduleFolder,
                             const std::function<bool()> &stop)
{
    std::atomic<bool> stopping{false};
    return RunServingEvents([&] { return MeasureAudio(path, mode, moduleFolder, &stopping); },
                            [&] {
                                if (stop())
                                    stopping = true;
                            });
}

// Raises the limit of open files, which the tool inherits, so that it can
// hold count files open at once.
void AllowOpenFiles(qsizetype count)
{
    struct rlimit files;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
        && files.rlim_cur < rlim_t(count) + 64) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, rlim_t(count) + 64);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

} // namespace

struct JoinEngine::Run
{
    struct Input
    {
        QString item; // as the list shows it
        QString path; // what the encoder reads: the item or its copy
        AudioLength facts;
        InputStamp stamp; // the item before its first look
    };

    std::unique_ptr<JoinFolder> folder;
    QString toolPath;
    UniqueFd tool;
    QByteArray toolBytes;
    QString encoderName;
    JoinOptions::Format format = JoinOptions::Format::Aac;
    QString outputPath;
    QString temporaryOutput;
    std::optional<FileIdentity> temporaryIdentity;
    QList<Input> inputs;
    // The inputs' frames are copied, not re-encoded.
    bool copy = false;
    // The output's form: converted when the inputs differ.
    bool convert = false;
    int rate = 0;
    int channels = 0;
    QString layout;
    qint64 bitRate = 0;
    bool encoderStarted = false;
    // How the last run of the encoder ended.
    WaitEnding ending;
    // Per input, in list order: the samples (at the output's rate) it gives
    // the output; filled once the output passed its length check. Chapters
    // start where the earlier inputs' samples end.
    QList<qint64> contributions;
    // Copied frames into an MP4 output: the encoder writes it at once, as
    // the frames' counts give the chapters before it runs.
    std::optional<Mp4Extras> mp4;
    // The checked output took the old one's place: the join is done, even if
    // a stop comes after.
    bool replaced = false;
    QString failure;
};

// Measures the inputs on threads of their own (one per core), in list
// order: their first look while the list is gone through, and a full decode
// while the encoder runs, where a damaged frame anywhere fails the join and
// the decoded lengths give the output's exact expected length. Once an input
// fails, no later one is started.
class JoinEngine::InputCheck
{
public:
    InputCheck(QStringList paths, MeasureMode mode, QString moduleFolder)
        : m_paths(std::move(paths)), m_mode(mode), m_moduleFolder(std::move(moduleFolder)),
          m_results(m_paths.size()), m_ready(m_paths.size(), false)
    {
        const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
        const qsizetype workers = std::clamp<qsizetype>(m_paths.size(), 1, cores);
        m_working = static_cast<int>(workers);
        for (qsizetype w = 0; w < workers; ++w)
            m_threads.emplace_back([this] { work(); });
    }
    ~InputCheck()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    InputCheck(const InputCheck &) = delete;
    InputCheck &operator=(const InputCheck &) = delete;

    // Waits for input i's result, yielding; false when stop() said to stop
    // first.
    bool waitFor(qsizetype i, const std::function<bool()> &stop)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_readyChanged.wait_for(lock, std::chrono::milliseconds(10), [&] { return bool(m_ready[i]); })) {
            lock.unlock();
            DoEvents();
            if (stop()) {
                m_stop = true;
                return false;
            }
            lock.lock();
        }
        return true;
    }
    // Waits for the end, yielding; stops early when stop() says so.
    void finish(const std::function<bool()> &stop)
    {
        while (m_finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            DoEvents();
            if (stop())
                m_stop = true;
        }
    }
    // The first input that failed, or -1.
    int damaged() const { return m_damaged; }
    const AudioLength &result(qsizetype i) const { return m_results[i]; }

private:
    // Takes the next input until all are done or one failed.
    void work()
    {
        for (qsizetype i = m_next++; i < m_paths.size() && !m_stop && m_damaged < 0; i = m_next++) {
            m_results[i] = MeasureAudio(m_paths[i], m_mode, m_moduleFolder, &m_stop);
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_ready[i] = true;
            }
            m_readyChanged.notify_all();
            if (!m_results[i].ok && !m_stop) {
                // The earliest failure in list order is the one reported.
                int seen = m_damaged;
                while ((seen < 0 || seen > i) && !m_damaged.compare_exchange_weak(seen, static_cast<int>(i))) {
                }
            }
        }
        if (--m_working == 0)
            m_allDone.set_value();
    }

    const QStringList m_paths;
    const MeasureMode m_mode;
    const QString m_moduleFolder;
    std::vector<AudioLength> m_results;
    std::mutex m_mutex;
    std::condition_variable m_readyChanged;
    std::vector<bool> m_ready; // under m_mutex
    std::atomic<bool> m_stop{false};
    std::atomic<qsizetype> m_next{0};
    std::atomic<int> m_working{0};
    std::promise<void> m_allDone;
    std::future<void> m_finished = m_allDone.get_future();
    std::atomic<int> m_damaged{-1};
    std::vector<std::thread> m_threads;
};

QString JoinOptions::formatWord(Format format)
{
    switch (format) {
    case Format::M4a:
        return QStringLiteral("m4a");
    case Format::M4b:
        return QStringLiteral("m4b");
    case Format::Aac:
        break;
    }
    return QStringLiteral("aac");
}

std::optional<JoinOptions::Format> JoinOptions::formatFromWord(const QString &word)
{
    for (Format format : {Format::Aac, Format::M4a, Format::M4b}) {
        if (word == formatWord(format))
            return format;
    }
    return std::nullopt;
}

ListJoinHost::ListJoinHost(QStringList items, QString folder, ProgressIndicator &indicator, const ProgramLife *life,
                           JoinOptions options)
    : m_items(std::move(items)), m_folder(std::move(folder)), m_indicator(indicator), m_life(life),
      m_options(options)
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
    if (prepare(trap, run) && collectInputs(trap, run) && prepareOutput(run))
        encode(trap, run);

    // Stopped or not, nothing of the join's own stays behind.
    cleanUp(trap, run);
    m_copiedFrames = run.copy;
    // The program is ending: nothing more to show.
    if (m_host.abandoned() && !m_host.stopRequested()) {
        trap.run(198, [&] { m_host.setJoinRunning(false); });
        return JoinOutcome::Stopped;
    }

    trap.run(184, [&] { m_host.setPointer(PointerState::Default); });
    trap.run(186, [&] { m_host.indicator().setValue(0); });
    trap.run(188, [&] { m_host.indicator().setText(QString::fromLatin1(kIdleProgressCaption)); });
    // A failure found before the stop is worth more than "stopped".
    const bool stopped = m_host.stopRequested() && !run.replaced && run.failure.isEmpty();
    const bool joined = !stopped && run.failure.isEmpty();
    trap.run(190, [&] {
        if (stopped)
            m_dialogs.message(QStringLiteral("Joining stopped."), title);
        else if (joined)
            m_dialogs.message(QStringLiteral("Done."), title);
        else
            m_dialogs.warning(run.failure, title);
    });
    trap.run(198, [&] { m_host.setJoinRunning(false); });
    if (stopped)
        return JoinOutcome::Stopped;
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
    run.toolBytes = build->tool;
    run.encoderName = build->encoderName;

    if (!yieldAndGoOn()) // [120]
        return false;
    if (!StopOnFailure(run.failure, QStringLiteral("The encoder cannot be placed in the temporary folder."),
                       [&] { placeTool(run); }))
        return false;

    trap.run(122, [&] { m_host.setPointer(PointerState::Busy); });
    return true;
}

void JoinEngine::placeTool(Run &run)
{
    const QString temp = TemporaryFolder();
    RemoveLeftJoinFolders(temp);
    run.folder = std::make_unique<JoinFolder>(temp);
    if (!run.folder->allowsPrograms()) {
        // A temporary folder mounted noexec: the user's cache folder instead.
        run.folder.reset();
        QString cache;
        QString problem;
        try {
            cache = CacheJoinParent();
            RemoveLeftJoinFolders(cache);
            run.folder = std::make_unique<JoinFolder>(cache);
            if (!run.folder->allowsPrograms()) {
                run.folder.reset();
                problem = QStringLiteral("%1 does not allow programs to run either").arg(cache);
            }
        } catch (const AppError &e) {
            problem = e.description();
        }
        if (!run.folder)
            throw AppError(QStringLiteral("Programs may not run from the temporary folder %1 (its file system is "
                                          "mounted noexec), and the folder in the cache cannot be used: %2. Please "
                                          "set TEMP to a folder where programs may run.")
                               .arg(temp, problem),
                           AppError::PermissionDenied);
    }
    run.toolPath = run.folder->file(ToolFileName());
    run.tool = ProvisionTool(run.toolPath, run.toolBytes);
}

bool JoinEngine::collectInputs(StepTrap &trap, Run &run)
{
    trap.run(124, [&] {
        run.format = m_host.options().format;
        run.outputPath = m_host.outputFolderText() + outputName(run.format);
    });
    m_outputPath = run.outputPath;
    const std::optional<FileIdentity> output = IdentityOf(run.outputPath, false);

    int count = 0;
    trap.run(136, [&] { count = m_host.itemCount(); });
    QStringList items;
    for (int i = 1; i <= count; ++i) {
        QString item;
        trap.run(138, [&] { item = m_host.itemText(i); });
        items << item;
    }
    // Each input as it is before it is read: a later failure can then tell
    // whether it changed underneath the join.
    QList<InputStamp> stamps;
    for (const QString &item : std::as_const(items))
        stamps << StampOf(item);
    // Every input is checked before the encoder starts: the encoder would
    // skip a bad one and still end well. The checks run ahead of the list.
    InputCheck firstLook(items, MeasureMode::CheckFirstFrame, m_environment.probeModuleFolder());
    for (int i = 1; i <= count; ++i) {
        Run::Input input;
        input.item = items[i - 1];
        input.stamp = stamps[i - 1];
        if (!firstLook.waitFor(i - 1, [this] { return m_host.abandoned(); }) || m_host.abandoned())
            return false;
        input.facts = firstLook.result(i - 1);
        if (!input.facts.ok) {
            run.failure = QStringLiteral("This file cannot be joined: %1.").arg(input.facts.problem) + kTwoParts
                          + input.item;
            return false;
        }
        if (output && IdentityOf(input.item, true) == output) {
            run.failure = QStringLiteral("This file is the output file itself, which the join replaces. "
                                         "Please remove it from the list or choose another folder.")
                          + kTwoParts + input.item;
            return false;
        }

        input.path = input.item; // [148]
        if (NeedsCopy(input.item)) { // [138] to [146]
            if (!StopOnFailure(run.failure, QStringLiteral("A copy of this file cannot be made:") + kTwoParts + input.item,
                               [&] { input.path = MakeTemporaryCopy(input.item, run.folder->path(), CopyName(input.item)); }))
                return false;
        }
        input.path = ForTool(input.path);

        // Of the list as it was at the start: the user may edit it meanwhile.
        trap.run(150, [&] { m_host.indicator().setValue(double(i) / count * 100); });
        trap.run(152, [&] { m_host.indicator().setText(QStringLiteral("Processing: ") + GetFileName(input.path)); });
        run.inputs << input;
        if (!yieldAndGoOn()) // [154]
            return false;
    }

    // Inputs of one AAC form are joined as they are, unless re-encoding is
    // asked for.
    QList<AudioLength> facts;
    for (const Run::Input &input : std::as_const(run.inputs))
        facts << input.facts;
    run.copy = !m_host.options().reencode && CanCopyFrames(facts);

    // One decoder for all only when all are alike and the encoder takes them
    // as they are; otherwise each is decoded by its own and converted.
    const AudioLength &first = run.inputs.first().facts;
    int highestRate = 0;
    for (const Run::Input &input : std::as_const(run.inputs)) {
        run.convert = run.convert || !input.facts.sameStreamAs(first);
        highestRate = std::max(highestRate, input.facts.sampleRate);
        run.channels = std::max(run.channels, input.facts.channels);
        run.bitRate = std::max(run.bitRate, input.facts.bitRate);
    }
    run.rate = OutputRate(highestRate);
    const OutputLayout layout = LayoutFor(facts);
    run.layout = layout.name;
    run.channels = std::max(run.channels, layout.channels);
    // Channels in places AAC has no configuration for would be written in
    // another's places: they are put in the layout's first.
    const bool otherPlaces = first.channels > 1 && first.channelMask != 0 && first.channelMask != layout.mask;
    run.convert = !run.copy && (run.convert || run.rate != first.sampleRate || otherPlaces);
    if (run.copy)
        run.rate = first.sampleRate;
    // The encoder's range: its own limit per channel (6144 bits a frame) and ours.
    const qint64 encoderMax = 6144LL * run.rate / kFrameSamples * std::max(run.channels, 1);
    if (run.bitRate > 0)
        run.bitRate = std::clamp(run.bitRate, kMinBitRate, std::min(kMaxBitRate, encoderMax));
    return true;
}

bool JoinEngine::prepareOutput(Run &run)
{
    // [126] The old output stays until a checked one replaces it; a folder in
    // its place would make that impossible, so say so before any work.
    struct stat st;
    if (::stat(QFile::encodeName(run.outputPath).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        run.failure = QStringLiteral("The output folder holds a folder named %1, so the joined file cannot be "
                                     "put there. Please rename that folder or choose another output folder.")
                          .arg(outputName(run.format))
                      + kTwoParts + run.outputPath;
        return false;
    }
    return StopOnFailure(run.failure, QStringLiteral("The joined file cannot be written into the output folder."), [&] {
        run.temporaryOutput = CreateTemporaryOutput(run.outputPath);
        run.temporaryIdentity = IdentityOf(run.temporaryOutput, false);
        run.folder->recordOutput(run.temporaryOutput);
    });
}

QStringList JoinEngine::encoderArguments(Run &run)
{
    QStringList arguments = ToolArguments();
    // How far the encoder got, read at each poll.
    arguments << QStringLiteral("-progress") << QStringLiteral("file:") + run.folder->file(progressName());
    if (!run.convert) {
        QByteArray list;
        for (const Run::Input &input : std::as_const(run.inputs))
            list += ListLine(input.path) + "\r\noption format_whitelist "
                    + (run.copy ? QByteArrayLiteral("aac") : input.facts.format.toLatin1()) + "\r\n"; // [156]
        list.chop(2); // [162]
        const QString listPath = run.folder->file(listName());
        WriteFileReplacing(listPath, list, 0600); // [164]
        // Inputs are local files, each read as the format its check found:
        // no input can make the encoder open another path.
        arguments << QStringLiteral("-protocol_whitelist") << QStringLiteral("file") << QStringLiteral("-f")
                  << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0") << QStringLiteral("-i")
                  << listPath;
        if (run.mp4)
            arguments << Mp4InputArguments(*run.mp4);
        else
            arguments << QStringLiteral("-map") << QStringLiteral("0:a:0");
    } else {
        // Each input through its own decoder, converted to the output's rate
        // and channels, then joined; the graph goes in a file, as a thousand
        // inputs make it long.
        QByteArray graph;
        QByteArray joined;
        const QByteArray format = "aresample=" + QByteArray::number(run.rate) + ",aformat=sample_fmts=fltp:channel_layouts="
                                  + run.layout.toLatin1();
        for (qsizetype i = 0; i < run.inputs.size(); ++i) {
            const Run::Input &input = run.inputs[i];
            arguments << ToolInput(input.facts.format, input.path);
            const QByteArray n = QByteArray::number(i);
            // The stream the checks measured: the default one, where a file has several.
            graph += "[" + n + ":" + QByteArray::number(input.facts.streamIndex) + "]" + format + "[a" + n + "];\n";
            joined += "[a" + n + "]";
        }
        graph += joined + "concat=n=" + QByteArray::number(run.inputs.size()) + ":v=0:a=1[out]\n";
        const QString graphPath = run.folder->file(graphName());
        WriteFileReplacing(graphPath, graph, 0600);
        arguments << QStringLiteral("-filter_complex_script") << graphPath << QStringLiteral("-map")
                  << QStringLiteral("[out]");
        // Every input is open at once.
        AllowOpenFiles(run.inputs.size());
    }
    if (run.copy)
        arguments << QStringLiteral("-c:a") << QStringLiteral("copy");
    else
        arguments << QStringLiteral("-c:a") << run.encoderName;
    if (run.bitRate > 0 && !run.copy)
        arguments << QStringLiteral("-b:a") << QString::number(run.bitRate);
    if (run.mp4)
        arguments << Mp4OutputArguments(*run.mp4, run.format == JoinOptions::Format::M4b, QStringLiteral("0:a:0"), 1,
                                        ForTool(run.temporaryOutput), run.rate);
    else
        arguments << QStringLiteral("-f") << QStringLiteral("adts") << QStringLiteral("file:") + ForTool(run.temporaryOutput);
    return arguments;
}

// The MP4 inputs' frames, unchanged, in ADTS files of the join's folder: the
// list then joins files of one kind.
bool JoinEngine::rewriteAsAdts(Run &run, const WaitOptions &wait)
{
    QList<qsizetype> pending;
    for (qsizetype i = 0; i < run.inputs.size(); ++i) {
        if (!IsAdts(run.inputs[i].facts))
            pending << i;
    }
    // Many files in one run of the tool: starting it costs more than a
    // rewrite does. A failed run is repeated a file at a time, to name the
    // file that failed.
    constexpr qsizetype kFilesPerRun = 64;
    for (qsizetype from = 0; from < pending.size(); from += kFilesPerRun) {
        const QList<qsizetype> batch = pending.mid(from, kFilesPerRun);
        const int exitCode = rewriteBatch(run, batch, wait);
        if (exitCode == kStopped)
            return false;
        for (qsizetype k = 0; exitCode != 0 && k < batch.size(); ++k) {
            const int alone = rewriteBatch(run, {batch[k]}, wait);
            if (alone == kStopped)
                return false;
            if (alone != 0) {
                run.failure = changedUnderneath(run);
                if (run.failure.isEmpty())
                    run.failure = QStringLiteral("The frames of this file cannot be read for the join (%1).")
                                      .arg(EndingText(alone, run.ending))
                                  + kTwoParts + run.inputs[batch[k]].item;
                return false;
            }
        }
        for (const qsizetype i : batch)
            run.inputs[i].path = run.folder->file(QStringLiteral("input-%1.aac").arg(i + 1));
    }
    return true;
}

int JoinEngine::rewriteBatch(Run &run, const QList<qsizetype> &batch, const WaitOptions &wait)
{
    QList<AdtsRewrite> rewrites;
    for (const qsizetype i : batch) {
        const Run::Input &input = run.inputs[i];
        rewrites.append({input.path, input.facts.format, input.facts.streamIndex,
                         run.folder->file(QStringLiteral("input-%1.aac").arg(i + 1))});
    }
    AllowOpenFiles(2 * rewrites.size());
    return ShellAndWait(run.toolPath, RewriteAsAdtsArguments(rewrites), 0, nullptr, QString(), 0, 1, wait);
}

void JoinEngine::encode(StepTrap &trap, Run &run)
{
    // The inputs as the user gave them are checked, whatever the encoder reads.
    QStringList paths;
    double totalSeconds = 0;
    for (const Run::Input &input : std::as_const(run.inputs)) {
        paths << input.path;
        totalSeconds += input.facts.seconds;
    }
    WaitOptions options;
    options.outputFile = run.folder->file(logName());
    options.abandon = [this] { return m_host.abandoned(); };
    options.programFd = run.tool.get();
    options.keepOpenFd = run.folder->lockFd();
    // Short pauses: the window is served between them.
    options.pollMilliseconds = 20;
    options.ending = &run.ending;
    run.encoderStarted = true;
    if (run.copy && !rewriteAsAdts(run, options))
        return;
    if (run.copy && run.format != JoinOptions::Format::Aac
        && !StopOnFailure(run.failure, QStringLiteral("The MP4 file cannot be written."),
                          [&] { prepareMp4InRun(run); }))
        return;
    QStringList arguments;
    if (!StopOnFailure(run.failure, QStringLiteral("The list file cannot be written."),
                       [&] { arguments = encoderArguments(run); }))
        return;
    JoinProgress progress(run.folder->file(progressName()), totalSeconds, int(run.inputs.size()), run.copy,
                          m_host.stopHint());
    trap.run(166, [&] { m_host.indicator().setText(progress.startText()); });
    if (!yieldAndGoOn()) // [168]
        return;

    InputCheck check(paths, MeasureMode::DecodeAll, m_environment.probeModuleFolder());
    // A damaged input makes the run pointless: it stops at once.
    options.abandon = [this, &check] { return m_host.abandoned() || check.damaged() >= 0; };
    ProgressIndicator &bar = m_host.indicator();
    options.onPoll = [&] { progress.update(bar); };
    std::optional<int> exitCode;
    trap.run(174, [&] { exitCode = ShellAndWait(run.toolPath, arguments, 0, nullptr, QString(), 0, 1, options); });
    check.finish([this] { return m_host.abandoned(); });
    if (m_host.abandoned())
        return;
    if (!exitCode)
        run.failure = QStringLiteral("The wait for the encoder failed.");
    else
        verify(run, *exitCode, check);
}

void JoinEngine::verify(Run &run, int exitCode, const InputCheck &check)
{
    if (check.damaged() >= 0) {
        const Run::Input &input = run.inputs[check.damaged()];
        run.failure = changedUnderneath(run);
        if (run.failure.isEmpty())
            run.failure = QStringLiteral("This file cannot be joined: %1.").arg(check.result(check.damaged()).problem)
                          + kTwoParts + input.item;
        return;
    }
    QString reason;
    bool withLog = true;
    if (exitCode < 0) {
        reason = QStringLiteral("The encoder could not be started (%1).")
                     .arg(AppError::fromErrno(run.ending.startError).description());
        withLog = false;
    } else if (run.ending.signal != 0) {
        reason = QStringLiteral("The encoder stopped: %1.").arg(EndingText(exitCode, run.ending));
    } else if (exitCode != 0) {
        reason = QStringLiteral("The encoder stopped with an error (exit code %1).").arg(exitCode);
    } else {
        // The inputs' exact total at the output's rate, plus the encoder's
        // delay, padded up to a whole frame: the bound does not grow with the
        // number of inputs.
        //
        // Copied frames: every input frame decoded in the input check, so the
        // output must hold exactly those frames; counting them is enough.
        QList<qint64> contributions;
        for (qsizetype i = 0; i < run.inputs.size(); ++i) {
            const AudioLength &in = check.result(i);
            if (run.copy)
                contributions << CopiedSamples(run.inputs[i].facts);
            else
                contributions << SamplesAtRate(in, run.rate);
        }
        const qint64 total = std::accumulate(contributions.cbegin(), contributions.cend(), qint64(0));
        const qint64 least = total + (run.copy ? 0 : kEncoderDelay);
        m_host.indicator().setText(QStringLiteral("Checking the joined file.. please wait."));
        const AudioLength joined =
            MeasureOffThread(run.temporaryOutput, run.copy ? MeasureMode::CheckFirstFrame : MeasureMode::DecodeAll,
                             m_environment.probeModuleFolder(), [this] { return m_host.abandoned(); });
        if (m_host.abandoned())
            return;
        const qint64 samples = run.copy ? CopiedSamples(joined) : joined.samples;
        if (!joined.ok)
            reason = QStringLiteral("The joined file is not usable: %1.").arg(joined.problem);
        else if (joined.sampleRate != run.rate || samples < least || samples >= least + (run.copy ? 1 : kFrameSamples))
            reason = QStringLiteral("The joined file is %1 seconds long, but the files add up to %2 seconds.")
                         .arg(joined.seconds, 0, 'f', 3)
                         .arg(double(total) / run.rate, 0, 'f', 3);
        else {
            run.contributions = contributions;
            // An MP4 file written at once has no ADTS stream to compare with:
            // its frame count was checked above.
            if (run.mp4)
                reason = CheckMp4(run.temporaryOutput, JoinedStream{QString(), run.rate, samples, 0, {}}, *run.mp4,
                                  m_environment.probeModuleFolder());
            else if (run.format != JoinOptions::Format::Aac)
                reason = writeMp4(run, samples);
        }
    }
    if (reason.isEmpty()) {
        // Only the file this join wrote and checked becomes the output.
        if (IdentityOf(run.temporaryOutput, false) != run.temporaryIdentity)
            reason = QStringLiteral("The joined file was replaced by another while it was checked.");
        else if (::rename(QFile::encodeName(run.temporaryOutput).constData(),
                          QFile::encodeName(run.outputPath).constData()) != 0)
            reason = QStringLiteral("The joined file cannot take the place of %1 (%2).")
                         .arg(run.outputPath, AppError::fromErrno(errno).description());
        run.replaced = reason.isEmpty();
        if (run.replaced)
            return;
        withLog = false;
    }

    // A file that changed underneath the join is the cause, whatever the
    // encoder or the checks made of it.
    run.failure = changedUnderneath(run);
    if (!run.failure.isEmpty())
        return;
    run.failure = QStringLiteral("Joining failed. ") + reason;
    const QStringList tail = withLog ? LastLines(run.folder->file(logName()), kTailLines, kTailBytes) : QStringList();
    if (!tail.isEmpty())
        run.failure += kTwoParts + QStringLiteral("The encoder's last messages:\r\n") + tail.join(QStringLiteral("\r\n"));
}

JoinedStream JoinEngine::joinedStream(const Run &run, qint64 samples, qint64 leadIn, const QList<qint64> &contributions)
{
    JoinedStream stream{run.temporaryOutput, run.rate, samples, leadIn, {}};
    // Tags, cover and name come from the user's file, not from the copy or
    // the rewritten frames the encoder read.
    for (qsizetype i = 0; i < run.inputs.size(); ++i)
        stream.parts.append({ForTool(run.inputs[i].item), run.inputs[i].facts.format, contributions.at(i)});
    return stream;
}

// Copied frames have known counts, so the chapters are known before the
// encoder runs: it writes the MP4 file itself, in one run.
void JoinEngine::prepareMp4InRun(Run &run)
{
    QList<qint64> counts;
    for (const Run::Input &input : std::as_const(run.inputs))
        counts << CopiedSamples(input.facts);
    const qint64 total = std::accumulate(counts.cbegin(), counts.cend(), qint64(0));
    run.mp4 = PrepareMp4(joinedStream(run, total, 0, counts), run.format == JoinOptions::Format::M4b, *run.folder,
                         m_environment.probeModuleFolder());
}

// The checked ADTS stream goes into an MP4 file, which is checked in turn
// and then takes the stream's place as the temporary output.
QString JoinEngine::writeMp4(Run &run, qint64 joinedSamples)
{
    // Copied frames carry no priming of the encoder's: the first part starts
    // the stream at once.
    const JoinedStream stream = joinedStream(run, joinedSamples, run.copy ? 0 : kEncoderDelay, run.contributions);
    const ToolRun tool{run.toolPath, run.tool.get(), run.folder->lockFd(), run.folder->file(logName()),
                       [this] { return m_host.abandoned(); }};
    QString reason;
    QString mp4;
    QString failure;
    if (!StopOnFailure(failure, QStringLiteral("The MP4 file cannot be written."), [&] {
            mp4 = WriteMp4(stream, run.format == JoinOptions::Format::M4b, run.outputPath, *run.folder, tool,
                           m_environment.probeModuleFolder(), &reason);
        }))
        return failure;
    if (mp4.isEmpty())
        return reason;
    if (IdentityOf(run.temporaryOutput, false) == run.temporaryIdentity)
        DeleteFileQuietly(run.temporaryOutput);
    run.temporaryOutput = mp4;
    run.temporaryIdentity = IdentityOf(mp4, false);
    return QString();
}

QString JoinEngine::changedUnderneath(const Run &run) const
{
    for (const Run::Input &input : run.inputs) {
        const QString change = ChangeSince(input.stamp, input.item);
        if (!change.isEmpty())
            return QStringLiteral("This file changed while it was joined: %1.").arg(change) + kTwoParts + input.item;
    }
    if (run.folder && !QFileInfo::exists(run.folder->path()))
        return QStringLiteral("The join's temporary folder was removed while the join ran, and the encoder's "
                              "list and files with it. Was the temporary folder (TEMP) cleaned?")
               + kTwoParts + run.folder->path();
    return QString();
}

void JoinEngine::cleanUp(StepTrap &trap, Run &run)
{
    // The temporary output, unless it became the output.
    if (!run.temporaryOutput.isEmpty() && IdentityOf(run.temporaryOutput, false) == run.temporaryIdentity)
        trap.run(176, [&] { DeleteFileQuietly(run.temporaryOutput); });
    // The join's folder with the copies, the list, the log and the tool.
    trap.run(182, [&] { run.folder.reset(); });
    run.tool.reset();
}
