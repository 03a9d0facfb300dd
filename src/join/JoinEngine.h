#pragma once

#include "base/AppInfo.h"

#include <QString>
#include <QStringList>

#include <optional>

class Dialogs;
class Environment;
class ProgramLife;
class ProgressIndicator;
class StepTrap;
struct JoinedStream;
struct WaitOptions;

// What a join works on and reports to: the job list, the output folder text
// and the state that the window (or the command line) shows.
// How a join writes its output: the file's format (and so its name,
// joined.<format>) and whether to re-encode even when the inputs could be
// joined without it.
struct JoinOptions
{
    enum class Format { Aac, M4a, M4b };
    Format format = Format::Aac;
    bool reencode = false;

    // "aac", "m4a", "m4b": the setting's and the command line's words, and
    // the output's extension.
    static QString formatWord(Format format);
    // The format a word names; nothing for any other word.
    static std::optional<Format> formatFromWord(const QString &word);
};

class JoinHost
{
public:
    virtual ~JoinHost() = default;

    virtual int itemCount() const = 0;
    virtual QString itemText(int position) const = 0; // 1-based
    virtual QString outputFolderText() const = 0;

    virtual bool joinRunning() const = 0;
    virtual void setJoinRunning(bool running) = 0;
    // The pointer: 11 (busy) while the join works, 0 afterwards.
    virtual void setPointer(int value) = 0;
    virtual ProgressIndicator &indicator() = 0;
    // True once the program is ending (its window was closed and the user
    // chose to stop the join, or a termination signal came): the join then
    // stops its encoder, removes its temporary files and its output in the
    // making, and ends without messages; an old output stays as it was.
    virtual bool abandoned() const = 0;
    // The output's format and the re-encoding choice.
    virtual JoinOptions options() const { return {}; }
    // True when the user asked to stop this join (the program goes on): with
    // abandoned() true as well, the join stops as above and then says so.
    virtual bool stopRequested() const { return false; }
    // How the user can stop a join here, shown once a run takes a while; ""
    // when there is no such way.
    virtual QString stopHint() const { return {}; }
};

// A join over a fixed list of paths, for runs without the window: no pointer;
// it stops when the given program life (if any) starts ending.
class ListJoinHost : public JoinHost
{
public:
    ListJoinHost(QStringList items, QString folder, ProgressIndicator &indicator, const ProgramLife *life = nullptr,
                 JoinOptions options = {});

    int itemCount() const override { return static_cast<int>(m_items.size()); }
    QString itemText(int position) const override { return m_items.at(position - 1); }
    QString outputFolderText() const override { return m_folder; }
    bool joinRunning() const override { return m_running; }
    void setJoinRunning(bool running) override { m_running = running; }
    void setPointer(int) override {}
    ProgressIndicator &indicator() override { return m_indicator; }
    bool abandoned() const override;
    JoinOptions options() const override { return m_options; }

private:
    QStringList m_items;
    QString m_folder;
    ProgressIndicator &m_indicator;
    const ProgramLife *m_life;
    JoinOptions m_options;
    bool m_running = false;
};

enum class JoinOutcome {
    Ignored,   // a join was already running
    Refused,   // a check failed: empty list, one item, no such folder
    Failed,    // the join stopped or its result failed the checks
    Joined,    // "Done."
    Stopped,   // the program is ending: the join was stopped and cleaned up
};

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

    JoinOutcome run();

    // After run(): the output file's path ("" before the checks passed).
    QString outputPath() const { return m_outputPath; }
    // After run(): whether the inputs' frames were copied rather than
    // re-encoded.
    bool copiedFrames() const { return m_copiedFrames; }

    // joined.<format>
    static QString outputName(JoinOptions::Format format = JoinOptions::Format::Aac)
    {
        return JoinOutputName(JoinOptions::formatWord(format));
    }
    static QString listName() { return QStringLiteral("joinlist.txt"); }
    static QString graphName() { return QStringLiteral("joingraph.txt"); }
    static QString logName() { return QStringLiteral("joinlog.txt"); }
    static QString progressName() { return QStringLiteral("joinprogress.txt"); }

private:
    struct Run;
    class InputCheck;

    bool prepare(StepTrap &trap, Run &run);
    void placeTool(Run &run);
    bool collectInputs(StepTrap &trap, Run &run);
    bool prepareOutput(Run &run);
    QStringList encoderArguments(Run &run);
    bool rewriteAsAdts(Run &run, const WaitOptions &wait);
    int rewriteBatch(Run &run, const QList<qsizetype> &batch, const WaitOptions &wait);
    void encode(StepTrap &trap, Run &run);
    void verify(Run &run, int exitCode, const InputCheck &check);
    // The join's stream and its inputs' parts in it, for an MP4 output.
    static JoinedStream joinedStream(const Run &run, qint64 samples, qint64 leadIn, const QList<qint64> &contributions);
    void prepareMp4InRun(Run &run);
    QString writeMp4(Run &run, qint64 joinedSamples);
    // The input that changed while the join read it, or the join's folder
    // that went, as the failure's message; "" when neither.
    QString changedUnderneath(const Run &run) const;
    void cleanUp(StepTrap &trap, Run &run);
    bool yieldAndGoOn();

    JoinHost &m_host;
    Dialogs &m_dialogs;
    const Environment &m_environment;
    QString m_location;
    QString m_outputPath;
    bool m_copiedFrames = false;
};
