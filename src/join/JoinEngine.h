#pragma once

#include "base/AppInfo.h"
#include "join/JoinRequest.h"

#include <QString>

#include <memory>

class Dialogs;
class Environment;
class ProgressMeter;
class StepTrap;
struct JoinedStream;
struct Mp4Extras;

// Turns the job list into one verified output file with the carried
// encoder: checks, provisioning, the list file, the run, the check of the
// output and the clean-up. Each join works in a folder of its own and has
// the encoder write a temporary output that replaces the output file only
// once it passed the checks, so joins may run side by side and a failed or
// stopped one leaves an earlier output as it was. Messages go through
// dialogs, unexpected failures to the error report with the given location.
class JoinEngine
{
public:
    JoinEngine(JoinHost &host, Dialogs &dialogs, const Environment &environment, QString location);
    ~JoinEngine();

    JoinOutcome run();

    // After run(): the output file's path ("" before the checks passed), the
    // one it took once placed.
    QString outputPath() const { return m_outputPath; }
    // After run(): whether the placed output replaced a file.
    bool replacedOutput() const { return m_replacedOutput; }
    // After run(): whether the inputs' frames were copied rather than
    // re-encoded.
    bool copiedFrames() const { return m_copiedFrames; }
    // After a run that joined: what it made, as "Done." says it.
    const JoinSummary &summary() const { return m_summary; }

    // joined.<format>
    static QString outputName(JoinOptions::Format format = JoinOptions::Format::Aac)
    {
        return JoinOutputName(FormatInfo(format).extension);
    }

private:
    struct Join;

    // The handler's numbered steps, as its error report quotes them.
    enum Step : int {
        kSetRunning = 102,
        kCheckNoFiles = 104,
        kCheckOneFile = 106,
        kCheckFolder = 108,
        kShowBusy = 110,
        kReadAddressWidth = 112,
        kLoad64BitBuild = 116,
        kLoad32BitBuild = 118,
        kShowBusyAgain = 122,
        kNameOutput = 124,
        kCountItems = 136,
        kReadItem = 138,
        kShowInput = 150,
        kShowRun = 166,
        kRunEncoder = 174,
        kRemoveTemporaryOutput = 176,
        kRemoveJoinFolder = 182,
        kShowDefaultPointer = 184,
        kResetProgress = 186,
        kShowResult = 190,
        kSayNoFolder = 192,
        kSayOneFile = 194,
        kSayNoFiles = 196,
        kClearRunning = 198,
    };

    bool refused(StepTrap &trap);
    StageResult work(StepTrap &trap, Join &join);
    StageResult prepare(StepTrap &trap, Join &join);
    StageResult collectInputs(StepTrap &trap, Join &join);
    StageResult readChapterList(Join &join);
    StageResult createOutput(Join &join);
    StageResult readyInputs(Join &join);
    StageResult encode(StepTrap &trap, Join &join);
    StageResult checkOutput(Join &join);
    StageResult writeMp4(Join &join);
    StageResult prepareMp4(Join &join, const JoinedStream &stream, Mp4Extras &extras);
    StageResult placeOutput(Join &join);
    static void saveChapters(Join &join);
    void cleanUp(StepTrap &trap, Join &join);
    JoinOutcome finish(StepTrap &trap, const Join &join, const StageResult &failure);
    static JoinSummary summaryOf(const Join &join);

    // A failure of the run or its result: the reason, and the encoder's last
    // messages when its log may tell more.
    // An input that changed underneath the join, or its folder that went,
    // as the failure's message.
    static std::optional<JoinFailure> changedUnderneath(const Join &join);
    JoinFailure joiningFailed(const Join &join, const QString &reason, bool withLog) const;
    bool yieldAndGoOn();
    bool abandoned() const { return m_host.abandoned(); }

    JoinHost &m_host;
    Dialogs &m_dialogs;
    const Environment &m_environment;
    QString m_location;
    std::unique_ptr<ProgressMeter> m_progress;
    QString m_outputPath;
    bool m_copiedFrames = false;
    bool m_replacedOutput = false;
    JoinSummary m_summary;
};
