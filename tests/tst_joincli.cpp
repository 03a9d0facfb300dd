/*
 * Tests the command-line front end of marrowtune both inside this process and as the built
 * program. The parsing cases call IsCommandLineRun, ParseCommandLine and RunCommandLine directly
 * and compare either a one-line summary made by Read or the text written to two string streams.
 * The other cases start the built executable through Program in a temporary working folder, wait
 * for it to finish, and judge it by exit status, standard error, standard output and the decoded
 * length or content of the files it leaves. initTestCase makes the shared tones once, so every
 * case after it relies on m_a, m_b, their sample counts and m_long. The last case holds a
 * SingleInstance in this process to receive the files of later starts.
 */
#include "marrowtune_config.h"
#include "app/JoinCli.h"
#include "app/SingleInstance.h"
#include "base/AppInfo.h"
#include "join/JoinFixtures.h"
#include "join/ProgramRun.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <thread>
#include <utility>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace JoinFixtures;
using TestEnv::kWindows;

namespace {

// The program's words as it writes them: its lines end with "\r\n" on
// Windows.
QString Lines(QString text)
{
    // On POSIX the text is returned as given; on Windows each "\n" becomes "\r\n", so an expected
    // "Done.\n" compares against "Done.\r\n".
    if (kWindows)
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// A path as the program shows it: in the system's form.
QString Shown(const QString &path)
{
    // Messages print paths with native separators, so expected paths are converted the same way:
    // on Windows "C:/x/album" becomes "C:\x\album".
    return QDir::toNativeSeparators(path);
}

// What the arguments were read as, in one line: the usage error, or the
// files and each option given.
QString Read(const CommandLineRequest &request)
{
    // A usage error stands alone: only its message is compared, whatever else the request holds.
    if (request.action == CommandLineRequest::Action::UsageError)
        return QStringLiteral("error: ") + request.error;
    // The files are always listed, joined by "|", even when there are none, which gives "files="
    // for a --books run.
    QStringList read{QStringLiteral("files=") + request.files.join(QLatin1Char('|'))};
    // Each option below is written only when it differs from its default, so a row's expected text
    // names exactly what the arguments changed.
    if (!request.output.isEmpty())
        read << QStringLiteral("output=") + request.output;
    // AAC is the default format and is left unwritten; "--format=m4b" adds "format=m4b", using the
    // word from FormatInfo.
    if (request.options.format != OutputFormat::Aac)
        read << QStringLiteral("format=") + FormatInfo(request.options.format).word;
    // A jobs value of 0 is taken here as not given; the usage cases show that an explicit "--jobs
    // 0" is refused before this point.
    if (request.options.jobs != 0)
        read << QStringLiteral("jobs=%1").arg(request.options.jobs);
    if (!request.options.book.title.isEmpty())
        read << QStringLiteral("title=") + request.options.book.title;
    if (!request.options.book.author.isEmpty())
        read << QStringLiteral("author=") + request.options.book.author;
    if (request.noClobber)
        read << QStringLiteral("no-clobber");
    const ChapterShape &shape = request.options.book.chapterShape;
    // Inputs and Given add nothing; every other source gets its own word so the parsing rows can
    // tell them apart.
    switch (shape.source) {
    case ChapterSource::Inputs:
    case ChapterSource::Given:
        break;
    case ChapterSource::Files:
        read << QStringLiteral("chapters=files");
        break;
    case ChapterSource::ByTitle:
        read << QStringLiteral("chapters=by-title");
        break;
    case ChapterSource::ListFile:
        read << QStringLiteral("chapters=list:") + shape.listFile;
        break;
    case ChapterSource::Silences:
        // The silence length is written in seconds: "--chapters-at-silence" alone reads as
        // "silences:2s".
        read << QStringLiteral("chapters=silences:%1s").arg(shape.silence.minSeconds);
        break;
    case ChapterSource::Every:
        // The interval is kept in milliseconds: "--chapters-every 7.5" reads as 7.5 × 60 × 1000 =
        // 450000 ms.
        read << QStringLiteral("chapters=every:%1ms").arg(shape.intervalMs);
        break;
    }
    if (!shape.saveTo.isEmpty())
        read << QStringLiteral("save=") + shape.saveTo;
    return read.join(QLatin1Char(' '));
}

// The real program, run the way a user runs it from a shell.
struct Program : ProgramRun
{
    // MARROWTUNE_EXE comes from marrowtune_config.h, so these cases run the executable built
    // alongside the tests.
    Program() : ProgramRun(QStringLiteral(MARROWTUNE_EXE)) {}
};


} // namespace

// Each private slot is one QtTest case; a slot with a _data partner runs once per row that partner
// adds and reads its columns with QFETCH.
class TestJoinCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frontEndOrWindow_data();
    void frontEndOrWindow();
    void parsingForms_data();
    void parsingForms();
    void usage_data();
    void usage();
    void helpListsEveryOption();
    void joinsFilesAndFolders();
    void skippedCountsWhatIsLeftOut_data();
    void skippedCountsWhatIsLeftOut();
    void failureEndsWithReason();
    void replacesUnlessNoClobber();
    void fileColonIsAName();
    void folderToAudiobook();
    void bookFolderLeavesOutWhatIsNotAudio();
    void concurrentJoinsKeepTheirOwnAudio();
    void signalStopsTheJoin_data();
    void signalStopsTheJoin();
    void killedProgramTakesItsEncoder();
    void noexecTemporaryFolder();
    void reencodingOnATerminal();
    void laterStartsHandTheirFilesToTheFirst();

private:
    // The user's folder holds a.aac and b.aac and is the working folder of the runs that name them
    // by relative path.
    QTemporaryDir m_user;
    QString m_a, m_b;
    // Decoded sample counts of the two tones, the yardstick for outputs: a join of a and b must
    // decode to m_aSamples + m_bSamples.
    qint64 m_aSamples = 0, m_bSamples = 0;
    // Five minutes: a join of it is still at work when it is stopped.
    QTemporaryDir m_longFolder;
    // Path of long.aac inside m_longFolder; tests copy it into their own folders rather than
    // joining it in place.
    QString m_long;
};

// Runs once before every case. The tones differ in length and frequency (2 s at 440, 3 s at 660),
// so an output's sample count shows which inputs went in and how many times.
void TestJoinCli::initTestCase()
{
    m_a = m_user.filePath(QStringLiteral("a.aac"));
    m_b = m_user.filePath(QStringLiteral("b.aac"));
    QVERIFY(MakeTone(m_a, 2.0, 440) && MakeTone(m_b, 3.0, 660));
    m_aSamples = DecodedSamples(m_a);
    m_bSamples = DecodedSamples(m_b);
    m_long = m_longFolder.filePath(QStringLiteral("long.aac"));
    // 300 s of tone, long enough that joins of it are still running when a case stops or kills
    // them.
    QVERIFY(MakeTone(m_long, 300, 300));
}

// The arguments alone choose between the command-line front end and the window: Qt's own options,
// a lone "-" and anything after "--" keep the window, while --join, help, an unknown long option,
// or the front end's short options (alone, grouped or with a joined value) choose the front end.
void TestJoinCli::frontEndOrWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("frontEnd");
    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("files only") << QStringList{"a.aac", "b.aac"} << false;
    QTest::newRow("Qt's own options") << QStringList{"-platform", "offscreen", "a.aac"} << false;
    QTest::newRow("join") << QStringList{"a.aac", "--join", "b.aac"} << true;
    QTest::newRow("short help") << QStringList{"-h"} << true;
    QTest::newRow("unknown long option") << QStringList{"--frobnicate"} << true;
    QTest::newRow("after --") << QStringList{"--", "--join"} << false;
    QTest::newRow("a lone dash is a file") << QStringList{"-", "a.aac"} << false;
    QTest::newRow("short value joined on") << QStringList{"-j2", "a.aac"} << true;
    QTest::newRow("short options together") << QStringList{"-nj", "2", "a.aac"} << true;
    QTest::newRow("short output folder joined on") << QStringList{"-o/tmp", "a.aac"} << true;
    // -name begins with the letter of -n but is expected to be read as Qt's option, not as the
    // grouped short options -n -a -m -e.
    QTest::newRow("Qt's option sharing a letter") << QStringList{"-name", "x", "a.aac"} << false;
    QTest::newRow("Qt's style option") << QStringList{"-style", "fusion", "a.aac"} << false;
}

void TestJoinCli::frontEndOrWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, frontEnd);
    QCOMPARE(IsCommandLineRun(arguments), frontEnd);
}

// Each row pairs arguments with the summary Read makes of ParseCommandLine's result, so one table
// covers both what is accepted and how each refusal is worded.
void TestJoinCli::parsingForms_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("read");
    QTest::newRow("long option, value apart") << QStringList{"--join", "--jobs", "2", "a", "b"} << "files=a|b jobs=2";
    QTest::newRow("long option, value joined") << QStringList{"--join", "--jobs=2", "a", "b"} << "files=a|b jobs=2";
    QTest::newRow("short option, value apart") << QStringList{"--join", "-j", "2", "a"} << "files=a jobs=2";
    QTest::newRow("short option, value joined on") << QStringList{"--join", "-j2", "a"} << "files=a jobs=2";
    QTest::newRow("short options together")
        << QStringList{"--join", "-nj", "3", "-o", "out", "a"} << "files=a output=out jobs=3 no-clobber";
    QTest::newRow("value holding '='") << QStringList{"--join", "--title=A=B", "a"} << "files=a title=A=B";
    // The word after --title is taken as its value even though it looks like an option, so
    // --author is never parsed as one.
    QTest::newRow("value named like an option")
        << QStringList{"--join", "--title", "--author", "a"} << "files=a title=--author";
    // A later occurrence overrides an earlier one: m4a and then m4b gives m4b.
    QTest::newRow("the last of an option given twice")
        << QStringList{"--join", "--format", "m4a", "--format=m4b", "a"} << "files=a format=m4b";
    // Files may come before, between and after options and keep the order in which they were
    // given.
    QTest::newRow("files among options") << QStringList{"a", "--join", "b", "-n", "c"} << "files=a|b|c no-clobber";
    QTest::newRow("-- then files named like options")
        << QStringList{"--join", "a", "--", "--author", "-n", "-"} << "files=a|--author|-n|-";
    QTest::newRow("a lone dash is a file") << QStringList{"--join", "-", "a"} << "files=-|a";
    QTest::newRow("missing value, long") << QStringList{"--join", "a", "--title"}
                                         << "error: option '--title' requires an argument";
    // In a group, the option that needs a value is named alone: -nj with nothing after it reports
    // '-j', not '-nj'.
    QTest::newRow("missing value, short among others")
        << QStringList{"--join", "a", "-nj"} << "error: option '-j' requires an argument";
    QTest::newRow("unknown long option") << QStringList{"--join", "--bogus=1", "a"}
                                         << "error: unrecognized option '--bogus'";
    QTest::newRow("unknown short option") << QStringList{"--join", "-x", "a"} << "error: unrecognized option '-x'";
    QTest::newRow("value to an option that takes none")
        << QStringList{"--join=yes", "a"} << "error: Unexpected value after '--join'.";
    QTest::newRow("unknown format") << QStringList{"--join", "--format", "ogg", "a"}
                                    << "error: unknown format 'ogg': aac, m4a or m4b";
    // After "--" even --join is a file name, so the run has no --join and is refused.
    QTest::newRow("an option after --") << QStringList{"--", "--join", "a"} << "error: nothing to do without --join";
    QTest::newRow("chapters at silences") << QStringList{"--join", "--format=m4b", "--chapters-at-silence", "a"}
                                          << "files=a format=m4b chapters=silences:2s";
    QTest::newRow("chapters at silences, their length joined on")
        << QStringList{"--join", "--format=m4b", "--chapters-at-silence=1.5", "a"}
        << "files=a format=m4b chapters=silences:1.5s";
    QTest::newRow("chapters at silences, their length apart")
        << QStringList{"--join", "--format=m4b", "--silence-seconds", "3", "--chapters-at-silence", "a"}
        << "files=a format=m4b chapters=silences:3s";
    // After "--" the option's spelling is only a file name, and the chapter source stays at its
    // default, so no "chapters=" appears.
    QTest::newRow("chapters at silences after -- is a file")
        << QStringList{"--join", "--format=m4b", "a", "--", "--chapters-at-silence=3"}
        << "files=a|--chapters-at-silence=3 format=m4b";
    QTest::newRow("chapters every so many minutes")
        << QStringList{"--join", "--format=m4b", "--chapters-every", "7.5", "a"}
        << "files=a format=m4b chapters=every:450000ms";
    QTest::newRow("chapters from a list, saved")
        << QStringList{"--join", "--format=m4b", "--chapters", "in.txt", "--save-chapters", "out.cue", "a"}
        << "files=a format=m4b chapters=list:in.txt save=out.cue";
    QTest::newRow("chapters from files") << QStringList{"--join", "--format=m4b", "--chapters-from-files", "a"}
                                         << "files=a format=m4b chapters=files";
    // The shelf folder does not appear among the files, and --books on its own gives format m4b.
    QTest::newRow("a shelf's chapters by title")
        << QStringList{"--books", "shelf", "--chapters-by-title"} << "files= format=m4b chapters=by-title";
}

void TestJoinCli::parsingForms()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, read);
    QCOMPARE(Read(ParseCommandLine(arguments)), read);
}

// Columns hold the expected exit status and fragments of standard output and standard error; an
// empty fragment means that stream must stay empty. Status 0 is help or version, 2 a usage error,
// 1 a refused join.
void TestJoinCli::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: marrowtune [FILE...]\n"
                          << "";
    // -h is honoured even alongside an unknown option: help on standard output, status 0 and
    // nothing on standard error.
    QTest::newRow("help wins") << QStringList{"--join", "-h", "--bogus"} << 0 << "  or:  marrowtune --join"
                               << "";
    // The expected version line is built at compile time from MARROWTUNE_VERSION.
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("marrowtune " MARROWTUNE_VERSION "\n")
                             << "";
    QTest::newRow("unknown option") << QStringList{"--bogus", "a.aac"} << 2 << ""
                                    << "marrowtune: unrecognized option '--bogus'\n"
                                       "Try 'marrowtune --help' for more information.\n";
    QTest::newRow("output without folder") << QStringList{"--join", "a.aac", "--output"} << 2 << ""
                                           << "option '--output' requires an argument";
    QTest::newRow("no jobs") << QStringList{"--join", "--jobs", "0", "a.aac", "b.aac"} << 2 << ""
                             << "invalid number of jobs '0'";
    QTest::newRow("jobs not a number") << QStringList{"--join", "--jobs=two", "a.aac", "b.aac"} << 2 << ""
                                       << "invalid number of jobs 'two'";
    QTest::newRow("no join") << QStringList{"-o", "x", "a.aac"} << 2 << ""
                             << "nothing to do without --join";
    QTest::newRow("books and files") << QStringList{"--books", "shelf", "a.aac"} << 2 << ""
                                     << "--books takes one folder and no files";
    QTest::newRow("books and a title") << QStringList{"--books", "shelf", "--title", "T"} << 2 << ""
                                       << "--title cannot be given with --books";
    // Adds a usage-error row whose standard error must hold "marrowtune: " followed by the message
    // and a newline.
    const auto chapterError = [](const char *name, const QStringList &arguments, const QString &error) {
        QTest::newRow(name) << arguments << 2 << "" << QStringLiteral("marrowtune: %1\n").arg(error);
    };
    chapterError("two chapter sources",
                 {"--join", "--format=m4b", "--chapters-by-title", "--chapters-every=5", "a", "b"},
                 "--chapters-by-title and --chapters-every cannot be given together: a book's chapters come from one "
                 "of them");
    chapterError("chapters from files and a list",
                 {"--join", "--format=m4b", "--chapters-from-files", "--chapters", "x", "a"},
                 "--chapters-from-files and --chapters cannot be given together: a book's chapters come from one of "
                 "them");
    // Chapter options need m4b; with no --format the format is aac, which is why this message
    // names aac.
    chapterError("chapters in an AAC file", {"--join", "--chapters-every", "5", "a", "b"},
                 "--chapters-every is for a file with chapters (--format m4b): aac has none");
    chapterError("chapters in an M4A file", {"--join", "--format=m4a", "--chapters-by-title", "a", "b"},
                 "--chapters-by-title is for a file with chapters (--format m4b): m4a has none");
    chapterError("saved chapters of an AAC file", {"--join", "--format", "aac", "--save-chapters", "x.txt", "a", "b"},
                 "--save-chapters is for a file with chapters (--format m4b): aac has none");
    // One row per refused value: zero, negative, not a number, infinite, and 0.01 minutes, which
    // is under one second (1/60 ≈ 0.017 minutes).
    for (const char *minutes : {"0", "-2", "soon", "inf", "0.01"})
        chapterError(qPrintable(QStringLiteral("chapters every %1 minutes").arg(minutes)),
                     {"--join", "--format=m4b", "--chapters-every", minutes, "a", "b"},
                     QStringLiteral("invalid number of minutes '%1' for --chapters-every: a number such as 15 or "
                                    "7.5, a second (0.017) or more")
                         .arg(minutes));
    chapterError("silences of no length", {"--join", "--format=m4b", "--chapters-at-silence=0", "a", "b"},
                 "invalid number of seconds '0' for --silence-seconds: a number above 0, such as 2 or 1.5");
    // --silence-seconds on its own is refused; it only sets the length used by
    // --chapters-at-silence.
    chapterError("silence seconds alone", {"--join", "--format=m4b", "--silence-seconds", "2", "a", "b"},
                 "--silence-seconds is for --chapters-at-silence");
    chapterError("a shelf with one chapter list", {"--books", "shelf", "--chapters", "x.txt"},
                 "--chapters cannot be given with --books: its file is for one book");
    chapterError("a shelf saving its chapters", {"--books", "shelf", "--save-chapters", "x.txt"},
                 "--save-chapters cannot be given with --books: its file is for one book");
    // These arguments pass parsing but are refused by the join itself, so the status is 1, not 2.
    QTest::newRow("no files") << QStringList{"--join"} << 1 << ""
                              << "marrowtune: No files added.\n";
    QTest::newRow("one file") << QStringList{"--join", "a.aac"} << 1 << ""
                              << "marrowtune: Must be at least 2 files to join.\n";
}

// Runs the front end in this process with both streams captured in strings, so no executable is
// started and the case checks only what RunCommandLine writes and returns.
void TestJoinCli::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QString outText, errText;
    QTextStream outStream(&outText), errStream(&errText);
    // RunCommandLine returns the exit status the program would end with.
    QCOMPARE(RunCommandLine(arguments, outStream, errStream, false), status);
    // Fragments are matched with contains, so rows need not repeat the whole help text; an empty
    // expectation requires the stream to be empty, not merely to lack text.
    QVERIFY2(out.isEmpty() ? outText.isEmpty() : outText.contains(out), qPrintable(outText));
    QVERIFY2(err.isEmpty() ? errText.isEmpty() : errText.contains(err), qPrintable(errText));
}

// What a user looks for in --help: every option, each format's word and
// description from the formats table, and the exit statuses.
void TestJoinCli::helpListsEveryOption()
{
    QString outText, errText;
    QTextStream outStream(&outText), errStream(&errText);
    QCOMPARE(RunCommandLine({QStringLiteral("--help")}, outStream, errStream, false), 0);
    QVERIFY(errText.isEmpty());
    const char *options[] = {"--join",
                             "-o, --output",
                             "--format",
                             "--reencode",
                             "-j, --jobs",
                             "-n, --no-clobber",
                             "--title",
                             "--author",
                             "--narrator",
                             "--year",
                             "--genre",
                             "--comment",
                             "--cover",
                             "--chapters-from-files",
                             "--chapters-by-title",
                             "--chapters <FILE>",
                             "--chapters-at-silence",
                             "--silence-seconds <S>",
                             "--chapters-every <MINUTES>",
                             "--save-chapters <FILE>",
                             "-h, --help",
                             "--version"};
    for (const char *option : options)
        QVERIFY2(outText.contains(QLatin1String(option)), option);
    // The descriptions are wrapped: words are compared, not lines.
    const QString words = outText.simplified();
    // Every entry of OutputFormats must appear as "word (help)" together with the output name
    // JoinOutputName gives for its extension, so a format added to the table is checked here too.
    for (const OutputFormatInfo &format : OutputFormats()) {
        QVERIFY2(words.contains(QStringLiteral("%1 (%2)").arg(format.word, format.help)), format.word.data());
        QVERIFY(words.contains(JoinOutputName(format.extension)));
    }
    // The exit statuses listed in help must match those the other cases expect: 0, 1, 2 and 128 +
    // N.
    QVERIFY2(words.contains(QStringLiteral("Exit status: 0 when the files were joined, 1 when the join was refused "
                                           "or failed, 2 for a usage error, 128 + N when signal N stopped the join.")),
             qPrintable(outText));
}

// Relative paths, a folder walked like a dropped one, and the result.
void TestJoinCli::joinsFilesAndFolders()
{
    QTemporaryDir work;
    QDir dir(work.path());
    // disc is a subfolder that is walked; .git is hidden and is left out together with every file
    // inside it.
    QVERIFY(dir.mkpath(QStringLiteral("album/disc")) && dir.mkpath(QStringLiteral("album/.git"))
            && dir.mkdir(QStringLiteral("out")));
    // Six copies of a.aac: three (track10, track2, disc/x) are joined, and three are left out,
    // namely the .git folder, .hidden.aac and ~skipped.aac.
    for (const char *name : {"album/track10.aac", "album/track2.aac", "album/disc/x.aac", "album/~skipped.aac",
                             "album/.hidden.aac", "album/.git/y.aac"})
        QVERIFY(QFile::copy(m_a, dir.filePath(QString::fromLatin1(name))));
    QVERIFY(QFile::copy(m_b, dir.filePath(QStringLiteral("first.aac"))));

    Program program;
    // Every path here, including the output folder "out", is relative to the working folder.
    program.start(work.path(),
                  {QStringLiteral("--join"), QStringLiteral("--output"), QStringLiteral("out"),
                   QStringLiteral("first.aac"), QStringLiteral("album")});
    QVERIFY(program.finish());
    const QString err = program.err();
    QVERIFY2(program.process.exitCode() == 0, qPrintable(err));
    // The whole of standard error is compared: the skip report naming the folder in native form,
    // then Done and a summary. Its 0:00:09 is b's 3 s plus three copies of a at 2 s.
    QCOMPARE(err,
             Lines(QStringLiteral("marrowtune: %1: skipped 3 files: 2 hidden (name or folder starting with \".\"): "
                                  ".git%2, .hidden.aac; 1 with a name starting with \"~\": ~skipped.aac\n"
                                  "marrowtune: Done.\nmarrowtune: An AAC file, 0:00:09 long, its frames copied.\n")
                       .arg(Shown(dir.filePath(QStringLiteral("album"))))
                       .arg(QDir::separator())));
    const QString output = dir.filePath(QStringLiteral("out/joined.aac"));
    // Standard output holds only the output's path and a newline, so a script can read where the
    // result went.
    QCOMPARE(QString::fromLocal8Bit(program.process.readAllStandardOutput()), Lines(Shown(output) + QLatin1Char('\n')));

    // 3 s + 3 × 2 s of audio, checked in samples: m_bSamples + 3 * m_aSamples.
    QCOMPARE(DecodedSamples(output), m_bSamples + 3 * m_aSamples);
    // The join's temporary folder must be empty once the program has ended.
    QVERIFY(Names(program.temp.path()).isEmpty());
}

void TestJoinCli::skippedCountsWhatIsLeftOut_data()
{
    QTest::addColumn<QByteArrayList>("names"); // in a folder given to --join
    QTest::addColumn<int>("joined");
    QTest::addColumn<QString>("said");
    // A tab alone in a file name causes no skip, so the word "skipped" must not appear and all
    // three files are joined.
    QTest::newRow("a tab in a file name: joined, not skipped")
        << QByteArrayList{"a\tb.aac", "c.aac", "d.aac"} << 3 << "";
    QTest::newRow("a name that is not UTF-8") << QByteArrayList{"caf\xe9.aac", "c.aac", "d.aac"} << 2
                                              << "skipped 1 file: 1 with a name that is not valid UTF-8 or holds "
                                                 "control characters";
    // Both files under the tab-named folder are counted, not the folder once.
    QTest::newRow("a tab in a folder name") << QByteArrayList{"x\ty/a.aac", "x\ty/b.aac", "c.aac", "d.aac"} << 2
                                            << "skipped 2 files: 2 with a name that is not valid UTF-8 or holds "
                                               "control characters";
}

// The error output counts exactly the files the folder rules left out of the
// join, measured by decoding the output.
void TestJoinCli::skippedCountsWhatIsLeftOut()
{
#ifdef Q_OS_WIN
    QSKIP("names in arbitrary bytes and with control characters are POSIX's; Windows names are UTF-16 and hold none");
#else
    QFETCH(QByteArrayList, names);
    QFETCH(int, joined);
    QFETCH(QString, said);
    QTemporaryDir work;
    const QByteArray folder = QFile::encodeName(work.filePath(QStringLiteral("album")));
    const QByteArray audio = ReadAll(m_a);
    // Made byte for byte: some of these names cannot pass through a QString.
    for (const QByteArray &name : std::as_const(names)) {
        // mkdir's result is not checked because the album folder already exists after the first
        // name; O_EXCL makes open fail if a name is written twice.
        const QByteArray path = folder + '/' + name;
        ::mkdir(folder.constData(), 0700);
        ::mkdir(path.left(path.lastIndexOf('/')).constData(), 0700);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        const bool written = ::write(fd, audio.constData(), size_t(audio.size())) == audio.size();
        ::close(fd);
        QVERIFY(written);
    }
    Program program;
    program.start(work.path(), {QStringLiteral("--join"), QStringLiteral("album")});
    QVERIFY(program.finish());
    const QString err = program.err();
    QVERIFY2(program.process.exitCode() == 0, qPrintable(err));
    if (said.isEmpty())
        QVERIFY2(!err.contains(QStringLiteral("skipped")), qPrintable(err));
    else
        QVERIFY2(err.contains(said), qPrintable(err));
    // Every file is a copy of a.aac, so the output length proves the count: with joined = 2 the
    // output decodes to exactly 2 × m_aSamples.
    QCOMPARE(DecodedSamples(work.filePath(QStringLiteral("joined.aac"))), joined * m_aSamples);
#endif
}

// One missing input among two present ones refuses the whole join: status 1, a reason naming
// gone.aac by its full native path, no "Done.", nothing on standard output and nothing in the
// output folder.
void TestJoinCli::failureEndsWithReason()
{
    QTemporaryDir out;
    Program program;
    program.start(m_user.path(),
                  {QStringLiteral("--join"), QStringLiteral("-o"), out.path(), QStringLiteral("a.aac"),
                   QStringLiteral("gone.aac"), QStringLiteral("b.aac")});
    QVERIFY(program.finish());
    QCOMPARE(program.process.exitCode(), 1);
    const QString err = program.err();
    QVERIFY2(err.contains(QStringLiteral("This file cannot be joined: the file does not exist.")), qPrintable(err));
    QVERIFY(err.contains(Shown(m_user.filePath(QStringLiteral("gone.aac")))));
    QVERIFY(!err.contains(QStringLiteral("Done.")));
    QVERIFY(program.process.readAllStandardOutput().isEmpty());
    QVERIFY(Names(out.path()).isEmpty());
}

// As cp does: an earlier output is replaced, and the error output says so;
// with --no-clobber it stays and nothing is joined.
void TestJoinCli::replacesUnlessNoClobber()
{
    QTemporaryDir out;
    const QString output = out.filePath(QStringLiteral("joined.aac"));
    QVERIFY(WriteAll(output, "an earlier book"));
    // Both spellings are tried against the same earlier file; each run must leave that file byte
    // for byte and add nothing beside it.
    for (const char *option : {"--no-clobber", "-n"}) {
        Program program;
        program.start(m_user.path(),
                      {QStringLiteral("--join"), QString::fromLatin1(option), QStringLiteral("-o"), out.path(),
                       QStringLiteral("a.aac"), QStringLiteral("b.aac")});
        QVERIFY(program.finish());
        QCOMPARE(program.process.exitCode(), 1);
        QCOMPARE(
            program.err(),
            Lines(QStringLiteral("marrowtune: not joined: %1 is already there (--no-clobber)\n").arg(Shown(output))));
        QCOMPARE(ReadAll(output), QByteArray("an earlier book"));
        // A listing of exactly joined.aac also shows that no partial or temporary file stays
        // behind.
        QCOMPARE(Names(out.path()), QStringList{QStringLiteral("joined.aac")});
    }

    Program program;
    program.start(
        m_user.path(),
        {QStringLiteral("--join"), QStringLiteral("-o"), out.path(), QStringLiteral("a.aac"), QStringLiteral("b.aac")});
    QVERIFY(program.finish());
    const QString err = program.err();
    QVERIFY2(program.process.exitCode() == 0, qPrintable(err));
    // The replacement notice comes last, after the summary line ending "its frames copied.".
    QVERIFY2(err.endsWith(Lines(QStringLiteral("its frames copied.\nmarrowtune: replaced %1\n").arg(Shown(output)))),
             qPrintable(err));
    // The earlier bytes are gone: the replaced file decodes to a and b joined.
    QCOMPARE(DecodedSamples(output), m_aSamples + m_bSamples);

    // Into an empty folder nothing is replaced, and nothing is said about it.
    QTemporaryDir empty;
    Program fresh;
    fresh.start(m_user.path(),
                {QStringLiteral("--join"), QStringLiteral("--no-clobber"), QStringLiteral("-o"), empty.path(),
                 QStringLiteral("a.aac"), QStringLiteral("b.aac")});
    QVERIFY(fresh.finish());
    QCOMPARE(fresh.process.exitCode(), 0);
    QVERIFY(!fresh.err().contains(QStringLiteral("replaced")));
}

// "file:take2.aac" is a file of that name, not a URL for ./take2.aac.
void TestJoinCli::fileColonIsAName()
{
    if (kWindows)
        QSKIP("Windows names cannot hold ':'");
    QTemporaryDir work;
    // The two files differ: file:take2.aac is a copy of a (2 s) and take2.aac a copy of b (3 s),
    // so the sample count shows which one was read.
    QVERIFY(QFile::copy(m_a, work.filePath(QStringLiteral("file:take2.aac"))));
    QVERIFY(QFile::copy(m_b, work.filePath(QStringLiteral("take2.aac"))));
    Program program;
    program.start(work.path(),
                  {QStringLiteral("--join"), QStringLiteral("file:take2.aac"), QStringLiteral("file:take2.aac")});
    QVERIFY(program.finish());
    QVERIFY2(program.process.exitCode() == 0, qPrintable(program.err()));
    // Two copies of a give 2 × m_aSamples; reading the name as a URL for take2.aac would give 2 ×
    // m_bSamples instead.
    QCOMPARE(DecodedSamples(work.filePath(QStringLiteral("joined.aac"))), 2 * m_aSamples);
}

// A folder of chapter files becomes one .m4b with a chapter per file, named
// after the file.
void TestJoinCli::folderToAudiobook()
{
    QTemporaryDir work;
    QDir dir(work.path());
    QVERIFY(dir.mkpath(QStringLiteral("book")) && dir.mkpath(QStringLiteral("out")));
    // Natural order puts "Chapter 2" before "Chapter 10", although plain text order would put
    // "Chapter 10" first.
    QVERIFY(QFile::copy(m_a, dir.filePath(QStringLiteral("book/Chapter 2.aac"))));
    QVERIFY(QFile::copy(m_b, dir.filePath(QStringLiteral("book/Chapter 10.aac"))));
    Program program;
    program.start(work.path(),
                  {QStringLiteral("--join"), QStringLiteral("--format"), QStringLiteral("m4b"), QStringLiteral("-o"),
                   QStringLiteral("out"), QStringLiteral("book")});
    QVERIFY(program.finish());
    QVERIFY2(program.process.exitCode() == 0, qPrintable(program.err()));
    const QString output = dir.filePath(QStringLiteral("out/joined.m4b"));
    QCOMPARE(QString::fromLocal8Bit(program.process.readAllStandardOutput()), Lines(Shown(output) + QLatin1Char('\n')));
    // Only the book is left in the output folder.
    QCOMPARE(Names(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("joined.m4b")});
    QProcess ffprobe;
    // ffprobe prints each chapter's title tag on its own line with no section name (csv=p=0), so
    // the lines compare directly with the file names.
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("chapter_tags=title"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), output});
    QVERIFY(ffprobe.waitForFinished(60000) && ffprobe.exitCode() == 0);
    // (ffprobe for Windows ends its lines with "\r\n".)
    QCOMPARE(QString::fromUtf8(ffprobe.readAllStandardOutput())
                 .remove(QLatin1Char('\r'))
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("Chapter 2"), QStringLiteral("Chapter 10")}));
}

// A book folder as downloaded: MP3 and M4A chapters beside a cover and
// notes. The chapters are joined in natural order across both formats, the
// rest is left out and said to be.
void TestJoinCli::bookFolderLeavesOutWhatIsNotAudio()
{
    if (!HasEncoder(QStringLiteral("libmp3lame")))
        QSKIP("the tests' ffmpeg cannot write MP3");
    QTemporaryDir work;
    QDir dir(work.path());
    QVERIFY(dir.mkpath(QStringLiteral("book")));
    const QStringList mp3{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")};
    const QStringList m4a{QStringLiteral("-c:a"), QStringLiteral("aac")};
    // The chapters are listed out of order and across two codecs, so the expected order 1, 2, 9,
    // 10 shows natural sorting across both formats, not creation order or grouping by codec.
    const std::pair<const char *, const QStringList &> chapters[] = {
        {"10 Chapter.mp3", mp3}, {"9 Chapter.m4a", m4a}, {"2 Chapter.m4a", m4a}, {"1 Chapter.mp3", mp3}};
    for (const auto &[name, codec] : chapters)
        QVERIFY(MakeSound(dir.filePath(QStringLiteral("book/") + QLatin1String(name)), 0.5, 440, kRate, 1, codec));
    for (const char *name : {"book.nfo", "book.pdf", "book.m3u"})
        QVERIFY(WriteAll(dir.filePath(QStringLiteral("book/") + QLatin1String(name)), "not audio"));
    // The folder's cover, as a ripper leaves it beside the chapters.
    QImage cover(48, 48, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    QVERIFY(cover.save(dir.filePath(QStringLiteral("book/cover.jpg")), "JPEG"));

    Program program;
    program.start(work.path(),
                  {QStringLiteral("--join"), QStringLiteral("--format"), QStringLiteral("m4b"), QStringLiteral("book")});
    QVERIFY(program.finish());
    const QString err = program.err();
    QVERIFY2(program.process.exitCode() == 0, qPrintable(err));
    // The four other files are skipped, counted by kind and listed in name order; startsWith
    // leaves room for the messages that follow.
    QVERIFY2(err.startsWith(Lines(QStringLiteral("marrowtune: %1: skipped 4 files: 4 not audio (1 picture, 2 "
                                                 "documents, 1 playlist): book.m3u, book.nfo, book.pdf, cover.jpg\n")
                                      .arg(Shown(dir.filePath(QStringLiteral("book")))))),
             qPrintable(err));
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("chapter_tags=title"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                   dir.filePath(QStringLiteral("joined.m4b"))});
    QVERIFY(ffprobe.waitForFinished(60000) && ffprobe.exitCode() == 0);
    QCOMPARE(QString::fromUtf8(ffprobe.readAllStandardOutput())
                 .remove(QLatin1Char('\r'))
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{"1 Chapter", "2 Chapter", "9 Chapter", "10 Chapter"}));
    // The picture left out of the inputs is the book's cover.
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v"), QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"), dir.filePath(QStringLiteral("joined.m4b"))});
    QVERIFY(ffprobe.waitForFinished(60000) && ffprobe.exitCode() == 0);
    // The JPEG cover appears as the output's video stream, named mjpeg.
    QCOMPARE(QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed(), QStringLiteral("mjpeg"));
    QVERIFY2(!err.contains(QStringLiteral("was not made its cover")), qPrintable(err));
}

// Joins side by side, with one temporary folder, two of them into one output
// folder: each gives its own audio, never a mix or another's list; the two
// that share a folder keep a file each (or the later replaced the earlier's,
// whole, when it started only once that one was done).
void TestJoinCli::concurrentJoinsKeepTheirOwnAudio()
{
    QTemporaryDir work;
    QDir dir(work.path());
    constexpr int kJoins = 4;
    // Each join gets two frequencies of its own, so each output's audio can be traced back to its
    // inputs.
    const int tones[kJoins][2] = {{300, 500}, {700, 900}, {1100, 1300}, {1500, 1700}};
    // Joins 2 and 3 write into the same folder, out2.
    const QString outs[kJoins] = {QStringLiteral("out0"), QStringLiteral("out1"), QStringLiteral("out2"),
                                  QStringLiteral("out2")};
    for (int j = 0; j < kJoins; ++j) {
        QVERIFY(dir.mkpath(outs[j]));
        for (int k = 0; k < 2; ++k)
            QVERIFY(MakeTone(dir.filePath(QStringLiteral("%1-%2.aac").arg(j).arg(k)), 3, tones[j][k]));
    }
    QTemporaryDir temp;
    // All four start before any is awaited, sharing one temporary folder, so they run side by
    // side.
    std::unique_ptr<Program> programs[kJoins];
    for (int j = 0; j < kJoins; ++j) {
        programs[j] = std::make_unique<Program>();
        programs[j]->start(work.path(),
                           {QStringLiteral("--join"), QStringLiteral("-o"), outs[j], QStringLiteral("%1-0.aac").arg(j),
                            QStringLiteral("%1-1.aac").arg(j)},
                           temp.path());
    }
    QStringList printed;
    QStringList said;
    for (auto &program : programs) {
        QVERIFY(program->finish());
        said << program->err();
        QVERIFY2(program->process.exitCode() == 0, qPrintable(said.last()));
        printed << QString::fromLocal8Bit(program->process.readAllStandardOutput()).trimmed();
    }
    // An output holds join j when its first tone makes up more than 0.8 of 0.2–2.8 s and its
    // second tone more than 0.8 of 3.2–5.8 s; both windows stay clear of the joint at 3 s.
    auto holds = [&](const QString &output, int j) {
        const QVector<float> mono = DecodedMono(output, kRate);
        return ToneShare(mono, kRate, 0.2, 2.8, tones[j][0]) > 0.8
            && ToneShare(mono, kRate, 3.2, 5.8, tones[j][1]) > 0.8;
    };
    for (int j = 0; j < 2; ++j)
        QVERIFY2(holds(dir.filePath(outs[j] + QStringLiteral("/joined.aac")), j), qPrintable(outs[j]));
    // Different printed paths mean both kept a file, the second named "joined (2).aac". The same
    // path means one replaced the other, so that file must be wholly one join's audio and one of
    // the two must report the replacement.
    if (printed[2] != printed[3]) {
        QVERIFY(holds(printed[2], 2) && holds(printed[3], 3));
        QCOMPARE(Names(dir.filePath(QStringLiteral("out2"))),
                 (QStringList{QStringLiteral("joined (2).aac"), QStringLiteral("joined.aac")}));
    } else {
        const QString shared = dir.filePath(QStringLiteral("out2/joined.aac"));
        QCOMPARE(printed[2], Shown(shared));
        QVERIFY(holds(shared, 2) || holds(shared, 3));
        QVERIFY(said[2].contains(QStringLiteral(": replaced ")) || said[3].contains(QStringLiteral(": replaced ")));
        QCOMPARE(Names(dir.filePath(QStringLiteral("out2"))), QStringList{QStringLiteral("joined.aac")});
    }
    // No join may leave anything in the shared temporary folder.
    QCOMPARE(Names(temp.path()), QStringList());
}

void TestJoinCli::signalStopsTheJoin_data()
{
    // On POSIX one row per signal; the expected exit status is derived from the signal's number.
    QTest::addColumn<int>("signal");
#ifdef Q_OS_UNIX
    QTest::newRow("Ctrl-C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
#else
    // A single row, so the case runs once on Windows and skips.
    QTest::newRow("Ctrl-C") << 0;
#endif
}

// A signal to the program's process group (as a terminal's Ctrl-C sends it)
// while the encoder runs: the join stops it, cleans up and keeps the earlier
// joined.aac.
void TestJoinCli::signalStopsTheJoin()
{
#ifdef Q_OS_WIN
    QSKIP("signals to a process group are POSIX's; Wine sends no console control event to a program without a "
          "console");
#else
    QFETCH(int, signal);
    QTemporaryDir work;
    const QString longTone = work.filePath(QStringLiteral("long.aac"));
    QVERIFY(QFile::copy(m_long, longTone));
    const QString output = work.filePath(QStringLiteral("joined.aac"));
    QVERIFY(WriteAll(output, "an earlier result"));

    Program program;
    // The same five-minute file twice keeps the encoder busy long enough to be caught at work.
    program.start(work.path(), {QStringLiteral("--join"), longTone, longTone});
    qint64 encoder = 0;
    // EncoderGroup is polled for up to 60 s until it reports a group above 0 for an encoder
    // working from this folder.
    QTRY_VERIFY_WITH_TIMEOUT((encoder = EncoderGroup(work.path())) > 0, 60000);
    QVERIFY(encoder != program.process.processId()); // a group of its own
    // A negative pid sends to the whole group whose id is the program's pid, as a terminal's
    // Ctrl-C does; the encoder is in another group, so the signal reaches it only through the
    // program.
    QCOMPARE(::kill(-pid_t(program.process.processId()), signal), 0);
    QVERIFY(program.finish());

    // Status 128 + N: 130 for SIGINT (2), 143 for SIGTERM (15), 129 for SIGHUP (1).
    QCOMPARE(program.process.exitCode(), 128 + signal);
    QVERIFY(program.err().endsWith(QStringLiteral("marrowtune: Joining stopped.\n")));
    // Signal 0 only tests for existence; -1 means no process is left in the encoder's group.
    QCOMPARE(::kill(-pid_t(encoder), 0), -1);
    QCOMPARE(ReadAll(output), QByteArray("an earlier result"));
    // Only the earlier joined.aac and the input are left: no partial output stays beside them.
    QCOMPARE(Names(work.path()), (QStringList{QStringLiteral("joined.aac"), QStringLiteral("long.aac")}));
    QVERIFY(Names(program.temp.path()).isEmpty());
#endif
}

// A program killed outright (no handler of its own runs) takes its encoder
// with it, and the window's next start removes what it left.
void TestJoinCli::killedProgramTakesItsEncoder()
{
    QTemporaryDir work;
    const QString longTone = work.filePath(QStringLiteral("long.aac"));
    QVERIFY(QFile::copy(m_long, longTone));
    Program killed;
    // Re-encoding: the encoder is still at work when the program is killed.
    killed.start(work.path(),
                 {QStringLiteral("--join"), QStringLiteral("--reencode"), longTone, longTone, longTone, longTone});
    // The encoders (of parts of the stream, one per core) are known by
    // their files in the join's folder in TEMP (on Windows by the program
    // they run from there).
    const QString encoderFolder = killed.temp.path();
    qint64 encoder = 0;
    QTRY_VERIFY_WITH_TIMEOUT((encoder = EncoderGroup(encoderFolder)) > 0, 60000);
    // No handler can run on this kill, so whatever stops the encoder cannot be the program's own
    // signal handling.
    killed.process.kill(); // SIGKILL; TerminateProcess on Windows
    QVERIFY(killed.process.waitForFinished(10000));
    // Gone, or a zombie that nobody in this container reaps: not running.
    const auto running = [&] {
        if (kWindows)
            return !GroupEnded(encoder);
        // /proc/<pid>/stat holds the name in parentheses, then a space and the state letter;
        // searching from the last ')' copes with a name that contains ')'. An empty read means the
        // process is gone, and "Z" marks a zombie, which is not running either.
        const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(encoder));
        return !stat.isEmpty() && stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
    };
    // At once, not at the end of its twenty minutes of audio.
    QTRY_VERIFY_WITH_TIMEOUT(!running(), 2000);

    // What it left (its folder, a hidden output) goes with the next join,
    // once the left folder is older than a starting join's could be.
    const QStringList left = QDir(killed.temp.path()).entryList({QStringLiteral("marrowtune-join-*")}, QDir::Dirs);
    // The killed run leaves exactly one join folder.
    QCOMPARE(left.size(), 1);
    QFile lock(QDir(killed.temp.path()).filePath(left.first() + QStringLiteral("/lock")));
    QVERIFY(lock.open(QIODevice::ReadWrite));
    // Setting the lock's time a minute back makes the folder count as left behind rather than in
    // use by a join that is just starting.
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    lock.close();
    QCOMPARE(Names(work.path()).size(), 2); // the hidden output beside long.aac

    // The window's start takes it away at once.
    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TEMP points the window at the killed run's folder, and the offscreen platform lets the
    // window start with no display.
    environment.insert(QStringLiteral("TEMP"), killed.temp.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    window.setProcessEnvironment(environment);
    window.start(QStringLiteral(MARROWTUNE_EXE), QStringList());
    const auto leftJoins = [&] {
        return QDir(killed.temp.path()).entryList({QStringLiteral("marrowtune-join-*")}, QDir::Dirs);
    };
    // The window has up to 60 s to remove the join folder and the hidden output beside long.aac.
    QTRY_VERIFY_WITH_TIMEOUT(leftJoins().isEmpty(), 60000);
    QCOMPARE(Names(work.path()), QStringList{QStringLiteral("long.aac")});
    window.kill();
    QVERIFY(window.waitForFinished(10000));
    // The killed window's own lock and inbox stay, for the next start to
    // find free.
    QVERIFY(QDir(QDir(killed.temp.path()).filePath(QStringLiteral("marrowtune-instance"))).removeRecursively());

    Program next;
    // The third argument reuses the killed run's temporary folder, which must end empty once this
    // join succeeds.
    next.start(work.path(), {QStringLiteral("--join"), m_a, m_b}, killed.temp.path());
    QVERIFY(next.finish());
    QCOMPARE(next.process.exitCode(), 0);
    QCOMPARE(Names(work.path()), (QStringList{QStringLiteral("joined.aac"), QStringLiteral("long.aac")}));
    QVERIFY(Names(killed.temp.path()).isEmpty());
}

// Programs may not run from a temporary folder mounted noexec: the join
// works from the user's cache folder instead, and says what to do when that
// cannot be used either.
void TestJoinCli::noexecTemporaryFolder()
{
#ifdef Q_OS_WIN
    QSKIP("noexec mounts are POSIX's");
#else
    QTemporaryDir work;
    const QString mountPoint = work.filePath(QStringLiteral("noexec"));
    QVERIFY(QDir().mkpath(mountPoint));
    // A 64 MB tmpfs mounted noexec; mounted() reports whether the mount took place, and without it
    // the case cannot run.
    const SmallDisk mount(mountPoint, QStringLiteral("noexec,size=64m"));
    if (!mount.mounted())
        QSKIP("mounting a tmpfs needs root (and a system that allows it)");
    const QString cache = work.filePath(QStringLiteral("cache"));

    Program program;
    // The third argument is the noexec folder used as TEMP, and the fourth is the cache folder the
    // join falls back to.
    program.start(work.path(), {QStringLiteral("--join"), m_a, m_b}, mountPoint, cache);
    QVERIFY(program.finish());
    QVERIFY2(program.process.exitCode() == 0, qPrintable(program.err()));
    QVERIFY(QFile::exists(work.filePath(QStringLiteral("joined.aac"))));
    QVERIFY(Names(mountPoint).isEmpty());
    QVERIFY(Names(cache + QStringLiteral("/marrowtune")).isEmpty());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(cache + QStringLiteral("/marrowtune")).constData(), &st), 0);
    // The fallback folder is made private to the user: permission bits 0700.
    QCOMPARE(st.st_mode & 0777, 0700u);

    // The cache folder on the same noexec file system: both are named.
    const QString noexecCache = QDir(mountPoint).filePath(QStringLiteral("cache"));
    Program second;
    second.start(work.path(), {QStringLiteral("--join"), m_a, m_b}, mountPoint, noexecCache);
    QVERIFY(second.finish());
    // With both places on noexec the join refuses: status 1 and an error naming the mount, the
    // cache folder and the advice to set TEMP.
    QCOMPARE(second.process.exitCode(), 1);
    const QString err = second.err();
    QVERIFY2(err.contains(mountPoint) && err.contains(noexecCache) && err.contains(QStringLiteral("set TEMP")),
             qPrintable(err));
#endif
}

// --reencode re-encodes inputs that could be copied; on a terminal one
// progress line tells the share written, rewritten in place, and ends before
// the messages.
void TestJoinCli::reencodingOnATerminal()
{
#ifdef Q_OS_WIN
    QSKIP("a pseudo-terminal is POSIX's");
#else
    QTemporaryDir work;
    const QString tone = work.filePath(QStringLiteral("tone.aac"));
    QVERIFY(MakeTone(tone, 90, 500));
    // A pseudo-terminal pair: the program writes its standard error to the terminal side, and the
    // reader drains the master side.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
    // Held here too, so that the reader ends only once we close it.
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(terminal >= 0);
    // Everything the program writes on the terminal, read as it comes (a
    // full terminal would hold the program up).
    QByteArray seen;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        // read on the master returns 0 or -1 once no descriptor of the terminal side is open,
        // which ends the loop.
        while ((n = ::read(master, buffer, sizeof buffer)) > 0)
            seen.append(buffer, n);
    });
    // The reader ends once no one has the terminal open any more.
    bool reading = true;
    // Runs once: std::exchange clears reading, so a second call returns at once. The order
    // matters: closing the terminal lets the reader reach the end, joining waits for the last
    // bytes, and only then is the master closed.
    auto endReading = [&] {
        if (!std::exchange(reading, false))
            return;
        ::close(terminal);
        reader.join();
        ::close(master);
    };
    // The guard runs endReading when a failing QVERIFY returns early, so the thread is never still
    // joinable when it is destroyed.
    const auto atExit = qScopeGuard(endReading);

    Program program;
    // The program's standard error goes to the terminal, so it sees a terminal and writes progress
    // lines.
    program.errorFd = terminal;
    program.start(work.path(),
                  {QStringLiteral("--join"), QStringLiteral("--reencode"), QStringLiteral("tone.aac"),
                   QStringLiteral("tone.aac")});
    QVERIFY(program.finish());
    const int exitCode = program.process.exitCode();
    // Reading is ended before seen is used, so the thread no longer appends to it.
    endReading();
    const QString text = QString::fromUtf8(seen);
    QVERIFY2(exitCode == 0, qPrintable(text));
    // Each progress update begins with a carriage return and the erase-line sequence ESC [K,
    // rewriting the same line in place.
    static const QRegularExpression share(
        QStringLiteral("\r\x1b\\[KJoining 2 file\\(s\\)\\.\\. please wait\\. (\\d+) %"));
    QStringList percents;
    for (auto it = share.globalMatch(text); it.hasNext();)
        percents << it.next().captured(1);
    // At least one progress line must appear. The expected ending has "\r\n" because the terminal
    // turns each newline into CR LF, and the erase sequence before "Done." clears the last
    // progress line.
    QVERIFY2(!percents.isEmpty(), qPrintable(text));
    // The line ends before the messages.
    QVERIFY2(text.endsWith(QStringLiteral("\r\x1b[Kmarrowtune: Done.\r\nmarrowtune: An AAC file, 0:03:00 long, "
                                          "re-encoded.\r\n")),
             qPrintable(text));
    const qint64 samples = DecodedSamples(work.filePath(QStringLiteral("joined.aac")));
    const qint64 input = DecodedSamples(tone);
    // Re-encoding 2 × 90 s adds one to two AAC frames of 1024 samples beyond the inputs: for an
    // input of N samples the output must lie in [2N + 1024, 2N + 2048).
    QVERIFY2(samples >= 2 * input + 1024 && samples < 2 * input + 2048, qPrintable(QString::number(samples)));
#endif
}

// A later start of the window (Open With, once per file) hands its files,
// made whole where they were named, to the window already open and ends at
// once; the first takes each start's files in the order of the starts.
void TestJoinCli::laterStartsHandTheirFilesToTheFirst()
{
    QTemporaryDir temp;
    QTemporaryDir work;
    // This process holds the instance in the folder that later starts find through their TEMP.
    SingleInstance first(QDir(temp.path()).filePath(QStringLiteral("marrowtune-instance")));
    QVERIFY(first.claim());
    QList<QStringList> arrived;
    // Each later start's files arrive in one signal and are appended, so arrived has one entry per
    // start, in order.
    connect(&first, &SingleInstance::pathsArrived, this, [&](const QStringList &paths) { arrived << paths; });
    first.listen();
    // Starts the program like a second window and returns its exit status. The QTRY macro returns
    // on failure, which compiles only in a function returning void, so it is wrapped in a lambda
    // called at once; while it waits it spins this event loop, which is how first receives the
    // files the child is waiting to hand over.
    const auto later = [&](const QStringList &arguments) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TEMP"), temp.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(work.path());
        program.start(QStringLiteral(MARROWTUNE_EXE), arguments);
        // It waits for the first to take its files: this loop is the first's.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 60000); }();
        // A crash gives -1, so only a normal exit with status 0 passes.
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    };
    const QString e = QDir(work.path()).filePath(QStringLiteral("e.mp3"));
    // Relative names, one holding a space, are expected back as absolute native paths in the
    // working folder.
    QCOMPARE(later({QStringLiteral("b.aac"), QStringLiteral("c d.m4a")}), 0);
    // A file URL is expected to arrive as the local path it names.
    QCOMPARE(later({QUrl::fromLocalFile(e).toString()}), 0);
    // Both starts have ended by now, but their files reach first through its event loop, so the
    // count is waited for.
    QTRY_COMPARE(arrived.size(), 2);
    const auto inWork = [&](const char *name) {
        return QDir::toNativeSeparators(QDir(work.path()).filePath(QString::fromLatin1(name)));
    };
    QCOMPARE(arrived[0], (QStringList{inWork("b.aac"), inWork("c d.m4a")}));
    QCOMPARE(arrived[1], QStringList{QDir::toNativeSeparators(e)});
}

MARROWTUNE_TEST_GUILESS_MAIN(TestJoinCli)
#include "tst_joincli.moc"
