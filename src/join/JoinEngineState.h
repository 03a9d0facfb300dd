#pragma once

// What one join carries from stage to stage; only the engine's own files
// see it.

#include "base/ChapterList.h"
#include "join/EncoderStage.h"
#include "join/EncoderTool.h"
#include "join/InputChecks.h"
#include "join/InputStamp.h"
#include "join/JoinEngine.h"
#include "join/JoinPlan.h"
#include "join/JoinWorkspace.h"
#include "join/Mp4Output.h"
#include "join/OutputCheck.h"
#include "join/TemporaryOutput.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>

// One join as it goes: what each stage leaves for the next.
struct JoinEngine::Join
{
    JoinOptions options;
    QString outputFolder; // as the host gives it, ending in a separator
    QString outputPath;
    // The file at the output's name that the output may replace.
    std::optional<FileIdentity> replaceable;
    CarriedBuild build;
    std::unique_ptr<JoinWorkspace> workspace;
    QStringList items;          // as the list shows them
    QList<InputStamp> stamps;   // each before its first look
    QList<AudioLength> facts;   // their first looks
    QList<EncoderInput> inputs; // what the encoder reads of each
    JoinPlan plan;
    std::optional<TemporaryOutput> output;
    // Copied frames into an MP4 output: the encoder writes it at once, as
    // the frames' counts give the chapters before it runs.
    std::optional<Mp4Extras> mp4InRun;
    std::unique_ptr<InputChecks> decoded;
    std::future<void> checkerLoad;
    OutputVerdict verdict;
    // The checked output took the old one's place: the join is done, even
    // if a stop comes after.
    bool placed = false;
    // The encoder's run: its log tells about a failure.
    std::unique_ptr<EncoderStage> stage;
    // The chapter list the user gave, read before the work.
    std::optional<ChapterListRead> chapterList;
    // The MP4 output's chapters, as written.
    QList<Chapter> chaptersWritten;
    // What the join left out that the user may miss (JoinSummary::note).
    QString note;

    bool mp4() const { return FormatInfo(options.format).mp4; }
    bool chapters() const { return FormatInfo(options.format).chapters; }
    std::function<bool()> stop;
};
