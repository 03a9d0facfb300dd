#include "app/JoinCli.h"
#include "base/AppInfo.h"
#include "base/BookFields.h"
#include "base/Settings.h"
#include "join/BookTags.h"
#include "join/CommandLineRun.h"
#include "join/JoinEngine.h"
#include "join/JoinFixtures.h"
#include "join/MediaProbe.h"
#include "join/OutputMark.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedEnvironment.h"
#include "support/TestEnv.h"
#include "support/WindowFixture.h"
#include "window/BookDetailsDialog.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>
#include <QImage>
#include <QtTest>

using namespace JoinFixtures;

namespace {

bool Ffmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")}
            + arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A tone as ffmpeg's first input.
QStringList Tone(double seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
}

// A tag of the file as ffprobe reads it: as other players see it.
QString ProbedTag(const QString &path, const QString &key)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format_tags=") + key, QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"),
                   path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return QStringLiteral("(ffprobe failed)");
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

// What the tests give each of the book's fields: the user's value (blank:
// none) and the tagged input's tag, by the field's name. A new field needs
// its values here.
struct FieldValue
{
    QString user;
    QString input;
};

const QHash<QString, FieldValue> &FieldValues()
{
    static const QHash<QString, FieldValue> values{
        {QStringLiteral("title"), {QStringLiteral("My Book"), QStringLiteral("Their Album")}},
        {QStringLiteral("author"), {QStringLiteral("An Author"), QStringLiteral("Their Artist")}},
        {QStringLiteral("narrator"), {QStringLiteral("A Narrator"), QStringLiteral("Their Reader")}},
        {QStringLiteral("year"), {QStringLiteral("2024"), QStringLiteral("1999")}},
        {QStringLiteral("genre"), {QString(), QStringLiteral("Drama")}},
        {QStringLiteral("comment"), {QStringLiteral("Line one\nline = two;"), QStringLiteral("Their words")}},
    };
    return values;
}

// ffmpeg's options that give the tagged input its tags: each field's under
// its first key read.
QStringList TheirTags()
{
    QStringList options;
    for (const BookFieldInfo &field : BookFields())
        options << QStringLiteral("-metadata")
                << QStringLiteral("%1=%2").arg(field.readKeys.first(), FieldValues().value(field.name).input);
    return options;
}

// The text of the window's "Done." box, in its parts.
QStringList DoneParts(const ScriptedDialogs &dialogs)
{
    for (const ScriptedDialogs::Shown &shown : dialogs.ofKind(ScriptedDialogs::Choice)) {
        if (shown.text.startsWith(QLatin1String("Done.\r\r")))
            return shown.text.split(QStringLiteral("\r\r"));
    }
    return {};
}

// A join without the window.
struct Join
{
    Join(const QStringList &items, const QString &folder, JoinOptions options)
        : host(items, folder + QLatin1Char('/'), nullptr, std::move(options))
    {
    }
    JoinOutcome run()
    {
        JoinEngine engine(host, dialogs, environment, QStringLiteral("tst_book"));
        const JoinOutcome outcome = engine.run();
        output = engine.outputPath();
        copied = engine.copiedFrames();
        return outcome;
    }
    ListJoinHost host;
    ScriptedDialogs dialogs;
    ScriptedEnvironment environment;
    QString output;
    bool copied = false;
};

JoinOptions Book(const BookDetails &details, bool reencode = false)
{
    JoinOptions options;
    options.format = JoinOptions::Format::M4b;
    options.reencode = reencode;
    options.book = details;
    return options;
}

QList<qint64> ChapterSamples(const MediaFacts &facts)
{
    QList<qint64> starts;
    for (const MediaChapter &chapter : facts.chapters)
        starts << qint64(std::llround(double(chapter.start) * chapter.timeBaseNum * kRate / chapter.timeBaseDen));
    return starts;
}

QStringList ChapterTitles(const MediaFacts &facts)
{
    QStringList titles;
    for (const MediaChapter &chapter : facts.chapters)
        titles << chapter.title;
    return titles;
}

// The longest run of samples near digital silence between two samples.
qint64 LongestSilence(const QVector<float> &mono, qint64 from, qint64 to)
{
    qint64 longest = 0;
    qint64 run = 0;
    for (qint64 i = std::max<qint64>(from, 0); i < std::min<qint64>(to, mono.size()); ++i) {
        run = std::abs(mono[i]) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The phase of a 440 Hz tone over 0.1 s from sample from, as an offset in
// samples from a tone that started at sample 0 (within half a period).
double PhaseOffset(const QVector<float> &mono, qint64 from)
{
    const double omega = 2 * M_PI * 440 / kRate;
    double a = 0;
    double b = 0;
    for (qint64 n = from; n < from + kRate / 10 && n < mono.size(); ++n) {
        a += mono[n] * std::cos(omega * double(n));
        b += mono[n] * std::sin(omega * double(n));
    }
    // x[n] = sin(omega (n - d)): b ~ cos(omega d), a ~ -sin(omega d).
    return std::atan2(-a, b) / omega;
}

// An MP4 box of the given type around body.
QByteArray Mp4Box(const char *type, const QByteArray &body)
{
    QByteArray box(4, '\0');
    qToBigEndian<quint32>(quint32(8 + body.size()), box.data());
    return box + QByteArray(type, 4) + body;
}

// Adds an iTunSMPB tag (priming, padding and real length, as iTunes writes
// it) to an MP4 file whose index is its last box. Returns false when the
// file is not laid out so.
bool AddITunSmpb(const QString &path, qint64 priming, qint64 padding, qint64 length)
{
    QByteArray file = ReadAll(path);
    // moov > udta > meta (a full box) > ilst, each found by its type.
    QList<qsizetype> chain;
    qsizetype from = 0;
    qsizetype to = file.size();
    for (const char *type : {"moov", "udta", "meta", "ilst"}) {
        qsizetype at = from;
        while (at + 8 <= to && file.mid(at + 4, 4) != type)
            at += qFromBigEndian<quint32>(file.constData() + at);
        if (at + 8 > to)
            return false;
        chain << at;
        to = at + qFromBigEndian<quint32>(file.constData() + at);
        from = at + (QByteArray(type) == "meta" ? 12 : 8);
    }
    if (chain.first() + qFromBigEndian<quint32>(file.constData() + chain.first()) != file.size())
        return false;
    const QByteArray value = QStringLiteral(" 00000000 %1 %2 %3 00000000 00000000 00000000 00000000 00000000 00000000 "
                                            "00000000 00000000")
                                 .arg(priming, 8, 16, QLatin1Char('0'))
                                 .arg(padding, 8, 16, QLatin1Char('0'))
                                 .arg(length, 16, 16, QLatin1Char('0'))
                                 .toUpper()
                                 .toLatin1();
    const QByteArray tag = Mp4Box("----",
                                  Mp4Box("mean", QByteArray(4, '\0') + "com.apple.iTunes")
                                      + Mp4Box("name", QByteArray(4, '\0') + "iTunSMPB")
                                      + Mp4Box("data", QByteArray::fromHex("0000000100000000") + value));
    const qsizetype ilst = chain.last();
    file.insert(ilst + qFromBigEndian<quint32>(file.constData() + ilst), tag);
    for (const qsizetype at : chain)
        qToBigEndian<quint32>(qFromBigEndian<quint32>(file.constData() + at) + quint32(tag.size()), file.data() + at);
    return WriteAll(path, file);
}

} // namespace

class TestBook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileNameStem_data();
    void fileNameStem();
    void detailsRoundTrip_data();
    void detailsRoundTrip();
    void firstInputsTags_data();
    void firstInputsTags();
    void badCoverFailsTheJoin_data();
    void badCoverFailsTheJoin();
    void commandLineDetailsAndName();
    void longestTitleJoins();
    void partsKeepTheirChapters_data();
    void partsKeepTheirChapters();
    void windowBookDetails();
    void titlesFollowTheirFiles_data();
    void titlesFollowTheirFiles();
    void dialogOnScreen();
    void dialogShowsJpegCover();
    void splitToneIsGapless_data();
    void splitToneIsGapless();
    void markReadBack_data();
    void markReadBack();
    void folderPictureIsTheCover_data();
    void folderPictureIsTheCover();
    void suggestedTitleNamesTheFile_data();
    void suggestedTitleNamesTheFile();
    void emptiedListForgetsTheBook();
    void doneSaysWhatWasMade_data();
    void doneSaysWhatWasMade();

private:
    QTemporaryDir m_dir;
    QString m_picture;   // a PNG picture
    QString m_tagged;    // an .m4a with tags and a cover (its own picture)
    QString m_plain;     // an ADTS tone without tags
    QStringList m_parts; // two .m4b parts of three chapters each
    QStringList m_split; // a 440 Hz tone of 6 s split into two .m4a files of 3 s
    QStringList m_smpb;  // the same, stating priming and padding by an iTunSMPB tag
    // A book of two chapters ("A one" at 300 Hz, "A two" at 400 Hz) and
    // two tones without (b at 500 Hz, c at 700 Hz), each heard apart.
    QStringList m_tones;
};

void TestBook::initTestCase()
{
    // The written files are read back with the program's own module.
    const QString problem = LoadAudioChecker(ScriptedEnvironment().probeModuleFolder());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    m_picture = m_dir.filePath(QStringLiteral("cover.png"));
    QVERIFY(
        Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=size=64x64"), QStringLiteral("-frames:v"), QStringLiteral("1"), m_picture}));
    const QString other = m_dir.filePath(QStringLiteral("other.png"));
    QVERIFY(
        Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("color=c=red:size=32x32"), QStringLiteral("-frames:v"), QStringLiteral("1"), other}));
    m_tagged = m_dir.filePath(QStringLiteral("tagged.m4a"));
    QVERIFY(Ffmpeg(Tone(2)
                   + QStringList{QStringLiteral("-i"), other, QStringLiteral("-map"), QStringLiteral("0:a"),
                                 QStringLiteral("-map"), QStringLiteral("1:v"), QStringLiteral("-c:a"),
                                 QStringLiteral("aac"), QStringLiteral("-c:v"), QStringLiteral("copy"),
                                 QStringLiteral("-disposition:v"), QStringLiteral("attached_pic")}
                   + TheirTags() + QStringList{m_tagged}));
    m_plain = m_dir.filePath(QStringLiteral("plain.aac"));
    QVERIFY(MakeTone(m_plain, 1.5));
    // Two parts of a book, each with three chapters of its own at 0, 1 and
    // 2.5 seconds.
    for (int part = 1; part <= 2; ++part) {
        const QString meta = m_dir.filePath(QStringLiteral("chapters%1.txt").arg(part));
        QByteArray text = ";FFMETADATA1\n";
        const int starts[] = {0, 1000, 2500, 3500};
        for (int c = 0; c < 3; ++c)
            text += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=Part %3, chapter %4\n")
                        .arg(starts[c])
                        .arg(starts[c + 1])
                        .arg(part)
                        .arg(c + 1)
                        .toUtf8();
        QVERIFY(WriteAll(meta, text));
        m_parts << m_dir.filePath(QStringLiteral("part%1.m4b").arg(part));
        QVERIFY(
            Ffmpeg(Tone(3.5)
                   + QStringList{QStringLiteral("-i"), meta, QStringLiteral("-map"), QStringLiteral("0:a"),
                                 QStringLiteral("-map_chapters"), QStringLiteral("1"), QStringLiteral("-c:a"),
                                 QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("ipod"), m_parts.last()}));
    }
    m_tones = QStringList{m_dir.filePath(QStringLiteral("a.m4b")), m_dir.filePath(QStringLiteral("b.aac")),
                          m_dir.filePath(QStringLiteral("c.aac"))};
    const QString toneChapters = m_dir.filePath(QStringLiteral("tonechapters.txt"));
    QVERIFY(WriteAll(toneChapters,
                     ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=A one\n"
                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=A two\n"));
    QVERIFY(Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    // 300 Hz, then 400 Hz (with filters the Windows tests' own ffmpeg has too).
                    QStringLiteral("aevalsrc=exprs='0.5*sin(2*PI*t*if(lt(t,1),300,400))':s=44100:d=2"),
                    QStringLiteral("-i"), toneChapters, QStringLiteral("-map_chapters"), QStringLiteral("1"),
                    QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("ipod"),
                    m_tones[0]}));
    QVERIFY(MakeTone(m_tones[1], 1.5, 500));
    QVERIFY(MakeTone(m_tones[2], 1.5, 700));
    const QString whole = m_dir.filePath(QStringLiteral("whole.wav"));
    QVERIFY(Ffmpeg(Tone(6) + QStringList{whole}));
    for (int half = 0; half < 2; ++half) {
        m_split << m_dir.filePath(QStringLiteral("half%1.m4a").arg(half + 1));
        QVERIFY(Ffmpeg({QStringLiteral("-ss"), QString::number(3 * half), QStringLiteral("-t"), QStringLiteral("3"),
                        QStringLiteral("-i"), whole, QStringLiteral("-c:a"), QStringLiteral("aac"), m_split.last()}));
        // No edit list: the tag alone says how long it is.
        m_smpb << m_dir.filePath(QStringLiteral("smpb%1.m4a").arg(half + 1));
        QVERIFY(Ffmpeg({QStringLiteral("-ss"), QString::number(3 * half), QStringLiteral("-t"), QStringLiteral("3"),
                        QStringLiteral("-i"), whole, QStringLiteral("-c:a"), QStringLiteral("aac"),
                        QStringLiteral("-use_editlist"), QStringLiteral("0"), m_smpb.last()}));
        const AudioLength look = MeasureAudio(m_smpb.last(), MeasureMode::CheckFirstFrame);
        QVERIFY(look.ok && look.priming == 0);
        QVERIFY(AddITunSmpb(m_smpb.last(), 1024, look.packets * 1024 - 1024 - 3 * kRate, 3 * kRate));
    }
}

void TestBook::fileNameStem_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stem");
    QTest::newRow("plain") << QStringLiteral("The Book") << QStringLiteral("The Book");
    QTest::newRow("forbidden characters")
        << QStringLiteral("A/B\\C: D*E?\"F\"<G>|H\tI") << QStringLiteral("A_B_C_ D_E__F__G__H_I");
    QTest::newRow("dots and spaces at the ends") << QStringLiteral(" ..Book.. ") << QStringLiteral("Book");
    QTest::newRow("a device name") << QStringLiteral("con") << QStringLiteral("con_");
    QTest::newRow("a device name with more") << QStringLiteral("LPT1.part") << QStringLiteral("LPT1_.part");
    QTest::newRow("not a device name") << QStringLiteral("Console") << QStringLiteral("Console");
    QTest::newRow("nothing left") << QStringLiteral(" . ") << QString();
    // 200 two-byte characters: cut so that the name with its extension
    // leaves room for the hidden temporary name and a number.
    QTest::newRow("too long") << QString(200, QChar(0x00E9)) << QString(117, QChar(0x00E9));
}

void TestBook::fileNameStem()
{
    QFETCH(QString, title);
    QFETCH(QString, stem);
    QCOMPARE(FileNameStem(title, QStringLiteral(".m4b")), stem);
}

void TestBook::detailsRoundTrip_data()
{
    QTest::addColumn<bool>("userDetails");
    QTest::addColumn<bool>("reencode");
    QTest::addColumn<QString>("cover"); // "picture", "input" (the tagged file's), "" for the first input's
    QTest::newRow("the user's, a picture, copied") << true << false << QStringLiteral("picture");
    QTest::newRow("the user's, an input's cover, re-encoded") << true << true << QStringLiteral("input");
    QTest::newRow("the first input's tags and cover") << false << false << QString();
}

// What the user sets is what the written file says, read back with the
// program's own libav module; what the user leaves blank comes from the
// first input.
void TestBook::detailsRoundTrip()
{
    QFETCH(bool, userDetails);
    QFETCH(bool, reencode);
    QFETCH(QString, cover);
    BookDetails details;
    if (userDetails) {
        for (const BookFieldInfo &field : BookFields())
            details.*field.member = FieldValues().value(field.name).user;
        details.coverFile = cover == QLatin1String("picture") ? m_picture : m_tagged;
    }
    QTemporaryDir out;
    // The tagged input first, so it gives what the user leaves blank.
    Join join({m_tagged, m_plain}, out.path(), Book(details, reencode));
    QCOMPARE(join.run(), JoinOutcome::Joined);
    QCOMPARE(join.copied, !reencode);
    const MediaFacts facts = InspectMedia(join.output);
    QVERIFY2(facts.ok, qPrintable(facts.problem));
    // Every tag each field is written as.
    for (const BookFieldInfo &field : BookFields()) {
        QVERIFY2(FieldValues().contains(field.name), "a field without values to test");
        const FieldValue value = FieldValues().value(field.name);
        const QString expected = userDetails && !value.user.isEmpty() ? value.user : value.input;
        for (const QLatin1String key : field.writtenKeys)
            QVERIFY2(facts.tag(key) == expected, qPrintable(QStringLiteral("%1: %2").arg(key, facts.tag(key))));
    }
    const QString title = userDetails ? QStringLiteral("My Book") : QStringLiteral("Their Album");
    const MediaFacts tagged = InspectMedia(m_tagged);
    QCOMPARE(facts.cover, cover == QLatin1String("picture") ? ReadAll(m_picture) : tagged.cover);
    QVERIFY(!facts.cover.isEmpty());
    // Named after the title it carries.
    QCOMPARE(QFileInfo(join.output).fileName(), title + QStringLiteral(".m4b"));
    // The program's mark, by which folder walks know it whatever its name,
    // with the record of the files it was made from.
    QCOMPARE(ProbedTag(join.output, QStringLiteral("encoder")),
             OutputMarkWithRecord(SourceRecord({m_tagged, m_plain})));
    QVERIFY(ProbedTag(join.output, QStringLiteral("encoder")).startsWith(OwnOutputMark() + QLatin1Char(';')));
    QVERIFY(IsMarkedOutput(join.output));
    QCOMPARE(MarkedSourceRecord(join.output), SourceRecord({m_tagged, m_plain}));
}

void TestBook::firstInputsTags_data()
{
    QTest::addColumn<QStringList>("tags"); // the first input's, as key=value
    QTest::addColumn<bool>("audiobook");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("the album is the title") << QStringList{"title=Track", "album=Book"} << false << "title"
                                            << "Book";
    QTest::newRow("no album, no title") << QStringList{"title=Track"} << false << "title"
                                        << "";
    QTest::newRow("the artist first") << QStringList{"album_artist=Band", "artist=Singer"} << false << "author"
                                      << "Singer";
    QTest::newRow("else the album artist") << QStringList{"album_artist=Band"} << false << "author"
                                           << "Band";
    QTest::newRow("a blank artist gives way") << QStringList{"artist= ", "album_artist=Band"} << false << "author"
                                              << "Band";
    QTest::newRow("a blank comment gives way") << QStringList{"comment= ", "description=Words"} << false << "comment"
                                               << "Words";
    QTest::newRow("an audiobook's genre") << QStringList{} << true << "genre"
                                          << "Audiobook";
    QTest::newRow("an album's genre") << QStringList{} << false << "genre"
                                      << "";
    QTest::newRow("the input's genre first") << QStringList{"genre=Drama"} << true << "genre"
                                             << "Drama";
}

// What the first input's tags suggest for each field, where the user gives
// nothing: the row's keys in order, the first that is not blank.
void TestBook::firstInputsTags()
{
    QFETCH(QStringList, tags);
    QFETCH(bool, audiobook);
    QFETCH(QString, field);
    QFETCH(QString, value);
    MediaFacts lead;
    for (const QString &tag : std::as_const(tags))
        lead.tags.insert(tag.section(QLatin1Char('='), 0, 0), tag.section(QLatin1Char('='), 1));
    const BookFieldInfo *row = BookFieldByName(field);
    QVERIFY(row);
    QCOMPARE(TagsFor({}, lead, audiobook).*row->member, value);
}

// A cover that is neither a picture nor a file with one fails the join
// before anything is written, saying so.
// A cover that will not do fails the join before the encoder runs, copied
// or re-encoded: a long book is not made only to be thrown away.
void TestBook::badCoverFailsTheJoin_data()
{
    QTest::addColumn<bool>("reencode");
    QTest::newRow("copied") << false;
    QTest::newRow("re-encoded") << true;
}

void TestBook::badCoverFailsTheJoin()
{
    QFETCH(bool, reencode);
    QTemporaryDir out;
    BookDetails details;
    details.coverFile = m_plain;
    Join join({m_plain, m_plain}, out.path(), Book(details, reencode));
    bool encoded = false;
    join.host.onProgress = [&](const ProgressReport &report) {
        encoded = encoded || report.phase == ProgressReport::Phase::Joining;
    };
    QCOMPARE(join.run(), JoinOutcome::Failed);
    QCOMPARE(join.dialogs.shown.size(), 1);
    QVERIFY2(join.dialogs.shown[0].text.contains(QLatin1String("The cover must be a JPEG or PNG picture")),
             qPrintable(join.dialogs.shown[0].text));
    QVERIFY(!encoded);
    QCOMPARE(Names(out.path()), QStringList());
}

// The options set the details; the output is named after the title, and
// --no-clobber guards that name.
void TestBook::commandLineDetailsAndName()
{
    QTemporaryDir out;
    const QStringList arguments{QStringLiteral("--join"),
                                QStringLiteral("--format=m4b"),
                                QStringLiteral("-o"),
                                out.path(),
                                QStringLiteral("--title"),
                                QStringLiteral("Dune: Part 1/2?"),
                                QStringLiteral("--author=Frank H"),
                                QStringLiteral("--narrator"),
                                QStringLiteral("Scott B"),
                                QStringLiteral("--year"),
                                QStringLiteral("1965"),
                                QStringLiteral("--genre"),
                                QStringLiteral("Sci-Fi"),
                                QStringLiteral("--comment"),
                                QStringLiteral("A desert planet"),
                                QStringLiteral("--cover"),
                                m_picture,
                                QStringLiteral("--chapters-from-files"),
                                m_parts[0],
                                m_parts[1]};
    QString said;
    QString printed;
    QTextStream out1(&printed);
    QTextStream err1(&said);
    QCOMPARE(RunCommandLine(arguments, out1, err1, false), 0);
    const QString output = out.filePath(QStringLiteral("Dune_ Part 1_2_.m4b"));
    QCOMPARE(printed.trimmed(), QDir::toNativeSeparators(output));
    const MediaFacts facts = InspectMedia(output);
    QVERIFY2(facts.ok, qPrintable(facts.problem));
    QCOMPARE(facts.tag(QLatin1String("title")), QStringLiteral("Dune: Part 1/2?"));
    QCOMPARE(facts.tag(QLatin1String("album")), QStringLiteral("Dune: Part 1/2?"));
    QCOMPARE(facts.tag(QLatin1String("artist")), QStringLiteral("Frank H"));
    QCOMPARE(facts.tag(QLatin1String("composer")), QStringLiteral("Scott B"));
    QCOMPARE(facts.tag(QLatin1String("date")), QStringLiteral("1965"));
    QCOMPARE(facts.tag(QLatin1String("genre")), QStringLiteral("Sci-Fi"));
    QCOMPARE(facts.tag(QLatin1String("comment")), QStringLiteral("A desert planet"));
    QCOMPARE(facts.cover, ReadAll(m_picture));
    QCOMPARE(ChapterTitles(facts), (QStringList{QStringLiteral("part1"), QStringLiteral("part2")}));

    QString said2;
    QString printed2;
    QTextStream out2(&printed2);
    QTextStream err2(&said2);
    QCOMPARE(RunCommandLine(arguments + QStringList{QStringLiteral("--no-clobber")}, out2, err2, false), 1);
    QVERIFY2(said2.contains(QStringLiteral("Dune_ Part 1_2_.m4b is already there")), qPrintable(said2));
    QCOMPARE(Names(out.path()), QStringList{QStringLiteral("Dune_ Part 1_2_.m4b")});
}

// A title as long as names get: the output, its hidden temporary name while
// it is made, and a join that replaces it all fit the file system.
void TestBook::longestTitleJoins()
{
    QTemporaryDir out;
    const QStringList arguments{
        QStringLiteral("--join"),  QStringLiteral("--format=m4b"), QStringLiteral("-o"), out.path(),
        QStringLiteral("--title"), QString(300, QChar(0x00E9)),    m_parts[0],           m_parts[1]};
    const QString name = QString(117, QChar(0x00E9)) + QStringLiteral(".m4b");
    for (int run = 0; run < 2; ++run) {
        QString said;
        QString printed;
        QTextStream sayStream(&said);
        QTextStream printStream(&printed);
        QVERIFY2(RunCommandLine(arguments, printStream, sayStream, false) == 0, qPrintable(said));
        QCOMPARE(Names(out.path()), QStringList{name});
    }
}

void TestBook::partsKeepTheirChapters_data()
{
    QTest::addColumn<bool>("reencode");
    QTest::newRow("copied") << false;
    QTest::newRow("re-encoded") << true;
}

// Two parts of three chapters each give six, each where its part's audio
// places it, with the parts' titles; the user's titles replace them.
void TestBook::partsKeepTheirChapters()
{
    QFETCH(bool, reencode);
    QTemporaryDir out;
    Join join(m_parts, out.path(), Book({}, reencode));
    QCOMPARE(join.run(), JoinOutcome::Joined);
    QCOMPARE(join.copied, !reencode);
    const MediaFacts facts = InspectMedia(join.output);
    QVERIFY2(facts.ok, qPrintable(facts.problem));
    QCOMPARE(facts.tag(QLatin1String("genre")), QStringLiteral("Audiobook")); // neither the user nor the parts give one
    QCOMPARE(ChapterTitles(facts),
             (QStringList{QStringLiteral("Part 1, chapter 1"), QStringLiteral("Part 1, chapter 2"),
                          QStringLiteral("Part 1, chapter 3"), QStringLiteral("Part 2, chapter 1"),
                          QStringLiteral("Part 2, chapter 2"), QStringLiteral("Part 2, chapter 3")}));
    // Where each part's audio starts in the output, and its priming when
    // its frames are copied as they are.
    const AudioLength first = MeasureAudio(m_parts[0], MeasureMode::DecodeAll);
    QVERIFY(first.ok);
    // The output's edit list cuts the encoder's delay, or the first part's
    // priming; copied, the second part's frames hold their own, and its
    // chapters start after it, where its audio does.
    const qint64 priming = reencode ? 0 : first.priming;
    const qint64 partTwo = reencode ? first.statedSamples : first.packets * 1024 - priming;
    const QList<qint64> expected{
        0, 44100, 110250, partTwo + priming, partTwo + priming + 44100, partTwo + priming + 110250};
    const QList<qint64> starts = ChapterSamples(facts);
    QCOMPARE(starts.size(), expected.size());
    // MP4 chapter tracks count in milliseconds.
    for (qsizetype i = 0; i < starts.size(); ++i)
        QVERIFY2(std::abs(starts[i] - expected[i]) <= 44,
                 qPrintable(QStringLiteral("chapter %1 at %2, not %3").arg(i + 1).arg(starts[i]).arg(expected[i])));

    // The user's titles, each for its part's chapter; a blank one is the part's own.
    BookDetails details;
    const auto edited = [&](int part, int chapter, const QString &title) {
        return EditedChapterTitle{m_parts[part], 0, chapter, title};
    };
    details.chapterTitles = {edited(1, 3, QStringLiteral("Six")),
                             edited(0, 1, QStringLiteral("One")),
                             edited(0, 2, QString()),
                             edited(0, 3, QStringLiteral("Three")),
                             edited(1, 1, QStringLiteral("Four")),
                             edited(1, 2, QStringLiteral("Five"))};
    QTemporaryDir again;
    Join titled(m_parts, again.path(), Book(details, reencode));
    QCOMPARE(titled.run(), JoinOutcome::Joined);
    QCOMPARE(ChapterTitles(InspectMedia(titled.output)),
             (QStringList{QStringLiteral("One"), QStringLiteral("Part 1, chapter 2"), QStringLiteral("Three"),
                          QStringLiteral("Four"), QStringLiteral("Five"), QStringLiteral("Six")}));
}

// Output > Book Details… shows what the files suggest and their chapters;
// what the user sets there names and tags the next join, and the question
// about an output already there asks about that name.
void TestBook::windowBookDetails()
{
    TestEnv::resetSettings();
    Setting::outputFormat.set(OutputFormat::M4b);
    QTemporaryDir out;
    WindowFixture window;
    window.list().append({m_tagged, m_parts[0]});
    window.outputField().setText(out.path());
    window.dialogs.bookAnswers.enqueue([](BookDetailsForm &form) {
        form.details.title = QStringLiteral("Window: Book");
        form.details.narrator = QStringLiteral("Someone");
        form.details.chapterTitles = {form.chapterPlaces[0]};
        form.details.chapterTitles[0].title = QStringLiteral("Opening");
        return true;
    });
    window.form.bookDetails();
    QVERIFY(window.dialogs.lastBookForm);
    const BookDetailsForm &shown = *window.dialogs.lastBookForm;
    QCOMPARE(shown.suggested.title, QStringLiteral("Their Album"));
    QCOMPARE(shown.suggested.author, QStringLiteral("Their Artist"));
    QCOMPARE(shown.suggested.genre, QStringLiteral("Drama"));
    QCOMPARE(shown.chapters,
             (QStringList{QStringLiteral("tagged"), QStringLiteral("Part 1, chapter 1"),
                          QStringLiteral("Part 1, chapter 2"), QStringLiteral("Part 1, chapter 3")}));
    QCOMPARE(shown.fileChapters, (QStringList{QStringLiteral("tagged"), QStringLiteral("part1")}));
    QCOMPARE(shown.inputCovers.size(), 1);
    QCOMPARE(shown.inputCovers[0].path, m_tagged);

    window.form.PushButton2_Click();
    const QString output = out.filePath(QStringLiteral("Window_ Book.m4b"));
    QCOMPARE(window.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    const MediaFacts facts = InspectMedia(output);
    QVERIFY2(facts.ok, qPrintable(facts.problem));
    QCOMPARE(facts.tag(QLatin1String("title")), QStringLiteral("Window: Book"));
    QCOMPARE(facts.tag(QLatin1String("composer")), QStringLiteral("Someone"));
    QCOMPARE(facts.tag(QLatin1String("artist")), QStringLiteral("Their Artist"));
    QCOMPARE(ChapterTitles(facts).first(), QStringLiteral("Opening"));
    QCOMPARE(ChapterTitles(facts).size(), 4);

    // Again: the file is there, and the question names it; Keep Both.
    window.dialogs.clear();
    window.dialogs.choiceAnswers.enqueue(1);
    window.form.PushButton2_Click();
    QCOMPARE(window.dialogs.ofKind(ScriptedDialogs::Choice).size(), 2);
    QVERIFY2(window.dialogs.shown[0].text.startsWith(QLatin1String("Window_ Book.m4b is already in the output folder")),
             qPrintable(window.dialogs.shown[0].text));
    QCOMPARE(Names(out.path()),
             (QStringList{QStringLiteral("Window_ Book (2).m4b"), QStringLiteral("Window_ Book.m4b")}));

    // Cancelled, the dialog changes nothing.
    window.form.bookDetails();
    QCOMPARE(window.dialogs.lastBookForm->details.title, QStringLiteral("Window: Book"));

    // Clear List starts another book: the next list is not named or
    // tagged after this one.
    window.click("PushButton6");
    window.list().append({m_tagged});
    window.form.bookDetails();
    QCOMPARE(window.dialogs.lastBookForm->details, BookDetails());
    TestEnv::resetSettings();
}

void TestBook::titlesFollowTheirFiles_data()
{
    QTest::addColumn<QString>("change");
    // Each chapter of the written book: its title and the tone heard in it.
    QTest::addColumn<QStringList>("chapters");
    QTest::newRow("the first file moved down")
        << "down" << QStringList{"Bee@500", "A one@300", "Second of A@400", "c@700"};
    QTest::newRow("the first file removed") << "remove" << QStringList{"Bee@500", "c@700"};
    QTest::newRow("a file added") << "add"
                                  << QStringList{"A one@300", "Second of A@400", "Bee@500", "c@700", "plain@440"};
    // A second copy is another place in the book: the first copy's titles
    // stay with the first.
    QTest::newRow("the first file added again")
        << "again" << QStringList{"A one@300", "Second of A@400", "Bee@500", "c@700", "A one@300", "A two@400"};
}

// Titles typed in Book Details… belong to their files' chapters: the list
// changes after, and each chapter of the book still has the title of the
// audio heard in it; the titles not typed are the files' own.
void TestBook::titlesFollowTheirFiles()
{
    QFETCH(QString, change);
    QFETCH(QStringList, chapters);
    TestEnv::resetSettings();
    Setting::outputFormat.set(OutputFormat::M4b);
    QTemporaryDir out;
    WindowFixture window;
    window.list().append(m_tones);
    window.outputField().setText(out.path());
    // A's second chapter and b retitled in the dialog on screen.
    window.dialogs.bookAnswers.enqueue([&window](BookDetailsForm &form) {
        BookDetailsDialog dialog(form, window.dialogs, nullptr);
        auto *list = dialog.findChild<QTableWidget *>(QStringLiteral("ChapterList"));
        if (list->rowCount() != 4)
            return false;
        list->item(1, 1)->setText(QStringLiteral("Second of A"));
        list->item(2, 1)->setText(QStringLiteral("Bee"));
        form.details = dialog.details();
        return true;
    });
    window.form.bookDetails();
    QVERIFY(window.dialogs.lastBookForm);
    QCOMPARE(window.dialogs.lastBookForm->chapters, (QStringList{"A one", "A two", "b", "c"}));

    if (change == QLatin1String("down")) {
        window.listView().selectPosition(1);
        window.form.PushButton5_Click();
    } else if (change == QLatin1String("remove")) {
        window.listView().selectPosition(1);
        QTest::keyClick(&window.listView(), Qt::Key_Delete);
    } else {
        window.list().append({change == QLatin1String("add") ? m_plain : m_tones[0]});
    }
    window.form.PushButton2_Click();
    QCOMPARE(window.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(Names(out.path()).size(), 1);
    const QString output = out.filePath(Names(out.path()).first());
    const MediaFacts facts = InspectMedia(output);
    QVERIFY2(facts.ok, qPrintable(facts.problem));
    const QList<qint64> starts = ChapterSamples(facts) << qint64(DecodedSamples(output));
    const QVector<float> mono = DecodedMono(output, kRate);
    QStringList heard;
    for (qsizetype c = 0; c < facts.chapters.size(); ++c) {
        // The tone of the chapter's middle, away from where files meet.
        const double from = double(starts[c]) / kRate + 0.15;
        const double to = double(starts[c + 1]) / kRate - 0.15;
        int tone = 0;
        for (const int frequency : {300, 400, 440, 500, 700}) {
            if (ToneShare(mono, kRate, from, to, frequency) > 0.8)
                tone = frequency;
        }
        heard << QStringLiteral("%1@%2").arg(facts.chapters[c].title).arg(tone);
    }
    QCOMPARE(heard, chapters);
    TestEnv::resetSettings();
}

// The dialog on screen: blank fields show the suggestions, the cover
// preview follows the choice, the chapter list follows "One chapter per
// file", and what the user typed and edited is what it gives back: the
// titles edited, each for its file's chapter, with those edited before.
void TestBook::dialogOnScreen()
{
    BookDetailsForm form;
    form.details.title = QStringLiteral("Mine");
    form.suggested.author = QStringLiteral("Their Artist");
    const QString one = QStringLiteral("/b/part1.m4b");
    const QString two = QStringLiteral("/b/part2.m4b");
    const EditedChapterTitle earlier{one, 0, 1, QStringLiteral("Earlier one")};
    form.details.chapterTitles = {earlier};
    form.chapters = QStringList{QStringLiteral("Earlier one"), QStringLiteral("Two"), QStringLiteral("Three")};
    form.chapterPlaces = {
        {one, 0, 1, QStringLiteral("One")}, {one, 0, 2, QStringLiteral("Two")}, {two, 0, 0, QStringLiteral("Three")}};
    form.fileChapters = QStringList{QStringLiteral("part1"), QStringLiteral("part2")};
    form.fileChapterPlaces = {{one, 0, 0, QStringLiteral("part1")}, {two, 0, 0, QStringLiteral("part2")}};
    form.firstFile = m_plain; // no cover of its own
    form.inputCovers.append({m_tagged, InspectMedia(m_tagged).cover});
    ScriptedDialogs dialogs;
    BookDetailsDialog dialog(form, dialogs, nullptr);
    const auto field = [&](const char *name) { return dialog.findChild<QLineEdit *>(QLatin1String(name)); };
    QCOMPARE(field("TitleField")->text(), QStringLiteral("Mine"));
    QCOMPARE(field("AuthorField")->text(), QString());
    QCOMPARE(field("AuthorField")->placeholderText(), QStringLiteral("Their Artist"));
    auto *preview = dialog.findChild<QLabel *>(QStringLiteral("CoverPreview"));
    QCOMPARE(preview->text(), QStringLiteral("No cover"));
    auto *cover = dialog.findChild<QComboBox *>(QStringLiteral("CoverChoice"));
    QCOMPARE(cover->count(), 2);
    cover->setCurrentIndex(1);
    QVERIFY(!preview->pixmap().isNull());

    auto *list = dialog.findChild<QTableWidget *>(QStringLiteral("ChapterList"));
    QCOMPARE(list->rowCount(), 3);
    list->item(1, 1)->setText(QStringLiteral("The second"));
    field("NarratorField")->setText(QStringLiteral("A Reader"));
    dialog.findChild<QPlainTextEdit *>(QStringLiteral("CommentField"))->setPlainText(QStringLiteral("About it"));
    BookDetails details = dialog.details();
    QCOMPARE(details.title, QStringLiteral("Mine"));
    QCOMPARE(details.author, QString());
    QCOMPARE(details.narrator, QStringLiteral("A Reader"));
    QCOMPARE(details.comment, QStringLiteral("About it"));
    QCOMPARE(details.coverFile, m_tagged);
    QCOMPARE(details.chapterTitles, (QList<EditedChapterTitle>{earlier, {one, 0, 2, QStringLiteral("The second")}}));
    // The other list: its own edits, the first list's kept as they were.
    dialog.findChild<QCheckBox *>(QStringLiteral("ChaptersFromFilesBox"))->setChecked(true);
    QCOMPARE(list->rowCount(), 2);
    list->item(1, 1)->setText(QStringLiteral("Second part"));
    details = dialog.details();
    QVERIFY(details.chaptersFromFiles);
    QCOMPARE(details.chapterTitles, (QList<EditedChapterTitle>{earlier, {two, 0, 0, QStringLiteral("Second part")}}));
    // Put back as the file gives it, or blank: the file's own again.
    list->item(1, 1)->setText(QStringLiteral(" part2"));
    list->item(0, 1)->setText(QString());
    QCOMPARE(dialog.details().chapterTitles, QList<EditedChapterTitle>{earlier});
}

// A JPEG cover (the common kind) shows in the preview: the program carries
// the image reader for it.
void TestBook::dialogShowsJpegCover()
{
    const QString jpeg = m_dir.filePath(QStringLiteral("cover.jpg"));
    QImage drawn(48, 48, QImage::Format_RGB32);
    drawn.fill(Qt::darkCyan);
    QVERIFY2(drawn.save(jpeg, "JPEG"), "no JPEG writer: the image plug-in is not there");
    BookDetailsForm form;
    form.firstFile = m_plain;
    form.details.coverFile = jpeg;
    ScriptedDialogs dialogs;
    BookDetailsDialog dialog(form, dialogs, nullptr);
    auto *preview = dialog.findChild<QLabel *>(QStringLiteral("CoverPreview"));
    QVERIFY2(!preview->pixmap().isNull(), qPrintable(preview->text()));
}

void TestBook::splitToneIsGapless_data()
{
    QTest::addColumn<bool>("reencode");
    QTest::addColumn<bool>("smpb");
    QTest::newRow("edit lists, re-encoded") << true << false;
    QTest::newRow("edit lists, copied") << false << false;
    QTest::newRow("iTunSMPB, re-encoded") << true << true;
    QTest::newRow("iTunSMPB, copied") << false << true;
}

// A continuous tone split into two MP4 files whose edit lists (or iTunSMPB
// tags) state their priming and padding. Re-encoded, each is cut to its real samples: the
// output is exactly their length after the encoder's delay, with no silence
// and no step in the tone where they meet. Copied, the output's edit list
// cuts the first file's priming and the last one's padding.
void TestBook::splitToneIsGapless()
{
    QFETCH(bool, reencode);
    QFETCH(bool, smpb);
    const QStringList &halves = smpb ? m_smpb : m_split;
    QTemporaryDir out;
    Join join(halves, out.path(), Book({}, reencode));
    QCOMPARE(join.run(), JoinOutcome::Joined);
    QCOMPARE(join.copied, !reencode);
    const qint64 half = 3 * kRate;
    const MediaFacts facts = InspectMedia(join.output);
    QVERIFY2(facts.ok, qPrintable(facts.problem));
    const QVector<float> mono = DecodedMono(join.output, kRate);
    if (reencode) {
        // The edit list cuts the encoder's delay and the last frame's fill:
        // the file says it is exactly the two halves long (libav's decoder
        // keeps the fill).
        QCOMPARE(facts.statedSamples, 2 * half);
        QVERIFY2(mono.size() >= 2 * half && mono.size() < 2 * half + 1024, qPrintable(QString::number(mono.size())));
        QVERIFY(LongestSilence(mono, 100, 2 * half - 100) < 3);
        const double start = PhaseOffset(mono, 0);
        const double before = PhaseOffset(mono, half - kRate / 5);
        const double after = PhaseOffset(mono, half + kRate / 10);
        QVERIFY2(std::abs(start) <= 2 && std::abs(after - before) <= 2,
                 qPrintable(QStringLiteral("%1 / %2 / %3").arg(start).arg(before).arg(after)));
        return;
    }
    // libav's decoder drops the priming the edit list cuts; the padding it
    // cuts shows in the stated length.
    const AudioLength first = MeasureAudio(halves[0], MeasureMode::CheckFirstFrame);
    const AudioLength last = MeasureAudio(halves[1], MeasureMode::CheckFirstFrame);
    QCOMPARE(first.priming, 1024);
    const qint64 frames = (first.packets + last.packets) * 1024;
    QCOMPARE(qint64(mono.size()), frames - 1024);
    QCOMPARE(facts.statedSamples, frames - 1024 - (last.packets * 1024 - 1024 - half));
    // The first file's tone starts at once.
    QVERIFY2(std::abs(PhaseOffset(mono, 0)) <= 2, qPrintable(QString::number(PhaseOffset(mono, 0))));
}

void TestBook::markReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("written"); // ffmpeg's output options; none: not an MP4 file
    QTest::addColumn<qint64>("kept");         // the bytes the file keeps, -1 for all
    QTest::addColumn<bool>("marked");

    const auto tool = [](const QString &encoder) {
        return QStringList{QStringLiteral("-c:a"),      QStringLiteral("aac"),
                           QStringLiteral("-metadata"), QStringLiteral("encoding_tool=") + encoder,
                           QStringLiteral("-f"),        QStringLiteral("ipod")};
    };
    const QStringList first{QStringLiteral("-movflags"), QStringLiteral("+faststart")};
    QTest::newRow("the mark, index first") << "a.m4b" << tool(OwnOutputMark()) + first << qint64(-1) << true;
    QTest::newRow("an earlier version's, index last, capitals")
        << "b.M4A" << tool(QStringLiteral("Marrowtune 0.9")) << qint64(-1) << true;
    QTest::newRow("another program's") << "c.m4a" << QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}
                                       << qint64(-1) << false;
    QTest::newRow("a name that only starts like it")
        << "d.mp4" << tool(QStringLiteral("Marrowtunes 2")) << qint64(-1) << false;
    // Only MP4 names are opened: a folder of MP3s costs no reads.
    QTest::newRow("the mark in a file named .mp3") << "e.mp3" << tool(OwnOutputMark()) << qint64(-1) << false;
    QTest::newRow("the mark, cut off with the index at the end")
        << "f.m4b" << tool(OwnOutputMark()) << qint64(4000) << false;
    QTest::newRow("no MP4 file") << "g.m4b" << QStringList{} << qint64(-1) << false;
}

// The mark is read back from the file's tag alone, only from MP4 names, and
// a file cut short or of another kind is simply not marked.
void TestBook::markReadBack()
{
    QFETCH(QString, name);
    QFETCH(QStringList, written);
    QFETCH(qint64, kept);
    QFETCH(bool, marked);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (written.isEmpty())
        QVERIFY(WriteAll(path, QByteArray("ftyp, but only a word of it")));
    else
        QVERIFY(Ffmpeg(Tone(1) + written + QStringList{path}));
    if (kept >= 0) {
        QFile file(path);
        QVERIFY(file.size() > kept && file.resize(kept));
    }
    QCOMPARE(IsMarkedOutput(path), marked);
}

void TestBook::folderPictureIsTheCover_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<bool>("broken"); // a picture that will not do as a cover
    QTest::newRow("the window") << false << false;
    QTest::newRow("the command line, the folder given") << true << false;
    QTest::newRow("the window, a broken picture") << false << true;
    QTest::newRow("the command line, a broken picture") << true << true;
}

// A book folder of MP3 chapters without covers of their own and a picture
// named as covers are: the book carries the picture, and Book Details
// offers it. A picture that will not do is left out, and the end says so:
// the user did not ask for it, so the join goes on.
void TestBook::folderPictureIsTheCover()
{
    QFETCH(bool, commandLine);
    QFETCH(bool, broken);
    if (!HasEncoder(QStringLiteral("libmp3lame")))
        QSKIP("the tests' ffmpeg cannot write MP3");
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("book/out")));
    const QString book = work.filePath(QStringLiteral("book"));
    const QString out = work.filePath(QStringLiteral("book/out"));
    const QStringList chapters{book + QStringLiteral("/01.mp3"), book + QStringLiteral("/02.mp3")};
    for (const QString &chapter : chapters)
        QVERIFY(MakeSound(chapter, 1, 440, kRate, 1, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}));
    const QString picture = book + QStringLiteral("/Cover.JPG");
    if (broken)
        QVERIFY(WriteAll(picture, QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(200, 'x')));
    else
        QVERIFY(Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=48x48"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                        QStringLiteral("-f"), QStringLiteral("mjpeg"), picture}));
    const QString note = QStringLiteral("Cover.JPG in the book's folder was not made its cover.");

    QString output;
    if (commandLine) {
        const CommandLineRun run(
            {QStringLiteral("--join"), QStringLiteral("--format=m4b"), QStringLiteral("-o"), out, book});
        QVERIFY2(run.status == 0, qPrintable(run.said));
        QCOMPARE(run.said.contains(note), broken);
        output = run.output;
    } else {
        TestEnv::resetSettings();
        Setting::outputFormat.set(OutputFormat::M4b);
        WindowFixture window;
        window.list().append(chapters);
        window.outputField().setText(out);
        window.form.bookDetails();
        QVERIFY(window.dialogs.lastBookForm);
        QCOMPARE(window.dialogs.lastBookForm->folderCover, picture);
        // Chosen by no one, it is what the dialog shows for the book.
        BookDetailsDialog dialog(*window.dialogs.lastBookForm, window.dialogs, nullptr);
        const auto *choice = dialog.findChild<QComboBox *>(QStringLiteral("CoverChoice"));
        QCOMPARE(choice->itemText(0), QStringLiteral("The folder's picture, Cover.JPG"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("CoverPreview"))->pixmap().isNull(), broken);

        window.form.PushButton2_Click();
        const QStringList done = DoneParts(window.dialogs);
        QVERIFY2(!done.isEmpty(), qPrintable(window.dialogs.texts(ScriptedDialogs::Warning).join('|')));
        QCOMPARE(done.size(), broken ? 4 : 3);
        QVERIFY2(!broken || done[2].startsWith(note), qPrintable(done.join('|')));
        output = QDir::fromNativeSeparators(done.last());
        TestEnv::resetSettings();
    }
    QCOMPARE(output, out + QStringLiteral("/joined.m4b"));
    const MediaFacts facts = InspectMedia(output);
    QVERIFY2(facts.ok, qPrintable(facts.problem));
    QCOMPARE(facts.cover, broken ? QByteArray() : ReadAll(picture));
}

void TestBook::suggestedTitleNamesTheFile_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("name");
    QTest::newRow("the window, m4b") << false << "m4b"
                                     << "Suggested_ Book.m4b";
    QTest::newRow("the window, m4a") << false << "m4a"
                                     << "Suggested_ Book.m4a";
    // A plain ADTS stream carries no title.
    QTest::newRow("the window, aac") << false << "aac"
                                     << "joined.aac";
    QTest::newRow("the command line, m4b") << true << "m4b"
                                           << "Suggested_ Book.m4b";
    QTest::newRow("the command line, aac") << true << "aac"
                                           << "joined.aac";
}

// With the title left blank, the book carries the first file's album, and
// its file is named after it: the window's question about a file already
// there names it before the join starts.
void TestBook::suggestedTitleNamesTheFile()
{
    QFETCH(bool, commandLine);
    QFETCH(QString, format);
    QFETCH(QString, name);
    QTemporaryDir work;
    QStringList inputs;
    for (const char *file : {"1.m4a", "2.m4a"}) {
        inputs << work.filePath(QLatin1String(file));
        QVERIFY(Ffmpeg(Tone(1)
                       + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-metadata"),
                                     QStringLiteral("album=Suggested: Book"), inputs.last()}));
    }
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("out")));
    const QString out = work.filePath(QStringLiteral("out"));
    // An earlier book of that name.
    QVERIFY(WriteAll(out + QLatin1Char('/') + name, "an earlier book"));
    QString output;
    if (commandLine) {
        const CommandLineRun run(QStringList{QStringLiteral("--join"), QStringLiteral("--format"), format,
                                             QStringLiteral("--no-clobber"), QStringLiteral("-o"), out}
                                 + inputs);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.said.contains(name + QStringLiteral(" is already there")), qPrintable(run.said));
        QVERIFY(QFile::remove(out + QLatin1Char('/') + name));
        const CommandLineRun again(
            QStringList{QStringLiteral("--join"), QStringLiteral("--format"), format, QStringLiteral("-o"), out}
            + inputs);
        QVERIFY2(again.status == 0, qPrintable(again.said));
        output = again.output;
        QCOMPARE(Names(out), QStringList{name});
    } else {
        TestEnv::resetSettings();
        Setting::outputFormat.set(*FormatFromWord(format));
        WindowFixture window;
        window.list().append(inputs);
        window.outputField().setText(out);
        window.dialogs.choiceAnswers.enqueue(1); // Keep Both
        window.form.PushButton2_Click();
        const QList<ScriptedDialogs::Shown> choices = window.dialogs.ofKind(ScriptedDialogs::Choice);
        QVERIFY(!choices.isEmpty());
        QVERIFY2(choices[0].text.startsWith(name + QStringLiteral(" is already in the output folder")),
                 qPrintable(choices[0].text));
        output = QDir::fromNativeSeparators(DoneParts(window.dialogs).value(2));
        const QString kept = QFileInfo(name).completeBaseName() + QStringLiteral(" (2).") + format;
        QCOMPARE(Names(out), (QStringList{kept, name}));
        QCOMPARE(QFileInfo(output).fileName(), kept);
        TestEnv::resetSettings();
    }
    QCOMPARE(InspectMedia(output).tag(QLatin1String("title")),
             format == QLatin1String("aac") ? QString() : QStringLiteral("Suggested: Book"));
}

// A book's details belong to its list: emptied file by file, the list
// forgets them, and the next files, joined into an .m4a, are neither named
// nor tagged after that book.
void TestBook::emptiedListForgetsTheBook()
{
    TestEnv::resetSettings();
    Setting::outputFormat.set(OutputFormat::M4a);
    QTemporaryDir out;
    WindowFixture window;
    window.list().append(m_parts);
    window.outputField().setText(out.path());
    window.dialogs.bookAnswers.enqueue([&](BookDetailsForm &form) {
        form.details.title = QStringLiteral("The Old Book");
        form.details.author = QStringLiteral("Its Author");
        form.details.coverFile = m_picture;
        return true;
    });
    window.form.bookDetails();
    // Still the book's while a file of it is listed.
    window.listView().selectPosition(1);
    QTest::keyClick(&window.listView(), Qt::Key_Delete);
    window.form.bookDetails();
    QCOMPARE(window.dialogs.lastBookForm->details.title, QStringLiteral("The Old Book"));
    window.listView().selectPosition(1);
    QTest::keyClick(&window.listView(), Qt::Key_Delete);
    QCOMPARE(window.list().count(), 0);

    // Other music, in a folder of its own.
    QTemporaryDir music;
    const QStringList songs{music.filePath(QStringLiteral("a.aac")), music.filePath(QStringLiteral("b.aac"))};
    QVERIFY(MakeTone(songs[0], 1, 500) && MakeTone(songs[1], 1, 700));
    window.list().append(songs);
    window.form.PushButton2_Click();
    QCOMPARE(window.dialogs.messages().last(), QStringLiteral("Done."));
    QCOMPARE(Names(out.path()), QStringList{QStringLiteral("joined.m4a")});
    const MediaFacts facts = InspectMedia(out.filePath(QStringLiteral("joined.m4a")));
    QVERIFY2(facts.ok, qPrintable(facts.problem));
    QCOMPARE(facts.tag(QLatin1String("title")), QString());
    QCOMPARE(facts.tag(QLatin1String("artist")), QString());
    QCOMPARE(facts.cover, QByteArray());
    TestEnv::resetSettings();
}

void TestBook::doneSaysWhatWasMade_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("reencode");
    QTest::addColumn<QString>("inputs"); // "parts": two of three chapters each, 7 s; "tones": 3 s
    QTest::addColumn<QString>("made");
    QTest::newRow("m4b, copied") << "m4b" << false << "parts"
                                 << "An M4B audiobook of 6 chapters, 0:00:07 long, its frames copied.";
    QTest::newRow("m4b, re-encoded") << "m4b" << true << "parts"
                                     << "An M4B audiobook of 6 chapters, 0:00:07 long, re-encoded.";
    QTest::newRow("m4a, re-encoded") << "m4a" << true << "tones"
                                     << "An M4A file, 0:00:03 long, re-encoded.";
    QTest::newRow("aac, copied") << "aac" << false << "tones"
                                 << "An AAC file, 0:00:03 long, its frames copied.";
}

// The window's "Done." says what was made (its format, chapters and
// length, copied or re-encoded) before the output's path.
void TestBook::doneSaysWhatWasMade()
{
    QFETCH(QString, format);
    QFETCH(bool, reencode);
    QFETCH(QString, inputs);
    QFETCH(QString, made);
    TestEnv::resetSettings();
    Setting::outputFormat.set(*FormatFromWord(format));
    Setting::reencode.set(reencode);
    QTemporaryDir out;
    WindowFixture window;
    window.list().append(inputs == QLatin1String("parts") ? m_parts : m_tones.mid(1));
    window.outputField().setText(out.path());
    window.form.PushButton2_Click();
    const QStringList done = DoneParts(window.dialogs);
    QVERIFY2(done.size() == 3, qPrintable(window.dialogs.texts(ScriptedDialogs::Warning).join('|') + done.join('|')));
    QCOMPARE(done[0], QStringLiteral("Done."));
    QCOMPARE(done[1], made);
    QCOMPARE(done[2], QDir::toNativeSeparators(out.filePath(Names(out.path()).value(0))));
    TestEnv::resetSettings();
}

MARROWTUNE_TEST_MAIN(TestBook)
#include "tst_book.moc"
