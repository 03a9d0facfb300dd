/*
 * Tests the samples feature: scrambling the stored path list, recording the Samples folder's files
 * into the "Snapshot" setting, and the load button that appends recorded samples to the job list
 * and asks whether to open their folder. The tests also check the built sample clips and a full
 * join of them. SampleWindow queues the dialog answer before each click, since the question comes
 * during the click. Envelope, Distance and DistanceInSequence compare a joined file's loudness
 * with its clips'. init resets settings before every test, so no Snapshot carries over from one
 * test to the next.
 */
#include "base/AppInfo.h"
#include "base/FileHelpers.h"
#include "base/Settings.h"
#include "joblist/JobListModel.h"
#include "joblist/SampleFiles.h"
#include "support/AppFolderFixture.h"
#include "support/WindowFixture.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"

#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// The exact question each load asks; tests compare it with the recorded dialogs.
const QString kQuestion = QStringLiteral("Would you like this software to open the folder where these sample files are "
                                         "stored (so that you can view them before working with them)?");

QString key()
{
    // Converts kSampleKey byte for byte, so each key character's code equals its byte's value;
    // ScrambleText and UnscrambleText both take this string.
    return QString::fromLatin1(kSampleKey);
}

// Builds a string from raw character codes, so data rows can name exact values such as 187 or 1.
QString codes(std::initializer_list<int> values)
{
    QString text;
    for (int v : values)
        text += QChar(v);
    return text;
}

// The window whose environment records the folders it is asked to open.
struct SampleWindow : WindowFixture
{
    // Points the window's environment at the fixture folder, so RecordSamples, Form_Load and the
    // button all see the same Samples folder.
    explicit SampleWindow(const AppFolderFixture &app) { environment.appFolder = app.path(); }
    SampleWindow() = default; // the build tree as application folder

    // Returns the whole job list after the click, including entries that were there before, not
    // just the ones added.
    QStringList load(bool answerYes = false)
    {
        // The answer must be queued before the click because the question is asked during
        // PushButton7_Click.
        dialogs.questionAnswers.enqueue(answerYes);
        form.PushButton7_Click();
        return list().texts();
    }
};

// Loudness of each 20 ms of a file's decoded sound (mono, 8 kHz).
QList<double> Envelope(const QString &path)
{
    QProcess ffmpeg;
    // Decodes to raw signed 16-bit little-endian mono at 8000 Hz on standard output, so 160
    // samples make 20 ms.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-nostdin", "-i", path, "-ac", "1", "-ar", "8000", "-f", "s16le", "-"});
    // On a timeout or a failed decode the envelope is empty; Distance then gives 1e9, so the
    // comparison fails instead of passing.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray pcm = ffmpeg.readAllStandardOutput();
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    // Two bytes per sample; an odd trailing byte is ignored.
    const qsizetype count = pcm.size() / 2, window = 160;
    QList<double> envelope;
    // Only whole windows count: 8100 samples give 50 windows, and the last 100 samples are
    // dropped.
    for (qsizetype start = 0; start + window <= count; start += window) {
        double sum = 0;
        for (qsizetype i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        // The root mean square of the window's samples.
        envelope << std::sqrt(sum / window);
    }
    return envelope;
}

double Distance(const QList<double> &a, const QList<double> &b)
{
    // Only the overlapping prefix is compared, so the shorter list sets the length.
    const qsizetype n = std::min(a.size(), b.size());
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += std::abs(a[i] - b[i]);
    // An empty overlap gives 1e9, so an empty or out-of-range slice never becomes the best match.
    return n ? sum / n : 1e9;
}

// How far the joined sound is from the clips played one after another; each
// clip may sit up to 160 ms off (encoder delay and padding at the joints).
double DistanceInSequence(const QList<double> &joined, const QList<QList<double>> &clips)
{
    double total = 0;
    qsizetype position = 0;
    for (const QList<double> &clip : clips) {
        double best = 1e9;
        qsizetype bestShift = 0;
        // Shifts of -8..8 windows of 20 ms cover ±160 ms.
        for (qsizetype shift = -8; shift <= 8; ++shift) {
            // A start before the joined sound is skipped, so the first clip only tries shifts
            // 0..8.
            if (position + shift < 0)
                continue;
            // mid past the end gives a shorter or empty list; Distance averages over what
            // overlaps.
            const double d = Distance(joined.mid(position + shift, clip.size()), clip);
            if (d < best) {
                best = d;
                bestShift = shift;
            }
        }
        total += best;
        // The next clip is expected right after this one as aligned, so offsets do not add up: a
        // clip of 50 windows with best shift 3 moves the position by 53.
        position += bestShift + clip.size();
    }
    // The sum of each clip's mean difference; lower means closer.
    return total;
}

} // namespace

class TestSamples : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cipherKnownValues_data();
    void cipherKnownValues();
    void cipherRoundTripsEveryCode();
    void snapshotRoundTripsThroughTheStore_data();
    void snapshotRoundTripsThroughTheStore();
    void codePageSnapshotReadsBack();
    void recordListsTheSamplesFolder();
    void recordWithoutSamplesFolder();
    void loadAddsEachSampleOnceAndAlwaysAsks();
    void withoutFileManagerTheFolderIsNamed();
    void loadSkipsDeletedAndAppendsRemoved();
    void startRecordsAgainWhenTheRecordedCopyIsGone();
    void pathDifferingInCaseDoesNotBlock();
    void loadWithoutSnapshot_data();
    void loadWithoutSnapshot();
    void builtSamplesAreSpokenClips();
    void samplesJoinInOrder();
};

// ApplicationTitle must be set because the tests compare dialog titles with it.
void TestSamples::init()
{
    TestEnv::resetSettings();
    SetApplicationTitle();
}

void TestSamples::cipherKnownValues_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("scrambled");
    // Key codes: q 113, u 117, e 101, r 114, n 110, i 105, t 116, e 101.
    QTest::newRow("sum 300 wraps to 45") << codes({187}) << codes({45});
    QTest::newRow("sum 255 stays") << codes({142}) << codes({255});
    QTest::newRow("sum 256 wraps to 1") << codes({143}) << codes({1});
    // 'A' is 65, so 65 + 113 = 178, 65 + 117 = 182, and so on; the ninth and tenth characters give
    // 178 and 182 again.
    QTest::newRow("key repeats after 8") << QStringLiteral("AAAAAAAAAA")
                                         << codes({178, 182, 166, 179, 175, 170, 181, 166, 178, 182});
    QTest::newRow("empty") << QString() << QString();
}

void TestSamples::cipherKnownValues()
{
    QFETCH(QString, plain);
    QFETCH(QString, scrambled);
    // Checks both directions, so the pair must be exact inverses for each row.
    QCOMPARE(ScrambleText(plain, key()), scrambled);
    QCOMPARE(UnscrambleText(scrambled, key()), plain);

    // The settings store keeps every code 1..255 exactly (write, fresh read).
    WriteSetting(QStringLiteral("Snapshot"), scrambled);
    QCOMPARE(ReadSetting(QStringLiteral("Snapshot"), QString()), scrambled);
}

void TestSamples::cipherRoundTripsEveryCode()
{
    // Codes 1..255 after every key position: each code meets each key character.
    QString plain;
    // Each round puts offset copies of 'x' before codes 1..255, so the codes start at varying key
    // positions; the eight rounds give 28 + 8 × 255 = 2068 characters.
    for (int offset = 0; offset < 8; ++offset) {
        plain += QString(offset, QLatin1Char('x'));
        for (int c = 1; c <= 255; ++c)
            plain += QChar(c);
    }
    const QString scrambled = ScrambleText(plain, key());
    // Scrambling maps one character to one character.
    QCOMPARE(scrambled.size(), plain.size());
    for (QChar c : scrambled)
        QVERIFY2(c.unicode() >= 1 && c.unicode() <= 255, qPrintable(QString::number(c.unicode())));
    QCOMPARE(UnscrambleText(scrambled, key()), plain);
}

void TestSamples::snapshotRoundTripsThroughTheStore_data()
{
    QTest::addColumn<QString>("paths");
    QTest::newRow("plain paths") << QStringLiteral("/opt/marrowtune/Samples/a.aac|/opt/marrowtune/Samples/b.aac");
    QTest::newRow("non-ASCII paths") << QStringLiteral("/home/zoë/Müsik/Ünïcödé 日本語.aac|/tmp/Ελληνικά/ß,;#=\"'.aac");
    // Text that looks like the settings file's own syntax (variant markers, brackets, backslashes,
    // commas, surrounding spaces) must come back unchanged.
    QTest::newRow("store syntax") << QStringLiteral("@Variant(x)|  spaced  |a,b|\\x41|[Marrowtune]");
}

void TestSamples::snapshotRoundTripsThroughTheStore()
{
    QFETCH(QString, paths);
    // Paths become codes first and are then scrambled; the reading side reverses this,
    // unscrambling before CodesToPathList.
    const QString stored = ScrambleText(PathListToCodes(paths), key());
    WriteSetting(QStringLiteral("Snapshot"), stored);
    const QString read = ReadSetting(QStringLiteral("Snapshot"), QString());
    QCOMPARE(read, stored);
    QCOMPARE(CodesToPathList(UnscrambleText(read, key())), paths);
}

// A list recorded in the system's code page, as earlier versions did on
// Windows, still names its files.
void TestSamples::codePageSnapshotReadsBack()
{
    const QString paths = QStringLiteral("C:\\Program Files\\Marrowtune\\Samples\\Müsik à deux.aac");
    const QByteArray codePage = paths.toLocal8Bit();
    if (codePage == paths.toUtf8())
        QSKIP("the system's code page is UTF-8");
    // Reading the bytes as Latin-1 gives one character per byte; CodesToPathList must still
    // recover the original text from them.
    QCOMPARE(CodesToPathList(QString::fromLatin1(codePage)), paths);
}

void TestSamples::recordListsTheSamplesFolder()
{
    AppFolderFixture app;
    const QString two = app.addSample(QStringLiteral("Sample 2 - two.aac"));
    const QString ten = app.addSample(QStringLiteral("Sample 10 - ten.aac"));
    const QString hidden = app.addSample(QStringLiteral(".hidden.aac"));
    const QString accented = app.addSample(QStringLiteral("Ünïcödé clip.aac"));
    // A subfolder must not appear in the record.
    QVERIFY(QDir(app.filePath(QStringLiteral("Samples"))).mkdir(QStringLiteral("sub folder")));

    RecordSamples(app.environment, app.life);
    const QString plain = CodesToPathList(UnscrambleText(ReadSetting(QStringLiteral("Snapshot"), QString()), key()));
    // The dot name sorts first, "Sample 2" comes before "Sample 10" (numbers compare by value),
    // and the accented name comes last; the subfolder is left out.
    QCOMPARE(plain.split(QLatin1Char('|')), (QStringList{hidden, two, ten, accented}));
}

void TestSamples::recordWithoutSamplesFolder()
{
    AppFolderFixture app;
    RecordSamples(app.environment, app.life);
    // With no Samples folder the record is an empty string, not an absent key, since the default
    // "absent" is not returned.
    QCOMPARE(ReadSetting(QStringLiteral("Snapshot"), QStringLiteral("absent")), QString());

    // The empty record means "not yet": the next start records again.
    app.addSample(QStringLiteral("one.aac"));
    WindowFixture window;
    window.environment.appFolder = app.path();
    // Form_Load treats the empty record as not yet recorded and records the folder now holding
    // one.aac.
    window.form.Form_Load();
    QVERIFY(!ReadSetting(QStringLiteral("Snapshot"), QString()).isEmpty());
}

void TestSamples::loadAddsEachSampleOnceAndAlwaysAsks()
{
    AppFolderFixture app;
    const QString one = app.addSample(QStringLiteral("1 one.aac"));
    const QString two = app.addSample(QStringLiteral("2 two.aac"));
    RecordSamples(app.environment, app.life);

    SampleWindow window(app);
    // An entry the user already had stays first.
    window.list().append(QStringLiteral("/music/mine.aac"));
    QCOMPARE(window.load(false), (QStringList{"/music/mine.aac", one, two}));
    // The second load finds both samples present and adds nothing.
    QCOMPARE(window.load(true), (QStringList{"/music/mine.aac", one, two}));

    const auto questions = window.dialogs.ofKind(ScriptedDialogs::Question);
    // The question is asked on every load, even when nothing is added.
    QCOMPARE(questions.size(), 2);
    for (const auto &q : questions) {
        QCOMPARE(q.text, kQuestion);
        QCOMPARE(q.title, ApplicationTitle());
    }
    // Only the Yes opens the folder, named with its trailing separator.
    QCOMPARE(window.environment.openedFolders,
             QList<QUrl>{QUrl::fromLocalFile(app.filePath(QStringLiteral("Samples")) + "/")});
    QVERIFY(window.dialogs.errorReports().isEmpty());
}

// When the desktop has nothing that opens a folder, the answer Yes still
// tells the user where the samples are.
void TestSamples::withoutFileManagerTheFolderIsNamed()
{
    AppFolderFixture app;
    app.addSample(QStringLiteral("one.aac"));
    RecordSamples(app.environment, app.life);

    SampleWindow window(app);
    // Makes the environment report that opening the folder failed.
    window.environment.folderOpens = false;
    QCOMPARE(window.load(true).size(), 1);
    // The open is still tried and recorded before the message is shown.
    QCOMPARE(window.environment.openedFolders.size(), 1);
    QCOMPARE(window.dialogs.texts(ScriptedDialogs::Message),
             QStringList{QStringLiteral("The sample files are in this folder:\r\r")
                         + QDir::toNativeSeparators(app.filePath(QStringLiteral("Samples/")))});
    QCOMPARE(window.dialogs.ofKind(ScriptedDialogs::Message).first().title, ApplicationTitle());

    window.dialogs.clear();
    window.load(false); // No: nothing to say
    QVERIFY(window.dialogs.texts(ScriptedDialogs::Message).isEmpty());
}

void TestSamples::loadSkipsDeletedAndAppendsRemoved()
{
    AppFolderFixture app;
    const QString one = app.addSample(QStringLiteral("1 one.aac"));
    const QString two = app.addSample(QStringLiteral("2 two.aac"));
    const QString three = app.addSample(QStringLiteral("3 three.aac"));
    RecordSamples(app.environment, app.life);
    // A recorded sample deleted afterwards is skipped at load.
    QVERIFY(QFile::remove(two));
    app.addSample(QStringLiteral("4 four.aac")); // added after recording: never loaded

    SampleWindow window(app);
    QCOMPARE(window.load(), (QStringList{one, three}));
    // Index 1 removes one here, as the next load shows: three stays and one is appended after it.
    window.list().remove(1);
    QCOMPARE(window.load(), (QStringList{three, one}));
}

// Another copy of the program recorded its samples and was removed since
// (uninstalled): this copy's start records its own, which the button then
// loads. A record that still names a sample stays.
void TestSamples::startRecordsAgainWhenTheRecordedCopyIsGone()
{
    AppFolderFixture app;
    const QString one = app.addSample(QStringLiteral("one.aac"));
    {
        AppFolderFixture removed;
        removed.addSample(QStringLiteral("theirs.aac"));
        RecordSamples(removed.environment, removed.life);
    }
    SampleWindow window(app);
    // None of the recorded samples exists any more, so Form_Load records this fixture's one.aac.
    window.form.Form_Load();
    QCOMPARE(window.load(), QStringList{one});

    AppFolderFixture other;
    other.addSample(QStringLiteral("other.aac"));
    SampleWindow second(other);
    second.form.Form_Load();
    // The record still names one.aac, which exists, so this start keeps it and loads one instead
    // of other.aac.
    QCOMPARE(second.load(), QStringList{one});
}

void TestSamples::pathDifferingInCaseDoesNotBlock()
{
    AppFolderFixture app;
    const QString one = app.addSample(QStringLiteral("one.aac"));
    RecordSamples(app.environment, app.life);

    SampleWindow window(app);
    QString upper = one;
    // Only the file name changes case; the folder part stays as it is.
    upper.replace(QStringLiteral("one.aac"), QStringLiteral("ONE.AAC"));
    window.list().append(upper);
    // The entry differing only in case does not count as present, so one is appended after it.
    QCOMPARE(window.load(), (QStringList{upper, one}));
    QVERIFY(IsInJobList(window.list(), one));
    // IsInJobList compares paths with case taken into account.
    QVERIFY(!IsInJobList(window.list(), one.toUpper()));
}

void TestSamples::loadWithoutSnapshot_data()
{
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("snapshot");
    QTest::newRow("absent reads False") << false << QString();
    QTest::newRow("empty") << true << QString();
    QTest::newRow("edited by hand") << true << QStringLiteral("not scrambled \u4e2d|../x");
}

void TestSamples::loadWithoutSnapshot()
{
    QFETCH(bool, written);
    QFETCH(QString, snapshot);
    AppFolderFixture app;
    app.addSample(QStringLiteral("one.aac"));
    if (written)
        WriteSetting(QStringLiteral("Snapshot"), snapshot);

    SampleWindow window(app);
    // No usable record: nothing is loaded, yet the question is still asked and no error is
    // reported.
    QCOMPARE(window.load(), QStringList());
    QCOMPARE(window.dialogs.texts(ScriptedDialogs::Question), QStringList{kQuestion});
    QVERIFY(window.dialogs.errorReports().isEmpty());
    // Loading never rewrites the setting: an absent key stays absent and a written value stays as
    // written.
    QCOMPARE(ReadSetting(QStringLiteral("Snapshot"), QStringLiteral("absent")), written ? snapshot : "absent");
}

void TestSamples::builtSamplesAreSpokenClips()
{
    const QString folder = QStringLiteral(MARROWTUNE_BUILD_DIR "/Samples");
    // Exactly these three files, in this order; samplesJoinInOrder relies on the same order.
    const QStringList names = ListFiles(folder, QStringLiteral("*.*"));
    QCOMPARE(names, (QStringList{"Sample 1 - one.aac", "Sample 2 - two.aac", "Sample 3 - three.aac"}));
    for (const QString &name : names) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-hide_banner", "-i", folder + "/" + name, "-af", "volumedetect", "-f", "null", "-"});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
        QVERIFY2(log.contains(QStringLiteral("Audio: aac")), qPrintable(log));
        double seconds = 0; // the decoder's last progress line holds the whole length
        // The last match wins; the pattern only matches times under one minute.
        for (const auto &m : QRegularExpression(QStringLiteral("time=00:00:(\\d+\\.\\d+)")).globalMatch(log))
            seconds = m.captured(1).toDouble();
        QVERIFY2(seconds > 0.3 && seconds < 3.0, qPrintable(log));
        const auto peak = QRegularExpression(QStringLiteral("max_volume: (-?\\d+\\.\\d+) dB")).match(log);
        QVERIFY2(peak.hasMatch() && peak.captured(1).toDouble() > -20.0, qPrintable(log)); // speech, not silence
    }
}

void TestSamples::samplesJoinInOrder()
{
    // A new user's first minute: start, load the samples, join them.
    const QString build = QStringLiteral(MARROWTUNE_BUILD_DIR);
    QTemporaryDir out;
    {
        // The default window uses the build tree, so the three built samples are loaded.
        SampleWindow window;
        window.form.Form_Load();
        QCOMPARE(window.load().size(), 3);
        // The join writes joined.aac into this folder; the trailing separator is part of the
        // field's text.
        window.outputField().setText(out.path() + "/");
        window.form.PushButton2_Click();
        QCOMPARE(window.dialogs.messages(), QStringList{"Done."});
        QVERIFY(window.dialogs.errorReports().isEmpty());
    }

    // The joined sound follows the samples in their order, and in no other.
    const QList<double> joined = Envelope(out.filePath(QStringLiteral("joined.aac")));
    QList<QList<double>> clips;
    // The clips are taken in listing order, so index 0..2 is the order in which load added them.
    for (const QString &name : ListFiles(build + "/Samples", QStringLiteral("*.*")))
        clips << Envelope(build + "/Samples/" + name);
    QCOMPARE(clips.size(), 3);
    // The joined length must be within 10 windows (200 ms) of the clips' combined length.
    QVERIFY(std::abs(joined.size() - (clips[0].size() + clips[1].size() + clips[2].size())) <= 10);
    QList<int> order{0, 1, 2};
    double inOrder = 0, bestOther = 1e9;
    // Starting from the sorted order, next_permutation visits all six orders; the first is the
    // load order and the other five feed bestOther.
    do {
        const double d = DistanceInSequence(joined, {clips[order[0]], clips[order[1]], clips[order[2]]});
        if (order == QList<int>{0, 1, 2})
            inOrder = d;
        else
            bestOther = std::min(bestOther, d);
    } while (std::next_permutation(order.begin(), order.end()));
    // The load order must be clearly closest: under 75% of the best distance of any other order.
    QVERIFY2(inOrder < 0.75 * bestOther, qPrintable(QStringLiteral("%1 vs %2").arg(inOrder).arg(bestOther)));
}

// The macro supplies main for this test class.
MARROWTUNE_TEST_MAIN(TestSamples)
#include "tst_samples.moc"
