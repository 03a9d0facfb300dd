/*
 * Finds silences with the encoder's silencedetect filter. FindSilences runs the encoder in a
 * join's workspace, or first sets one up with the carried build for this system's address width.
 * It then reads the run's log file and passes it to ParseSilences, which pairs each start with the
 * next end. Failures and stops come back in the SilenceSearch.
 */
#include "join/SilenceFinder.h"

#include "base/Environment.h"
#include "join/EncoderRun.h"
#include "join/EncoderTool.h"
#include "join/JoinFiles.h"
#include "join/JoinWorkspace.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kFailed = QStringLiteral("The silences cannot be found.");

// Rounds to the nearest millisecond and clamps below at 0: "-0.0013" gives -1, so 0, and "12.345"
// gives 12345.
qint64 Milliseconds(const QString &seconds)
{
    return std::max<qint64>(0, std::llround(seconds.toDouble() * 1000));
}

} // namespace

QList<Silence> ParseSilences(const QString &messages, qint64 endMs)
{
    // The seconds as the filter prints them ("%.6g"): "12.345", "-0.0013",
    // "1e-05".
    static const QRegularExpression said(
        QStringLiteral("^\\[silencedetect @ [^\\]]*\\] silence_(start|end): (-?[0-9.]+(?:e[-+]?[0-9]+)?)"),
        QRegularExpression::MultilineOption);
    QList<Silence> silences;
    bool open = false; // a start not yet ended
    qint64 start = 0;
    for (QRegularExpressionMatchIterator it = said.globalMatch(messages); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qint64 ms = Milliseconds(match.captured(2));
        // An end with no open start is skipped, and a second start before an end replaces the
        // first, so the silence begins at the later one.
        if (match.captured(1) == QLatin1String("start")) {
            start = ms;
            open = true;
        } else if (open) {
            silences.append({start, ms});
            open = false;
        }
    }
    // A start past endMs ends where it starts: a start at 4200 with endMs 3000 gives 4200 to 4200,
    // never an end before its start.
    if (open)
        silences.append({start, std::max(start, endMs)});
    return silences;
}

SilenceSearch FindSilences(const JoinWorkspace &workspace, const QList<EncoderInput> &inputs, qint64 lengthMs,
                           const SilenceDetection &detection, const std::function<bool()> &stop)
{
    const RunResult run =
        RunEncoder(workspace, SilenceDetectArguments(inputs, detection.noiseDb, detection.minSeconds), stop);
    // The stop is checked before RunFailureOf, so a stopped run is reported as a stop and not as a
    // failed one.
    if (run.stopped())
        return {{}, JoinFailure::stop()};
    const QString log = workspace.file(JoinFileNames::log());
    if (const std::optional<RunFailure> failure = RunFailureOf(run))
        return {
            {},
            JoinFailure::failed(kFailed, failure->withLog ? WithLastMessages(failure->reason, log) : failure->reason)};
    QFile messages(log);
    if (!messages.open(QIODevice::ReadOnly))
        return {{},
                JoinFailure::failed(
                    kFailed, QStringLiteral("The encoder's messages cannot be read: %1").arg(messages.errorString()))};
    return {ParseSilences(QString::fromUtf8(messages.readAll()), lengthMs), std::nullopt};
}

SilenceSearch FindSilences(const Environment &environment, const QList<EncoderInput> &inputs, qint64 lengthMs,
                           const SilenceDetection &detection, const std::function<bool()> &stop)
{
    // The environment's address width is used when it is set; the system's own width is asked only
    // when none is.
    const QString slot = SlotForWidth(environment.addressWidth().value_or(GetAddressWidth()));
    const std::optional<CarriedBuild> build = LoadCarriedBuild(environment.encoderSlotRoot(), slot);
    if (!build)
        return {{},
                JoinFailure::failed(kFailed,
                                    QStringLiteral("This program carries no encoder for a %1-bit system.").arg(slot))};
    std::unique_ptr<JoinWorkspace> workspace;
    // The workspace is built inside Attempt, so a failure while placing the encoder becomes a
    // failed search with this message.
    if (StageResult failure = Attempt(QStringLiteral("The encoder cannot be placed in the temporary folder."),
                                      [&] { workspace = std::make_unique<JoinWorkspace>(build->tool); }))
        return {{}, failure};
    return FindSilences(*workspace, inputs, lengthMs, detection, stop);
}
