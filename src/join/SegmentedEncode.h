#pragma once

#include "join/EncoderCommands.h"
#include "join/JoinPlan.h"
#include "join/JoinRequest.h"
#include "join/SegmentPlan.h"
#include "join/ShellAndWait.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class JoinWorkspace;
class QFileDevice;

// A re-encoding shared by encoders running at once, one per segment of the
// joined stream (see SegmentPlan): each reads only the inputs its segment
// and its warm-up cover, and the segments' kept frames are then spliced, in
// order, into one ADTS stream.
class SegmentedEncode
{
public:
    // estimates: the inputs' lengths at the plan's rate as their first looks
    // tell, which the segments were cut by.
    SegmentedEncode(const JoinWorkspace &workspace, JoinPlan plan, QString encoderName, QList<EncoderInput> inputs,
                    QList<qint64> estimates, QList<Segment> segments, int jobs);

    qsizetype segments() const { return m_segments.size(); }
    // The encoders' progress files, and the seconds they encode in all
    // (warm-ups and tails included; the last segment's by its estimate).
    QStringList progressFiles() const;
    double encodeSeconds() const;

    // Runs the encoders, at most jobs at once and in order, each as soon as
    // the exact lengths of the inputs before its start are known:
    // exactLength(i) gives input i's decoded length at the plan's rate once
    // it is known. The first
    // run that fails (or cannot start) stops the others and is the result;
    // stop() stops them all (a Stopped result). Serves the window meanwhile.
    RunResult run(const std::function<std::optional<qint64>(qsizetype)> &exactLength, const std::function<bool()> &stop,
                  const std::function<void()> &onPoll = {});
    // The log of the run that failed, or of the last one started.
    QString log() const { return m_log; }
    // The inputs the run that failed read (list indices first to last).
    std::optional<SegmentInputs> failedInputs() const { return m_failed; }

    // Writes the segments' kept frames, in order, into output, an ADTS file
    // open for writing; nothing when done, or what is wrong. Off the
    // window's thread; a stop ends it early.
    StageResult splice(QFileDevice &output, const std::function<bool()> &stop) const;

    // The segment files' names in the workspace.
    static QString segmentFile(qsizetype k);

private:
    QStringList arguments(qsizetype k, const SegmentInputs &inputs) const;

    const JoinWorkspace &m_workspace;
    JoinPlan m_plan;
    QString m_encoderName;
    QList<EncoderInput> m_inputs;
    QList<qint64> m_estimates;
    QList<Segment> m_segments;
    int m_jobs;
    QString m_log;
    std::optional<SegmentInputs> m_failed;
};

// Writes frames of the ADTS file from, from frame first on, count of them
// (-1: to its end), to out. Returns how many were written, or -1 when from
// cannot be read, is not ADTS throughout or holds fewer frames.
qint64 AppendAdtsFrames(const QString &from, qint64 first, qint64 count, class QIODevice &out);
