#include "join/JoinEngine.h"
#include "join/JoinEngineState.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/Environment.h"
#include "base/FileHelpers.h"
#include "base/PointerState.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "join/AdtsRewrite.h"
#include "join/BookTags.h"
#include "join/ChapterStage.h"
#include "join/EncoderCommands.h"
#include "join/EncoderRun.h"
#include "join/EncoderStage.h"
#include "join/EncoderTool.h"
#include "join/InputChecks.h"
#include "join/InputStamp.h"
#include "join/JoinFiles.h"
#include "join/JoinPlan.h"
#include "join/JoinProgress.h"
#include "join/JoinWorkspace.h"
#include "join/Mp4Output.h"
#include "join/OutputCheck.h"
#include "join/SegmentPlan.h"
#include "join/TemporaryOutput.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// How often the bar follows the encoder's run.
constexpr int kProgressMilliseconds = 50;

} // namespace

JoinEngine::JoinEngine(JoinHost &host, Dialogs &dialogs, const Environment &environment, QString location)
    : m_host(host), m_dialogs(dialogs), m_environment(environment), m_location(std::move(location)),
      m_progress(std::make_unique<ProgressMeter>(host))
{
}

JoinEngine::~JoinEngine() = default;

bool JoinEngine::yieldAndGoOn()
{
    DoEvents();
    return !abandoned();
}

// The story of one join: the checks, the work, the clean-up, the message.
JoinOutcome JoinEngine::run()
{
    if (m_host.joinRunning())
        return JoinOutcome::Ignored;
    m_host.setJoinRunning(true);
    StepTrap trap(m_dialogs, m_location);
    if (refused(trap)) {
        trap.run(kClearRunning, [&] { m_host.setJoinRunning(false); });
        return JoinOutcome::Refused;
    }
    Join join;
    join.stop = [this] { return abandoned(); };
    // Whatever a stage did not foresee (a thread that cannot start, no
    // memory) ends the join with a message, never the program.
    StageResult failure;
    try {
        failure = work(trap, join);
    } catch (...) {
        failure = JoinFailure::fromCurrentException(QStringLiteral("The join cannot go on."));
    }
    // Stopped or not, nothing of the join's own stays behind.
    cleanUp(trap, join);
    return finish(trap, join, failure);
}

StageResult JoinEngine::work(StepTrap &trap, Join &join)
{
    if (StageResult failure = prepare(trap, join))
        return failure;
    if (StageResult failure = collectInputs(trap, join))
        return failure;
    join.plan = PlanJoin(join.facts, join.options);
    m_copiedFrames = join.plan.copies();
    if (StageResult failure = readChapterList(join))
        return failure;
    if (StageResult failure = createOutput(join))
        return failure;
    if (StageResult failure = readyInputs(join))
        return failure;
    if (StageResult failure = encode(trap, join))
        return failure;
    if (StageResult failure = checkOutput(join))
        return failure;
    if (StageResult failure = writeMp4(join))
        return failure;
    if (StageResult failure = placeOutput(join))
        return failure;
    saveChapters(join);
    return std::nullopt;
}

// The checks before anything changes: one message, and nothing else.
bool JoinEngine::refused(StepTrap &trap)
{
    int messageStep = 0;
    QString refusal;
    if (trap.test(kCheckNoFiles, [&] { return m_host.itemCount() == 0; })) {
        messageStep = kSayNoFiles;
        refusal = QStringLiteral("No files added.");
    } else if (trap.test(kCheckOneFile, [&] { return m_host.itemCount() == 1; })) {
        messageStep = kSayOneFile;
        refusal = QStringLiteral("Must be at least 2 files to join.");
    } else if (trap.test(kCheckFolder, [&] { return !IsFolder(m_host.outputFolderText()); })) {
        messageStep = kSayNoFolder;
        refusal = QStringLiteral("Folder does not exist. Please select another folder.");
    }
    if (refusal.isEmpty())
        return false;
    trap.run(messageStep, [&] { m_dialogs.message(refusal, ApplicationTitle()); });
    return true;
}

// The busy pointer, the carried encoder's build for this system and the
// join's workspace with the encoder in it.
StageResult JoinEngine::prepare(StepTrap &trap, Join &join)
{
    if (!yieldAndGoOn())
        return JoinFailure::stop();
    trap.run(kShowBusy, [&] { m_host.setPointer(PointerState::Busy); });
    join.checkerLoad = PreloadAudioChecker(m_environment.probeModuleFolder()); // while the encoder is placed
    QString width;
    trap.run(kReadAddressWidth, [&] { width = m_environment.addressWidth().value_or(GetAddressWidth()); });
    const QString slot = SlotForWidth(width);
    std::optional<CarriedBuild> build;
    trap.run(slot == QLatin1String("64") ? kLoad64BitBuild : kLoad32BitBuild,
             [&] { build = LoadCarriedBuild(m_environment.encoderSlotRoot(), slot); });
    if (!build)
        return JoinFailure::failed(
            QStringLiteral("This program carries no encoder for a %1-bit system, so it cannot join files.").arg(slot));
    join.build = *build;
    if (!yieldAndGoOn())
        return JoinFailure::stop();
    if (StageResult failure = Attempt(QStringLiteral("The encoder cannot be placed in the temporary folder."),
                                      [&] { join.workspace = std::make_unique<JoinWorkspace>(join.build.tool); })) {
        QString temporary;
        Attempt(QString(), [&] { temporary = TemporaryFolder(); });
        return FullDisk(JoinDisk::Temporary, temporary).value_or(*failure);
    }
    trap.run(kShowBusyAgain, [&] { m_host.setPointer(PointerState::Busy); });
    return std::nullopt;
}

// Every input is checked before the encoder starts: the encoder would skip
// a bad one and still end well. The checks run ahead of the list.
StageResult JoinEngine::collectInputs(StepTrap &trap, Join &join)
{
    trap.run(kNameOutput, [&] {
        join.options = m_host.options();
        // Named after the book's title, the first input's where the user gave none.
        join.options.suggestTitle(m_host.itemText(1), m_environment.probeModuleFolder());
        join.outputFolder = m_host.outputFolderText();
        join.outputPath = join.outputFolder + join.options.fileName();
    });
    m_outputPath = join.outputPath;
    // A cover that will not do is said before any work, not after it.
    if (join.mp4()) {
        if (StageResult failure = Attempt(QStringLiteral("The MP4 file cannot be written."),
                                          [&] { CheckCover(join.options.book, m_environment.probeModuleFolder()); }))
            return failure;
    }
    const std::optional<FileIdentity> output = IdentityOf(join.outputPath, false);
    switch (join.options.replacing) {
    case JoinOptions::Replacing::FoundAtStart:
        join.replaceable = output;
        break;
    case JoinOptions::Replacing::Agreed:
        join.replaceable = join.options.agreed;
        break;
    case JoinOptions::Replacing::Nothing:
        break;
    }
    int count = 0;
    trap.run(kCountItems, [&] { count = m_host.itemCount(); });
    for (int i = 1; i <= count; ++i) {
        QString item;
        trap.run(kReadItem, [&] { item = m_host.itemText(i); });
        join.items << item;
    }
    // Each input as it is before it is read: a later failure can then tell
    // whether it changed underneath the join.
    for (const QString &item : std::as_const(join.items))
        join.stamps << StampOf(item);
    InputChecks firstLooks(join.items, MeasureMode::CheckFirstFrame, m_environment.probeModuleFolder());
    for (qsizetype i = 0; i < join.items.size(); ++i) {
        const QString &item = join.items[i];
        if (!firstLooks.waitFor(i, join.stop) || abandoned())
            return JoinFailure::stop();
        const AudioLength &facts = firstLooks.result(i);
        if (!facts.ok)
            return JoinFailure::failed(QStringLiteral("This file cannot be joined: %1.").arg(facts.problem), item);
        if (output && IdentityOf(item, true) == output)
            return JoinFailure::failed(QStringLiteral("This file is the output file itself, which the join replaces. "
                                                      "Please remove it from the list or choose another folder."),
                                       item);
        QString path;
        if (StageResult failure =
                Attempt(JoinFailure::failed(QStringLiteral("A copy of this file cannot be made:"), item).text,
                        [&] { path = ForTool(join.workspace->readablePath(item)); }))
            return failure;
        join.facts << facts;
        join.inputs.append({path, facts.format, facts.streamIndex, TrimsEnd(facts) ? facts.statedSamples : -1});
        trap.run(kShowInput, [&] {
            // Of the list as it was at the start: the user may edit it meanwhile.
            m_progress->show(ProgressReport::Phase::CheckingInputs, double(i + 1) / join.items.size(),
                             QStringLiteral("Processing: ") + GetFileName(path));
        });
        if (!yieldAndGoOn())
            return JoinFailure::stop();
    }
    // The book's folder gives the cover the user and the first input do not.
    if (join.mp4() && join.options.book.coverFile.isEmpty()) {
        const FolderCoverChoice cover = BookFolderCover(join.items, m_environment.probeModuleFolder());
        join.options.book.coverFile = cover.file;
        join.note = cover.note;
    }
    return std::nullopt;
}

// A chapter list the user gave is read before any work: one that cannot be
// read refuses the join at once, and so does one that cannot fit the
// inputs' lengths as their first looks counted them. Placing it waits for
// the book's length: before the encoder's run for copied frames (whose
// lengths are known), after it for a re-encoding.
StageResult JoinEngine::readChapterList(Join &join)
{
    if (!join.chapters())
        return std::nullopt;
    LoadedChapterList loaded = LoadChapterList(join.options.book.chapterShape);
    join.chapterList = std::move(loaded.list);
    if (loaded.failure || !join.chapterList || join.plan.copies())
        return loaded.failure;
    QList<qint64> lengthsMs;
    for (const AudioLength &input : std::as_const(join.facts)) {
        const qint64 samples = TrimsEnd(input) ? input.statedSamples : input.countedSamples;
        if (samples < 0 || input.sampleRate <= 0)
            return std::nullopt; // only a full decode tells
        // Rounded up: a chapter near the end is left for the made book to decide.
        lengthsMs << (samples * 1000 + input.sampleRate - 1) / input.sampleRate;
    }
    return ListMisfit(*join.chapterList, lengthsMs);
}

// The output's temporary file beside it. The old output stays until a
// checked one replaces it; a folder in its place would make that
// impossible, so that is said before any work.
StageResult JoinEngine::createOutput(Join &join)
{
    if (QFileInfo(join.outputPath).isDir())
        return JoinFailure::failed(QStringLiteral("The output folder holds a folder named %1, so the joined file "
                                                  "cannot be put there. Please rename that folder or choose another "
                                                  "output folder.")
                                       .arg(join.options.fileName()),
                                   join.outputPath);
    return Attempt(QStringLiteral("The joined file cannot be written into the output folder."),
                   [&] { join.output.emplace(OutputPlace::of(join.outputPath), join.workspace->folder()); });
}

// What the encoder reads: for a copy, the MP4 inputs' frames as ADTS and an
// MP4 output's extras; the list or the graph of the inputs.
StageResult JoinEngine::readyInputs(Join &join)
{
    if (join.plan.copies()) {
        if (StageResult failure = RewriteAsAdts(*join.workspace, join.inputs, join.facts, join.items, join.stop))
            return failure->stopped ? failure : changedUnderneath(join).value_or(*failure);
    }
    if (join.mp4() && join.plan.copies()) {
        Mp4Extras extras;
        if (StageResult failure =
                prepareMp4(join, CopiedStreamOf(join.output->path(), join.plan.rate, join.items, join.facts), extras))
            return failure;
        join.mp4InRun = std::move(extras);
    }
    return Attempt(QStringLiteral("The list file cannot be written."), [&] {
        if (join.plan.method == JoinMethod::DecoderPerInput) {
            WriteFileReplacing(join.workspace->file(JoinFileNames::graph()), JoinGraph(join.inputs, join.plan));
            // Every input is open at once.
            AllowOpenFiles(join.inputs.size() + 64);
        } else {
            WriteFileReplacing(join.workspace->file(JoinFileNames::list()),
                               ConcatList(join.inputs, join.plan.copies()));
        }
    });
}

// The encoder's run (or the segments' runs at once), while every input is
// decoded in full beside it: a damaged input makes the run pointless, so it
// stops at once.
StageResult JoinEngine::encode(StepTrap &trap, Join &join)
{
    QStringList paths;
    for (const EncoderInput &input : std::as_const(join.inputs))
        paths << input.path;
    const bool graph = join.plan.method == JoinMethod::DecoderPerInput;
    EncoderJob command{join.plan,
                       join.build.encoderName,
                       join.inputs,
                       join.workspace->file(graph ? JoinFileNames::graph() : JoinFileNames::list()),
                       join.workspace->file(JoinFileNames::progress()),
                       join.mp4InRun ? &*join.mp4InRun : nullptr,
                       join.options.format,
                       join.output->path()};
    join.stage = std::make_unique<EncoderStage>(*join.workspace, command, join.facts, join.options.jobs,
                                                join.options.encoderSlots.get(),
                                                m_environment.leastSegmentSeconds().value_or(kLeastSegmentSeconds));
    EncoderStage &stage = *join.stage;
    EncoderProgress progress(stage.progressFiles(), stage.encodeSeconds(), int(join.items.size()), join.plan.copies(),
                             m_host.stopHint());
    trap.run(kShowRun, [&] { m_progress->show(ProgressReport::Phase::Joining, 0, progress.startText()); });
    if (!yieldAndGoOn())
        return JoinFailure::stop();

    // A re-encode's encoder decodes the inputs whose length was counted,
    // and stops at a damaged frame; a copy decodes nothing.
    join.decoded = std::make_unique<InputChecks>(paths, MeasureMode::DecodeAll, m_environment.probeModuleFolder(),
                                                 join.plan.copies() ? QList<AudioLength>() : join.facts);
    InputChecks &decoded = *join.decoded;
    // The bar follows the run on a timer of its own: it keeps moving while a
    // question (stop the join?) holds the wait.
    QTimer ticker;
    ticker.setInterval(kProgressMilliseconds);
    QObject::connect(&ticker, &QTimer::timeout, [&] { progress.update(*m_progress); });
    ticker.start();
    std::optional<RunResult> run;
    trap.run(kRunEncoder,
             [&] { run = stage.run(decoded, [&] { return abandoned() || decoded.failed().has_value(); }); });
    ticker.stop();
    decoded.finish(join.stop);
    if (abandoned())
        return JoinFailure::stop();
    const auto damagedFile = [&](qsizetype i, const AudioLength &result) {
        return changedUnderneath(join).value_or(
            JoinFailure::failed(QStringLiteral("This file cannot be joined: %1.").arg(result.problem), join.items[i]));
    };
    if (const std::optional<qsizetype> damaged = decoded.failed())
        return damagedFile(*damaged, decoded.result(*damaged));
    if (!run)
        return JoinFailure::failed(QStringLiteral("The wait for the encoder failed."));
    if (const std::optional<RunFailure> failure = RunFailureOf(*run)) {
        if (const auto damaged = stage.damagedInput(*run, m_environment.probeModuleFolder(), join.stop))
            return damagedFile(damaged->first, damaged->second);
        return abandoned() ? JoinFailure::stop() : joiningFailed(join, failure->reason, failure->withLog);
    }
    const StageResult spliced = stage.finish(*join.output, join.stop);
    if (abandoned() || (spliced && spliced->stopped))
        return JoinFailure::stop();
    if (spliced)
        return joiningFailed(join, spliced->text, true);
    return std::nullopt;
}
