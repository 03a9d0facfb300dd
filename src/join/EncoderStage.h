#pragma once

#include "join/EncoderCommands.h"
#include "join/JoinPlan.h"
#include "join/JoinRequest.h"
#include "join/MediaProbe.h"
#include "join/SegmentPlan.h"
#include "join/ShellAndWait.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class InputChecks;
class JoinWorkspace;
class SegmentedEncode;
class TemporaryOutput;
struct Mp4Extras;

// The encoder's run of a join: one encoder, or, for a re-encoding long
// enough to gain from it, encoders for segments of the joined stream at
// once (SegmentedEncode), whose frames are then spliced into the output.
class EncoderSlots;

class EncoderStage
{
public:
    // jobs: encoders at once; 0 for one per core. slots, when given, are
    // shared with other joins: a re-encoding waits for one before it starts.
    // No segment is shorter than leastSegmentSeconds.
    EncoderStage(const JoinWorkspace &workspace, const EncoderJob &job, const QList<AudioLength> &firstLooks, int jobs,
                 EncoderSlots *slots = nullptr, double leastSegmentSeconds = kLeastSegmentSeconds);
    ~EncoderStage();
    EncoderStage(const EncoderStage &) = delete;
    EncoderStage &operator=(const EncoderStage &) = delete;

    // How many encoders the run has in all.
    qsizetype encoders() const;
    // True when the output is spliced from the segments' frames: each was
    // counted, so counting the output's frames checks its length.
    bool spliced() const { return m_segments != nullptr; }
    // The progress files the encoders write, and the seconds they encode.
    QStringList progressFiles() const;
    double encodeSeconds() const;

    // Runs the encoder(s) while decoded checks the inputs: segments start as
    // the inputs' decoded lengths become known. stop() stops every encoder.
    RunResult run(const InputChecks &decoded, const std::function<bool()> &stop);
    // The log of the encoder that failed (or ran).
    QString log() const;
    // After a good run: the output written from the segments' frames, into
    // the temporary output wherever its folder is now. Nothing when done (or
    // there was nothing to splice), or what is wrong.
    StageResult finish(const TemporaryOutput &output, const std::function<bool()> &stop) const;

    // After a run that ended with an error: the first of the inputs its
    // encoder read that fails a full decode, with that decode's result;
    // nothing when each decodes well, or when the run was killed or never
    // started. Inputs the checks counted rather than decoded are damaged
    // only as the encoder finds. stop() ends the search early (nothing is
    // then found).
    std::optional<std::pair<qsizetype, AudioLength>> damagedInput(const RunResult &run, const QString &moduleFolder,
                                                                  const std::function<bool()> &stop) const;

    // The number of encoders a join runs at once: jobs, or one per core for
    // 0, never more than mostEncoders().
    static int encodersFor(int jobs);
    // The most encoders that run at once on this machine: four per core.
    static int mostEncoders();

private:
    const JoinWorkspace &m_workspace;
    EncoderJob m_job;
    EncoderSlots *m_slots;
    double m_inputSeconds = 0;
    std::unique_ptr<SegmentedEncode> m_segments;
};
