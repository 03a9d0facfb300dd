#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Something that shows the progress of a long run: a text and a value
// (0 to 100 for ProgressBar1; values above are allowed and must not fail).
class ProgressIndicator
{
public:
    virtual ~ProgressIndicator() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    virtual double value() const = 0;
    virtual void setValue(double value) = 0;
};

// Exit code that the wait treats as "still running".
inline constexpr int kStillActive = 259;
// Added to the error number of a program that could not be started.
inline constexpr int kStartFailureBase = -2147221504;

// How a program's run ended beyond its exit code, for a message in words.
struct WaitEnding
{
    int signal = 0;     // the signal that ended the program, 0 when it exited
    int startError = 0; // the errno that kept it from starting, 0 when it started
};

struct WaitOptions
{
    // Where the program's standard output and error go; empty sends them to
    // the null device. A file, never a pipe: the program may outlive us.
    QString outputFile;
    // Asked after every yield; true stops the program (its whole process
    // group) and ends the wait. The result is then kStopped.
    std::function<bool()> abandon;
    // An open descriptor of the very file to run, when it was checked before:
    // that file starts, whatever the program's path names by then. -1: the
    // path is looked up as usual.
    int programFd = -1;
    // A descriptor the program gets open (a lock it holds while it runs);
    // -1: none.
    int keepOpenFd = -1;
    // Called once per poll, after the pause: a caller that shows progress of
    // its own (and passes no indicator) updates it here.
    std::function<void()> onPoll;
    // The pause between polls; shorter keeps the event loop closer at hand.
    int pollMilliseconds = 100;
    // When given, told how the program ended.
    WaitEnding *ending = nullptr;
};

// The result of a wait that was abandoned: the program was stopped.
inline constexpr int kStopped = -1;

// Starts program with arguments (no shell in between) in a process group of
// its own and waits for it to end, yielding to the event loop about ten times
// a second and, when an indicator is given, counting the wait on it after
// five seconds. Returns the exit code (128 + signal for a program killed by a
// signal), the start failure's error number plus kStartFailureBase, or
// kStopped. Its own group keeps a terminal's Ctrl-C away from it: the caller
// decides when it stops. The window style (a console window's look elsewhere)
// has nothing to act on here: a console program opens no window on Linux, and
// any style, missing or out of range, runs the program alike. Throws AppError
// for count < 1.
int ShellAndWait(const QString &program, const QStringList &arguments, std::optional<int> windowStyle,
                 ProgressIndicator *indicator, const QString &caption, int startValue, int count,
                 const WaitOptions &options = {});

// The indicator value set on poll pass n (counted from 1), or nothing when
// that pass sets none: from pass 50 on, every 150 passes, climbing by a
// step of 100 / count / 10 from startValue up to a cap of 100 / count +
// startValue - step (both rounded half to even).
std::optional<double> IndicatorValueAt(int pass, int startValue, int count);
// The indicator text on poll pass n >= 50.
QString IndicatorTextAt(int pass, const QString &caption);
