#include "base/FileSystem.h"
#include "join/JoinEngine.h"
#include "join/JoinFixtures.h"
#include "join/ProgramRun.h"
#include "support/TestEnv.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedEnvironment.h"
#include "support/TestMain.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <functional>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace JoinFixtures;

// Inputs and conditions that once gave wrong audio behind "Done." or a
// message naming the wrong cause: each row is a join as a user ran it.

namespace {

struct Program : ProgramRun
{
    Program() : ProgramRun(QStringLiteral(MARROWTUNE_EXE)) {}
};

// Runs ffmpeg with arguments; true when it succeeded.
bool Ffmpeg(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                         QStringLiteral("-y")}
                                 + arguments)
        == 0;
}

QString Sine(int frequency, int rate, double seconds)
{
    return QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(frequency).arg(rate).arg(seconds);
}

// An AAC tone of one rate, mono, in the container the name says.
bool Tone(const QString &path, int frequency, int rate, double seconds)
{
    return MakeSound(path, seconds, frequency, rate, 1, {QStringLiteral("-c:a"), QStringLiteral("aac")});
}

// Runs an earlier join a row arranges; says why when it failed, since the
// row can only return nothing then.
bool EarlierJoin(const QString &folder, const QStringList &arguments)
{
    Program earlier;
    earlier.start(folder, QStringList{QStringLiteral("--join")} + arguments);
    const bool finished = earlier.finish();
    if (finished && earlier.process.exitCode() == 0)
        return true;
    qWarning("the earlier join failed (%s, exit %d): %s", finished ? "finished" : "did not finish",
             earlier.process.exitCode(), qPrintable(earlier.err()));
    return false;
}

// Where a row's join writes, and what it said.
struct Result
{
    QDir work;
    int status = -1;
    QString err;
    QString output(const QString &name) const { return work.filePath(name); }
};

// A row: makes its inputs in the folder and gives the arguments after
// --join; then looks at what the join did.
using Arrange = std::function<QStringList(const QDir &work)>;
using Check = std::function<void(const Result &result)>;

// The output holds these tones one after the other, each for its seconds.
Check Tones(const QString &name, const QList<QPair<int, double>> &tones)
{
    return [=](const Result &r) {
        QCOMPARE(r.status, 0);
        const QVector<float> mono = DecodedMono(r.output(name), kRate);
        double start = 0;
        for (const auto &[frequency, seconds] : tones) {
            const double share = ToneShare(mono, kRate, start + 0.3, start + seconds - 0.3, frequency);
            QVERIFY2(share > 0.8, qPrintable(QStringLiteral("%1 Hz at %2 s: %3").arg(frequency).arg(start).arg(share)));
            start += seconds;
        }
    };
}

// The join is refused with a message that says what, and leaves nothing.
Check Refused(const QString &says)
{
    return [=](const Result &r) {
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QCOMPARE(Names(r.work.filePath(QStringLiteral("out"))), QStringList());
    };
}

// The join is refused before any work (a pipe that never gives a byte
// would hold it up for good), with a message that says what and names the
// cover.
Check CoverRefused(const QString &says)
{
    return [=](const Result &r) {
        Refused(says)(r);
        QVERIFY2(r.err.contains(r.work.filePath(QStringLiteral("cover"))), qPrintable(r.err));
    };
}

// What ffprobe says of a file's tags and chapters.
QJsonObject ProbeTags(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                   QStringLiteral("-show_chapters"), QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

QStringList ChapterTitles(const QJsonObject &probed)
{
    QStringList titles;
    for (const QJsonValue &chapter : probed[QLatin1String("chapters")].toArray())
        titles << chapter[QLatin1String("tags")][QLatin1String("title")].toString();
    return titles;
}

// count ADTS frames of bytes, from frame first on.
QByteArray AdtsFrames(const QByteArray &bytes, int first, int count)
{
    QByteArray frames;
    qsizetype at = 0;
    for (int i = 0; i < first + count && at + 7 <= bytes.size(); ++i) {
        const qsizetype length =
            ((quint8(bytes[at + 3]) & 0x03) << 11) | (quint8(bytes[at + 4]) << 3) | (quint8(bytes[at + 5]) >> 5);
        if (i >= first)
            frames += bytes.mid(at, length);
        at += length;
    }
    return frames;
}

// What ffprobe says of a file's first audio stream (one entry, "channel_layout").
QString StreamEntry(const QString &path, const QString &entry)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("a:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=") + entry,
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

// A copy of an MP4 file made by FFmpeg whose edit list (of one entry, its
// length in milliseconds) is shorter by milliseconds.
bool CutEditList(const QString &from, const QString &to, quint32 milliseconds)
{
    QByteArray bytes = ReadAll(from);
    // The length follows the box's version, flags and count.
    const qsizetype at = bytes.indexOf("elst") + 12;
    if (at < 12 || at + 4 > bytes.size())
        return false;
    qToBigEndian<quint32>(qFromBigEndian<quint32>(bytes.constData() + at) - milliseconds, bytes.data() + at);
    return WriteAll(to, bytes);
}

// A sweep (its pitch rising from 200 Hz) in sweep.wav, cut at a sample
// that is no whole millisecond into two .m4a files made by FFmpeg, whose
// edit lists give their lengths in milliseconds: a.m4a and b.m4a; and
// cut.m4a, b.m4a with half a second less in its edit list.
constexpr qint64 kSweepSamples = 4 * kRate;
constexpr qint64 kSweepCut = 100000;

bool SplitSweep(const QDir &work)
{
    const QString sweep = work.filePath(QStringLiteral("sweep.wav"));
    return Ffmpeg({"-f", "lavfi", "-i",
                   QStringLiteral("aevalsrc=exprs=0.5*sin(2*PI*(200+500*t)*t):s=%1:d=4").arg(kRate), sweep})
        && Ffmpeg({"-i", sweep, "-af", QStringLiteral("atrim=end_sample=%1").arg(kSweepCut), "-c:a", "aac",
                   work.filePath(QStringLiteral("a.m4a"))})
        && Ffmpeg({"-i", sweep, "-af", QStringLiteral("atrim=start_sample=%1,asetpts=N/SR/TB").arg(kSweepCut), "-c:a",
                   "aac", work.filePath(QStringLiteral("b.m4a"))})
        && CutEditList(work.filePath(QStringLiteral("b.m4a")), work.filePath(QStringLiteral("cut.m4a")), 500);
}

// How far the output strays from the parts' own sound one after the other
// (the share of its power), from seconds before the cut to seconds after
// it: samples lost at the cut shift all that follows, and a click shows
// there.
double SweepError(const QVector<float> &output, const QVector<float> &sweep, qint64 delay, double from, double to)
{
    double error = 0;
    double power = 0;
    for (qint64 i = kSweepCut + qint64(from * kRate); i < kSweepCut + qint64(to * kRate); ++i) {
        const double difference = (i + delay < output.size() ? output[i + delay] : 0) - sweep[i];
        error += difference * difference;
        power += double(sweep[i]) * sweep[i];
    }
    return error / power;
}

// Damages four frames from the middle of an MP3 (MPEG-1 layer III at 128
// kb/s and 44.1 kHz) or ADTS file's bytes: each keeps its header and loses
// what follows it (an MP3 frame's header is 4 bytes, ADTS's up to 9). A
// frame is where the next one follows it.
void DamageMiddleFrames(QByteArray &bytes, bool mp3)
{
    const qsizetype header = mp3 ? 4 : 9;
    const auto frameLength = [&](qsizetype at) -> qsizetype {
        if (quint8(bytes[at]) != 0xFF)
            return 0;
        if (mp3)
            return quint8(bytes[at + 1]) == 0xFB && (quint8(bytes[at + 2]) & 0xFC) == 0x90
                ? 417 + ((quint8(bytes[at + 2]) >> 1) & 1)
                : 0;
        return (quint8(bytes[at + 1]) & 0xF6) == 0xF0 ? AdtsFrames(bytes.mid(at), 0, 1).size() : 0;
    };
    qsizetype at = bytes.size() / 2;
    for (int frames = 0; frames < 4 && at + 1000 < bytes.size(); ++at) {
        const qsizetype length = frameLength(at);
        if (length < 48 || frameLength(at + length) == 0)
            continue;
        for (qsizetype j = at + header; j < at + 48; ++j)
            bytes[j] = char((j * 7919) & 0xFF);
        ++frames;
        at += 300;
    }
}

// Two stereo sounds of seconds each, a.<format> and damaged.<format> (its
// middle frames damaged), in folder; their paths, or none.
QStringList DamagedPair(const QDir &folder, const char *format, double seconds)
{
    const QString a = folder.filePath(QStringLiteral("a.") + QLatin1String(format));
    const QString b = folder.filePath(QStringLiteral("damaged.") + QLatin1String(format));
    const bool mp3 = QLatin1String(format) == QLatin1String("mp3");
    const QStringList codec = mp3 ? QStringList{"-c:a", "libmp3lame", "-b:a", "128k"} : QStringList{"-c:a", "aac"};
    if (!MakeSound(a, seconds, 500, kRate, 2, codec) || !MakeSound(b, seconds, 900, kRate, 2, codec))
        return {};
    QByteArray bytes = ReadAll(b);
    DamageMiddleFrames(bytes, mp3);
    if (!WriteAll(b, bytes))
        return {};
    return {a, b};
}

// A join run in this process, as the window runs it, whose re-encoding is
// cut into segments of two seconds or more: a join of a few seconds runs
// the encoders asked for. duringJoin, when set, is called at every yield
// with the last progress shown.
struct JoinHere
{
    JoinHere(const QStringList &inputs, const QString &folder, JoinOptions options)
        : host(inputs, folder + QLatin1Char('/'), nullptr, std::move(options))
    {
        environment.leastSegment = 2;
    }
    struct Host : ListJoinHost
    {
        using ListJoinHost::ListJoinHost;
        bool abandoned() const override
        {
            if (duringJoin)
                duringJoin(progress());
            return false;
        }
        std::function<void(const ProgressReport &)> duringJoin;
    };
    JoinOutcome run()
    {
        JoinEngine engine(host, dialogs, environment, QStringLiteral("tst_hostile"));
        return engine.run();
    }
    // What the join said when it failed.
    QString warning() const { return dialogs.texts(ScriptedDialogs::Warning).join(QLatin1Char('\n')); }
    Host host;
    ScriptedDialogs dialogs;
    ScriptedEnvironment environment;
};

// Whether a join of this process has started the encoder of a second
// segment: its log is in the join's folder in TEMP.
bool SecondSegmentStarted()
{
    const QDir temp(TestEnv::tempDir());
    const QStringList folders = temp.entryList({QStringLiteral("marrowtune-join-*")}, QDir::Dirs);
    return std::any_of(folders.cbegin(), folders.cend(), [&](const QString &folder) {
        return QFileInfo::exists(temp.filePath(folder + QStringLiteral("/joinlog-2.txt")));
    });
}

// What the program printed on its standard output, with "/" and "\n" on
// every system.
QString Printed(Program &program)
{
    return QDir::fromNativeSeparators(
        QString::fromLocal8Bit(program.process.readAllStandardOutput()).remove(QLatin1Char('\r')));
}

} // namespace

Q_DECLARE_METATYPE(Arrange)
Q_DECLARE_METATYPE(Check)

class TestHostile : public QObject
{
    Q_OBJECT

private:
    QByteArray m_tone; // a 2 s ADTS tone at 700 Hz

private slots:
    void initTestCase();
    void faultsFound_data();
    void faultsFound();
    void damagedFrameInASegment_data();
    void damagedFrameInASegment();
    void shortAdtsInputs_data();
    void shortAdtsInputs();
    void surroundWithStereo();
    void noThreadCanStart();
    void outputFolderMoved_data();
    void outputFolderMoved();
    void fullDisk_data();
    void fullDisk();
    void jobsBeyondTheBound();
    void outputNameTakenMeanwhile_data();
    void outputNameTakenMeanwhile();
    void stopAroundPlacing_data();
    void stopAroundPlacing();
};

void TestHostile::initTestCase()
{
    QTemporaryDir work;
    const QString tone = work.filePath(QStringLiteral("tone.aac"));
    QVERIFY(Tone(tone, 700, kRate, 2));
    m_tone = ReadAll(tone);
}

void TestHostile::faultsFound_data()
{
    QTest::addColumn<Arrange>("arrange");
    QTest::addColumn<Check>("check");

    // A 44.1 kHz tone followed byte for byte by a 48 kHz one, as a naive
    // join makes, after a 44.1 kHz file: copied, its second half played
    // slow; re-encoded, a wrong length claim.
    const auto rateChange = [](const QStringList &options) {
        return Arrange([options](const QDir &work) -> QStringList {
            const QString a = work.filePath(QStringLiteral("a44.aac"));
            const QString b = work.filePath(QStringLiteral("b48.aac"));
            if (!Tone(work.filePath(QStringLiteral("first.aac")), 500, 44100, 2) || !Tone(a, 1000, 44100, 3)
                || !Tone(b, 2000, 48000, 3)
                || !WriteAll(work.filePath(QStringLiteral("mid.aac")), ReadAll(a) + ReadAll(b)))
                return {};
            return options
                + QStringList{QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("first.aac"),
                              QStringLiteral("mid.aac")};
        });
    };
    const QString changes = QStringLiteral("its audio changes from 44100 Hz mono to 48000 Hz mono at 3.0");
    QTest::newRow("rate change, copied to .m4a") << rateChange({"--format", "m4a"}) << Refused(changes);
    QTest::newRow("rate change, copied to .m4b") << rateChange({"--format", "m4b"}) << Refused(changes);
    QTest::newRow("rate change, re-encoded") << rateChange({"--reencode"}) << Refused(changes);
    // The same in MP3, whose frames the first look counts without decoding:
    // each frame's header is read for its form. (The Windows tests' own
    // ffmpeg makes no MP3.)
    const bool makesMp3 = HasEncoder(QStringLiteral("libmp3lame"));
    if (makesMp3)
        QTest::newRow("rate change in an MP3") << Arrange([](const QDir &work) -> QStringList {
            const QString a = work.filePath(QStringLiteral("a44.mp3"));
            const QString b = work.filePath(QStringLiteral("b48.mp3"));
            const QStringList mp3{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")};
            if (!MakeSound(work.filePath(QStringLiteral("first.mp3")), 2, 500, 44100, 1, mp3)
                || !MakeSound(a, 3, 1000, 44100, 1, mp3) || !MakeSound(b, 3, 2000, 48000, 1, mp3)
                || !WriteAll(work.filePath(QStringLiteral("mid.mp3")), ReadAll(a) + ReadAll(b)))
                return {};
            return {QStringLiteral("--reencode"), QStringLiteral("-o"), QStringLiteral("out"),
                    QStringLiteral("first.mp3"), QStringLiteral("mid.mp3")};
        }) << Refused(QStringLiteral("its audio changes from 44100 Hz mono to 48000 Hz mono at 3.0"));

    // A damaged frame in the middle of an MP3 or ADTS file whose headers are
    // whole: the first look counts its samples without decoding it, so the
    // encoder meets the damage (by encoders at once: damagedFrameInASegment),
    // and the message says where, halfway into the 5 s file.
    const QString damage = QStringLiteral("This file cannot be joined: its audio is damaged: a frame at 2.");
    for (const char *format : {"mp3", "aac"}) {
        if (!makesMp3 && QLatin1String(format) == QLatin1String("mp3"))
            continue;
        QTest::addRow("damaged frame of a counted .%s, re-encoded", format)
            << Arrange([format](const QDir &work) -> QStringList {
                   const QStringList pair = DamagedPair(work, format, 5);
                   if (pair.isEmpty())
                       return {};
                   return QStringList{QStringLiteral("--reencode"), QStringLiteral("-o"), QStringLiteral("out")} + pair;
               })
            << Check([damage, named = QStringLiteral("damaged.") + QLatin1String(format)](const Result &r) {
                   Refused(damage)(r);
                   QVERIFY2(r.err.contains(named), qPrintable(r.err));
               });
    }

    // An ADTS frame cut short, as a download that broke off leaves it: read
    // as ADTS like any short file, and refused for what it is.
    QTest::newRow("one ADTS frame cut short") << Arrange([](const QDir &work) -> QStringList {
        const QString tone = work.filePath(QStringLiteral("tone.aac"));
        if (!Tone(tone, 700, kRate, 2))
            return {};
        const QByteArray frame = AdtsFrames(ReadAll(tone), 10, 1);
        if (frame.isEmpty() || !WriteAll(work.filePath(QStringLiteral("short.aac")), frame.left(frame.size() / 2)))
            return {};
        return {QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("short.aac"), QStringLiteral("tone.aac")};
    }) << Refused(QStringLiteral("This file cannot be joined: its audio cannot be decoded."));

    // An MP4 file with two audio tracks of unequal length, the second marked
    // default (the one players pick): that track is joined in every mode.
    const auto twoTracks = [](const QStringList &options) {
        return Arrange([options](const QDir &work) -> QStringList {
            if (!Ffmpeg({"-f", "lavfi", "-i", Sine(300, kRate, 2), "-f", "lavfi", "-i", Sine(900, kRate, 3), "-map",
                         "0", "-map", "1", "-c:a", "aac", "-disposition:a:0", "0", "-disposition:a:1", "default",
                         work.filePath(QStringLiteral("two.m4a"))})
                || !Tone(work.filePath(QStringLiteral("plain.aac")), 1500, kRate, 2))
                return {};
            return options
                + QStringList{QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("two.m4a"),
                              QStringLiteral("plain.aac")};
        });
    };
    for (const char *format : {"aac", "m4a"}) {
        for (const bool reencode : {false, true}) {
            QStringList options{QStringLiteral("--format"), QString::fromLatin1(format)};
            if (reencode)
                options << QStringLiteral("--reencode");
            QTest::addRow("default of two tracks, .%s, %s", format, reencode ? "re-encoded" : "copied")
                << twoTracks(options)
                << Tones(QStringLiteral("out/joined.") + QString::fromLatin1(format), {{900, 3}, {1500, 2}});
        }
    }

    // Parts of one sweep cut by FFmpeg at a sample that is no whole
    // millisecond: their edit lists give their lengths in milliseconds,
    // while their media's lengths are exact. Re-encoded, the join follows
    // the sweep with no sample lost and no click; a third part whose edit
    // list cuts half a second of its audio is cut there. Copied, the output
    // ends where the last part's audio ends.
    const auto sweep = [](const QStringList &options, const QStringList &parts) {
        return Arrange([=](const QDir &work) -> QStringList {
            if (!SplitSweep(work))
                return {};
            return options + QStringList{QStringLiteral("-o"), QStringLiteral("out")} + parts;
        });
    };
    for (const char *format : {"m4a", "m4b", "aac"}) {
        const QString name = QStringLiteral("out/joined.") + QLatin1String(format);
        QTest::addRow("edit lists in milliseconds, re-encoded to .%s", format)
            << sweep({QStringLiteral("--reencode"), QStringLiteral("--format"), QString::fromLatin1(format)},
                     {QStringLiteral("a.m4a"), QStringLiteral("b.m4a"), QStringLiteral("cut.m4a")})
            << Check([name](const Result &r) {
                   QCOMPARE(r.status, 0);
                   const QVector<float> output = DecodedMono(r.output(name), kRate);
                   // FFmpeg's decoder drops the priming that each part's edit
                   // list cuts and keeps the padding.
                   const QVector<float> parts = DecodedMono(r.output(QStringLiteral("a.m4a")), kRate).mid(0, kSweepCut)
                       + DecodedMono(r.output(QStringLiteral("b.m4a")), kRate).mid(0, kSweepSamples - kSweepCut);
                   QCOMPARE(parts.size(), kSweepSamples);
                   const qint64 total = kSweepSamples
                       + StreamEntry(r.output(QStringLiteral("cut.m4a")), QStringLiteral("duration_ts")).toLongLong();
                   // ADTS keeps the encoder's delay, which an MP4 file's edit list cuts.
                   const bool adts = name.endsWith(QLatin1String(".aac"));
                   const qint64 delay = adts ? 1024 : 0;
                   if (!adts)
                       QCOMPARE(StreamEntry(r.output(name), QStringLiteral("duration_ts")).toLongLong(), total);
                   QVERIFY2(output.size() >= total + delay && output.size() < total + delay + 1024,
                            qPrintable(QString::number(output.size())));
                   for (const auto &[from, to] : {std::pair{-0.5, -0.05}, {-0.005, 0.005}, {0.05, 0.5}}) {
                       const double error = SweepError(output, parts, delay, from, to);
                       QVERIFY2(error < 0.01,
                                qPrintable(QStringLiteral("%1 s to %2 s: %3").arg(from).arg(to).arg(error)));
                   }
               });
    }
    const Check copiedToEnd = [](const Result &r) {
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.endsWith(QLatin1String("its frames copied.\n")), qPrintable(r.err));
        // The first part's frames, whose priming the output's edit list cuts
        // and whose padding plays, then the second's frames, its priming and
        // its audio to the exact end.
        const QString output = r.output(QStringLiteral("out/joined.m4a"));
        QCOMPARE(StreamEntry(output, QStringLiteral("duration_ts")).toLongLong(),
                 DecodedSamples(r.output(QStringLiteral("a.m4a"))) + 1024 + kSweepSamples - kSweepCut);
    };
    const Arrange copied =
        sweep({QStringLiteral("--format"), QStringLiteral("m4a")}, {QStringLiteral("a.m4a"), QStringLiteral("b.m4a")});
    QTest::newRow("edit lists in milliseconds, copied to .m4a") << copied << copiedToEnd;

    // A folder joined again in another format: the earlier output is not an
    // input, and the user is told it was left out.
    QTest::newRow("earlier output of another format in the folder") << Arrange([](const QDir &work) -> QStringList {
        if (!Tone(work.filePath(QStringLiteral("out/a.aac")), 400, kRate, 2)
            || !Tone(work.filePath(QStringLiteral("out/b.aac")), 800, kRate, 3))
            return {};
        if (!EarlierJoin(work.filePath(QStringLiteral("out")), {"--format", "m4a", "."}))
            return {};
        // And the hidden temporary output of a join that is running there,
        // and a newer output kept beside the earlier one.
        if (!QFile::copy(work.filePath(QStringLiteral("out/joined.m4a")),
                         work.filePath(QStringLiteral("out/.joined.aac.Xy12Zw")))
            || !QFile::copy(work.filePath(QStringLiteral("out/joined.m4a")),
                            work.filePath(QStringLiteral("out/joined (2).m4a"))))
            return {};
        return {QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("out")};
    }) << Check([](const Result &r) {
        QVERIFY2(r.err.contains(QStringLiteral("skipped 3 files: 3 earlier joined files of this program: ")),
                 qPrintable(r.err));
        Tones(QStringLiteral("out/joined.aac"), {{400, 2}, {800, 3}})(r);
        QCOMPARE(DecodedSamples(r.output(QStringLiteral("out/joined.aac"))),
                 DecodedSamples(r.output(QStringLiteral("out/a.aac")))
                     + DecodedSamples(r.output(QStringLiteral("out/b.aac"))));
    });

    // A book named after its title, joined again from its own folder with
    // the title corrected: the earlier book, whatever its name, is no
    // chapter of the new one (which was twice as long, and "Done."), and
    // the user is told which file was left out.
    const QStringList book{QStringLiteral("--format"), QStringLiteral("m4b"), QStringLiteral("-o"),
                           QStringLiteral("book"), QStringLiteral("book")};
    QTest::newRow("earlier book named after its title in the folder") << Arrange(
        [book](const QDir &work) -> QStringList {
            if (!work.mkdir(QStringLiteral("book"))
                || !Tone(work.filePath(QStringLiteral("book/01 Chapter.m4a")), 400, kRate, 2)
                || !Tone(work.filePath(QStringLiteral("book/02 Chapter.aac")), 600, kRate, 2)
                || !Tone(work.filePath(QStringLiteral("book/03 Chapter.m4a")), 800, kRate, 2))
                return {};
            if (!EarlierJoin(work.path(), QStringList{QStringLiteral("--title"), QStringLiteral("My Book")} + book)
                || !QFileInfo::exists(work.filePath(QStringLiteral("book/My Book.m4b"))))
                return {};
            return QStringList{QStringLiteral("--title"), QStringLiteral("My Book (corrected)")} + book;
        }) << Check([](const Result &r) {
        QVERIFY2(r.err.contains(QStringLiteral("skipped 1 file: 1 earlier joined file of this program: My Book.m4b\n")),
                 qPrintable(r.err));
        const QString output = QStringLiteral("book/My Book (corrected).m4b");
        Tones(output, {{400, 2}, {600, 2}, {800, 2}})(r);
        // The chapters' 6 s (and the frames' priming the copy keeps), not 12.
        QVERIFY2(qAbs(DecodedSamples(r.output(output)) - 6 * kRate) < kRate / 2,
                 qPrintable(QString::number(DecodedSamples(r.output(output)))));
        QCOMPARE(
            ChapterTitles(ProbeTags(r.output(output))),
            (QStringList{QStringLiteral("01 Chapter"), QStringLiteral("02 Chapter"), QStringLiteral("03 Chapter")}));
    });

    // A cover the MP4 step cannot use, named "cover" and made by make: the
    // join is refused before it reads an input. It used to block on a FIFO
    // for good, and to find the others only when it wrote the MP4 file.
    const auto badCover = [](const std::function<bool(const QString &cover)> &make) {
        return Arrange([make](const QDir &work) -> QStringList {
            if (!Tone(work.filePath(QStringLiteral("a.aac")), 400, kRate, 2)
                || !Tone(work.filePath(QStringLiteral("b.aac")), 800, kRate, 2)
                || !make(work.filePath(QStringLiteral("cover"))))
                return {};
            return {QStringLiteral("--format"), QStringLiteral("m4b"),  QStringLiteral("--cover"),
                    QStringLiteral("cover"),    QStringLiteral("-o"),   QStringLiteral("out"),
                    QStringLiteral("a.aac"),    QStringLiteral("b.aac")};
        });
    };
    // A picture made by ffmpeg (a 64x48 test pattern), changed by edit.
    const auto picture = [](const char *extension, const std::function<void(QByteArray &)> &edit) {
        return [extension, edit](const QString &cover) {
            const QString made = cover + QLatin1String(extension);
            if (!Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", made}))
                return false;
            QByteArray bytes = ReadAll(made);
            edit(bytes);
            return WriteAll(cover, bytes);
        };
    };
#ifdef Q_OS_UNIX
    QTest::newRow("cover: a FIFO") << badCover(MakeFifo)
                                   << CoverRefused(QStringLiteral("The cover must be a picture file, not a folder, "
                                                                  "a device or a pipe."));
#endif
    // Its frame header says 20000 x 20000, more than libav decodes.
    QTest::newRow("cover: a JPEG of 20000 x 20000 pixels")
        << badCover(picture(".jpg",
                            [](QByteArray &jpeg) {
                                const qsizetype frame = jpeg.indexOf("\xFF\xC0");
                                for (const qsizetype at : {frame + 5, frame + 7}) {
                                    jpeg[at] = char(20000 >> 8);
                                    jpeg[at + 1] = char(20000 & 0xFF);
                                }
                            }))
        << CoverRefused(QStringLiteral("The cover picture is 20000 x 20000 pixels; a cover may be at most 8192 x 8192 "
                                       "pixels."));
    const QString unusable = QStringLiteral("The cover picture cannot be used: ");
    const auto garbage = [](qsizetype from) {
        return [from](QByteArray &bytes) {
            for (qsizetype i = from; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919) >> 3);
        };
    };
    QTest::newRow("cover: JPEG magic, then garbage") << badCover(picture(".jpg", garbage(3))) << CoverRefused(unusable);
    QTest::newRow("cover: PNG magic, then garbage") << badCover(picture(".png", garbage(8))) << CoverRefused(unusable);
    // Its header whole, its picture data not.
    QTest::newRow("cover: PNG cut short")
        << badCover(picture(".png", [](QByteArray &png) { png.truncate(png.size() / 2); })) << CoverRefused(unusable);

    // A first input whose title tag (its chapter's title) is longer than an
    // MP4 chapter title holds: the chapter keeps as much of it as the Nero
    // chapter box holds, in whole characters, and no message repeats it.
    QTest::newRow("70,000-byte title tag on the first input") << Arrange([](const QDir &work) -> QStringList {
        // Given in a metadata file: no command line (Windows') holds it.
        const QString metadata = work.filePath(QStringLiteral("title.txt"));
        if (!WriteAll(metadata, (QStringLiteral(";FFMETADATA1\ntitle=") + QString(35000, QChar(0x00E9))).toUtf8())
            || !Ffmpeg({"-f", "lavfi", "-i", Sine(400, kRate, 2), "-f", "ffmetadata", "-i", metadata, "-map", "0",
                        "-map_metadata", "1", "-c:a", "aac", work.filePath(QStringLiteral("long.m4a"))})
            || !Tone(work.filePath(QStringLiteral("b.aac")), 800, kRate, 2))
            return {};
        return {QStringLiteral("--format"), QStringLiteral("m4b"),      QStringLiteral("-o"),
                QStringLiteral("out"),      QStringLiteral("long.m4a"), QStringLiteral("b.aac")};
    }) << Check([](const Result &r) {
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.size() < 500, qPrintable(r.err.left(500)));
        QCOMPARE(ChapterTitles(ProbeTags(r.output(QStringLiteral("out/joined.m4b")))),
                 (QStringList{QString(127, QChar(0x00E9)), QStringLiteral("b")}));
    });

    // Backslashes at the end of the book's details and of a chapter's file
    // name (where a name can hold one): each reader reads them back as given.
    const QString second = TestEnv::kWindows ? QStringLiteral("Part 2.aac") : QStringLiteral("Part 2\\.aac");
    QTest::newRow("trailing backslashes in the details and a chapter's name") << Arrange(
        [second](const QDir &work) -> QStringList {
            if (!Tone(work.filePath(QStringLiteral("a.aac")), 400, kRate, 2)
                || !Tone(work.filePath(second), 800, kRate, 2))
                return {};
            return {QStringLiteral("--format"), QStringLiteral("m4b"),
                    QStringLiteral("--title"),  QStringLiteral("Back\\"),
                    QStringLiteral("--author"), QStringLiteral("A\\\\"),
                    QStringLiteral("-o"),       QStringLiteral("out"),
                    QStringLiteral("a.aac"),    second};
        }) << Check([second](const Result &r) {
        QCOMPARE(r.status, 0);
        const QJsonObject probed = ProbeTags(r.output(QStringLiteral("out/Back_.m4b")));
        const QJsonObject tags = probed[QLatin1String("format")][QLatin1String("tags")].toObject();
        QCOMPARE(tags[QLatin1String("title")].toString(), QStringLiteral("Back\\"));
        QCOMPARE(tags[QLatin1String("album")].toString(), QStringLiteral("Back\\"));
        QCOMPARE(tags[QLatin1String("artist")].toString(), QStringLiteral("A\\\\"));
        QCOMPARE(ChapterTitles(probed), (QStringList{QStringLiteral("a"), QFileInfo(second).completeBaseName()}));
    });
}

void TestHostile::faultsFound()
{
    QFETCH(Arrange, arrange);
    QFETCH(Check, check);
    QTemporaryDir work;
    Result result{QDir(work.path()), -1, QString()};
    result.work.mkdir(QStringLiteral("out"));
    const QStringList arguments = arrange(result.work);
    QVERIFY(!arguments.isEmpty());
    Program program;
    program.start(work.path(), QStringList{QStringLiteral("--join")} + arguments);
    QVERIFY(program.finish());
    result.status = program.process.exitCode();
    // (Lines end with "\r\n" on Windows.)
    result.err = program.err().remove(QLatin1Char('\r'));
    check(result);
    if (QTest::currentTestFailed())
        qWarning("%s", qPrintable(result.err));
    // Nothing of the join's own is left in its temporary folder.
    QCOMPARE(Names(program.temp.path()), QStringList());
}

void TestHostile::damagedFrameInASegment_data()
{
    QTest::addColumn<QString>("format");
    // (The Windows tests' own ffmpeg makes no MP3.)
    if (HasEncoder(QStringLiteral("libmp3lame")))
        QTest::newRow("MP3") << "mp3";
    QTest::newRow("ADTS") << "aac";
}

// The damaged frame of faultsFound met by one of two encoders at once, each
// on a segment of the joined stream: the inputs that encoder read are
// decoded to name the file and where in it.
void TestHostile::damagedFrameInASegment()
{
    QFETCH(QString, format);
    QTemporaryDir work;
    const QDir dir(work.path());
    const QStringList inputs = DamagedPair(dir, format.toLatin1().constData(), 5);
    QVERIFY(!inputs.isEmpty());
    QVERIFY(dir.mkdir(QStringLiteral("out")));
    JoinOptions options;
    options.reencode = true;
    options.jobs = 2;
    JoinHere join(inputs, dir.filePath(QStringLiteral("out")), options);
    bool segmented = false;
    join.host.duringJoin = [&](const ProgressReport &) { segmented = segmented || SecondSegmentStarted(); };
    QCOMPARE(join.run(), JoinOutcome::Failed);
    QVERIFY(segmented);
    const QString said = join.warning();
    QVERIFY2(said.contains(QStringLiteral("This file cannot be joined: its audio is damaged: a frame at 2.")),
             qPrintable(said));
    QVERIFY2(said.contains(inputs[1]), qPrintable(said));
    QCOMPARE(Names(dir.filePath(QStringLiteral("out"))), QStringList());
    QCOMPARE(Names(TestEnv::tempDir()), QStringList());
}

void TestHostile::shortAdtsInputs_data()
{
    QTest::addColumn<int>("firstFrames"); // of the first input; 0: a whole tone
    QTest::addColumn<int>("secondFrames");
    QTest::addColumn<int>("at"); // the tone's frame where the cuts start
    QTest::newRow("one frame, then a tone") << 1 << 0 << 10;
    QTest::newRow("a tone, then two frames") << 0 << 2 << 10;
    QTest::newRow("one frame and two frames") << 1 << 2 << 10;
    // Cuts from all along the tone (its 88 frames): libav's general probe
    // takes some of them for another format (MPEG-TS, by a stray sync byte),
    // whose reader then finds nothing.
    for (const int frames : {1, 2}) {
        for (const int at : {0, 1, 2, 7, 11, 21, 32, 44, 60, 86})
            QTest::addRow("%s from frame %d, then a tone", frames == 1 ? "one frame" : "two frames", at)
                << frames << 0 << at;
    }
}

// ADTS files of a frame or two are read as what they are. The list reader
// that copies frames cannot be told their format, so where it would not
// recognise them they are re-encoded.
void TestHostile::shortAdtsInputs()
{
    QFETCH(int, firstFrames);
    QFETCH(int, secondFrames);
    QFETCH(int, at);
    QTemporaryDir work;
    const QDir dir(work.path());
    const QString tone = dir.filePath(QStringLiteral("tone.aac"));
    QVERIFY(WriteAll(tone, m_tone));
    const QByteArray &toneBytes = m_tone;
    QStringList names;
    QByteArray joined;
    qint64 inputs = 0; // decoded samples: an ADTS frame gives 1024
    for (const int frames : {firstFrames, secondFrames}) {
        names << (frames ? QStringLiteral("short%1.aac").arg(frames) : QStringLiteral("tone.aac"));
        // Each frame decodes to sound of its own.
        const QByteArray bytes = frames ? AdtsFrames(toneBytes, at, frames) : toneBytes;
        QVERIFY(frames == 0 || !AdtsFrames(toneBytes, at + frames - 1, 1).isEmpty());
        QVERIFY(frames == 0 || WriteAll(dir.filePath(names.last()), bytes));
        joined += bytes;
        inputs += frames ? 1024 * frames : DecodedSamples(tone);
    }
    QVERIFY(dir.mkdir(QStringLiteral("out")));
    Program program;
    program.start(work.path(),
                  QStringList{QStringLiteral("--join"), QStringLiteral("-o"), QStringLiteral("out")} + names);
    QVERIFY(program.finish());
    const QString err = program.err().remove(QLatin1Char('\r'));
    QVERIFY2(program.process.exitCode() == 0, qPrintable(err));
    const QString output = dir.filePath(QStringLiteral("out/joined.aac"));
    // A file that libav happens to recognise alone has its frames copied.
    if (err.endsWith(QLatin1String("its frames copied.\n"))) {
        QCOMPARE(ReadAll(output), joined);
        return;
    }
    QVERIFY2(err.endsWith(QLatin1String(", re-encoded.\n")), qPrintable(err));
    // The inputs' decoded samples and the encoder's delay, padded to a frame.
    const qint64 samples = DecodedSamples(output);
    QVERIFY2(samples >= inputs + 1024 && samples < inputs + 2048, qPrintable(QString::number(samples)));
}

// A 4.0 input (front left, right, centre and a back centre) re-encoded with
// a stereo one: the output is 4.0 and each channel keeps its own sound.
void TestHostile::surroundWithStereo()
{
    QTemporaryDir work;
    const QDir dir(work.path());
    const QString surround = dir.filePath(QStringLiteral("surround.aac"));
    const QString stereo = dir.filePath(QStringLiteral("stereo.aac"));
    const QList<QPair<QString, int>> places{{"FL", 300}, {"FR", 500}, {"FC", 700}, {"BC", 900}};
    QStringList arguments;
    for (const auto &place : places)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << Sine(place.second, kRate, 2);
    QVERIFY(Ffmpeg(arguments
                   + QStringList{"-filter_complex", "join=inputs=4:channel_layout=4.0:map=0.0-FL|1.0-FR|2.0-FC|3.0-BC",
                                 "-c:a", "aac", "-b:a", "256k", "-f", "adts", surround}));
    QCOMPARE(StreamEntry(surround, QStringLiteral("channel_layout")), QStringLiteral("4.0"));
    QVERIFY(MakeSound(stereo, 2, 1100, kRate, 2, {QStringLiteral("-c:a"), QStringLiteral("aac")}));

    QVERIFY(dir.mkdir(QStringLiteral("out")));
    Program program;
    program.start(work.path(),
                  {QStringLiteral("--join"), QStringLiteral("-o"), QStringLiteral("out"), surround, stereo});
    QVERIFY(program.finish());
    const QString err = program.err();
    QVERIFY2(program.process.exitCode() == 0, qPrintable(err));
    const QString output = dir.filePath(QStringLiteral("out/joined.aac"));
    QCOMPARE(StreamEntry(output, QStringLiteral("channel_layout")), QStringLiteral("4.0"));
    for (const auto &[place, frequency] : places) {
        const QVector<float> channel = DecodedMono(output, kRate, place);
        const double share = ToneShare(channel, kRate, 0.3, 1.7, frequency);
        QVERIFY2(share > 0.8, qPrintable(QStringLiteral("%1: %2").arg(place).arg(share)));
    }
    for (const char *place : {"FL", "FR"}) {
        const double share = ToneShare(DecodedMono(output, kRate, QString::fromLatin1(place)), kRate, 2.3, 3.7, 1100);
        QVERIFY2(share > 0.8, qPrintable(QStringLiteral("stereo %1: %2").arg(QLatin1String(place)).arg(share)));
    }
}

// A system that lets the program start no thread: a thread's stack (the
// stack limit's size) no longer fits under the address-space limit. The join
// ends with a message that says so, and leaves nothing.
void TestHostile::noThreadCanStart()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("The address sanitizer's shadow memory cannot live under an address-space limit.");
#elif !defined(Q_OS_UNIX)
    QSKIP("process limits are set the POSIX way");
#else
    QTemporaryDir work;
    const QDir dir(work.path());
    QVERIFY(Tone(dir.filePath(QStringLiteral("a.aac")), 400, kRate, 2));
    QVERIFY(Tone(dir.filePath(QStringLiteral("b.aac")), 800, kRate, 2));
    QVERIFY(dir.mkdir(QStringLiteral("out")));
    Program program;
    program.inChild = [] {
        constexpr rlim_t kGiB = rlim_t(1) << 30;
        const struct rlimit stack
        {
            4 * kGiB, 4 * kGiB
        };
        const struct rlimit space
        {
            3 * kGiB, 3 * kGiB
        };
        ::setrlimit(RLIMIT_STACK, &stack);
        ::setrlimit(RLIMIT_AS, &space);
    };
    program.start(work.path(), {"--join", "-o", "out", "a.aac", "b.aac"});
    QVERIFY(program.finish());
    const QString err = program.err();
    QVERIFY2(program.process.exitCode() == 1, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("start no thread")), qPrintable(err));
    QCOMPARE(Names(dir.filePath(QStringLiteral("out"))), QStringList());
    QCOMPARE(Names(program.temp.path()), QStringList());
#endif
}

enum class FolderFate { Renamed, RenamedNewAtItsName, Deleted, DeletedMadeAgain };
Q_DECLARE_METATYPE(FolderFate)

void TestHostile::outputFolderMoved_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<FolderFate>("fate");
    QTest::newRow("renamed") << 1 << FolderFate::Renamed;
    QTest::newRow("deleted") << 1 << FolderFate::Deleted;
    // Encoders on segments, whose frames are spliced into the output once
    // they are all done.
    QTest::newRow("renamed, 2 encoders") << 2 << FolderFate::Renamed;
    QTest::newRow("renamed, a new folder at its name, 2 encoders") << 2 << FolderFate::RenamedNewAtItsName;
    QTest::newRow("deleted and made again, 2 encoders") << 2 << FolderFate::DeletedMadeAgain;
}

// The output folder renamed or deleted while the encoders run: renamed, the
// join follows it and the output lands where the folder went; deleted, the
// message says so. Either way no hidden file is left, in the folder or in a
// new one made at its old name.
void TestHostile::outputFolderMoved()
{
#ifdef Q_OS_WIN
    QSKIP("an open folder cannot be moved or deleted on Windows");
#endif
    QFETCH(int, jobs);
    QFETCH(FolderFate, fate);
    QTemporaryDir work;
    QDir dir(work.path());
    QStringList inputs;
    for (const char *name : {"a.wav", "b.wav"}) {
        inputs << dir.filePath(QString::fromLatin1(name));
        QVERIFY(MakeSound(inputs.last(), 5, 440, kRate, 1, {}));
    }
    QVERIFY(dir.mkdir(QStringLiteral("out")));
    JoinOptions options;
    options.jobs = jobs;
    JoinHere join(inputs, dir.filePath(QStringLiteral("out")), options);
    const bool deleted = fate == FolderFate::Deleted || fate == FolderFate::DeletedMadeAgain;
    // The folder goes while the join runs its encoders. One encoder writes
    // the hidden output itself: the folder goes once it has written into
    // it, the encoder held meanwhile if it still runs. The segments'
    // encoders write into the join's folder.
    bool gone = false;
    join.host.duringJoin = [&](const ProgressReport &report) {
        if (gone || report.phase != ProgressReport::Phase::Joining)
            return;
        const QFileInfoList files =
            QDir(dir.filePath(QStringLiteral("out"))).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        if (files.size() != 1 || (jobs == 1 && files[0].size() == 0))
            return;
        const QList<qint64> encoders = EncoderGroups(jobs > 1 ? TestEnv::tempDir() : work.path());
        for (const qint64 encoder : encoders)
            HoldGroup(encoder);
        gone = deleted ? QDir(dir.filePath(QStringLiteral("out"))).removeRecursively()
                       : dir.rename(QStringLiteral("out"), QStringLiteral("moved"));
        if (fate == FolderFate::RenamedNewAtItsName || fate == FolderFate::DeletedMadeAgain)
            dir.mkdir(QStringLiteral("out"));
        for (const qint64 encoder : encoders)
            ReleaseGroup(encoder);
    };
    const JoinOutcome outcome = join.run();
    QVERIFY(gone);
    if (deleted) {
        QCOMPARE(outcome, JoinOutcome::Failed);
        QVERIFY2(join.warning().contains(QStringLiteral("The output folder was deleted")), qPrintable(join.warning()));
    } else {
        QVERIFY2(outcome == JoinOutcome::Joined, qPrintable(join.warning()));
        QCOMPARE(Names(dir.filePath(QStringLiteral("moved"))), QStringList{QStringLiteral("joined.aac")});
        const qint64 samples = DecodedSamples(dir.filePath(QStringLiteral("moved/joined.aac")));
        QVERIFY2(samples >= 10 * kRate && samples < 10 * kRate + 2048, qPrintable(QString::number(samples)));
    }
    if (QFileInfo::exists(dir.filePath(QStringLiteral("out"))))
        QCOMPARE(Names(dir.filePath(QStringLiteral("out"))), QStringList());
    QCOMPARE(Names(TestEnv::tempDir()), QStringList());
}

void TestHostile::outputNameTakenMeanwhile_data()
{
    QTest::addColumn<bool>("earlier");     // a file at the name when the join starts
    QTest::addColumn<bool>("noClobber");   // -n
    QTest::addColumn<bool>("anotherJoin"); // the name taken by the same join, run meanwhile
    QTest::newRow("a file written there") << false << false << false;
    QTest::newRow("a file written there, --no-clobber") << false << true << false;
    QTest::newRow("the earlier file replaced by another") << true << false << false;
    QTest::newRow("the same join run meanwhile") << false << false << true;
}

// The output's name taken while a long join runs (by anyone, or by a second
// join of the same title): the file put there stays as it is, and the join
// takes the next free name, or with --no-clobber, fails saying so. Only the
// file that was there when the join started may be replaced.
void TestHostile::outputNameTakenMeanwhile()
{
    QFETCH(bool, earlier);
    QFETCH(bool, noClobber);
    QFETCH(bool, anotherJoin);
    QTemporaryDir work;
    QDir dir(work.path());
    for (const char *name : {"a.wav", "b.wav"})
        QVERIFY(MakeSound(dir.filePath(QString::fromLatin1(name)), 15, 440, kRate, 1, {}));
    QVERIFY(dir.mkdir(QStringLiteral("out")));
    const QString name = dir.filePath(QStringLiteral("out/Race.m4b"));
    if (earlier)
        QVERIFY(WriteAll(name, "an earlier book"));
    QStringList arguments{"--join", "--format", "m4b", "--title", "Race", "--jobs", "1", "-o", "out", "a.wav", "b.wav"};
    if (noClobber)
        arguments << QStringLiteral("-n");
    Program program;
    program.start(work.path(), arguments);
    // Held once it runs: the join has looked at the name by then.
    qint64 encoder = 0;
    QTRY_VERIFY_WITH_TIMEOUT((encoder = EncoderGroup(program.temp.path())) > 0, 60000);
    QVERIFY(HoldGroup(encoder));
    QVERIFY(program.process.state() == QProcess::Running);
    if (anotherJoin) {
        Program second;
        second.start(work.path(), arguments);
        QVERIFY(second.finish());
        QVERIFY2(second.process.exitCode() == 0, qPrintable(second.err()));
        QCOMPARE(Printed(second), name + QLatin1Char('\n'));
    } else {
        // A new file, not the earlier one rewritten.
        const QString other = dir.filePath(QStringLiteral("other"));
        QVERIFY(WriteAll(other, "someone else's book"));
        QVERIFY(QFile::remove(name) || !earlier);
        QVERIFY(QFile::rename(other, name));
    }
    const QByteArray there = ReadAll(name);
    QVERIFY(ReleaseGroup(encoder));
    QVERIFY(program.finish());
    const QString err = program.err();
    const QString printed = Printed(program);
    QCOMPARE(ReadAll(name), there);
    QVERIFY2(!err.contains(QStringLiteral("replaced")), qPrintable(err));
    if (noClobber) {
        QVERIFY2(program.process.exitCode() == 1, qPrintable(err));
        QVERIFY2(err.contains(name + QStringLiteral(" is already there")), qPrintable(err));
        QCOMPARE(Names(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("Race.m4b")});
    } else {
        QVERIFY2(program.process.exitCode() == 0, qPrintable(err));
        const QString kept = dir.filePath(QStringLiteral("out/Race (2).m4b"));
        QCOMPARE(printed, kept + QLatin1Char('\n'));
        QCOMPARE(Names(dir.filePath(QStringLiteral("out"))),
                 (QStringList{QStringLiteral("Race (2).m4b"), QStringLiteral("Race.m4b")}));
        const qint64 samples = DecodedSamples(kept);
        QVERIFY2(samples >= 30 * kRate - 1024 && samples <= 30 * kRate + 1024, qPrintable(QString::number(samples)));
    }
    QCOMPARE(Names(program.temp.path()), QStringList());
}

void TestHostile::fullDisk_data()
{
    QTest::addColumn<QString>("full");      // "out" or "temp": the folder on a small disk
    QTest::addColumn<QString>("size");      // of that disk
    QTest::addColumn<QString>("extension"); // of the inputs
    QTest::addColumn<QString>("format");    // of the output
    QTest::addColumn<bool>("reencode");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QString>("says");
    const QString output = QStringLiteral("The disk of the output folder is full");
    const QString temporary = QStringLiteral("The disk of the join's temporary folder is full");
    // The inputs' 24 s of stereo AAC take about 380 kB: more than a disk of
    // 256 kB holds, or than one of 512 kB holds beside the encoder's own copy
    // (the system's ffmpeg, about 300 kB); 200 kB do not hold that copy.
    const auto row = [](const char *tag, const char *full, const char *size, const char *extension, const char *format,
                        bool reencode, int jobs, const QString &says) {
        QTest::newRow(tag) << QString::fromLatin1(full) << QString::fromLatin1(size) << QString::fromLatin1(extension)
                           << QString::fromLatin1(format) << reencode << jobs << says;
    };
    row("output folder, re-encoded by two encoders", "out", "256k", "wav", "aac", true, 2, output);
    row("output folder, re-encoded by one", "out", "256k", "wav", "aac", true, 1, output);
    row("temporary folder, re-encoded by two encoders", "temp", "512k", "wav", "aac", true, 2, temporary);
    row("temporary folder, copied", "temp", "512k", "m4a", "m4a", false, 0, temporary);
    row("temporary folder too small for the encoder", "temp", "200k", "m4a", "aac", false, 0, temporary);
}

// A disk that fills during the join is named as the cause, whichever part
// of the join met it, and nothing of the join is left on it.
void TestHostile::fullDisk()
{
    QFETCH(QString, full);
    QFETCH(QString, size);
    QFETCH(QString, extension);
    QFETCH(QString, format);
    QFETCH(bool, reencode);
    QFETCH(int, jobs);
    QFETCH(QString, says);
    QTemporaryDir work;
    const QDir dir(work.path());
    QStringList inputs;
    for (const int frequency : {440, 660}) {
        inputs << dir.filePath(QStringLiteral("%1.%2").arg(frequency).arg(extension));
        QVERIFY(MakeSound(inputs.last(), 12, frequency, kRate, 2,
                          extension == QLatin1String("wav")
                              ? QStringList()
                              : QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}));
    }
    SmallDisk disk(dir.filePath(full), QStringLiteral("size=") + size);
    if (!disk.mounted())
        QSKIP("mounting a small disk needs root (and a system that allows it)");
    QVERIFY(dir.mkpath(QStringLiteral("out")));
    std::optional<TestEnv::ScopedVariable> temp;
    if (full == QLatin1String("temp"))
        temp.emplace("TEMP", QFile::encodeName(disk.folder()));
    JoinOptions options;
    options.format = *FormatFromWord(format);
    options.reencode = reencode;
    options.jobs = jobs;
    JoinHere join(inputs, dir.filePath(QStringLiteral("out")), options);
    QCOMPARE(join.run(), JoinOutcome::Failed);
    QVERIFY2(join.warning().contains(says), qPrintable(join.warning()));
    QCOMPARE(Names(dir.filePath(QStringLiteral("out"))), QStringList());
    QCOMPARE(Names(full == QLatin1String("temp") ? disk.folder() : TestEnv::tempDir()), QStringList());
}

// A count of encoders far beyond the cores is bounded, and the user told.
void TestHostile::jobsBeyondTheBound()
{
    QTemporaryDir work;
    const QDir dir(work.path());
    for (const char *name : {"a.wav", "b.wav"})
        QVERIFY(MakeSound(dir.filePath(QString::fromLatin1(name)), 2, 440, kRate, 1, {}));
    QVERIFY(dir.mkdir(QStringLiteral("out")));
    Program program;
    program.start(work.path(), {"--join", "--jobs", "99999", "-o", "out", "a.wav", "b.wav"});
    QVERIFY(program.finish());
    const QString err = program.err();
    QVERIFY2(program.process.exitCode() == 0, qPrintable(err));
    const int most = 4 * std::max(1, QThread::idealThreadCount());
    QVERIFY2(err.contains(QStringLiteral("--jobs 99999 is more than this machine can use: at most %1 encoders").arg(most)),
             qPrintable(err));
    const qint64 samples = DecodedSamples(dir.filePath(QStringLiteral("out/joined.aac")));
    QVERIFY2(samples >= 4 * kRate && samples < 4 * kRate + 2048, qPrintable(QString::number(samples)));
}

void TestHostile::stopAroundPlacing_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("done"); // with the new output; else stopped with the earlier one
    QTest::newRow("during the output's check") << "check" << false;
    QTest::newRow("during the MP4 step") << "mp4" << false;
    QTest::newRow("just before placing") << "placing" << false;
    QTest::newRow("once placed") << "placed" << true;
}

// The program told to end (a signal) as a re-encoded .m4a nears its end:
// before the joined file is placed, the earlier output stays and the join
// stopped; once placed, the join is done, and says so. Never "stopped" with
// the new output in place.
void TestHostile::stopAroundPlacing()
{
    QFETCH(QString, when);
    QFETCH(bool, done);
    QTemporaryDir work;
    const QDir dir(work.path());
    const QStringList inputs{dir.filePath(QStringLiteral("a.wav")), dir.filePath(QStringLiteral("b.wav"))};
    QVERIFY(MakeSound(inputs[0], 2, 440, kRate, 1, {}));
    QVERIFY(MakeSound(inputs[1], 2, 880, kRate, 1, {}));
    const QString output = dir.filePath(QStringLiteral("joined.m4a"));
    QVERIFY(WriteAll(output, "an earlier book"));
    const std::optional<FileIdentity> earlier = IdentityOf(output, false);

    struct Host : ListJoinHost
    {
        using ListJoinHost::ListJoinHost;
        bool abandoned() const override { return ending(); }
        std::function<bool()> ending;
    };
    JoinOptions options;
    options.format = JoinOptions::Format::M4a;
    options.reencode = true;
    Host host(inputs, work.path() + QLatin1Char('/'), nullptr, options);
    bool checking = false;
    bool mp4 = false;
    bool placing = false; // the MP4 step done: its share whole
    host.onProgress = [&](const ProgressReport &report) {
        checking = checking || report.phase == ProgressReport::Phase::CheckingOutput;
        mp4 = mp4 || report.phase == ProgressReport::Phase::WritingMp4;
        placing = placing || (report.phase == ProgressReport::Phase::WritingMp4 && report.share > 0.999);
    };
    host.ending = [&] {
        if (when == QLatin1String("check"))
            return checking;
        if (when == QLatin1String("mp4"))
            return mp4;
        if (when == QLatin1String("placing"))
            return placing;
        return IdentityOf(output, false) != earlier;
    };
    ScriptedDialogs dialogs;
    ScriptedEnvironment environment;
    JoinEngine engine(host, dialogs, environment, QStringLiteral("tst_hostile"));
    const JoinOutcome outcome = engine.run();
    if (done) {
        QCOMPARE(outcome, JoinOutcome::Joined);
        QCOMPARE(dialogs.messages(), QStringList{QStringLiteral("Done.")});
        const qint64 samples = DecodedSamples(output);
        QVERIFY2(samples >= 4 * kRate - 1024 && samples <= 4 * kRate + 1024, qPrintable(QString::number(samples)));
    } else {
        QCOMPARE(outcome, JoinOutcome::Stopped);
        QCOMPARE(ReadAll(output), QByteArray("an earlier book"));
    }
    QCOMPARE(Names(work.path()), (QStringList{"a.wav", "b.wav", "joined.m4a"}));
}

MARROWTUNE_TEST_MAIN(TestHostile)
#include "tst_hostile.moc"
