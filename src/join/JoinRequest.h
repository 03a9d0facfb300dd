#pragma once

#include "base/BookDetails.h"
#include "base/FileSystem.h"
#include "base/OutputFormats.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Dialogs;
class EncoderSlots;
class ProgramLife;

// What a join is asked to do, whom it reports to and how it ends: the types
// the window and the command line share with the engine.

// How a join writes its output: the file's format (and so its name,
// joined.<format>, or the book's title, typed or suggested), whether to re-encode even when the
// inputs could be joined without it, what it may replace and the book's
// details.
struct JoinOptions
{
    using Format = OutputFormat;
    Format format = Format::Aac;
    bool reencode = false;
    // What the output may replace at its name: the file there when the join
    // starts (as cp does), only the file agreed names, which the user agreed
    // to replace (none: nothing), or nothing at all. A file put at the name
    // during the join is never replaced: the output then takes the next free
    // name, "name (n).ext", or, when nothing may be replaced, is not placed.
    enum class Replacing { FoundAtStart, Agreed, Nothing };
    Replacing replacing = Replacing::FoundAtStart;
    std::optional<FileIdentity> agreed = std::nullopt;
    // The output's number among files of its name: 1 for the name itself,
    // n for "name (n).ext" (the new file of "Keep Both").
    int number = 1;
    // Encoders a long re-encoding runs at once, each on a segment of the
    // joined stream; 0 for one per core, 1 for one encoder.
    int jobs = 0;
    // Encoders shared with joins running beside this one; none: its own.
    std::shared_ptr<EncoderSlots> encoderSlots = nullptr;

    BookDetails book = BookDetails();
    // The title the first input's tags suggest for a book whose title is
    // left blank, as the MP4 output's tags take it; nothing until read.
    std::optional<QString> suggestedTitle = std::nullopt;

    // The output's name: the book's title (made fit for a file name) when
    // set, else, for an MP4 output, the suggested one, else
    // joined.<format>; numbered as number (or the number given) says.
    QString fileName() const { return fileName(number); }
    QString fileName(int numbered) const;
    // Reads the suggested title from the first input's tags, unless it was
    // read or no tags take it (a blank title names an AAC output joined.aac).
    void suggestTitle(const QString &firstInput, const QString &moduleFolder);
};

// Where a join stands, as the window's bar and the command line's progress
// line show it. The share is of the whole join (the inputs' checks, the
// encoder's run, the output's check and the MP4 step) and never goes back
// while the join runs; after it, an idle report puts the bar back at 0.
struct ProgressReport
{
    enum class Phase { Idle, CheckingInputs, Joining, CheckingOutput, WritingMp4 };
    Phase phase = Phase::Idle;
    double share = 0; // 0 to 1
    // While the encoder runs: the share of the inputs' length written and,
    // once it can be told, the seconds left of the run.
    std::optional<double> runShare;
    std::optional<qint64> secondsLeft;
    // What the bar says ("Processing: a.aac", "Joining 2 file(s).. please wait. 42 %").
    QString text;
};

// What a join made, for the message that ends it.
struct JoinSummary
{
    QString outputPath;
    JoinOptions::Format format = JoinOptions::Format::Aac;
    bool copied = false; // the inputs' frames copied, not re-encoded
    qsizetype chapters = 0;
    // Its audio's length: the inputs' samples, at rate.
    qint64 samples = 0;
    int rate = 0;
    // What the join left out that the user may miss, or "": a picture in
    // the book's folder that cannot be its cover.
    QString note;

    // "An M4B audiobook of 12 chapters, 1:02:03 long, its frames copied."
    QString sentence() const;
};

// What a join works on and reports to: the job list, the output folder text
// and the state that the window (or the command line) shows.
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
    virtual void showProgress(const ProgressReport &report) = 0;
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
    // The message of a join that wrote its output: "Done.".
    virtual void showDone(Dialogs &dialogs, const QString &title, const JoinSummary &done);
};

// A join over a fixed list of paths, for runs without the window: no pointer;
// it stops when the given program life (if any) starts ending.
class ListJoinHost : public JoinHost
{
public:
    ListJoinHost(QStringList items, QString folder, const ProgramLife *life = nullptr, JoinOptions options = {});

    int itemCount() const override { return static_cast<int>(m_items.size()); }
    QString itemText(int position) const override { return m_items.at(position - 1); }
    QString outputFolderText() const override { return m_folder; }
    bool joinRunning() const override { return m_running; }
    void setJoinRunning(bool running) override { m_running = running; }
    void setPointer(int) override {}
    void showProgress(const ProgressReport &report) override;
    bool abandoned() const override;
    JoinOptions options() const override { return m_options; }

    // The last report shown.
    const ProgressReport &progress() const { return m_progress; }
    // Called with every report, when set.
    std::function<void(const ProgressReport &)> onProgress;

private:
    QStringList m_items;
    QString m_folder;
    const ProgramLife *m_life;
    JoinOptions m_options;
    bool m_running = false;
    ProgressReport m_progress;
};

enum class JoinOutcome {
    Ignored, // a join was already running
    Refused, // a check failed: empty list, one item, no such folder
    Failed,  // the join stopped or its result failed the checks
    Joined,  // "Done."
    Stopped, // the program is ending: the join was stopped and cleaned up
};

// Why a join did not end with a placed output: a failure with the message
// that says so, or a stop. Each stage of the join returns one or nothing.
struct JoinFailure
{
    bool stopped = false;
    QString text;

    static JoinFailure stop() { return {true, QString()}; }
    // What went wrong, and after the two-part break, what it concerns.
    static JoinFailure failed(const QString &what, const QString &detail = QString());
    // What went wrong, followed by the description of the exception being
    // handled.
    static JoinFailure fromCurrentException(const QString &what);
};
using StageResult = std::optional<JoinFailure>;

// Runs action; an exception becomes a failure that says what failed.
template<typename F>
StageResult Attempt(const QString &what, F &&action)
{
    try {
        std::forward<F>(action)();
        return std::nullopt;
    } catch (...) {
        return JoinFailure::fromCurrentException(what);
    }
}
