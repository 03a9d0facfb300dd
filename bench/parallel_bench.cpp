// The re-encoding shared by encoders at once, against one bare FFmpeg
// encoder of the same list: speed (paired runs), scaling with the number of
// encoders, and quality against the decoded inputs (overall and the worst
// second); and the peak memory of a join of 1,000 mixed inputs.

#include "parallel_bench.h"

#include "base/ConsoleDialogs.h"
#include "join/EncoderTool.h"
#include "join/JoinEngine.h"
#include "join/JoinFiles.h"
#include "join/EncoderCommands.h"
#include "support/ScriptedEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The rate every decoded file is resampled to; Lag and QualityOf count a second as exactly this
// many samples.
constexpr int kRate = 44100;
// Number of chapters; the machine's-best run splits them evenly, so it runs only when the core
// count divides four (2 or 4 cores).
constexpr int kChapters = 4;

// Prints to stderr and ends the whole process with status 1, so no scenario returns after a
// failure.
void Die(const QString &what)
{
    std::fprintf(stderr, "bench_join: %s\n", qPrintable(what));
    std::exit(1);
}

// Runs the given program, which may be the system's ffmpeg or the provisioned bare tool, with
// quiet, no-stdin and overwrite flags put first. It waits without a limit and counts only a normal
// exit with code 0 as success.
bool Ffmpeg(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program,
            QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")}
                + arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A file decoded to mono floats at kRate by the system's ffmpeg.
QVector<float> Decoded(const QString &path)
{
    // Mono float32 at kRate goes to stdout, so the sample count is the byte count divided by four.
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-nostdin", "-i", path, "-ac", "1", "-ar", QString::number(kRate), "-f", "f32le", "-"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        Die(QStringLiteral("cannot decode ") + path);
    const QByteArray bytes = p.readAllStandardOutput();
    // Integer division drops a trailing partial float, so the memcpy never reads past the bytes
    // received.
    QVector<float> samples(bytes.size() / qsizetype(sizeof(float)));
    std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * sizeof(float));
    return samples;
}

// Takes a copy and returns the upper middle on even counts: of six values, index 3 (the fourth
// smallest). The list must not be empty.
double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Processor seconds of this process and its ended children so far.
double ProcessorSeconds()
{
    // Sums user and system time of this process and of children that have ended and been waited
    // for. An encoder still running at the second reading is not counted.
    double seconds = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        // Seconds and microseconds are summed apart and the microseconds divided afterwards. For
        // example, 2 s 700000 µs user and 0 s 500000 µs system give 2 + 1.2 = 3.2 s.
        seconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return seconds;
}

// The wall time of an action; its processor time (with its children's) is
// added to cpu when given: a figure that the machine's load does not bend.
double Seconds(const std::function<void()> &action, QList<double> *cpu = nullptr)
{
    // The processor reading is taken before the clock starts and again before the wall time is
    // read, so both cover the same action.
    const double before = ProcessorSeconds();
    QElapsedTimer clock;
    clock.start();
    action();
    if (cpu)
        *cpu << ProcessorSeconds() - before;
    return clock.nsecsElapsed() / 1e9;
}

// Re-encoded, with the given number of encoders at once, as the command line
// runs it.
QString Join(const QStringList &items, const QString &outFolder, int jobs,
             JoinOptions::Format format = JoinOptions::Format::M4b)
{
    // Re-encoding is always forced here; only the container format and the number of encoders vary
    // between callers.
    JoinOptions options;
    options.format = format;
    options.reencode = true;
    options.jobs = jobs;
    ListJoinHost host(items, outFolder, nullptr, options);
    ConsoleDialogs dialogs(nullptr, QStringLiteral("bench"));
    const ScriptedEnvironment environment;
    JoinEngine engine(host, dialogs, environment, QStringLiteral("bench"));
    if (engine.run() != JoinOutcome::Joined)
        Die(QStringLiteral("the join failed: ") + dialogs.said().join(QLatin1Char(' ')));
    return engine.outputPath();
}

// The decoded output's lag behind the reference (the encoder's priming, or
// none where the container trims it), found on a stretch of music.
qint64 Lag(const QVector<float> &reference, const QVector<float> &decoded)
{
    // The search window starts 5 s in and is half a second long (22050 samples). The reference
    // must hold at least 5.5 s, and the decoded file that plus 2048 samples.
    const qint64 from = 5 * kRate;
    const qint64 length = kRate / 2;
    qint64 best = 0;
    // -1 marks that no lag has been scored yet. Because the comparison is strict, ties keep the
    // smaller lag.
    double bestError = -1;
    // Every lag from 0 to 2048 samples inclusive is scored by the summed squared difference over
    // the window.
    for (qint64 lag = 0; lag <= 2 * 1024; ++lag) {
        double error = 0;
        for (qint64 i = from; i < from + length; ++i) {
            const double e = double(decoded[i + lag]) - reference[i];
            error += e * e;
        }
        if (bestError < 0 || error < bestError) {
            bestError = error;
            best = lag;
        }
    }
    return best;
}

struct Quality
{
    // SNR in dB over all whole seconds compared together, not the mean of the per-second figures.
    double overall = 0;
    QList<double> seconds; // each whole second's SNR
};

Quality QualityOf(const QVector<float> &reference, const QVector<float> &decoded)
{
    // The decoded samples are shifted by the lag, and only the overlap is compared. For example, a
    // 600 s reference (26,460,000 samples) against 26,461,024 decoded samples at lag 1024 gives n
    // = 26,460,000, so 600 seconds are compared.
    const qint64 lag = Lag(reference, decoded);
    const qint64 n = std::min<qint64>(reference.size(), decoded.size() - lag);
    Quality q;
    double signal = 0;
    double noise = 0;
    // Only whole seconds are compared; a trailing partial second adds to neither the per-second
    // list nor the overall figure.
    for (qint64 second = 0; (second + 1) * kRate <= n; ++second) {
        double s = 0;
        double e = 0;
        for (qint64 i = second * kRate; i < (second + 1) * kRate; ++i) {
            s += double(reference[i]) * reference[i];
            const double d = double(decoded[i + lag]) - reference[i];
            e += d * d;
        }
        // The noise energy is floored at 1e-20, so a second decoded exactly gives a large finite
        // figure instead of a division by zero.
        q.seconds << 10 * std::log10(s / std::max(e, 1e-20));
        signal += s;
        noise += e;
    }
    q.overall = 10 * std::log10(signal / std::max(noise, 1e-20));
    return q;
}

// The summed resident memory of this process and its children, in MB.
double ResidentMegabytes()
{
    // Scans /proc, counting the process whose id is this one and every process whose parent id is
    // this one. Grandchildren are not counted.
    const qint64 self = QCoreApplication::applicationPid();
    const long page = ::sysconf(_SC_PAGESIZE);
    double bytes = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile statFile(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!statFile.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = statFile.readAll();
        // The fields are split after the last ')' plus the following space, because the command
        // name in parentheses may itself contain spaces or parentheses.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // Fields from the state on: ppid is the 2nd, rss the 22nd.
        if (fields.size() < 22)
            continue;
        if (pid.toLongLong() != self && fields[1].toLongLong() != self)
            continue;
        // The rss field is in pages, so it is multiplied by the page size; the result is in units
        // of 1e6 bytes.
        bytes += fields[21].toDouble() * page;
    }
    return bytes / 1e6;
}

} // namespace

// Makes the chapters, then times the engine against the bare encoder in alternating pairs. It then
// compares quality, and, when the chapters split evenly, times bare encoders on shares. Last come
// joins with 1, 2 and 4 encoders.
void ParallelScenario(const QString &root, int rounds, int chapterSeconds)
{
    const QDir dir(root);
    dir.mkpath(QStringLiteral("parallel/in"));
    dir.mkpath(QStringLiteral("parallel/out"));
    dir.mkpath(QStringLiteral("parallel/bare"));
    // Chapters of a music-like signal: noise and tones, each its own.
    QStringList items;
    // Each chapter sums pink noise seeded by k+1, a steady tone at 330+110k Hz and a tremolo tone
    // at 550+70k Hz. For k = 3 the tones are at 660 and 760 Hz. normalize=0 keeps the three inputs
    // at their own levels.
    for (int k = 0; k < kChapters; ++k) {
        items << dir.filePath(QStringLiteral("parallel/in/chapter %1.mp3").arg(k + 1));
        const QString d = QString::number(chapterSeconds);
        if (!Ffmpeg(QStringLiteral("ffmpeg"),
                    {"-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("anoisesrc=color=pink:amplitude=0.1:seed=%1:r=44100:d=%2").arg(k + 1).arg(d),
                     "-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("sine=f=%1:r=44100:d=%2,volume=0.3").arg(330 + 110 * k).arg(d),
                     "-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("sine=f=%1:r=44100:d=%2,tremolo=f=3:d=0.8").arg(550 + 70 * k).arg(d),
                     "-filter_complex",
                     "[0][1][2]amix=3:normalize=0",
                     "-ac",
                     "2",
                     "-c:a",
                     "libmp3lame",
                     "-b:a",
                     "128k",
                     items.last()}))
            Die(QStringLiteral("cannot make the MP3 chapters with ffmpeg"));
    }
    const QString outFolder = dir.filePath(QStringLiteral("parallel/out/"));

    // The bare encoder: the carried tool, the same list, the same bit rate,
    // one encoder into an .m4b file.
    const auto build = LoadCarriedBuild(QStringLiteral(":/encoder"), SlotForWidth(GetAddressWidth()));
    if (!build)
        Die(QStringLiteral("this build carries no encoder"));
    const QString bareTool = dir.filePath(QStringLiteral("parallel/bare/ffmpeg"));
    ProvisionTool(bareTool, build->tool);
    const QString list = dir.filePath(QStringLiteral("parallel/bare/joinlist.txt"));
    QByteArray lines;
    for (const QString &item : std::as_const(items))
        lines += ListLine(item) + "\n";
    WriteFileReplacing(list, lines);
    const QString bareOutput = dir.filePath(QStringLiteral("parallel/bare/joined.m4b"));
    // The bit rate is fixed at 128000. The ipod muxer writes the MP4 file; -y from Ffmpeg
    // overwrites the previous round's output.
    const auto bare = [&] {
        if (!Ffmpeg(bareTool,
                    {"-f", "concat", "-safe", "0", "-i", list, "-map", "0:a:0", "-c:a", build->encoderName, "-b:a",
                     "128000", "-f", "ipod", bareOutput}))
            Die(QStringLiteral("the bare encoder failed"));
    };

    // idealThreadCount may report less than one, so at least one encoder is used.
    const int cores = std::max(1, QThread::idealThreadCount());
    // output is reassigned by every timed join, so the quality check below reads the last round's
    // output.
    QString output = Join(items, outFolder, cores); // untimed: the inputs into the cache
    QList<double> engineTimes, bareTimes, ratios, engineCpu, bareCpu;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            engineTimes << Seconds([&] { output = Join(items, outFolder, cores); }, &engineCpu);
            bareTimes << Seconds(bare, &bareCpu);
        } else {
            bareTimes << Seconds(bare, &bareCpu);
            engineTimes << Seconds([&] { output = Join(items, outFolder, cores); }, &engineCpu);
        }
        // Bare over engine within the same round, so a figure above 1 means the engine was faster.
        ratios << bareTimes.last() / engineTimes.last();
    }
    // The best-rounds figures take each side's minimum on its own, which need not come from the
    // same round.
    std::printf("re-encoding %d MP3 chapters of %d s to .m4b, %d encoders (one per core): engine %6.3f s, bare "
                "encoder %6.3f s (medians); speed-up of pairs %.2fx (best rounds %6.3f s / %6.3f s = %.2fx)\n",
                kChapters, chapterSeconds, cores, Median(engineTimes), Median(bareTimes), Median(ratios),
                *std::min_element(engineTimes.begin(), engineTimes.end()),
                *std::min_element(bareTimes.begin(), bareTimes.end()),
                *std::min_element(bareTimes.begin(), bareTimes.end())
                    / *std::min_element(engineTimes.begin(), engineTimes.end()));
    std::printf("processor time (user + system, with the encoders): engine %6.3f s, bare encoder %6.3f s (medians), "
                "%.2f times the bare encoder's\n",
                Median(engineCpu), Median(bareCpu), Median(engineCpu) / Median(bareCpu));
    std::fflush(stdout);

    // Quality against the inputs as each is decoded on its own.
    QVector<float> reference;
    // The reference joins each chapter decoded by itself, so a gap or overlap at a splice in the
    // output shows up as error after the lag is removed.
    for (const QString &item : std::as_const(items))
        reference += Decoded(item);
    const QString parallelCopy = dir.filePath(QStringLiteral("parallel/bare/parallel.m4b"));
    QFile::remove(parallelCopy);
    QFile::copy(output, parallelCopy);
    const Quality one = QualityOf(reference, Decoded(bareOutput));
    const Quality shared = QualityOf(reference, Decoded(parallelCopy));
    // Tracks the second where the shared encoding falls furthest below the single encoder. The
    // start at -1e9 makes the first second always taken; the figure is printed negated.
    double worstGap = -1e9;
    qsizetype worstAt = 0;
    for (qsizetype i = 0; i < std::min(one.seconds.size(), shared.seconds.size()); ++i) {
        if (one.seconds[i] - shared.seconds[i] > worstGap) {
            worstGap = one.seconds[i] - shared.seconds[i];
            worstAt = i;
        }
    }
    std::printf("quality against the decoded inputs: SNR %.2f dB with %d encoders, %.2f dB with one (%+.2f dB); "
                "worst second %.2f dB against %.2f dB (%+.2f dB); the second most worse than one encoder's: %+.2f dB "
                "at %lld s\n",
                shared.overall, cores, one.overall, shared.overall - one.overall,
                *std::min_element(shared.seconds.begin(), shared.seconds.end()),
                *std::min_element(one.seconds.begin(), one.seconds.end()),
                *std::min_element(shared.seconds.begin(), shared.seconds.end())
                    - *std::min_element(one.seconds.begin(), one.seconds.end()),
                -worstGap, static_cast<long long>(worstAt));
    std::fflush(stdout);

    // What the machine gives at best: bare encoders at once on equal shares
    // of the chapters (no warm-up, no splice, no checks, no MP4 step).
    if (cores > 1 && kChapters % cores == 0) {
        QList<double> times;
        // Half the rounds, at least one: six rounds give three.
        for (int round = 0; round < std::max(1, rounds / 2); ++round) {
            times << Seconds([&] {
                // QProcess cannot be copied, so shared pointers hold the processes. All are
                // started before any is waited on, so the encoders run at the same time.
                QList<std::shared_ptr<QProcess>> runs;
                for (int k = 0; k < cores; ++k) {
                    const QString share = dir.filePath(QStringLiteral("parallel/bare/share-%1.txt").arg(k));
                    QByteArray shareLines;
                    for (int c = k * kChapters / cores; c < (k + 1) * kChapters / cores; ++c)
                        shareLines += ListLine(items[c]) + "\n";
                    WriteFileReplacing(share, shareLines);
                    runs << std::make_shared<QProcess>();
                    runs.last()->start(bareTool,
                                       {"-v", "error", "-nostdin", "-y", "-f", "concat", "-safe", "0", "-i", share,
                                        "-map", "0:a:0", "-c:a", build->encoderName, "-b:a", "128000", "-f", "adts",
                                        share + QStringLiteral(".aac")});
                }
                for (const auto &run : std::as_const(runs))
                    if (!run->waitForFinished(-1) || run->exitCode() != 0)
                        Die(QStringLiteral("a bare encoder on a share failed"));
            });
        }
        std::printf("the machine's best: %d bare encoders at once on equal shares %6.3f s (median of %lld), %.2fx "
                    "the bare encoder's median\n",
                    cores, Median(times), static_cast<long long>(times.size()), Median(bareTimes) / Median(times));
        std::fflush(stdout);
    }

    // Scaling: the same join with 1, 2 and 4 encoders.
    for (const int jobs : {1, 2, 4}) {
        QList<double> times, cpu;
        for (int round = 0; round < std::max(1, rounds / 2); ++round)
            times << Seconds([&] { Join(items, outFolder, jobs); }, &cpu);
        std::printf("  %d encoder%s: %6.3f s (median of %lld), %.2fx the bare encoder's median; processor time "
                    "%6.3f s\n",
                    jobs, jobs == 1 ? " " : "s", Median(times), static_cast<long long>(times.size()),
                    Median(bareTimes) / Median(times), Median(cpu));
        std::fflush(stdout);
    }
}

// Makes one file of each kind, then copies them in turn to 1000 numbered names; the index modulo 3
// picks the kind. For example, i = 4 gives "0004.wav".
void ManyInputsScenario(const QString &root)
{
    const QDir dir(root);
    dir.mkpath(QStringLiteral("many/in"));
    dir.mkpath(QStringLiteral("many/out"));
    // Three kinds in turn: an 8 kHz mono memo in ADTS, CD audio as WAV,
    // 48 kHz stereo MP3; one second each.
    const char *const kinds[][3] = {{"sine=frequency=300:sample_rate=8000:duration=1", "aac", "aac"},
                                    {"sine=frequency=440:sample_rate=44100:duration=1", "pcm_s16le", "wav"},
                                    {"sine=frequency=1000:sample_rate=48000:duration=1", "libmp3lame", "mp3"}};
    QStringList made;
    for (const auto &kind : kinds) {
        made << dir.filePath(QStringLiteral("many/kind.%1").arg(QString::fromLatin1(kind[2])));
        if (!Ffmpeg(QStringLiteral("ffmpeg"), {"-f", "lavfi", "-i", kind[0], "-c:a", kind[1], made.last()}))
            Die(QStringLiteral("cannot make the inputs with ffmpeg"));
    }
    QStringList items;
    for (int i = 0; i < 1000; ++i) {
        items << dir.filePath(
            QStringLiteral("many/in/%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(QFileInfo(made[i % 3]).suffix()));
        QFile::copy(made[i % 3], items.last());
    }
    const QString outFolder = dir.filePath(QStringLiteral("many/out/"));
    // The second run uses at least two encoders, even where idealThreadCount reports one core.
    for (const int jobs : {1, std::max(2, QThread::idealThreadCount())}) {
        double peak = 0;
        QTimer sampler;
        sampler.setInterval(20);
        // The sampler fires only when the event loop gets a turn during the join, so the peak is
        // the largest of the readings taken at those moments.
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, ResidentMegabytes()); });
        sampler.start();
        // ADTS output here, unlike the .m4b default of Join.
        const double seconds = Seconds([&] { Join(items, outFolder, jobs, JoinOptions::Format::Aac); });
        sampler.stop();
        std::printf("1000 mixed inputs of 1 s, re-encoded with %d encoder%s: %6.3f s, peak memory (this process and "
                    "its encoders, sampled every 20 ms) %.0f MB\n",
                    jobs, jobs == 1 ? "" : "s at once", seconds, peak);
        std::fflush(stdout);
    }
}
