#pragma once

#include "base/AppError.h"

#include <QString>

#include <exception>
#include <utility>

class Dialogs;

// The one failure trap of a command handler. Each numbered step runs through
// it; a step that throws shows the error report with the step's number and the
// handler goes on with its next step.
class StepTrap
{
public:
    StepTrap(Dialogs &dialogs, QString location);

    // Runs one step. Returns false when it failed (the report has been shown).
    template<typename F>
    bool run(int step, F &&action)
    {
        try {
            std::forward<F>(action)();
            return true;
        } catch (...) {
            reportCurrent(step);
            return false;
        }
    }

    // Runs the test of a multi-line If. A failing test is reported and counts
    // as true: execution resumes with the first action inside the If.
    template<typename F>
    bool test(int step, F &&condition)
    {
        try {
            return static_cast<bool>(std::forward<F>(condition)());
        } catch (...) {
            reportCurrent(step);
            return true;
        }
    }

    // Runs a step that yields a value; on failure reports and returns fallback.
    template<typename T, typename F>
    T value(int step, F &&compute, T fallback)
    {
        try {
            return std::forward<F>(compute)();
        } catch (...) {
            reportCurrent(step);
            return fallback;
        }
    }

    const QString &location() const { return m_location; }
    int failures() const { return m_failures; }

    // The description of the exception being handled.
    static QString describeCurrentException();

private:
    void reportCurrent(int step);

    Dialogs &m_dialogs;
    QString m_location;
    int m_failures = 0;
};

// Location text of a reporting procedure: "in <project>2021/08/31.<module>.<procedure> ".
QString LocationText(const QString &project, const QString &module, const QString &procedure);

// Runs a handler that has no numbered steps of its own; a failure is reported
// with the handler's location and line 0 instead of escaping into Qt.
template<typename F>
void RunGuarded(Dialogs &dialogs, const QString &location, F &&action)
{
    StepTrap trap(dialogs, location);
    trap.run(0, std::forward<F>(action));
}
