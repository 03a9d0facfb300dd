/*
 * Turns how an encoder run ended into a short phrase for a message. A failed start is checked
 * first, then a signal, and only then the exit code.
 */
#include "join/RunEnding.h"

#include "base/AppError.h"

#include <cstring>

QString EndingText(int exitCode, const WaitEnding &ending)
{
    if (ending.startError != 0)
        return QStringLiteral("it could not be started (%1)").arg(AppError::fromErrno(ending.startError).description());
    if (ending.signal != 0) {
        // The signal's short name and its description, as the C library has them.
        const char *name = ::sigabbrev_np(ending.signal);
        const char *description = ::strsignal(ending.signal);
        // Without a short name the brackets hold only the description, and with neither they are
        // empty: "signal 9 ()".
        return QStringLiteral("it was stopped by signal %1 (%2%3)")
            .arg(ending.signal)
            .arg(name ? QStringLiteral("SIG") + QString::fromLatin1(name) + QStringLiteral(": ") : QString())
            .arg(description ? QString::fromLocal8Bit(description) : QString());
    }
    return QStringLiteral("exit code %1").arg(exitCode);
}
