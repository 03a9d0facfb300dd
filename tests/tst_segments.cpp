#include "join/EncoderTool.h"
#include "join/JoinFixtures.h"
#include "join/JoinPlan.h"
#include "join/JoinWorkspace.h"
#include "join/MediaProbe.h"
#include "join/SegmentPlan.h"
#include "join/SegmentedEncode.h"
#include "join/EncoderRun.h"
#include "support/ScriptedEnvironment.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <numeric>

using namespace JoinFixtures;

namespace {

constexpr qint64 kFrame = 1024;

// What one encoder gives for a stream of total samples: its priming frame,
// then whole frames up to the end.
qint64 OneEncoderLength(qint64 total)
{
    return (total + kFrame + kFrame - 1) / kFrame * kFrame;
}

// The frames a plan puts into the output, the last segment's by the
// stream's length.
qint64 KeptFrames(const QList<Segment> &segments, qint64 total)
{
    qint64 frames = 0;
    for (const Segment &s : segments)
        frames += s.last ? (total - s.start + kFrame - 1) / kFrame + (s.start == 0 ? 1 : 0) : s.keptFrames();
    return frames;
}

struct Split
{
    qint64 start;
    qint64 warmUp;
};

// One input of a real split: its tone, rate and length.
struct Tone
{
    double seconds;
    int frequency;
    int rate;
};

// Decodes a list of inputs and the segments' output as the join does.
struct Inputs
{
    QList<AudioLength> looks;
    QList<EncoderInput> encoder;
    QList<qint64> exact;
    JoinPlan plan;
};

Inputs Look(const QStringList &paths)
{
    // The audio checker from the build tree.
    const QString module = ScriptedEnvironment().probeModuleFolder();
    Inputs in;
    for (const QString &path : paths) {
        in.looks << MeasureAudio(path, MeasureMode::CheckFirstFrame, module);
        in.encoder.append({path, in.looks.last().format, in.looks.last().streamIndex});
    }
    JoinOptions options;
    options.reencode = true;
    in.plan = PlanJoin(in.looks, options);
    for (const QString &path : paths)
        in.exact << SamplesAtRate(MeasureAudio(path, MeasureMode::DecodeAll, module), in.plan.rate);
    return in;
}

// Segments cut at the given samples, each with the warm-up (as far as the
// stream reaches back) and the tail given.
QList<Segment> Cut(const QList<qint64> &cuts, qint64 total, qint64 warmUp, qint64 tail)
{
    QList<Segment> segments;
    qint64 start = 0;
    for (qsizetype k = 0; k <= cuts.size(); ++k) {
        const bool last = k == cuts.size();
        const qint64 end = last ? total : cuts[k];
        segments.append({start, end, std::min(warmUp, start), last ? 0 : tail, last});
        start = end;
    }
    return segments;
}

// A join's workspace with the carried encoder, and the encoder's name.
struct Tool
{
    std::unique_ptr<JoinWorkspace> workspace;
    QString encoder;
};

Tool Carried()
{
    const std::optional<CarriedBuild> build =
        LoadCarriedBuild(QStringLiteral(":/encoder"), SlotForWidth(GetAddressWidth()));
    if (!build)
        return {};
    return {std::make_unique<JoinWorkspace>(build->tool), build->encoderName};
}

// Runs the segments' encoders and splices their frames into output; "" or
// what failed.
QString EncodeInSegments(const Tool &tool, const Inputs &in, const QList<Segment> &segments, int jobs,
                         const QString &output)
{
    SegmentedEncode encode(*tool.workspace, in.plan, tool.encoder, in.encoder, in.exact, segments, jobs);
    const RunResult run =
        encode.run([&](qsizetype i) { return std::optional<qint64>(in.exact[i]); }, [] { return false; });
    if (!run.succeeded())
        return QStringLiteral("run: ") + RunEndText(run);
    QFile out(output);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("open: ") + out.errorString();
    const StageResult spliced = encode.splice(out, [] { return false; });
    return spliced ? spliced->text : QString();
}

// The signal-to-noise ratio in dB of decoded (one encoder's delay later)
// against original over [from, to).
double Snr(const QVector<float> &original, const QVector<float> &decoded, qint64 from, qint64 to)
{
    double signal = 0;
    double noise = 0;
    for (qint64 i = from; i < to; ++i) {
        signal += double(original[i]) * original[i];
        const double e = double(decoded[i + kFrame]) - original[i];
        noise += e * e;
    }
    return 10 * std::log10(signal / std::max(noise, 1e-20));
}

} // namespace

Q_DECLARE_METATYPE(QList<qint64>)
Q_DECLARE_METATYPE(QList<Split>)
Q_DECLARE_METATYPE(QList<Tone>)
Q_DECLARE_METATYPE(SegmentPolicy)
Q_DECLARE_METATYPE(Segment)

// How a long re-encoding is shared between encoders: the cuts, what each
// encoder reads, and real runs whose spliced frames must be what one
// encoder gives.
class TestSegments : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void inputsOf_data();
    void inputsOf();
    void splits_data();
    void splits();
    void seamQuality();
    void countedLengths_data();
    void countedLengths();
};

void TestSegments::plan_data()
{
    QTest::addColumn<QList<qint64>>("lengths");
    QTest::addColumn<SegmentPolicy>("policy");
    QTest::addColumn<QList<Split>>("expected");
    const qint64 s = 44100;
    const SegmentPolicy two = JoinSegmentPolicy(44100, 2);
    const qint64 w = two.warmUp;
    QCOMPARE(w % kFrame, 0);
    QVERIFY(w >= 12 * s);
    QTest::newRow("too short to gain") << QList<qint64>{20 * s, 20 * s} << two << QList<Split>{{0, 0}};
    QTest::newRow("one encoder asked for")
        << QList<qint64>{600 * s} << JoinSegmentPolicy(44100, 1) << QList<Split>{{0, 0}};
    // 100 s: the same work for both, the second's warm-up included (the
    // cut at (100 s + w) / 2, at a whole frame).
    QTest::newRow("two encoders") << QList<qint64>{30 * s, 70 * s} << two
                                  << QList<Split>{{0, 0}, {((100 * s + w) / 2 + kFrame / 2) / kFrame * kFrame, w}};
    QTest::newRow("as many as the length allows")
        << QList<qint64>{95 * s} << JoinSegmentPolicy(44100, 8) << QList<Split>{{0, 0}, {1748992, w}, {2969600, w}};
    SegmentPolicy long_warm_up = two;
    long_warm_up.warmUp = 200 * s / kFrame * kFrame;
    QTest::newRow("a warm-up reaching back past the start")
        << QList<qint64>{100 * s} << long_warm_up << QList<Split>{{0, 0}, {2756608, 2756608}};
    // 200 inputs of 10 s: more segments than encoders, 64 inputs or fewer
    // each; for one encoder too, which runs them in turn.
    QTest::newRow("many inputs") << QList<qint64>(200, 10 * s) << two
                                 << QList<Split>{{0, 0}, {22447104, w}, {44364800, w}, {66282496, w}};
    QTest::newRow("many inputs, one encoder") << QList<qint64>(200, 10 * s) << JoinSegmentPolicy(44100, 1)
                                              << QList<Split>{{0, 0}, {22447104, w}, {44364800, w}, {66282496, w}};
    // Four chapters of 150 s: the cut would have the second encoder decode
    // and throw away 144 s of chapter 2 before its warm-up; its warm-up
    // starts half a second into chapter 3 instead. With one long input
    // there is nothing to move to.
    const qint64 moved = (300 * s + two.snapMargin + kFrame - 1) / kFrame * kFrame + w;
    QTest::newRow("warm-up moved to an input's start")
        << QList<qint64>(4, 150 * s) << two << QList<Split>{{0, 0}, {moved, w}};
    QTest::newRow("one long input") << QList<qint64>{600 * s} << two << QList<Split>{{0, 0}, {13494272, w}};
}

// The cuts are whole frames, the warm-ups reach back as far as the stream
// does, and the kept frames add up to one encoder's.
void TestSegments::plan()
{
    QFETCH(QList<qint64>, lengths);
    QFETCH(SegmentPolicy, policy);
    QFETCH(QList<Split>, expected);
    const QList<Segment> segments = PlanSegments(lengths, policy);
    const qint64 total = std::accumulate(lengths.cbegin(), lengths.cend(), qint64(0));
    QCOMPARE(segments.size(), expected.size());
    for (qsizetype k = 0; k < segments.size(); ++k) {
        QCOMPARE(segments[k].start, expected[k].start);
        QCOMPARE(segments[k].warmUp, expected[k].warmUp);
        QCOMPARE(segments[k].last, k == segments.size() - 1);
        QCOMPARE(segments[k].end, segments[k].last ? total : segments[k + 1].start);
        QCOMPARE(segments[k].tail, segments[k].last ? 0 : policy.tail);
    }
    QCOMPARE(KeptFrames(segments, total), OneEncoderLength(total) / kFrame);
}

void TestSegments::inputsOf_data()
{
    QTest::addColumn<Segment>("segment");
    QTest::addColumn<QList<qint64>>("known");
    QTest::addColumn<QList<qint64>>("estimates");
    QTest::addColumn<QList<qint64>>("expected"); // first, last, skip, take; none: wait
    const QList<qint64> lengths{1000, 3096, 5000};
    // Encodes from sample 1024 (input 1's 24th) to 7168 (inside input 2).
    const Segment middle{2048, 6144, 1024, 1024, false};
    QTest::newRow("where it starts is not known yet")
        << middle << QList<qint64>{1000} << QList<qint64>{1000, 3100, 5000} << QList<qint64>{};
    QTest::newRow("exact lengths") << middle << lengths << lengths << QList<qint64>{1, 2, 24, 6144};
    QTest::newRow("its end by the estimates, one input more")
        << middle << QList<qint64>{1000, 3096} << QList<qint64>{1000, 3000, 5000, 4000}
        << QList<qint64>{1, 3, 24, 6144};
    QTest::newRow("from where an input starts: nothing of the one before")
        << Segment{5120, 6144, 1024, 0, false} << lengths << lengths << QList<qint64>{2, 2, 0, 2048};
    QTest::newRow("the last, to the end")
        << Segment{4096, 9096, 0, 0, true} << QList<qint64>{1000, 3096} << lengths << QList<qint64>{2, 2, 0, -1};
    QTest::newRow("the first, at once") << Segment{0, 4096, 0, 2048, false} << QList<qint64>{} << lengths
                                        << QList<qint64>{0, 2, 0, 6144};
}

// What each encoder reads: exactly where it starts, from the exact lengths
// known so far, and to where it ends.
void TestSegments::inputsOf()
{
    QFETCH(Segment, segment);
    QFETCH(QList<qint64>, known);
    QFETCH(QList<qint64>, estimates);
    QFETCH(QList<qint64>, expected);
    const std::optional<SegmentInputs> in = InputsOf(segment, known, estimates);
    QCOMPARE(in.has_value(), !expected.isEmpty());
    if (in)
        QCOMPARE((QList<qint64>{in->first, in->last, in->skip, in->take}), expected);
}

void TestSegments::splits_data()
{
    QTest::addColumn<QList<Tone>>("tones");
    QTest::addColumn<QList<double>>("cuts"); // seconds; at an input's end when negative (its index, from -1)
    QTest::newRow("2 segments, the seam inside an input")
        << QList<Tone>{{3, 440, 48000}, {4, 1000, 48000}} << QList<double>{4.5};
    QTest::newRow("3 segments, a seam at an input's boundary")
        << QList<Tone>{{2.048, 440, 48000}, {3, 1000, 48000}, {2, 700, 48000}} << QList<double>{-1, 4};
    QTest::newRow("a resampled input across a seam")
        << QList<Tone>{{2, 440, 48000}, {4, 1000, 22050}, {2, 700, 48000}} << QList<double>{4};
}

// Real encoders on segments: the spliced output has exactly one encoder's
// length and each input's tone where it belongs.
void TestSegments::splits()
{
    QFETCH(QList<Tone>, tones);
    QFETCH(QList<double>, cuts);
    QTemporaryDir dir;
    QStringList paths;
    for (const Tone &tone : std::as_const(tones)) {
        paths << dir.filePath(QStringLiteral("%1.wav").arg(paths.size()));
        QVERIFY(MakeSound(paths.last(), tone.seconds, tone.frequency, tone.rate, 1, {"-c:a", "pcm_s16le"}));
    }
    const Inputs in = Look(paths);
    const qint64 total = std::accumulate(in.exact.cbegin(), in.exact.cend(), qint64(0));
    QList<qint64> samples;
    for (const double cut : std::as_const(cuts)) {
        qint64 at = 0;
        if (cut < 0) {
            at = std::accumulate(in.exact.cbegin(), in.exact.cbegin() + qsizetype(-cut), qint64(0));
            QCOMPARE(at % kFrame, 0); // the row's input is whole frames long
        } else {
            at = std::llround(cut * in.plan.rate) / kFrame * kFrame;
        }
        samples << at;
    }
    // A short warm-up keeps the test quick; the length and the places do
    // not depend on it.
    const QList<Segment> segments = Cut(samples, total, 48 * kFrame, 4 * kFrame);
    const Tool tool = Carried();
    QVERIFY(tool.workspace);
    const QString output = dir.filePath(QStringLiteral("joined.aac"));
    const QString problem = EncodeInSegments(tool, in, segments, 2, output);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QCOMPARE(DecodedSamples(output), OneEncoderLength(total));
    const QVector<float> mono = DecodedMono(output, in.plan.rate);
    double start = double(kFrame) / in.plan.rate;
    for (qsizetype i = 0; i < tones.size(); ++i) {
        const double seconds = double(in.exact[i]) / in.plan.rate;
        const double share = ToneShare(mono, in.plan.rate, start + 0.1, start + seconds - 0.1, tones[i].frequency);
        QVERIFY2(share > 0.9, qPrintable(QStringLiteral("input %1: %2").arg(i).arg(share)));
        start += seconds;
    }
}

// A seam cannot be heard: the samples around it, and the seconds after it,
// decode as well as one encoder's (a music-like signal: noise and tones,
// made the same each time).
void TestSegments::seamQuality()
{
    QTemporaryDir dir;
    const QString signal = dir.filePath(QStringLiteral("signal.wav"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v",
                  "error",
                  "-nostdin",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  "anoisesrc=color=pink:amplitude=0.1:seed=7:r=44100:d=20",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=f=440:r=44100:d=20,volume=0.3",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=f=660:r=44100:d=20,tremolo=f=3:d=0.8",
                  "-filter_complex",
                  "[0][1][2]amix=3:normalize=0",
                  "-ac",
                  "2",
                  "-c:a",
                  "pcm_s16le",
                  signal});
    QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
    const Inputs in = Look({signal});
    const qint64 total = in.exact.first();
    const Tool tool = Carried();
    QVERIFY(tool.workspace);

    // The join's own warm-up and tail; one cut at 15 s.
    const SegmentPolicy policy = JoinSegmentPolicy(in.plan.rate, 2);
    const qint64 seam = 15 * in.plan.rate / kFrame * kFrame;
    const QString spliced = dir.filePath(QStringLiteral("spliced.aac"));
    const QString problem = EncodeInSegments(tool, in, Cut({seam}, total, policy.warmUp, policy.tail), 2, spliced);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString single = dir.filePath(QStringLiteral("single.aac"));
    QVERIFY2(EncodeInSegments(tool, in, Cut({}, total, 0, 0), 1, single).isEmpty(), "one encoder");

    const int rate = in.plan.rate;
    const QVector<float> original = DecodedMono(signal, rate);
    const QVector<float> one = DecodedMono(single, rate);
    const QVector<float> two = DecodedMono(spliced, rate);
    QCOMPARE(two.size(), one.size());
    struct Stretch
    {
        const char *name;
        qint64 from;
        qint64 to;
        double allowed; // dB below one encoder
    };
    const Stretch stretches[] = {{"around the seam", seam - kFrame, seam + kFrame, 1.0},
                                 {"the 3 s after it", seam, seam + 3 * rate, 1.0},
                                 {"the whole", 0, total - kFrame, 0.3}};
    for (const Stretch &s : stretches) {
        const double a = Snr(original, one, s.from, s.to);
        const double b = Snr(original, two, s.from, s.to);
        qInfo("%s: one encoder %.2f dB, spliced %.2f dB", s.name, a, b);
        QVERIFY2(b > a - s.allowed, s.name);
    }
}

void TestSegments::countedLengths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<bool>("counted");
    const auto row = [](const char *tag, const char *name, int rate, int channels, const QStringList &codec,
                        bool counted) {
        QTest::newRow(tag) << QString::fromLatin1(name) << rate << channels << codec << counted;
    };
    row("MP3 with a LAME header", "a.mp3", 44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}, true);
    row("MP3 of variable rate", "a.mp3", 44100, 2, {"-c:a", "libmp3lame", "-q:a", "4"}, true);
    row("MP3 without a header", "a.mp3", 44100, 2, {"-c:a", "libmp3lame", "-write_xing", "0"}, true);
    row("MPEG-2 MP3, mono", "a.mp3", 22050, 1, {"-c:a", "libmp3lame"}, true);
    row("ADTS AAC", "a.aac", 44100, 2, {"-c:a", "aac"}, true);
    row("M4A with an edit list", "a.m4a", 48000, 1, {"-c:a", "aac"}, true);
    row("M4A of a length in no whole frames", "a.m4a", 44100, 2, {"-c:a", "aac", "-t", "2.51"}, true);
    row("WAV", "a.wav", 44100, 2, {"-c:a", "pcm_s16le"}, true);
    row("WAV of floats, 6 channels", "a.wav", 48000, 6, {"-c:a", "pcm_f32le"}, true);
    row("AIFF", "a.aiff", 22050, 1, {"-c:a", "pcm_s16be"}, true);
    row("FLAC", "a.flac", 44100, 2, {"-c:a", "flac"}, false);
    row("Vorbis", "a.ogg", 44100, 2, {"-c:a", "libvorbis"}, false);
    row("Opus", "a.opus", 48000, 2, {"-c:a", "libopus"}, false);
}

// Where the first look counts an input's samples from its packets, the join
// neither decodes it a second time nor waits for that: the count must be
// exactly what the decoder gives. Elsewhere it is left to the decoder.
void TestSegments::countedLengths()
{
    QFETCH(QString, name);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QStringList, codec);
    QFETCH(bool, counted);
    const QString encoder = codec.at(codec.indexOf(QStringLiteral("-c:a")) + 1);
    if (!HasEncoder(encoder))
        QSKIP(qPrintable(QStringLiteral("the tests' ffmpeg has no %1 encoder").arg(encoder)));
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(MakeSound(path, 3.3, 440, rate, channels, codec));
    const QString module = ScriptedEnvironment().probeModuleFolder();
    const AudioLength look = MeasureAudio(path, MeasureMode::CheckFirstFrame, module);
    const AudioLength decoded = MeasureAudio(path, MeasureMode::DecodeAll, module);
    QVERIFY2(look.ok && decoded.ok, qPrintable(look.problem + decoded.problem));
    QCOMPARE(look.countedSamples, counted ? decoded.samples : -1);
    QCOMPARE(decoded.samples, DecodedSamples(path));
}

MARROWTUNE_TEST_MAIN(TestSegments)
#include "tst_segments.moc"
