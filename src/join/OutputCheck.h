#pragma once

#include "join/JoinPlan.h"
#include "join/Mp4Output.h"

#include <QList>
#include <QString>

#include <functional>

class InputChecks;

// What the check of a joined file found.
struct OutputVerdict
{
    bool stopped = false;
    QString problem; // what is wrong with the file, "" when nothing is
    // Per input, in list order: the samples (at the output's rate) it gives
    // the output. Chapters start where the earlier inputs' samples end.
    QList<qint64> contributions;
    qint64 samples = 0; // the file's decoded length
};

// Checks the encoder's output against its inputs: it must decode, at the
// plan's rate, to the inputs' exact total (a re-encoding adds the encoder's
// delay, padded up to a whole frame; a copy holds exactly the inputs'
// frames, so counting them is enough, as it is for a stream spliced from
// segments' frames: every frame decodes to 1024 samples). An MP4 file
// written in the run (mp4 given) is then read back as a whole. The window
// is served meanwhile; stop() ends the check.
OutputVerdict CheckJoinedFile(const QString &file, const JoinPlan &plan, const QList<AudioLength> &firstLooks,
                              const InputChecks &decoded, const Mp4Extras *mp4, const QString &moduleFolder,
                              const std::function<bool()> &stop, bool spliced = false);
