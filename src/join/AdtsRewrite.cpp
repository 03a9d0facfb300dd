#include "join/AdtsRewrite.h"

#include "base/FileSystem.h"
#include "join/EncoderRun.h"
#include "join/JoinPlan.h"
#include "join/JoinWorkspace.h"

#include <algorithm>

namespace {

// At most this many files in one run.
constexpr qsizetype kMostFilesPerRun = 64;
// Files the tool holds open besides the ones it rewrites: its standard
// ones, its log, the lock, its libraries.
constexpr qint64 kToolsOwnFiles = 16;

QString RewrittenName(qsizetype i)
{
    return QStringLiteral("input-%1.aac").arg(i + 1);
}

} // namespace

StageResult RewriteAsAdts(JoinWorkspace &workspace, QList<EncoderInput> &inputs, const QList<AudioLength> &facts,
                          const QStringList &items, const std::function<bool()> &stop)
{
    QList<qsizetype> pending;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (!IsAdts(facts[i]))
            pending << i;
    }
    // Each rewrite holds its input and its output open.
    const qint64 limit = AllowOpenFiles(2 * kMostFilesPerRun + kToolsOwnFiles);
    const qsizetype perRun = std::clamp<qsizetype>((limit - kToolsOwnFiles) / 2, 1, kMostFilesPerRun);
    const auto rewrite = [&](const QList<qsizetype> &batch) {
        QList<AdtsRewrite> rewrites;
        for (const qsizetype i : batch)
            rewrites.append({inputs[i].path, facts[i].format, workspace.file(RewrittenName(i))});
        return RunEncoder(workspace, RewriteAsAdtsArguments(rewrites), stop);
    };
    for (qsizetype from = 0; from < pending.size(); from += perRun) {
        const QList<qsizetype> batch = pending.mid(from, perRun);
        const RunResult all = rewrite(batch);
        if (all.stopped())
            return JoinFailure::stop();
        for (qsizetype k = 0; !all.succeeded() && k < batch.size(); ++k) {
            const RunResult alone = rewrite({batch[k]});
            if (alone.stopped())
                return JoinFailure::stop();
            if (!alone.succeeded())
                return JoinFailure::failed(
                    QStringLiteral("The frames of this file cannot be read for the join (%1).").arg(RunEndText(alone)),
                    items[batch[k]]);
        }
        for (const qsizetype i : batch)
            inputs[i].path = workspace.file(RewrittenName(i));
    }
    return std::nullopt;
}
