/*
 * Checks how PlanJoin picks a join method, sample rate, channel layout and bit rate from inputs
 * described as a first look would describe them. It then checks the text EncoderProgress gives a
 * ListJoinHost through a ProgressMeter, reading a progress file the test writes and a clock the
 * test sets. Last, it checks that RunServingEvents keeps the event loop turning while its work
 * runs on another thread. Input builds each described input, and the data functions feed rows to
 * plan and runTexts, so no encoder or window is needed.
 */
#include "base/ProgramLife.h"
#include "join/JoinPlan.h"
#include "join/JoinProgress.h"
#include "support/TestMain.h"

#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// An input as its first look describes it.
AudioLength Input(const char *format, const char *codec, int rate, int channels, int profile = 1,
                  qint64 bitRate = 128000)
{
    // Every field not set here keeps AudioLength's default, so rows that need a stated length, a
    // channel mask or formatNamed set it on a copy afterwards.
    AudioLength input;
    input.ok = true;
    input.format = QString::fromLatin1(format);
    input.codec = QString::fromLatin1(codec);
    input.sampleRate = rate;
    input.channels = channels;
    input.profile = profile;
    input.bitRate = bitRate;
    // The sample format depends only on the codec name: 8 when the codec equals "aac", 1 for any
    // other codec.
    input.sampleFormat = codec == QByteArrayLiteral("aac") ? 8 : 1;
    return input;
}

const char *const kAdts = "aac";
// The format name the first look gives for the MP4 family; the first row pairs it with an ADTS
// input to show that a different container alone still allows a copy.
const char *const kMp4 = "mov,mp4,m4a,3gp,3g2,mj2";

} // namespace

// The plan of a join from its inputs' first looks, and what its run's
// progress says as time goes: no encoder, no window.
class TestJoinPlan : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void runTexts_data();
    void runTexts();
    void workServesEvents();
};

void TestJoinPlan::plan_data()
{
    // Each row gives the inputs and the reencode option, then the expected method, rate, layout
    // name and bit rate; 0 is expected for copies and for PCM inputs that report no bit rate.
    QTest::addColumn<QList<AudioLength>>("inputs");
    QTest::addColumn<bool>("reencode");
    QTest::addColumn<JoinMethod>("method");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<qint64>("bitRate");

    const AudioLength adts = Input(kAdts, "aac", 44100, 2);
    const AudioLength mp4 = Input(kMp4, "aac", 44100, 2);
    QTest::newRow("ADTS and MP4 of one form: copied")
        << QList<AudioLength>{adts, mp4} << false << JoinMethod::CopyFrames << 44100 << "stereo" << qint64(0);
    // The same pair with reencode set goes to one decoder and keeps the inputs' 128000 bit rate.
    QTest::newRow("copy refused when asked")
        << QList<AudioLength>{adts, mp4} << true << JoinMethod::OneDecoder << 44100 << "stereo" << qint64(128000);
    // A re-encode cuts an input's stated padding in a graph of its own; a
    // copy keeps its frames.
    AudioLength stated = mp4;
    // 132300 samples is 3 s at 44100 Hz.
    stated.statedSamples = 132300;
    QTest::newRow("a stated length, re-encoded: cut on its own")
        << QList<AudioLength>{stated, stated} << true << JoinMethod::DecoderPerInput << 44100 << "stereo"
        << qint64(128000);
    // With reencode off the same stated length is still copied, so a stated length alone does not
    // force separate decoders.
    QTest::newRow("a stated length, copied")
        << QList<AudioLength>{adts, stated} << false << JoinMethod::CopyFrames << 44100 << "stereo" << qint64(0);
    // Profile 4 on both inputs forces a re-encode without reencode being set, yet the matching
    // inputs still share one decoder.
    QTest::newRow("HE-AAC is re-encoded")
        << QList<AudioLength>{Input(kAdts, "aac", 44100, 2, 4), Input(kAdts, "aac", 44100, 2, 4)} << false
        << JoinMethod::OneDecoder << 44100 << "stereo" << qint64(128000);
    QTest::newRow("profiles differ") << QList<AudioLength>{adts, Input(kAdts, "aac", 44100, 2, 0)} << false
                                     << JoinMethod::OneDecoder << 44100 << "stereo" << qint64(128000);
    // 22050 Hz mono with 44100 Hz stereo: the plan takes the higher rate and the larger layout,
    // and each input gets its own decoder.
    QTest::newRow("rates differ: the highest") << QList<AudioLength>{Input(kAdts, "aac", 22050, 1), adts} << false
                                               << JoinMethod::DecoderPerInput << 44100 << "stereo" << qint64(128000);
    // 44000 Hz rounds up to 44100; the PCM inputs carry no bit rate, so 0 is expected.
    QTest::newRow("a rate the encoder lacks: the next one up")
        << QList<AudioLength>{Input("wav", "pcm_s16le", 44000, 1, -1, 0), Input("wav", "pcm_s16le", 44000, 1, -1, 0)}
        << false << JoinMethod::DecoderPerInput << 44100 << "mono" << qint64(0);
    // 192000 Hz is above every rate on offer, so 96000 is expected.
    QTest::newRow("above every rate: the highest")
        << QList<AudioLength>{Input("wav", "pcm_s16le", 192000, 2, -1, 0), Input("wav", "pcm_s16le", 192000, 2, -1, 0)}
        << false << JoinMethod::DecoderPerInput << 96000 << "stereo" << qint64(0);
    // Mono with six channels at one rate: the layout follows the six-channel input, named 5.1.
    QTest::newRow("the most channels") << QList<AudioLength>{Input("wav", "pcm_s16le", 48000, 1, -1, 0),
                                                             Input("flac", "flac", 48000, 6, -1, 0)}
                                       << false << JoinMethod::DecoderPerInput << 48000 << "5.1" << qint64(0);
    // Places, not counts: a 4.0 input keeps its centre and back channels.
    AudioLength surround = Input(kAdts, "aac", 44100, 4);
    surround.channelMask = 0x107; // front left, right, centre; back centre
    AudioLength stereo = Input(kAdts, "aac", 44100, 2);
    stereo.channelMask = 0x3;
    // A count of channels would give both rows a four-channel layout; the expected layouts come
    // from the places both inputs use, so 4.0 with a front pair stays 4.0, and 4.0 with quad
    // becomes hexagonal.
    QTest::newRow("4.0 with stereo: 4.0") << QList<AudioLength>{surround, stereo} << false
                                          << JoinMethod::DecoderPerInput << 44100 << "4.0" << qint64(128000);
    AudioLength quad = Input(kAdts, "aac", 44100, 4);
    quad.channelMask = 0x33; // front and back pairs
    QTest::newRow("4.0 with quad: the places of both")
        << QList<AudioLength>{surround, quad} << false << JoinMethod::DecoderPerInput << 44100 << "hexagonal"
        << qint64(128000);
    // An ADTS file of a frame or two: the list reader would not know it.
    AudioLength named = adts;
    // One input that can be read only with its format named is enough to move a copyable pair to a
    // decoder per input.
    named.formatNamed = true;
    QTest::newRow("an input read only with its format named")
        << QList<AudioLength>{adts, named} << false << JoinMethod::DecoderPerInput << 44100 << "stereo"
        << qint64(128000);
    // Matching PCM inputs without reencode go through one shared decoder rather than being copied.
    QTest::newRow("alike WAV: one decoder")
        << QList<AudioLength>{Input("wav", "pcm_s16le", 48000, 2, -1, 0), Input("wav", "pcm_s16le", 48000, 2, -1, 0)}
        << false << JoinMethod::OneDecoder << 48000 << "stereo" << qint64(0);
    // This row and the next two set reencode; here mono bit rates of 8000 and 9000 are raised to
    // 32000.
    QTest::newRow("low bit rate raised") << QList<AudioLength>{Input(kAdts, "aac", 44100, 1, 1, 8000),
                                                               Input(kAdts, "aac", 44100, 1, 1, 9000)}
                                         << true << JoinMethod::OneDecoder << 44100 << "mono" << qint64(32000);
    // 900000 is capped at 320000 for stereo at 44100 Hz.
    QTest::newRow("high bit rate capped") << QList<AudioLength>{Input(kAdts, "aac", 44100, 2, 1, 900000), adts} << true
                                          << JoinMethod::OneDecoder << 44100 << "stereo" << qint64(320000);
    // At 8000 Hz mono the cap is lower, so 200000 comes down to 48000.
    QTest::newRow("the encoder's own cap at a low rate")
        << QList<AudioLength>{Input(kAdts, "aac", 8000, 1, 1, 200000), Input(kAdts, "aac", 8000, 1, 1, 200000)} << true
        << JoinMethod::OneDecoder << 8000 << "mono" << qint64(48000);
}

void TestJoinPlan::plan()
{
    QFETCH(QList<AudioLength>, inputs);
    QFETCH(bool, reencode);
    JoinOptions options;
    options.reencode = reencode;
    // PlanJoin sees only the inputs and the options; every other JoinOptions field keeps its
    // default.
    const JoinPlan plan = PlanJoin(inputs, options);
    // QTEST compares each plan field with the column of the same name in the current row.
    QTEST(plan.method, "method");
    QTEST(plan.rate, "rate");
    QTEST(plan.layout, "layout");
    QTEST(plan.bitRate, "bitRate");
}

void TestJoinPlan::runTexts_data()
{
    QTest::addColumn<qint64>("elapsed"); // milliseconds of the run
    QTest::addColumn<qint64>("written"); // seconds of the 100 the encoder writes
    QTest::addColumn<QString>("text");
    const QString joining = QStringLiteral("Joining 2 file(s).. please wait.");
    // 10 s of the 100 gives 10 %; at 500 ms neither the time left nor the stop hint is shown.
    QTest::newRow("at once: the share alone") << qint64(500) << qint64(10) << joining + QStringLiteral(" 10 %");
    // After 5000 ms the stop hint appears, but 1 s written is too little to estimate the time
    // left.
    QTest::newRow("too little written to tell the time left, the stop told")
        << qint64(5000) << qint64(1) << joining + QStringLiteral(" 1 % (press Escape to stop)");
    // 2500 ms for 10 of 100 s leaves 2500 × 90 / 10 = 22500 ms, shown rounded as about 23 s.
    QTest::newRow("the time left, not yet the stop")
        << qint64(2500) << qint64(10) << joining + QStringLiteral(" 10 % - about 23 s left");
    // 60000 ms for 40 of 100 s leaves 60000 × 60 / 40 = 90000 ms, shown as 1 min 30 s.
    QTest::newRow("both") << qint64(60000) << qint64(40)
                          << joining + QStringLiteral(" 40 % - about 1 min 30 s left (press Escape to stop)");
}

// What the bar says follows the run's time, not the machine's speed.
void TestJoinPlan::runTexts()
{
    QFETCH(qint64, elapsed);
    QFETCH(qint64, written);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("progress.txt"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // One report in key=value lines: out_time_us is in microseconds, hence written × 1000000,
    // followed by progress=continue.
    out.write(QByteArray("out_time_us=") + QByteArray::number(written * 1000000) + "\nprogress=continue\n");
    out.close();
    // A host with empty lists collects what the meter shows, so the text can be read back without
    // a window.
    ListJoinHost host({}, {});
    ProgressMeter meter(host);
    // 100 matches the "seconds of the 100" column and 2 matches "Joining 2 file(s)" in the
    // expected texts; the clock returns the row's elapsed milliseconds, so the text does not
    // depend on the machine's speed.
    EncoderProgress progress({file}, 100, 2, false, QStringLiteral("press Escape to stop"), [&] { return elapsed; });
    // One update reads the file and passes the text through the meter to the host.
    progress.update(meter);
    QTEST(host.progress().text, "text");
}

// Work that takes long (the checks of the inputs and of the output) runs
// off the window's thread, and the window is served until it is done: here
// the work waits for an event that only a served event loop delivers.
void TestJoinPlan::workServesEvents()
{
    // Atomic, because the timer's slot sets the flag on the thread serving events while the work
    // reads it on another thread.
    std::atomic<bool> served{false};
    // A zero-time single shot fires only once the event loop runs, so the flag shows that events
    // were served during the work.
    QTimer::singleShot(0, [&] { served = true; });
    const bool seen = RunServingEvents([&] {
        // At most 10000 waits of 1 ms, about 10 s, so a loop that is never served fails the check
        // instead of hanging.
        for (int i = 0; i < 10000 && !served; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The work's result is returned by RunServingEvents as seen.
        return served.load();
    });
    QVERIFY(seen);
}

MARROWTUNE_TEST_GUILESS_MAIN(TestJoinPlan)
#include "tst_joinplan.moc"
