/*
 * Carries out the out-of-line parts of StepTrap: the exception in flight becomes report text, each
 * failed step is counted and reported, and a handler's location text is built from its parts.
 */
#include "base/StepTrap.h"

#include "base/ErrorReport.h"

#include <new>

StepTrap::StepTrap(Dialogs &dialogs, QString location) : m_dialogs(dialogs), m_location(std::move(location))
{
}

QString StepTrap::describeCurrentException()
{
    // The bare rethrow needs an exception being handled, so this is only called from inside a
    // catch block; AppError is tried before std::exception so its own description is the one
    // shown.
    try {
        throw;
    } catch (const AppError &e) {
        return e.description();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

void StepTrap::reportCurrent(int step)
{
    ++m_failures;
    ReportError(m_dialogs, m_location, describeCurrentException(), step);
}

QString LocationText(const QString &project, const QString &module, const QString &procedure)
{
    return QStringLiteral("in ") + project + QStringLiteral("2021/08/31.") + module + QLatin1Char('.') + procedure
        + QLatin1Char(' ');
}
