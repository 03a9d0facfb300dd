// The join's last stages: the output checked, put into MP4 and placed,
// and how a join ends, whatever stopped it.

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/Environment.h"
#include "base/FileHelpers.h"
#include "base/PointerState.h"
#include "base/StepTrap.h"
#include "join/ChapterStage.h"
#include "join/EncoderRun.h"
#include "join/JoinEngine.h"
#include "join/JoinEngineState.h"
#include "join/JoinFiles.h"
#include "join/JoinProgress.h"

#include <QFileInfo>

StageResult JoinEngine::checkOutput(Join &join)
{
    m_progress->show(ProgressReport::Phase::CheckingOutput, 0,
                     QStringLiteral("Checking the joined file.. please wait."));
    join.verdict = CheckJoinedFile(join.output->path(), join.plan, join.facts, *join.decoded,
                                   join.mp4InRun ? &*join.mp4InRun : nullptr, m_environment.probeModuleFolder(),
                                   join.stop, join.stage->spliced());
    if (join.verdict.stopped)
        return JoinFailure::stop();
    if (!join.verdict.problem.isEmpty())
        return joiningFailed(join, join.verdict.problem, true);
    return std::nullopt;
}

// A re-encoded stream goes into an MP4 file, which is checked in turn and
// then takes the stream's place as the temporary output.
StageResult JoinEngine::writeMp4(Join &join)
{
    if (!join.mp4() || join.mp4InRun)
        return std::nullopt;
    m_progress->show(ProgressReport::Phase::WritingMp4, 0, QStringLiteral("Checking the joined file.. please wait."));
    // Copied frames carry no priming of the encoder's: the first part starts
    // the stream at once.
    const JoinedStream stream = JoinedStreamOf(join.output->path(), join.plan.rate, join.verdict.samples,
                                               join.plan.copies() ? 0 : kEncoderDelay, join.items, join.facts,
                                               join.verdict.contributions, join.plan.copies());
    Mp4Extras extras;
    if (StageResult failure = prepareMp4(join, stream, extras))
        return failure;
    WrittenMp4 mp4;
    if (const StageResult failure = Attempt(QStringLiteral("The MP4 file cannot be written."), [&] {
            mp4 = WriteMp4(stream, extras, join.options.format, join.output->place(), *join.workspace, join.stop,
                           m_environment.probeModuleFolder());
        }))
        return joiningFailed(join, failure->text, true);
    if (mp4.failure && mp4.failure->stopped)
        return mp4.failure;
    if (mp4.failure)
        return joiningFailed(join, mp4.failure->text, true);
    join.output = std::move(mp4.file);
    return std::nullopt;
}

// The MP4 file's tags, cover and chapters: the user's shape of them placed
// on the book as the stream holds it, else the inputs'.
StageResult JoinEngine::prepareMp4(Join &join, const JoinedStream &stream, Mp4Extras &extras)
{
    const ChapterShape &shape = join.options.book.chapterShape;
    ShapedChapters shaped;
    if (join.chapters()) {
        if (shape.source == ChapterSource::Silences)
            m_progress->show(join.plan.copies() ? ProgressReport::Phase::CheckingInputs
                                                : ProgressReport::Phase::CheckingOutput,
                             1, QStringLiteral("Finding the silences for the chapters.. please wait."));
        shaped = ShapeChapters(shape, join.chapterList, stream, {*join.workspace, join.inputs, join.stop});
        if (shaped.failure)
            return shaped.failure->stopped ? shaped.failure : changedUnderneath(join).value_or(*shaped.failure);
    }
    if (StageResult failure = Attempt(QStringLiteral("The MP4 file cannot be written."), [&] {
            extras = PrepareMp4(stream, join.chapters(), join.options.book, join.workspace->folder(),
                                m_environment.probeModuleFolder(), shaped.chapters);
        }))
        return join.plan.copies() ? failure : joiningFailed(join, failure->text, true);
    join.chaptersWritten = WrittenChapters(extras, stream.rate);
    return std::nullopt;
}

StageResult JoinEngine::placeOutput(Join &join)
{
    m_progress->show(ProgressReport::Phase::WritingMp4, 1, QStringLiteral("Checking the joined file.. please wait."));
    // The last moment a stop keeps the earlier output; once placed, the
    // join is done.
    if (abandoned())
        return JoinFailure::stop();
    const TemporaryOutput::Placing placing{join.replaceable, join.options.replacing != JoinOptions::Replacing::Nothing,
                                           join.options.fileName(1), join.options.number};
    const QString problem = join.output->place(placing);
    join.placed = problem.isEmpty();
    if (!join.placed)
        return joiningFailed(join, problem, false);
    m_replacedOutput = join.output->replaced();
    // Where the output folder is now, should it have been moved meanwhile,
    // and the name it took.
    const QString placed = join.output->place().path();
    join.outputPath = placed.isEmpty() ? join.outputFolder + join.output->place().name : placed;
    m_outputPath = join.outputPath;
    return std::nullopt;
}

// The book's chapters as written, where the user asked for them: a file
// that cannot be written is a note, as the book is made.
void JoinEngine::saveChapters(Join &join)
{
    const QString &path = join.options.book.chapterShape.saveTo;
    if (path.isEmpty() || !join.chapters())
        return;
    const QString problem = SaveChapters(path, join.chaptersWritten, QFileInfo(join.outputPath).fileName());
    if (!problem.isEmpty())
        join.note = join.note.isEmpty() ? problem : join.note + QLatin1Char(' ') + problem;
}

std::optional<JoinFailure> JoinEngine::changedUnderneath(const Join &join)
{
    return ChangedUnderneath(join.stamps, join.items, join.output ? &*join.output : nullptr, join.workspace.get());
}

JoinFailure JoinEngine::joiningFailed(const Join &join, const QString &reason, bool withLog) const
{
    if (std::optional<JoinFailure> changed = changedUnderneath(join))
        return *changed;
    const QString text = QStringLiteral("Joining failed. ") + reason;
    if (!withLog || !join.workspace)
        return {false, text};
    return {false, WithLastMessages(text, join.stage ? join.stage->log() : join.workspace->file(JoinFileNames::log()))};
}

void JoinEngine::cleanUp(StepTrap &trap, Join &join)
{
    join.decoded.reset();
    // The temporary output, unless it became the output.
    trap.run(kRemoveTemporaryOutput, [&] { join.output.reset(); });
    // The join's folder with the copies, the list, the log and the tool.
    trap.run(kRemoveJoinFolder, [&] { join.workspace.reset(); });
}

JoinSummary JoinEngine::summaryOf(const Join &join)
{
    JoinSummary summary;
    summary.outputPath = join.outputPath;
    summary.format = join.options.format;
    summary.copied = join.plan.copies();
    summary.chapters = join.chaptersWritten.size();
    for (const qint64 samples : join.verdict.contributions)
        summary.samples += samples;
    summary.rate = join.plan.rate;
    summary.note = join.note;
    return summary;
}

JoinOutcome JoinEngine::finish(StepTrap &trap, const Join &join, const StageResult &failure)
{
    // The program is ending: nothing more to show, unless the output was
    // placed before the stop came: then the join is done.
    if (abandoned() && !m_host.stopRequested() && !join.placed) {
        trap.run(kClearRunning, [&] { m_host.setJoinRunning(false); });
        return JoinOutcome::Stopped;
    }
    trap.run(kShowDefaultPointer, [&] { m_host.setPointer(PointerState::Default); });
    trap.run(kResetProgress, [&] { m_progress->showIdle(); });
    // A failure found before the stop is worth more than "stopped".
    const bool stopped =
        !join.placed && ((m_host.stopRequested() && (!failure || failure->stopped)) || (failure && failure->stopped));
    const bool joined = !stopped && !failure;
    if (joined)
        m_summary = summaryOf(join);
    const QString title = ApplicationTitle();
    trap.run(kShowResult, [&] {
        if (stopped)
            m_dialogs.message(QStringLiteral("Joining stopped."), title);
        else if (joined)
            m_host.showDone(m_dialogs, title, m_summary);
        else
            m_dialogs.warning(failure->text, title);
    });
    trap.run(kClearRunning, [&] { m_host.setJoinRunning(false); });
    if (stopped)
        return JoinOutcome::Stopped;
    return joined ? JoinOutcome::Joined : JoinOutcome::Failed;
}
