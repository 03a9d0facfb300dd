#pragma once

#include "base/ChapterSplit.h"
#include "join/EncoderCommands.h"
#include "join/JoinRequest.h"

#include <QList>
#include <QString>

#include <functional>

class Environment;
class JoinWorkspace;

// The silences of a book's inputs, found by the carried encoder's
// silencedetect filter, for chapters where a reader paused.

// The silences in the encoder's messages of a silencedetect run
// ("[silencedetect @ 0x...] silence_start: 12.345", "... silence_end:
// 15.678 | silence_duration: 3.333"), in milliseconds; one still open when
// the messages end lasts to endMs. A start before 0 (the decoder's
// priming) is 0.
QList<Silence> ParseSilences(const QString &messages, qint64 endMs);

// The silences found, or why none could be looked for: a failure with its
// message, or a stop.
struct SilenceSearch
{
    QList<Silence> silences;
    StageResult failure;
};

// Runs the encoder over the inputs joined in order (as the join's checks
// describe them) in a join's workspace, and reads the silences on the
// joined timeline; lengthMs is the joined length, where a silence at the
// end ends. stop() ends the run, as it ends a join's.
SilenceSearch FindSilences(const JoinWorkspace &workspace, const QList<EncoderInput> &inputs, qint64 lengthMs,
                           const SilenceDetection &detection, const std::function<bool()> &stop);
// The same in a workspace of its own, with the encoder the environment
// carries for this system, placed as a join places it.
SilenceSearch FindSilences(const Environment &environment, const QList<EncoderInput> &inputs, qint64 lengthMs,
                           const SilenceDetection &detection, const std::function<bool()> &stop);
