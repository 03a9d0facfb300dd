#include "base/Settings.h"
#include "join/JoinEngine.h"
#include "join/JoinFixtures.h"
#include "join/Mp4Output.h"
#include "join/ShellAndWait.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedEnvironment.h"
#include "support/TestEnv.h"
#include "support/WindowFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace JoinFixtures;

namespace {

constexpr qint64 kLeadIn = 1024; // the AAC encoder's delay at the start of a re-encoded join

// A join without the window; stopAt, when set, is asked whenever the join yields.
struct Join
{
    Join(const QStringList &items, const QString &folder, JoinOptions::Format format)
        : host(items, folder + QLatin1Char('/'), nullptr, JoinOptions{format, false})
    {
    }
    struct Host : ListJoinHost
    {
        using ListJoinHost::ListJoinHost;
        bool abandoned() const override { return stopAt && stopAt(); }
        // As Escape's Yes: the user stopped the join, the program goes on.
        bool stopRequested() const override { return asked && abandoned(); }
        std::function<bool()> stopAt;
        bool asked = false;
    };
    JoinOutcome run()
    {
        JoinEngine engine(host, dialogs, environment, QStringLiteral("tst_formats"));
        const JoinOutcome outcome = engine.run();
        copied = engine.copiedFrames();
        return outcome;
    }
    bool copied = false;
    Host host;
    ScriptedDialogs dialogs;
    ScriptedEnvironment environment;
};

QJsonObject Probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json"),
                   QStringLiteral("-show_chapters"), QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
                   path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// The samples a file's frames hold, its encoder's priming included: what a
// copy of its frames gives.
qint64 FrameSamples(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("a:0"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return -1;
    return ffprobe.readAllStandardOutput().trimmed().toLongLong() * 1024;
}

// The boxes of an MP4 file's level in data, in order, with their bodies.
QList<QPair<QByteArray, QByteArray>> Boxes(const QByteArray &data)
{
    QList<QPair<QByteArray, QByteArray>> boxes;
    qint64 at = 0;
    while (at + 8 <= data.size()) {
        qint64 size = qFromBigEndian<quint32>(data.constData() + at);
        qint64 header = 8;
        if (size == 1 && at + 16 <= data.size()) {
            size = qint64(qFromBigEndian<quint64>(data.constData() + at + 8));
            header = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        if (size < header || at + size > data.size())
            break;
        boxes.append({data.mid(at + 4, 4), data.mid(at + header, size - header)});
        at += size;
    }
    return boxes;
}

QByteArray Box(const QByteArray &data, const QByteArray &type)
{
    for (const auto &box : Boxes(data))
        if (box.first == type)
            return box.second;
    return {};
}

// The chapter starts of the Nero chapter box, in units of 100 ns: the
// finest the file holds.
QList<qint64> NeroChapterStarts(const QByteArray &file)
{
    const QByteArray chpl = Box(Box(Box(file, "moov"), "udta"), "chpl");
    QList<qint64> starts;
    if (chpl.size() < 5)
        return starts;
    qint64 at = chpl[0] == 1 ? 8 : 4;
    const int count = quint8(chpl[at++]);
    for (int i = 0; i < count && at + 9 <= chpl.size(); ++i) {
        starts << qint64(qFromBigEndian<quint64>(chpl.constData() + at));
        at += 9 + quint8(chpl[at + 8]);
    }
    return starts;
}

struct Input
{
    QString path;
    int frequency;
    QString title;        // the chapter title the input gives
    qint64 outputSamples; // its length in the output, at 44100 Hz
    qint64 frameSamples;  // its length when its frames are copied
    // An MP4 input's length as its edit list states it, without the
    // encoder's priming (FFmpeg's: 1024) and padding; -1 for ADTS.
    qint64 statedSamples;
};

constexpr qint64 kPriming = 1024;

} // namespace

class TestFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesEachFormat_data();
    void writesEachFormat();
    void chapterTextIsEscaped();
    void refusals_data();
    void refusals();
    void rewriteFailureNamesTheFile();
    void stopWhileWritingMp4_data();
    void stopWhileWritingMp4();
    void windowUsesTheChosenFormat();

private:
    Input makeInput(const QString &name, double seconds, int frequency, int rate, const QStringList &arguments,
                    const QString &title);

    QTemporaryDir m_dir;
    QList<Input> m_plain;  // ADTS tones alike: joined as they are
    QList<Input> m_mixed;  // tags, a cover, another rate and channel count
    QList<Input> m_tagged; // tags and a cover on inputs alike: joined as they are
};

// A mono tone; arguments may add inputs of their own (a cover) before the
// output's options.
Input TestFormats::makeInput(const QString &name, double seconds, int frequency, int rate, const QStringList &arguments,
                             const QString &title)
{
    const QString path = m_dir.filePath(name);
    if (!MakeSound(path, seconds, frequency, rate, 1, arguments))
        return {};
    const QJsonObject audio = Probe(path)[QLatin1String("streams")].toArray().first().toObject();
    const qint64 stated = path.endsWith(QLatin1String(".m4a")) ? audio[QLatin1String("duration_ts")].toInteger() : -1;
    // A re-encode cuts the padding that the decoder keeps.
    const qint64 samples = stated > 0 ? stated : DecodedSamples(path);
    return {path, frequency, title, (samples * kRate + rate - 1) / rate, FrameSamples(path), stated};
}

void TestFormats::initTestCase()
{
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("plain%1.aac").arg(i + 1);
        m_plain << makeInput(name, 1.5 + i, 400 + 200 * i, kRate, {QStringLiteral("-c:a"), QStringLiteral("aac")},
                             QStringLiteral("plain%1").arg(i + 1));
    }
    // The first input carries the book's tags and a cover; its own title
    // holds every character the metadata file must escape, and is longer
    // than the 255 bytes the Nero chapter box keeps of it: the chapter keeps
    // its first 34 bytes and 110 of its "Ä"s, not half of the 111th.
    // Apart from the inputs: a picture in their folder would be their cover.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("art")));
    const QString cover = m_dir.filePath(QStringLiteral("art/cover.png"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=64x64"),
                  QStringLiteral("-frames:v"), QStringLiteral("1"), cover});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QString odd = QStringLiteral("Opening; the=start #1 \\ and\nmore: ") + QString(150, QChar(0x00C4));
    m_mixed << makeInput(
        QStringLiteral("01 opening.m4a"), 2.5, 300, kRate,
        {QStringLiteral("-i"), cover, QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"),
         QStringLiteral("1:v"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-c:v"),
         QStringLiteral("copy"), QStringLiteral("-disposition:v"), QStringLiteral("attached_pic"),
         QStringLiteral("-metadata"), QStringLiteral("album=The = Book; #2"), QStringLiteral("-metadata"),
         QStringLiteral("artist=A Reader"), QStringLiteral("-metadata"), QStringLiteral("title=") + odd},
        odd.chopped(40));
    // No title tag: the file name without its extension.
    m_mixed << makeInput(QStringLiteral("02 second.part.aac"), 3.3, 500, 22050,
                         {QStringLiteral("-c:a"), QStringLiteral("aac")}, QStringLiteral("02 second.part"));
    // A title ending in backslashes, which FFmpeg's metadata reader takes
    // for the line's continuation unless told otherwise.
    m_mixed << makeInput(
        QStringLiteral("03.m4a"), 1.7, 800, kRate,
        {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-metadata"), QStringLiteral("title=C:\\\\")},
        QStringLiteral("C:\\\\"));
    // The same book with its second part at the others' rate: MP4 inputs
    // whose frames are copied still give their tags, cover and names.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("alike")));
    m_tagged << m_mixed[0]
             << makeInput(QStringLiteral("alike/02 second.part.aac"), 3.3, 500, kRate,
                          {QStringLiteral("-c:a"), QStringLiteral("aac")}, QStringLiteral("02 second.part"))
             << m_mixed[2];
    for (const Input &input : std::as_const(m_plain) + m_mixed + m_tagged)
        QVERIFY2(input.outputSamples > 0, qPrintable(input.path));
}

void TestFormats::writesEachFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("set");
    for (const auto format : {JoinOptions::Format::Aac, JoinOptions::Format::M4a, JoinOptions::Format::M4b}) {
        const QByteArray word = QByteArray(FormatInfo(format).word.data());
        for (const char *set : {"plain", "mixed", "tagged"})
            QTest::newRow((word + ' ' + set).constData()) << int(format) << QString::fromLatin1(set);
    }
}

// Each output decodes to the inputs' length, states that length, and an MP4
// has its index first; an audiobook has a chapter per input starting where
// that input's audio starts. Copied into MP4, the output's edit list cuts the
// first input's priming and the last one's padding where they state them.
void TestFormats::writesEachFormat()
{
    QFETCH(int, format);
    QFETCH(QString, set);
    const auto chosen = JoinOptions::Format(format);
    const bool mixed = set == QLatin1String("mixed");
    const bool tagged = set != QLatin1String("plain");
    const QList<Input> &inputs = mixed ? m_mixed : tagged ? m_tagged : m_plain;
    QTemporaryDir out;
    QStringList paths;
    for (const Input &input : inputs)
        paths << input.path;
    Join join(paths, out.path(), chosen);
    const JoinOutcome outcome = join.run();
    QVERIFY2(outcome == JoinOutcome::Joined, qPrintable(join.dialogs.texts(ScriptedDialogs::Warning).join('|')));
    QCOMPARE(join.dialogs.shown.size(), 1);
    QCOMPARE(join.dialogs.shown[0].text, QStringLiteral("Done."));
    // An MP4 output is named after the title the first input's album gives it.
    const QString name = tagged && chosen != JoinOptions::Format::Aac
        ? QStringLiteral("The = Book; #2.") + FormatInfo(chosen).word
        : JoinEngine::outputName(chosen);
    QCOMPARE(Names(out.path()), QStringList{name}); // no temporary file left
    const QString output = out.filePath(name);

    // Inputs alike are joined as they are, frame for frame, in every format:
    // no encoder delay, and exactly their frames (an MP4 input's priming
    // included). Mixed ones are re-encoded.
    QCOMPARE(join.copied, !mixed);
    const qint64 leadIn = mixed ? kLeadIn : 0;
    qint64 total = 0;
    QList<qint64> starts;
    QList<qint64> lengths;
    for (const Input &input : inputs) {
        starts << leadIn + total;
        lengths << (mixed ? input.outputSamples : input.frameSamples);
        total += lengths.last();
    }
    // An MP4 output's edit list cuts the encoder's delay of a re-encode, or
    // the first input's priming when it states one.
    const bool mp4 = chosen != JoinOptions::Format::Aac;
    const qint64 priming = !mp4 ? 0 : mixed ? kLeadIn : inputs.first().statedSamples > 0 ? kPriming : 0;
    // An input's audio starts after the priming its copied frames hold.
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qint64 own = mp4 && !mixed && i > 0 && inputs[i].statedSamples > 0 ? kPriming : 0;
        starts[i] = std::max<qint64>(0, starts[i] + own - priming);
    }
    // libav's decoder keeps the padding the edit list cuts.
    const qint64 decoded = DecodedSamples(output);
    if (mixed)
        QVERIFY2(decoded >= total + leadIn - priming && decoded < total + leadIn - priming + 1024,
                 qPrintable(QString::number(decoded)));
    else
        QCOMPARE(decoded, total - priming);
    // The length it states: the inputs' own after a re-encode; a copy's cut
    // by the last input's padding, when it states one.
    const qint64 stated = mixed ? total
        : inputs.last().statedSamples > 0
        ? decoded - (inputs.last().frameSamples - kPriming - inputs.last().statedSamples)
        : decoded;
    // Each input's tone where its audio lies.
    const QVector<float> mono = DecodedMono(output, kRate);
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const double from = double(starts[i]) / kRate;
        const double to = double(starts[i] + lengths[i]) / kRate;
        QVERIFY2(ToneShare(mono, kRate, from + 0.05, to - 0.05, inputs[i].frequency) > 0.9, qPrintable(inputs[i].path));
    }
    if (chosen == JoinOptions::Format::Aac)
        return;

    const QJsonObject probe = Probe(output);
    const QJsonObject audio = probe[QLatin1String("streams")].toArray().first().toObject();
    QCOMPARE(audio[QLatin1String("codec_name")].toString(), QStringLiteral("aac"));
    QCOMPARE(audio[QLatin1String("duration_ts")].toInteger(), stated);
    const QByteArray bytes = ReadAll(output);
    QStringList order;
    for (const auto &box : Boxes(bytes))
        order << QString::fromLatin1(box.first);
    QVERIFY2(order.indexOf(QStringLiteral("moov")) >= 0
                 && order.indexOf(QStringLiteral("moov")) < order.indexOf(QStringLiteral("mdat")),
             qPrintable(order.join(QLatin1Char(' '))));
    QCOMPARE(Box(bytes, "ftyp").left(4), chosen == JoinOptions::Format::M4b ? QByteArray("M4B ") : QByteArray("M4A "));

    const QJsonObject tags = probe[QLatin1String("format")].toObject()[QLatin1String("tags")].toObject();
    bool hasCover = false;
    for (const QJsonValue stream : probe[QLatin1String("streams")].toArray())
        hasCover = hasCover || stream[QLatin1String("disposition")][QLatin1String("attached_pic")].toInt() == 1;
    QCOMPARE(hasCover, tagged);
    QCOMPARE(tags[QLatin1String("title")].toString(), tagged ? QStringLiteral("The = Book; #2") : QString());
    QCOMPARE(tags[QLatin1String("artist")].toString(), tagged ? QStringLiteral("A Reader") : QString());

    const QJsonArray chapters = probe[QLatin1String("chapters")].toArray();
    if (chosen == JoinOptions::Format::M4a) {
        QVERIFY(chapters.isEmpty());
        return;
    }
    QCOMPARE(chapters.size(), inputs.size());
    const QList<qint64> nero = NeroChapterStarts(bytes);
    QCOMPARE(nero.size(), inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QJsonObject chapter = chapters[i].toObject();
        QCOMPARE(chapter[QLatin1String("tags")][QLatin1String("title")].toString(), inputs[i].title);
        // Exact to a sample in the Nero box, to the millisecond in the chapter track.
        QVERIFY2(std::abs(double(nero[i]) * kRate / 1e7 - double(starts[i])) <= 1.0,
                 qPrintable(QStringLiteral("%1: %2 for %3").arg(i).arg(nero[i]).arg(starts[i])));
        QVERIFY(std::abs(chapter[QLatin1String("start_time")].toString().toDouble() - double(starts[i]) / kRate)
                <= 0.001);
        const qint64 end = i + 1 < inputs.size() ? starts[i + 1] : stated;
        QVERIFY(std::abs(chapter[QLatin1String("end_time")].toString().toDouble() - double(end) / kRate) <= 0.001);
    }
}

void TestFormats::chapterTextIsEscaped()
{
    QCOMPARE(MetadataValue(QStringLiteral("a=b;c#d\\e\nf\rg é")),
             QByteArray("a\\=b\\;c\\#d\\\\e\\\nf\\\rg ") + QStringLiteral("é").toUtf8());
    QCOMPARE(ChapterTitle(QStringLiteral("/x/.hidden"), QString()), QStringLiteral(".hidden"));
    QCOMPARE(ChapterTitle(QStringLiteral("/x/a.b.aac"), QStringLiteral(" \n")), QStringLiteral("a.b"));
}

void TestFormats::refusals_data()
{
    QTest::addColumn<bool>("outputIsInput");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the output as an input") << true << QStringLiteral("This file is the output file itself");
    QTest::newRow("a folder in the output's place") << false << QStringLiteral("holds a folder named joined.m4b");
}

// What the join refuses for joined.aac it refuses for the MP4 names too, and
// the earlier output stays.
void TestFormats::refusals()
{
    QFETCH(bool, outputIsInput);
    QFETCH(QString, expected);
    QTemporaryDir out;
    const QString output = out.filePath(QStringLiteral("joined.m4b"));
    if (outputIsInput)
        QVERIFY(QFile::copy(m_plain[0].path, output));
    else
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("joined.m4b")));
    const QMap<QString, QByteArray> before = Snapshot(out.path());
    const QStringList names = Names(out.path());
    Join join({m_plain[1].path, outputIsInput ? output : m_plain[0].path}, out.path(), JoinOptions::Format::M4b);
    QCOMPARE(join.run(), JoinOutcome::Failed);
    QCOMPARE(join.dialogs.shown.size(), 1);
    QVERIFY2(join.dialogs.shown[0].text.contains(expected), qPrintable(join.dialogs.shown[0].text));
    QCOMPARE(Snapshot(out.path()), before);
    QCOMPARE(Names(out.path()), names);
}

// MP4 inputs have their frames rewritten together; when that fails, the
// file at fault is named, and why. Here it went away after its first look.
void TestFormats::rewriteFailureNamesTheFile()
{
    QTemporaryDir in;
    QStringList items;
    for (const Input &input : std::as_const(m_tagged)) {
        items << in.filePath(QFileInfo(input.path).fileName());
        QVERIFY(QFile::copy(input.path, items.last()));
    }
    const QString gone = items.last();
    QVERIFY(gone.endsWith(QLatin1String(".m4a")) && items.first().endsWith(QLatin1String(".m4a")));
    QTemporaryDir out;
    Join join(items, out.path(), JoinOptions::Format::M4b);
    join.host.stopAt = [&] {
        if (join.host.progress().text == QStringLiteral("Processing: ") + QFileInfo(gone).fileName())
            QFile::remove(gone);
        return false;
    };
    QCOMPARE(join.run(), JoinOutcome::Failed);
    QCOMPARE(join.dialogs.shown.size(), 1);
    const QString text = join.dialogs.shown[0].text;
    QVERIFY2(text.startsWith(QLatin1String("This file changed while it was joined: it was deleted."))
                 && text.endsWith(QStringLiteral("\r\r") + gone),
             qPrintable(text));
    QCOMPARE(Names(out.path()), QStringList());
}

// A stop while the MP4 file is written leaves nothing behind: neither the
// MP4 file in the making nor, when the frames were re-encoded, the checked
// stream it is made from.
void TestFormats::stopWhileWritingMp4_data()
{
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<bool>("asked"); // by the user, who is told; else the program ends
    QTest::newRow("copied") << false << false;
    QTest::newRow("re-encoded") << true << false;
    QTest::newRow("copied, asked by the user") << false << true;
    QTest::newRow("re-encoded, asked by the user") << true << true;
}

void TestFormats::stopWhileWritingMp4()
{
    QFETCH(bool, mixed);
    QFETCH(bool, asked);
    QTemporaryDir out;
    const QString output = out.filePath(QStringLiteral("joined.m4b"));
    QVERIFY(WriteAll(output, "left by an earlier join"));
    const QList<Input> &inputs = mixed ? m_mixed : m_plain;
    Join join({inputs[0].path, inputs[1].path}, out.path(), JoinOptions::Format::M4b);
    join.host.asked = asked;
    bool sawMp4 = false;
    join.host.stopAt = [&] {
        // A hidden file that has begun as an MP4 file.
        const QStringList names = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : names)
            sawMp4 = sawMp4 || (name.startsWith(QLatin1Char('.')) && ReadAll(out.filePath(name)).mid(4, 4) == "ftyp");
        return sawMp4;
    };
    QCOMPARE(join.run(), JoinOutcome::Stopped);
    QVERIFY(sawMp4);
    QCOMPARE(join.dialogs.messages(), asked ? QStringList{QStringLiteral("Joining stopped.")} : QStringList());
    QCOMPARE(join.dialogs.shown.size(), asked ? 1 : 0);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("joined.m4b")});
    QCOMPARE(ReadAll(output), QByteArray("left by an earlier join"));
    QVERIFY(
        QDir(TestEnv::tempDir()).entryList({QStringLiteral("marrowtune-join-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
}

// The window joins into the format the Output menu stored.
void TestFormats::windowUsesTheChosenFormat()
{
    TestEnv::resetSettings();
    Setting::outputFormat.set(OutputFormat::M4a);
    QTemporaryDir out;
    WindowFixture window;
    window.list().append({m_plain[0].path, m_plain[1].path});
    window.outputField().setText(out.path());
    window.form.PushButton2_Click();
    QCOMPARE(window.dialogs.shown.size(), 1);
    // The output's path in the system's form.
    QVERIFY2(window.dialogs.shown[0].text.endsWith(
                 QStringLiteral("\r\r") + QDir::toNativeSeparators(out.filePath(QStringLiteral("joined.m4a")))),
             qPrintable(window.dialogs.shown[0].text));
    QCOMPARE(Names(out.path()), QStringList{QStringLiteral("joined.m4a")});
    TestEnv::resetSettings();
}

MARROWTUNE_TEST_MAIN(TestFormats)
#include "tst_formats.moc"
