// Prints how much the join engine (input checks, tool provisioning, list
// file, run, output check, clean-up) costs over running the encoder alone:
// 20 inputs of 30 s, 200 inputs of 3 s where per-input costs show, and 21
// inputs of 30 s in three formats, re-encoded, against the bare run of the
// same graph; the join without re-encoding of 20 inputs of 30 s against the
// bare copy of the same list and against re-encoding them; and the longest
// stretch without event handling during joins of four 15-minute inputs; and
// what an audiobook (.m4b) costs over the same join to ADTS.
// The re-encoding on several encoders and the join of 1,000 inputs: see
// parallel_bench.cpp.
//   bench_join [rounds [scenario [seconds]]]    (default 6 rounds; scenario:
//   20x30, 200x3, mixed, copy, m4b, stall, parallel or many, default all;
//   seconds: the length of each of parallel's four chapters, default 150)

#include "parallel_bench.h"

#include "base/ConsoleDialogs.h"
#include "support/ScriptedEnvironment.h"
#include "join/EncoderCommands.h"
#include "join/EncoderTool.h"
#include "join/JoinEngine.h"
#include "join/JoinFiles.h"
#include "join/MediaProbe.h"
#include "join/ShellAndWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

bool Run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Fail(const char *what)
{
    std::fprintf(stderr, "bench_join: %s\n", what);
    std::exit(1);
}

// The three kinds of the mixed join, taken in turn: a low-rate mono memo,
// CD audio as WAV, and 48 kHz stereo AAC.
struct Kind
{
    const char *lavfi;
    const char *channels;
    const char *codec;
    const char *format; // the demuxer that reads it
    const char *extension;
};
const Kind kMixed[] = {{"sine=frequency=300:sample_rate=8000", "1", "aac", "aac", "aac"},
                       {"sine=frequency=440:sample_rate=44100", "1", "pcm_s16le", "wav", "wav"},
                       {"sine=frequency=1000:sample_rate=48000", "2", "aac", "aac", "aac"}};

// Generates count inputs of the given length: one tone, copied, or the three
// kinds of kMixed in turn.
QStringList MakeInputs(const QString &in, int count, int seconds, bool mixed)
{
    const QString tone = QDir(in).filePath(QStringLiteral("tone.aac"));
    if (!Run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), QStringLiteral("-c:a"),
              QStringLiteral("aac"), tone}))
        Fail("cannot make the inputs with ffmpeg");
    QStringList items;
    for (int i = 1; i <= count; ++i) {
        if (!mixed) {
            items << QDir(in).filePath(QStringLiteral("input %1.aac").arg(i, 3, 10, QLatin1Char('0')));
            QFile::copy(tone, items.last());
            continue;
        }
        const Kind &kind = kMixed[(i - 1) % 3];
        items << QDir(in).filePath(QStringLiteral("input %1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(kind.extension));
        if (!Run(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("%1:duration=%2").arg(kind.lavfi).arg(seconds), QStringLiteral("-ac"),
                  QString::fromLatin1(kind.channels), QStringLiteral("-c:a"), QString::fromLatin1(kind.codec),
                  items.last()}))
            Fail("cannot make the inputs with ffmpeg");
    }
    return items;
}

// One join through the engine, as the command line runs it; the output's path.
QString Join(const QStringList &items, const QString &outFolder, JoinOptions options)
{
    ListJoinHost host(items, outFolder, nullptr, options);
    ConsoleDialogs dialogs(nullptr, QStringLiteral("bench"));
    const ScriptedEnvironment environment;
    JoinEngine engine(host, dialogs, environment, QStringLiteral("bench"));
    if (engine.run() != JoinOutcome::Joined)
        Fail(qPrintable(QStringLiteral("the join failed: ") + dialogs.said().join(QLatin1Char(' '))));
    return engine.outputPath();
}

JoinOptions Reencoded()
{
    JoinOptions options;
    options.reencode = true;
    return options;
}

double Timed(const std::function<void()> &action)
{
    QElapsedTimer clock;
    clock.start();
    action();
    return clock.nsecsElapsed() / 1e9;
}

void Scenario(const QString &root, int count, int seconds, int rounds, bool mixed = false)
{
    const QDir dir(root);
    const QString name = QStringLiteral("%1x%2%3").arg(count).arg(seconds).arg(mixed ? "-mixed" : "");
    dir.mkpath(name + QStringLiteral("/in"));
    dir.mkpath(name + QStringLiteral("/out"));
    dir.mkpath(name + QStringLiteral("/bare"));
    const QString in = dir.filePath(name + QStringLiteral("/in"));
    const QStringList items = MakeInputs(in, count, seconds, mixed);
    const QString outFolder = dir.filePath(name + QStringLiteral("/out/"));
    const QString temp = qEnvironmentVariable("TEMP");

    // The bare run uses the same tool bytes, list and arguments.
    const auto build = LoadCarriedBuild(QStringLiteral(":/encoder"), SlotForWidth(GetAddressWidth()));
    if (!build)
        Fail("this build carries no encoder");
    const QString bareTool = dir.filePath(name + QStringLiteral("/bare/ffmpeg"));
    ProvisionTool(bareTool, build->tool);
    const QString bareOutput = dir.filePath(name + QStringLiteral("/bare/joined.aac"));
    // The bare run reads the same list, or runs the same graph, as the join.
    const QString list = dir.filePath(name + QStringLiteral("/bare/joinlist.txt"));
    QStringList inputArguments;
    qint64 bitRate = 0;
    for (const QString &item : std::as_const(items))
        bitRate = std::max(bitRate, MeasureAudio(item, MeasureMode::CheckFirstFrame).bitRate);
    const qint64 rate = mixed ? 48000 : 44100;
    const qint64 channels = mixed ? 2 : 1;
    bitRate = std::clamp<qint64>(bitRate, 32000, std::min<qint64>(320000, 6144 * rate / 1024 * channels));
    if (!mixed) {
        QByteArray lines;
        for (const QString &item : std::as_const(items))
            lines += ListLine(item) + "\r\noption format_whitelist aac\r\n";
        lines.chop(2);
        WriteFileReplacing(list, lines);
        inputArguments = {QStringLiteral("-protocol_whitelist"),
                          QStringLiteral("file"),
                          QStringLiteral("-f"),
                          QStringLiteral("concat"),
                          QStringLiteral("-safe"),
                          QStringLiteral("0"),
                          QStringLiteral("-i"),
                          list,
                          QStringLiteral("-map"),
                          QStringLiteral("0:a:0")};
    } else {
        QByteArray graph, joined;
        for (int i = 0; i < items.size(); ++i) {
            inputArguments << QStringLiteral("-protocol_whitelist") << QStringLiteral("file") << QStringLiteral("-f")
                           << QString::fromLatin1(kMixed[i % 3].format) << QStringLiteral("-i")
                           << QStringLiteral("file:") + items[i];
            const QByteArray n = QByteArray::number(i);
            graph += "[" + n + ":a:0]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo[a" + n + "];\n";
            joined += "[a" + n + "]";
        }
        graph += joined + "concat=n=" + QByteArray::number(items.size()) + ":v=0:a=1[out]\n";
        const QString graphPath = dir.filePath(name + QStringLiteral("/bare/joingraph.txt"));
        WriteFileReplacing(graphPath, graph);
        inputArguments << QStringLiteral("-filter_complex_script") << graphPath << QStringLiteral("-map")
                       << QStringLiteral("[out]");
    }
    Q_UNUSED(temp);

    // One join first, untimed: it brings the inputs into the cache for both.
    // The engine re-encodes here, as the bare run does.
    auto join = [&] { return Join(items, outFolder, Reencoded()); };
    join();

    auto bare = [&] {
        QFile::remove(bareOutput);
        if (!Run(bareTool,
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y")}
                     + inputArguments
                     + QStringList{QStringLiteral("-c:a"), build->encoderName, QStringLiteral("-b:a"),
                                   QString::number(bitRate), QStringLiteral("-f"), QStringLiteral("adts"), bareOutput}))
            Fail("the bare encoder run failed");
    };
    auto timed = [](QList<double> &times, const auto &action) { times << Timed(action); };

    QList<double> engineTimes, bareTimes, checkTimes, decodeTimes;
    QString output;
    for (int round = 0; round < rounds; ++round) {
        // Alternating order, so that a drift in the machine's load favours neither.
        if (round % 2 == 0) {
            timed(engineTimes, [&] { output = join(); });
            timed(bareTimes, bare);
        } else {
            timed(bareTimes, bare);
            timed(engineTimes, [&] { output = join(); });
        }

        // Where the overhead goes: the input checks and the output check.
        timed(checkTimes, [&] {
            for (const QString &item : std::as_const(items))
                MeasureAudio(item, MeasureMode::CheckFirstFrame);
        });
        timed(decodeTimes, [&] { MeasureAudio(output, MeasureMode::DecodeAll); });
    }

    // The machine may be shared: each round pairs an engine run with a bare
    // run next to it, and both the median pair and the best rounds are shown.
    QList<double> ratios;
    for (int i = 0; i < rounds; ++i)
        ratios << engineTimes[i] / bareTimes[i];
    const double bestEngine = *std::min_element(engineTimes.begin(), engineTimes.end());
    const double bestBare = *std::min_element(bareTimes.begin(), bareTimes.end());
    std::printf(
        "%s%4d inputs of %2d s: engine %6.3f s, bare encoder %6.3f s (medians), ratio of pairs %.3f (%+.1f %%); "
        "best rounds %6.3f s / %6.3f s = %.3f; input checks %.3f s, output check %.3f s\n",
        mixed ? "mixed " : "", count, seconds, Median(engineTimes), Median(bareTimes), Median(ratios),
        (Median(ratios) - 1) * 100, bestEngine, bestBare, bestEngine / bestBare, Median(checkTimes),
        Median(decodeTimes));
    std::fflush(stdout);
}

// Twenty tones of 30 s alike in root/name/in, and the output folder
// root/name/out/.
struct Scene
{
    QStringList items;
    QString outFolder;
};

Scene MakeScene(const QString &root, const QString &name)
{
    const QDir dir(root);
    dir.mkpath(name + QStringLiteral("/in"));
    dir.mkpath(name + QStringLiteral("/out"));
    return {MakeInputs(dir.filePath(name + QStringLiteral("/in")), 20, 30, false),
            dir.filePath(name + QStringLiteral("/out/"))};
}

// The join without re-encoding against the bare copy of the same list, and
// against forced re-encoding of the same inputs.
void CopyScenario(const QString &root, int rounds)
{
    const QDir dir(root);
    const Scene scene = MakeScene(root, QStringLiteral("copy"));
    const QStringList &items = scene.items;
    const QString &outFolder = scene.outFolder;
    const QString list = dir.filePath(QStringLiteral("copy/list.txt"));
    QByteArray lines;
    for (const QString &item : items)
        lines += ListLine(item) + "\n";
    WriteFileReplacing(list, lines);
    const QString bareOutput = dir.filePath(QStringLiteral("copy/bare.aac"));
    auto bare = [&] {
        QFile::remove(bareOutput);
        if (!Run(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-f"),
                  QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"), list,
                  QStringLiteral("-c"), QStringLiteral("copy"), bareOutput}))
            Fail("the bare copy failed");
    };
    Join(items, outFolder, JoinOptions());
    QList<double> copyTimes, bareTimes, reencodeTimes;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            copyTimes << Timed([&] { Join(items, outFolder, JoinOptions()); });
            bareTimes << Timed(bare);
        } else {
            bareTimes << Timed(bare);
            copyTimes << Timed([&] { Join(items, outFolder, JoinOptions()); });
        }
    }
    // Re-encoding is slow enough that fewer rounds tell.
    for (int round = 0; round < std::min(rounds, 3); ++round)
        reencodeTimes << Timed([&] { Join(items, outFolder, Reencoded()); });
    const double copy = Median(copyTimes);
    std::printf("without re-encoding, 20 inputs of 30 s: engine %6.3f s, bare copy %6.3f s (medians), %.2f times the "
                "bare copy; forced re-encoding %6.3f s, %.1f times slower\n",
                copy, Median(bareTimes), copy / Median(bareTimes), Median(reencodeTimes), Median(reencodeTimes) / copy);
    std::fflush(stdout);
}

// The longest stretch without event handling (a timer asks every 5 ms)
// during joins of four 15-minute inputs, copied and re-encoded, to ADTS and
// to .m4b (whose read-back compares every frame after a re-encoding).
void StallScenario(const QString &root)
{
    const QDir dir(root);
    dir.mkpath(QStringLiteral("stall/in"));
    dir.mkpath(QStringLiteral("stall/out"));
    const QStringList items = MakeInputs(dir.filePath(QStringLiteral("stall/in")), 4, 15 * 60, false);
    const QString outFolder = dir.filePath(QStringLiteral("stall/out/"));
    struct Case
    {
        JoinOptions options;
        const char *name;
    };
    const Case cases[] = {{JoinOptions(), "without re-encoding"},
                          {Reencoded(), "re-encoded"},
                          {JoinOptions{JoinOptions::Format::M4b, false}, "without re-encoding, to .m4b"},
                          {JoinOptions{JoinOptions::Format::M4b, true}, "re-encoded, to .m4b"}};
    for (const Case &c : cases) {
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
        double seconds = 0;
        ticker.start();
        sinceTick.start();
        seconds = Timed([&] { Join(items, outFolder, c.options); });
        ticker.stop();
        std::printf("four inputs of 15 min, %s: join %6.3f s, longest stretch without event handling %lld ms\n", c.name,
                    seconds, static_cast<long long>(longest));
        std::fflush(stdout);
    }
}

// The same join to ADTS and to .m4b, in pairs, with the inputs joined as
// they are and re-encoded.
void Mp4Scenario(const QString &root, int rounds)
{
    const Scene scene = MakeScene(root, QStringLiteral("m4b"));
    const QStringList &items = scene.items;
    const QString &outFolder = scene.outFolder;
    for (const bool reencode : {false, true}) {
        const JoinOptions adts{JoinOptions::Format::Aac, reencode};
        const JoinOptions book{JoinOptions::Format::M4b, reencode};
        Join(items, outFolder, book); // untimed: the inputs into the cache
        QList<double> adtsTimes, bookTimes, ratios;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                adtsTimes << Timed([&] { Join(items, outFolder, adts); });
                bookTimes << Timed([&] { Join(items, outFolder, book); });
            } else {
                bookTimes << Timed([&] { Join(items, outFolder, book); });
                adtsTimes << Timed([&] { Join(items, outFolder, adts); });
            }
            ratios << bookTimes.last() / adtsTimes.last();
        }
        std::printf("%4d inputs of %2d s%s: .m4b %6.3f s, ADTS %6.3f s (medians), ratio of pairs %.3f (%+.1f %%); "
                    "best rounds %6.3f s / %6.3f s\n",
                    20, 30, reencode ? ", re-encoded" : ", as they are", Median(bookTimes), Median(adtsTimes),
                    Median(ratios), (Median(ratios) - 1) * 100, *std::min_element(bookTimes.begin(), bookTimes.end()),
                    *std::min_element(adtsTimes.begin(), adtsTimes.end()));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    QTemporaryDir work;
    if (!work.isValid())
        Fail("cannot make a work folder");
    const QString temp = QDir(work.path()).filePath(QStringLiteral("temp"));
    QDir().mkpath(temp);
    qputenv("TEMP", QFile::encodeName(temp));

    std::printf("bench_join: %d rounds, wall time\n", rounds);
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only.isEmpty() || only == QLatin1String("20x30"))
        Scenario(work.path(), 20, 30, rounds);
    if (only.isEmpty() || only == QLatin1String("200x3"))
        Scenario(work.path(), 200, 3, rounds);
    if (only.isEmpty() || only == QLatin1String("mixed"))
        Scenario(work.path(), 21, 30, rounds, true);
    if (only.isEmpty() || only == QLatin1String("copy"))
        CopyScenario(work.path(), rounds);
    if (only.isEmpty() || only == QLatin1String("m4b"))
        Mp4Scenario(work.path(), rounds);
    if (only.isEmpty() || only == QLatin1String("stall"))
        StallScenario(work.path());
    if (only.isEmpty() || only == QLatin1String("parallel"))
        ParallelScenario(work.path(), rounds, argc > 3 ? std::max(30, std::atoi(argv[3])) : 150);
    if (only.isEmpty() || only == QLatin1String("many"))
        ManyInputsScenario(work.path());
    return 0;
}
