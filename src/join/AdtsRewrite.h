#pragma once

#include "join/EncoderCommands.h"
#include "join/JoinRequest.h"
#include "join/MediaProbe.h"

#include <QList>
#include <QStringList>

#include <functional>

class JoinWorkspace;

// A join without re-encoding reads ADTS files only: the MP4 inputs' frames
// are first written, unchanged, into ADTS files of the workspace. Many files
// go in one run of the tool (starting it costs more than a rewrite does), as
// many as the open-file limit lets it hold; a failed run is repeated a file
// at a time, to name the file that failed. inputs' paths change to the
// rewritten files; items name the inputs in messages.
StageResult RewriteAsAdts(JoinWorkspace &workspace, QList<EncoderInput> &inputs, const QList<AudioLength> &facts,
                          const QStringList &items, const std::function<bool()> &stop);
