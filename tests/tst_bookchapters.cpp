/*
 * Tests the chapters written into joined M4B books: chapter lists and CUE sheets given on the
 * command line, parts merged by title, chapters at silences or at fixed intervals, chapters handed
 * straight to the engine, and saved chapters read back. initTestCase makes the fixture audio once
 * in m_dir, and the later tests read it through file(). Each join writes into its own temporary
 * folder. The written book is read back with ffprobe through ProbedChapters, and SameChapters
 * compares it with the expected "start_ms title" list. A refusal is checked by its status or
 * outcome, the words it says, and an output folder left empty.
 */
#include "app/JoinCli.h"
#include "base/ChapterList.h"
#include "join/BookTags.h"
#include "join/CommandLineRun.h"
#include "join/JoinEngine.h"
#include "join/JoinFixtures.h"
#include "join/MediaProbe.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedEnvironment.h"
#include "support/TestMain.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace JoinFixtures;

namespace {

// The first sentence of every "does not fit" refusal, whether it comes from the command line or
// from the engine's warning, so both paths must word it the same way.
const QString kNotFit = QStringLiteral("The chapters given do not fit the book, so it was not joined.");

// The chapters of an MP4 file as ffprobe reads them: "start_ms title" each.
QStringList ProbedChapters(const QString &file)
{
    // With csv=p=0, ffprobe prints one "start_time,title" line per chapter, with the start in
    // seconds, for example "4.250000,Part A".
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("chapter=start_time:chapter_tags=title"), QStringLiteral("-of"),
                   QStringLiteral("csv=p=0"), file});
    // On a timeout after 60 s or a nonzero exit, this returns one line, which the expected lists
    // here do not match, so the failure shows up in SameChapters' message.
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {QStringLiteral("ffprobe failed")};
    QStringList chapters;
    // (ffprobe for Windows ends its lines with "\r\n".)
    for (const QString &line : QString::fromUtf8(ffprobe.readAllStandardOutput())
                                   .remove(QLatin1Char('\r'))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        chapters << QStringLiteral("%1 %2")
                        .arg(qRound64(line.section(QLatin1Char(','), 0, 0).toDouble() * 1000))
                        .arg(line.section(QLatin1Char(','), 1));
    return chapters;
}

// Whether the chapters read are those expected ("start_ms title" each),
// the starts within toleranceMs; what differs is said in why.
bool SameChapters(const QStringList &read, const QStringList &expected, qint64 toleranceMs, QString *why)
{
    *why = QStringLiteral("read: %1; expected: %2").arg(read.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
    // why is filled before any return, so a failure always shows both lists. A missing or extra
    // chapter fails here, before any start is compared.
    if (read.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < read.size(); ++i) {
        // Titles, meaning everything after the first space, must match exactly. Starts may differ
        // by up to toleranceMs: 4252 against 4250 with a tolerance of 2 passes, and 4253 fails.
        if (read[i].section(QLatin1Char(' '), 1) != expected[i].section(QLatin1Char(' '), 1)
            || qAbs(read[i].section(QLatin1Char(' '), 0, 0).toLongLong()
                    - expected[i].section(QLatin1Char(' '), 0, 0).toLongLong())
                > toleranceMs)
            return false;
    }
    return true;
}

} // namespace

// The chapters a user shapes, in the written book: chapter lists and CUE
// sheets placed on the inputs (or refused, naming what does not fit),
// parts merged by title, chapters at silences and every so many minutes,
// through the command line and, for chapters given as they are, the
// engine; and a book's chapters saved and read back.
class TestBookChapters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shapedChapters_data();
    void shapedChapters();
    void savedChaptersReadBack_data();
    void savedChaptersReadBack();
    void unsavedChaptersAreANote();
    void shelfBooksTakeTheShape();
    void givenChapters_data();
    void givenChapters();
    void titlesEditedBeforeMerging_data();
    void titlesEditedBeforeMerging();

private:
    // Builds a path to a fixture in the shared folder made for the whole test class.
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Holds the fixtures for every test and is removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestBookChapters::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The command line runs in this process: its checker is the build's.
    const QString problem = LoadAudioChecker(ScriptedEnvironment().probeModuleFolder());
    // If no checker loads, every join below would run without it, so the whole class stops here.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Copied: ADTS tones; re-encoded: PCM of exactly 10 s each.
    QVERIFY(MakeTone(file(QStringLiteral("a.aac")), 10, 440));
    QVERIFY(MakeTone(file(QStringLiteral("b.aac")), 10, 660));
    const QStringList pcm{QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")};
    QVERIFY(MakeSound(file(QStringLiteral("a.wav")), 10, 440, kRate, 1, pcm));
    QVERIFY(MakeSound(file(QStringLiteral("b.wav")), 10, 660, kRate, 1, pcm));
    // Lengths that only a full decode tells: the list is placed once the
    // encoder has run.
    const QStringList flac{QStringLiteral("-c:a"), QStringLiteral("flac")};
    QVERIFY(MakeSound(file(QStringLiteral("a.flac")), 10, 440, kRate, 1, flac));
    QVERIFY(MakeSound(file(QStringLiteral("b.flac")), 10, 660, kRate, 1, flac));
    // Four chapters, each in two parts as a CD rip gives them.
    for (int track = 0; track < 8; ++track) {
        // Track 0 is titled "Chapter 1 (1/2)" and track 3 "Chapter 2 (2/2)". With 2 s parts,
        // chapter N starts near (N-1)*4000 ms. The tone changes with each part.
        const QString title = QStringLiteral("Chapter %1 (%2/2)").arg(track / 2 + 1).arg(track % 2 + 1);
        QVERIFY(MakeSound(file(QStringLiteral("part%1.m4a").arg(track + 1)), 2, 300 + 50 * track, kRate, 1,
                          {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-metadata"),
                           QStringLiteral("title=") + title}));
    }
    // A voice-like book cut where a paragraph pauses, which is no chapter.
    QVERIFY(MakeVoice(file(QStringLiteral("voice1.wav")), 0, 90, 22050));
    QVERIFY(MakeVoice(file(QStringLiteral("voice2.wav")), 90, kVoiceSeconds - 90, 22050));
}

void TestBookChapters::shapedChapters_data()
{
    QTest::addColumn<QStringList>("files");
    // LIST stands for the list's path.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QByteArray>("list");
    // "start_ms title" each, or none when refused.
    QTest::addColumn<QStringList>("chapters");
    // Zero for refusals, since no chapters are compared then.
    QTest::addColumn<int>("toleranceMs");
    // What a refusal says, in that order.
    QTest::addColumn<QStringList>("refusal");

    const QStringList copied{QStringLiteral("a.aac"), QStringLiteral("b.aac")};
    const QStringList reencoded{QStringLiteral("a.wav"), QStringLiteral("b.wav")};
    const QStringList voice{QStringLiteral("voice1.wav"), QStringLiteral("voice2.wav")};
    const QStringList fromList{QStringLiteral("--chapters"), QStringLiteral("LIST")};
    // 4250 falls inside a.aac and 12500 inside b.aac, which starts at 10 s.
    QTest::newRow("times, copied") << copied << fromList << "list.txt"
                                   << QByteArray("00:00:00.000 Intro\n00:00:04.250 Part A\n00:00:12.500 Part B\n")
                                   << QStringList{"0 Intro", "4250 Part A", "12500 Part B"} << 2 << QStringList();
    // The list has CRLF endings and a "#" line. "0:00:05" has no fraction and reads as 5000.
    QTest::newRow("hours without milliseconds, re-encoded")
        << reencoded << fromList << "list.txt"
        << QByteArray("# the book\r\n0:00:00 One\r\n0:00:05 Two\r\n0:00:15 Three\r\n")
        << QStringList{"0 One", "5000 Two", "15000 Three"} << 2 << QStringList();
    QTest::newRow("CHAPTER01= pairs")
        << copied << fromList << "chapters.txt"
        << QByteArray("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Opening\nCHAPTER02=00:00:09.500\nCHAPTER02NAME=Closing\n")
        << QStringList{"0 Opening", "9500 Closing"} << 2 << QStringList();
    // A CUE INDEX is mm:ss:ff, with ff in 75ths of a second, and counts from its own FILE's start.
    // For b.wav, "00:02:45" is 2 s + 45/75 s = 2.6 s, and with b's start at 10 s this gives 12600.
    QTest::newRow("CUE sheet, a FILE per input")
        << reencoded << fromList << "book.cue"
        << QByteArray("TITLE \"Book\"\nFILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"A\"\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    TITLE \"A later\"\n    INDEX 01 00:06:00\n"
                      "FILE \"b.wav\" WAVE\n  TRACK 03 AUDIO\n    TITLE \"B\"\n    INDEX 01 00:00:00\n"
                      "  TRACK 04 AUDIO\n    TITLE \"B later\"\n    INDEX 01 00:02:45\n")
        << QStringList{"0 A", "6000 A later", "10000 B", "12600 B later"} << 2 << QStringList();
    // The book is 20 s long, so an entry at 25 s lies past it and the whole join is refused.
    QTest::newRow("an entry past the end, copied")
        << copied << fromList << "list.txt" << QByteArray("0:00 One\n0:15 Two\n0:25 Three\n") << QStringList() << 0
        << QStringList{kNotFit, "line 3: 0:00:25.000 \"Three\" is past the book's end"};
    // A chapter exactly at the 20 s end is refused, even when that end is known only after the
    // encoder has run.
    QTest::newRow("an entry at the end, measured by the encoder")
        << QStringList{"a.flac", "b.flac"} << fromList << "list.txt" << QByteArray("0:00 One\n0:10 Two\n0:20 Three\n")
        << QStringList() << 0
        << QStringList{kNotFit, "line 3: 0:00:20.000 \"Three\" is at the book's end (0:00:20.000)"};
    // One millisecond before the end still fits.
    QTest::newRow("fitting, measured by the encoder")
        << QStringList{"a.flac", "b.flac"} << fromList << "list.txt"
        << QByteArray("0:00 One\n0:10 Two\n0:19.999 Three\n") << QStringList{"0 One", "10000 Two", "19999 Three"} << 1
        << QStringList();
    // The third entry comes before the second one and is refused rather than sorted.
    QTest::newRow("out of order, re-encoded")
        << reencoded << fromList << "list.txt" << QByteArray("0:00 One\n0:12 Two\n0:08 Three\n") << QStringList() << 0
        << QStringList{kNotFit, "line 3: 0:00:08.000 \"Three\" is out of order"};
    QTest::newRow("a line that is no chapter")
        << reencoded << fromList << "list.txt" << QByteArray("0:00 One\nnonsense\n") << QStringList() << 0
        << QStringList{kNotFit, "line 2: \"nonsense\" cannot be read as a chapter"};
    QTest::newRow("a list that is not there")
        << copied << QStringList{QStringLiteral("--chapters"), QStringLiteral("missing.txt")} << "" << QByteArray()
        << QStringList() << 0
        << QStringList{"The chapter list cannot be read, so the book was not joined.", "the file does not exist"};
    // Copied frames keep each part's priming and padding: about 40 ms more
    // a part.
    QTest::newRow("parts merged by title")
        << QStringList{"part1.m4a", "part2.m4a", "part3.m4a", "part4.m4a",
                       "part5.m4a", "part6.m4a", "part7.m4a", "part8.m4a"}
        << QStringList{QStringLiteral("--chapters-by-title")} << "" << QByteArray()
        << QStringList{"0 Chapter 1", "4000 Chapter 2", "8000 Chapter 3", "12000 Chapter 4"} << 400 << QStringList();
    // A pause of 2.5 s or more starts a chapter. Pauses within a paragraph are shorter and make
    // none. The tolerance allows for where a silence is measured.
    QTest::newRow("at silences") << voice << QStringList{QStringLiteral("--chapters-at-silence=2.5")} << ""
                                 << QByteArray() << QStringList{"0 Chapter 1", "60000 Chapter 2", "120000 Chapter 3"}
                                 << 100 << QStringList();
    // 0.75 minutes is 45 s, so chapters start at 0, 45000, 90000 and 135000 ms.
    QTest::newRow("every 0.75 minutes") << voice
                                        << QStringList{QStringLiteral("--chapters-every"), QStringLiteral("0.75")} << ""
                                        << QByteArray()
                                        << QStringList{"0 Chapter 1", "45000 Chapter 2", "90000 Chapter 3",
                                                       "135000 Chapter 4"}
                                        << 2 << QStringList();
}

void TestBookChapters::shapedChapters()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, options);
    QFETCH(QString, listName);
    QFETCH(QByteArray, list);
    QFETCH(QStringList, chapters);
    QFETCH(int, toleranceMs);
    QFETCH(QStringList, refusal);
    QTemporaryDir out;
    // Only rows that name a list write one. The others keep their options as given.
    if (!listName.isEmpty()) {
        QVERIFY(WriteAll(file(listName), list));
        // Replaces the LIST placeholder with the list's full path in the fixture folder.
        for (QString &option : options)
            if (option == QLatin1String("LIST"))
                option = file(listName);
    }
    QStringList arguments{QStringLiteral("--join"), QStringLiteral("--format"), QStringLiteral("m4b"),
                          QStringLiteral("-o"), out.path()};
    arguments << options;
    for (const QString &name : std::as_const(files))
        arguments << file(name);
    // Runs the command line in this process and keeps its exit status and everything it said.
    const CommandLineRun run(arguments);
    if (!refusal.isEmpty()) {
        QVERIFY2(run.status == 1, qPrintable(run.said));
        // Each search starts at the previous part's match, so the refusal's parts must appear in
        // the listed order.
        qsizetype at = 0;
        for (const QString &part : std::as_const(refusal)) {
            at = run.said.indexOf(part, at);
            QVERIFY2(at >= 0, qPrintable(part + QStringLiteral(" in: ") + run.said));
        }
        // Nothing is written.
        QCOMPARE(Names(out.path()), QStringList());
        return;
    }
    QVERIFY2(run.status == 0, qPrintable(run.said));
    // The run's summary counts the chapters, so a wrong count fails here even before probing.
    QVERIFY2(run.said.contains(QStringLiteral(" of %1 chapters").arg(chapters.size())), qPrintable(run.said));
    QString why;
    // A single join writes joined.m4b into the output folder.
    QVERIFY2(SameChapters(ProbedChapters(QDir(out.path()).filePath(QStringLiteral("joined.m4b"))), chapters,
                          toleranceMs, &why),
             qPrintable(why));
}

void TestBookChapters::savedChaptersReadBack_data()
{
    QTest::addColumn<QString>("saveName");
    // A CUE sheet counts in 75ths of a second.
    QTest::addColumn<int>("toleranceMs");
    QTest::newRow("chapter list") << "saved.txt" << 1;
    // A 75th of a second is about 13.3 ms, so rounding to the nearest CUE frame can move a start
    // by up to about 6.7 ms.
    QTest::newRow("CUE sheet") << "saved.cue" << 7;
}

// The chapters a book was made with, saved, make the same chapters of the
// same files again.
void TestBookChapters::savedChaptersReadBack()
{
    QFETCH(QString, saveName);
    QFETCH(int, toleranceMs);
    QTemporaryDir first, second;
    const QString saved = QDir(first.path()).filePath(saveName);
    const QStringList book{QStringLiteral("--join"), QStringLiteral("--format"), QStringLiteral("m4b"),
                           file(QStringLiteral("a.aac")), file(QStringLiteral("b.aac"))};
    // 0.07 minutes is 4.2 s, and the 20 s book gets chapters at 0, 4.2, 8.4, 12.6 and 16.8 s. The
    // next one, at 21 s, lies past the end.
    const CommandLineRun made(book
                              + QStringList{QStringLiteral("-o"), first.path(), QStringLiteral("--chapters-every"),
                                            QStringLiteral("0.07"), QStringLiteral("--save-chapters"), saved});
    QVERIFY2(made.status == 0, qPrintable(made.said));
    const QStringList written = ProbedChapters(QDir(first.path()).filePath(QStringLiteral("joined.m4b")));
    QCOMPARE(written.size(), 5); // at 0, 4.2, 8.4, 12.6 and 16.8 s
    const QByteArray text = ReadAll(saved);
    // A saved CUE sheet has one FILE that names the joined book, not the inputs.
    QVERIFY2(!saveName.endsWith(QLatin1String(".cue")) || text.startsWith("FILE \"joined.m4b\" WAVE\n"),
             text.constData());

    // The second join reads the saved file as its chapter list and must reproduce the first book's
    // probed chapters, not fixed values.
    const CommandLineRun again(book
                               + QStringList{QStringLiteral("-o"), second.path(), QStringLiteral("--chapters"), saved});
    QVERIFY2(again.status == 0, qPrintable(again.said));
    QString why;
    QVERIFY2(SameChapters(ProbedChapters(QDir(second.path()).filePath(QStringLiteral("joined.m4b"))), written,
                          toleranceMs, &why),
             qPrintable(why));
}

// A place the chapters cannot be saved to leaves the book made, and says so.
void TestBookChapters::unsavedChaptersAreANote()
{
    QTemporaryDir out;
    // The folder does not exist, so the save must fail.
    const QString nowhere = QDir(out.path()).filePath(QStringLiteral("no such folder/saved.txt"));
    const CommandLineRun run({QStringLiteral("--join"), QStringLiteral("--format"), QStringLiteral("m4b"),
                              QStringLiteral("-o"), out.path(), QStringLiteral("--save-chapters"), nowhere,
                              file(QStringLiteral("a.aac")), file(QStringLiteral("b.aac"))});
    QVERIFY2(run.status == 0, qPrintable(run.said));
    // The note names the path with the platform's separators.
    QVERIFY2(
        run.said.contains(QStringLiteral("The chapters were not saved to %1: ").arg(QDir::toNativeSeparators(nowhere))),
        qPrintable(run.said));
    // The book is still written, and nothing else is.
    QCOMPARE(Names(out.path()), QStringList{QStringLiteral("joined.m4b")});
}

// Each book of a shelf takes the chapters' shape of the one join.
void TestBookChapters::shelfBooksTakeTheShape()
{
    QTemporaryDir shelf;
    QDir dir(shelf.path());
    // Each book is a subfolder holding its own copies of a.aac and b.aac.
    for (const QString &book : {QStringLiteral("First"), QStringLiteral("Second")}) {
        QVERIFY(dir.mkpath(book));
        for (const QString &part : {QStringLiteral("a.aac"), QStringLiteral("b.aac")})
            QVERIFY(QFile::copy(file(part), dir.filePath(book + QLatin1Char('/') + part)));
    }
    // 0.1 minutes is 6 s, so each 20 s book gets chapters at 0, 6, 12 and 18 s.
    const CommandLineRun run(
        {QStringLiteral("--books"), shelf.path(), QStringLiteral("--chapters-every"), QStringLiteral("0.1")});
    QVERIFY2(run.status == 0, qPrintable(run.said));
    const QStringList every6s{"0 Chapter 1", "6000 Chapter 2", "12000 Chapter 3", "18000 Chapter 4"};
    // Each book is written inside its folder and named after it.
    for (const QString &book : {QStringLiteral("First/First.m4b"), QStringLiteral("Second/Second.m4b")}) {
        QString why;
        QVERIFY2(SameChapters(ProbedChapters(dir.filePath(book)), every6s, 1, &why), qPrintable(book + ": " + why));
    }
}

void TestBookChapters::givenChapters_data()
{
    QTest::addColumn<QList<Chapter>>("given");
    QTest::addColumn<QStringList>("chapters");
    QTest::addColumn<QString>("refusal");
    // 10000 is exactly where b.wav starts, and a chapter there is allowed.
    QTest::newRow("on an input's start and between") << QList<Chapter>{{0, "One"}, {10000, "Two"}, {15000, "Three"}}
                                                     << QStringList{"0 One", "10000 Two", "15000 Three"} << QString();
    // 20000 is the book's end, which the engine refuses just as it refuses a list entry there.
    QTest::newRow("at the end") << QList<Chapter>{{0, "One"}, {20000, "Two"}} << QStringList()
                                << "chapter 2 (0:00:20.000 \"Two\") is at the book's end (0:00:20.000)";
    // Two chapters with the same start are refused. Neither is dropped.
    QTest::newRow("repeated") << QList<Chapter>{{0, "One"}, {5000, "Two"}, {5000, "Three"}} << QStringList()
                              << "chapter 3 (0:00:05.000 \"Three\") starts where chapter 2 starts";
    QTest::newRow("out of order") << QList<Chapter>{{0, "One"}, {8000, "Two"}, {4000, "Three"}} << QStringList()
                                  << "chapter 3 (0:00:04.000 \"Three\") is out of order";
}

// Chapters given as they are (as the Book Details dialog gives them) go
// into the book as given, or the join is refused, never reordered.
void TestBookChapters::givenChapters()
{
    QFETCH(QList<Chapter>, given);
    QFETCH(QStringList, chapters);
    QFETCH(QString, refusal);
    QTemporaryDir out;
    // Given chapters skip all list parsing and go to the engine as they are.
    JoinOptions options;
    options.format = JoinOptions::Format::M4b;
    options.book.chapterShape.source = ChapterSource::Given;
    options.book.chapterShape.chapters = given;
    ListJoinHost host({file(QStringLiteral("a.wav")), file(QStringLiteral("b.wav"))}, out.path() + QLatin1Char('/'),
                      nullptr, options);
    ScriptedDialogs dialogs;
    ScriptedEnvironment environment;
    JoinEngine engine(host, dialogs, environment, QStringLiteral("tst_bookchapters"));
    const JoinOutcome outcome = engine.run();
    // The scripted dialogs record every warning. A refusal must be exactly one warning that starts
    // with kNotFit.
    const QStringList warnings = dialogs.texts(ScriptedDialogs::Warning);
    if (!refusal.isEmpty()) {
        QCOMPARE(outcome, JoinOutcome::Failed);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(kNotFit), qPrintable(warnings.first()));
        QVERIFY2(warnings.first().contains(refusal), qPrintable(warnings.first()));
        QCOMPARE(Names(out.path()), QStringList());
        return;
    }
    QVERIFY2(outcome == JoinOutcome::Joined, qPrintable(warnings.join(QLatin1Char('|'))));
    // The engine's summary must count the same chapters the book holds.
    QCOMPARE(engine.summary().chapters, chapters.size());
    QString why;
    QVERIFY2(SameChapters(ProbedChapters(engine.outputPath()), chapters, 1, &why), qPrintable(why));
}

void TestBookChapters::titlesEditedBeforeMerging_data()
{
    QTest::addColumn<QStringList>("fileTitles");
    // "index:title": the title the user gave the file at index (from 0).
    QTest::addColumn<QStringList>("edited");
    // "index:title": each chapter, at the start of the file at index.
    QTest::addColumn<QStringList>("merged");
    const QStringList parts{"Prologue", "Chapter 1 (1/2)", "Chapter 1 (2/2)", "Chapter 2 - Part 1",
                            "Chapter 2 - Part 2"};
    // "(1/2)"/"(2/2)" and "- Part 1"/"- Part 2" pairs each merge under the shared title. The
    // chapter starts at the first part's index.
    QTest::newRow("as the files give them")
        << parts << QStringList() << QStringList{"0:Prologue", "1:Chapter 1", "3:Chapter 2"};
    // Index 1 now reads "Prologue (2/2)" and merges into the Prologue. Index 2 is left without a
    // partner and keeps its full title.
    QTest::newRow("an edited title joins its neighbour's")
        << parts << QStringList{"1:Prologue (2/2)"} << QStringList{"0:Prologue", "2:Chapter 1 (2/2)", "3:Chapter 2"};
    // Without its partner, "Chapter 2 - Part 1" stays a chapter of its own and keeps its suffix.
    QTest::newRow("an edited title parts a pair")
        << parts << QStringList{"4:Epilogue"}
        << QStringList{"0:Prologue", "1:Chapter 1", "3:Chapter 2 - Part 1", "4:Epilogue"};
    // Only neighbouring parts merge. A part between them keeps them apart.
    QTest::newRow("alike but apart stay apart")
        << QStringList{"A (1/2)", "B", "A (2/2)"} << QStringList() << QStringList{"0:A (1/2)", "1:B", "2:A (2/2)"};
}

// Merged by title, the chapters are the files' with the user's titles: an
// edited title is compared as it was typed.
void TestBookChapters::titlesEditedBeforeMerging()
{
    QFETCH(QStringList, fileTitles);
    QFETCH(QStringList, edited);
    QFETCH(QStringList, merged);
    QStringList paths;
    QList<MediaFacts> facts;
    // Planning reads only these facts, which carry just a title tag, so the track files are never
    // created.
    for (qsizetype i = 0; i < fileTitles.size(); ++i) {
        paths << file(QStringLiteral("track%1.m4a").arg(i));
        facts.append(MediaFacts());
        facts.last().tags.insert(QStringLiteral("title"), fileTitles[i]);
    }
    BookDetails details;
    details.chapterShape.source = ChapterSource::ByTitle;
    for (const QString &title : std::as_const(edited)) {
        const int index = title.section(QLatin1Char(':'), 0, 0).toInt();
        details.chapterTitles.append({paths[index], 0, 0, title.section(QLatin1Char(':'), 1)});
    }
    QStringList planned;
    // PlanBookChapters only plans: no join runs. Each planned chapter gives the index of the file
    // it starts at and its title.
    for (const PlannedChapter &chapter : PlanBookChapters(paths, facts, kRate, {}, details))
        planned << QStringLiteral("%1:%2").arg(chapter.part).arg(chapter.title);
    QCOMPARE(planned, merged);
}

MARROWTUNE_TEST_GUILESS_MAIN(TestBookChapters)
#include "tst_bookchapters.moc"
