/*
 * Checks, without a window or encoder, how chapter text is read, placed on a book and written
 * back, and how chapters come from titles, silences and intervals. Most cases run text through
 * ReadChapterList and then PlaceChapters, together with each input's start in the book and the
 * book's length. They compare the resulting chapters, flattened by Written into "ms title"
 * strings, and the problems list word for word. Other cases cover grouping by title, parsing
 * silencedetect output, and making chapters at silences or at fixed intervals.
 */
#include "base/ChapterList.h"
#include "base/ChapterSplit.h"
#include "base/ChapterTitles.h"
#include "join/SilenceFinder.h"
#include "support/TestMain.h"

#include <QtTest>

namespace {

// A chapter as the tables write it: "754500 Title" (its start in ms).
QStringList Written(const QList<Chapter> &chapters)
{
    // The title goes in through the last arg call, so a title holding "%1" or "%2" is put in after
    // every placeholder is filled and is never replaced itself; roundTrip depends on this.
    QStringList written;
    for (const Chapter &chapter : chapters)
        written << QStringLiteral("%1 %2").arg(chapter.startMs).arg(chapter.title);
    return written;
}

// A group as the tables write it: "first+count Title".
QStringList Written(const QList<TitleGroup> &groups)
{
    // first is the index of the group's first title and count is how many neighbours it spans, so
    // "2+3" covers titles 2, 3 and 4.
    QStringList written;
    for (const TitleGroup &group : groups)
        written << QStringLiteral("%1+%2 %3").arg(group.first).arg(group.count).arg(group.title);
    return written;
}

// Both are in milliseconds, like every start and length in these tests: a minute is 60000 ms and
// an hour is 3600000 ms.
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;

} // namespace

// Chapter lists and CUE sheets read, placed on a book and written back;
// chapters merged by their titles; chapters at silences and at intervals.
// No encoder, no window.
class TestChapters : public QObject
{
    Q_OBJECT

private slots:
    void placed_data();
    void placed();
    void cueSheetTitle();
    void roundTrip();
    void titleGroups_data();
    void titleGroups();
    void mergedChapters();
    void silencesParsed();
    void chaptersMade();
};

// inputStarts holds each input file's start on the book's timeline, and bookMs is the book's whole
// length. Lines in a problem are counted from the top of the text, blank and comment lines
// included.
void TestChapters::placed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<qint64>>("inputStarts");
    QTest::addColumn<qint64>("bookMs");
    QTest::addColumn<QStringList>("chapters");
    QTest::addColumn<QStringList>("problems");

    // A book of one input starting at 0, so list times and book times are the same.
    const QList<qint64> one{0};
    const qint64 twoHours = 2 * kHour;

    // The list's time forms.
    QTest::newRow("with hours and milliseconds")
        << QByteArray("00:00:00.000 Opening Credits\n00:12:34.500 Chapter 2\n01:02:03.004 Chapter 3\n") << one
        << twoHours << QStringList{"0 Opening Credits", "754500 Chapter 2", "3723004 Chapter 3"} << QStringList();
    // Worked example: "12:34,5" is minutes and seconds with a comma decimal, 12*60000+34500 =
    // 754500, so ",5" means half a second. "75:00" is 4500000, since minutes may pass 59 when no
    // hour is given. Indented "#" lines are comments, and a double space inside a title stays.
    QTest::newRow("short forms, comments and blank lines")
        << QByteArray("# From the publisher\n0:00 Intro\n\n12:34,5 Two  words\n1:02:03.25 Three\n"
                      "   # indented comment\n75:00 Four\n")
        << one << twoHours << QStringList{"0 Intro", "754500 Two  words", "3723250 Three", "4500000 Four"}
        << QStringList();
    QTest::newRow("without milliseconds") << QByteArray("00:00:00 A\n00:30:00 B\n") << one << twoHours
                                          << QStringList{"0 A", "1800000 B"} << QStringList();
    // A first entry after 0 is moved to 0 without a problem, so the book always has a chapter from
    // its start.
    QTest::newRow("a first chapter after the start begins at 0")
        << QByteArray("00:00:05.000 A\n00:10:00 B\n") << one << twoHours << QStringList{"0 A", "600000 B"}
        << QStringList();
    // The UTF-8 byte order mark and the CR of each CRLF are dropped, while quotes and non-ASCII
    // text in a title are kept as written.
    QTest::newRow("BOM and CRLF, titles kept whole")
        << QByteArray("\xEF\xBB\xBF"
                      "00:00:00.000 Prologue\r\n00:05:00.000 \xC3\x9C"
                      "ber \"Alles\" \xE2\x80\x94 Teil 1\r\n")
        << one << twoHours << QStringList{"0 Prologue", QStringLiteral("300000 Über \"Alles\" — Teil 1")}
        << QStringList();

    // What refuses a list: every fault named with its line.
    QTest::newRow("past the book's end")
        << QByteArray("# Chapters\n\n0:00:00 Prologue\n0:20:00 One\n0:40:00 Two\n1:00:00 Three\n1:12:00.000 Epilogue\n")
        << one << qint64(70 * kMinute) << QStringList{"0 Prologue", "1200000 One", "2400000 Two", "3600000 Three"}
        << QStringList{"line 7: 1:12:00.000 \"Epilogue\" is past the book's end (1:10:00.000)"};
    // An entry exactly at bookMs is refused just like one past it, and only that entry is dropped
    // from the chapters.
    QTest::newRow("at the book's end") << QByteArray("0:00 A\n10:00 B\n") << one << qint64(10 * kMinute)
                                       << QStringList{"0 A"}
                                       << QStringList{"line 2: 0:10:00.000 \"B\" is at the book's end (0:10:00.000)"};
    // The out-of-order entry stays in placed.chapters in the order it was read. Only its problem
    // makes the list not ok.
    QTest::newRow("out of order")
        << QByteArray("0:00 A\n20:00 B\n10:00 C\n30:00 D\n") << one << twoHours
        << QStringList{"0 A", "1200000 B", "600000 C", "1800000 D"}
        << QStringList{"line 3: 0:10:00.000 \"C\" is out of order: it starts before 0:20:00.000 \"B\" (line 2)"};
    // Titles with "%n" must appear verbatim in the message, so the message must not be built by
    // running arg over the titles.
    QTest::newRow("out of order, titles with % signs")
        << QByteArray("0:00 100%1 sure\n20:00 %2 B\n10:00 C %3\n") << one << twoHours
        << QStringList{"0 100%1 sure", "1200000 %2 B", "600000 C %3"}
        << QStringList{"line 3: 0:10:00.000 \"C %3\" is out of order: it starts before 0:20:00.000 \"%2 B\" (line 2)"};
    // Both entries at the same time are kept, and the problem names the earlier line.
    QTest::newRow("a time twice") << QByteArray("0:00 A\n20:00 B\n20:00.000 C\n") << one << twoHours
                                  << QStringList{"0 A", "1200000 B", "1200000 C"}
                                  << QStringList{"line 3: 0:20:00.000 \"C\" starts where \"B\" (line 2) starts"};
    // "1:75:00" fails because minutes over 59 are refused once hours are given, unlike "75:00"
    // above. "12:3" fails because seconds need two digits. Every bad line is reported, and the
    // remaining entries are still placed.
    QTest::newRow("a garbage line and a bad time")
        << QByteArray("0:00 A\nthis is not a chapter\n1:75:00 B\n12:3 C\n10:00 D\n") << one << twoHours
        << QStringList{"0 A", "600000 D"}
        << QStringList{"line 2: \"this is not a chapter\" cannot be read as a chapter",
                       "line 3: \"1:75:00\" is not a time (H:MM:SS.mmm)",
                       "line 4: \"12:3\" is not a time (H:MM:SS.mmm)"};
    // A byte that is not valid UTF-8 refuses its whole line, title and time alike.
    QTest::newRow("a line not in UTF-8") << QByteArray("0:00 A\n10:00 Caf\xE9\n") << one << twoHours
                                         << QStringList{"0 A"} << QStringList{"line 2: is not UTF-8 text"};
    QTest::newRow("nothing") << QByteArray("\n# only a comment\n") << one << twoHours << QStringList()
                             << QStringList{"the list names no chapters"};

    // The CHAPTERnn pairs.
    QTest::newRow("CHAPTERnn") << QByteArray(
        "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\nCHAPTER02=00:15:30.250\nchapter02name=The Road\n")
                               << one << twoHours << QStringList{"0 Intro", "930250 The Road"} << QStringList();
    QTest::newRow("CHAPTERnn faults") << QByteArray(
        "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\nCHAPTER01=00:01:00.000\nCHAPTER02=5 minutes\n"
        "CHAPTER03NAME=Lost\nTITLE=Book\n")
                                      << one << twoHours << QStringList{"0 Intro"}
                                      << QStringList{"line 3: CHAPTER01 is given again (first on line 1)",
                                                     "line 4: \"5 minutes\" is not a time (HH:MM:SS.mmm)",
                                                     "line 6: \"TITLE=Book\" cannot be read as a chapter",
                                                     "line 5: CHAPTER03NAME names a chapter without a CHAPTER03 time"};

    // CUE sheets: frames of 1/75 s, FILE entries over the book's inputs.
    QTest::newRow("CUE over one file") << QByteArray(
        "REM GENRE Audiobook\nPERFORMER \"A Reader\"\nTITLE \"The Book\"\nFILE \"book.mp3\" MP3\n"
        "  TRACK 01 AUDIO\n    TITLE \"Opening\"\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    TITLE Unquoted Title\n    INDEX 00 12:32:00\n    INDEX 01 12:34:37\n"
        "  TRACK 03 AUDIO\n    TITLE \"He said \"Go\"\"\n    INDEX 01 75:00:74\n")
                                       << one << twoHours
                                       << QStringList{"0 Opening", "754493 Unquoted Title", "4500987 He said \"Go\""}
                                       << QStringList();
    // CUE times are MM:SS:FF with 75 frames per second, rounded to the nearest ms. For example,
    // 12:34:37 is 754000 + 37*1000/75 ≈ 754493, and 75:00:74 is 4500000 + 986.67 ≈ 4500987. FILE
    // names may be quoted or bare with spaces.
    const QByteArray threeFiles("FILE \"01.mp3\" MP3\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                                "  TRACK 02 AUDIO\n    TITLE \"One, later\"\n    INDEX 01 05:00:00\n"
                                "FILE \"02.mp3\" MP3\n  TRACK 03 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:00:00\n"
                                "FILE 03 part.mp3 MP3\n  TRACK 04 AUDIO\n    TITLE \"Three\"\n    INDEX 01 02:30:15\n");
    // A time is added to the start of the input its FILE stands for. "Three" is 25 min + 2:30 +
    // 15/75 s = 1500000 + 150000 + 200 = 1650200.
    QTest::newRow("CUE over three files")
        << threeFiles << QList<qint64>{0, 10 * kMinute, 25 * kMinute} << qint64(40 * kMinute)
        << QStringList{"0 One", "300000 One, later", "600000 Two", "1650200 Three"} << QStringList();
    // With two inputs, the third FILE is refused at its line, and the tracks under it are dropped.
    QTest::newRow("CUE naming more files than the book has")
        << threeFiles << QList<qint64>{0, 10 * kMinute} << qint64(25 * kMinute)
        << QStringList{"0 One", "300000 One, later", "600000 Two"}
        << QStringList{"line 12: FILE \"03 part.mp3\" is file 3 of the sheet, but the book has only 2 files"};
    // File 1's length is the next input's start minus its own, here 4 min. A track at 5:00 inside
    // it is dropped, and "Two" then lands at 240000.
    QTest::newRow("CUE track past its file's end")
        << threeFiles << QList<qint64>{0, 4 * kMinute, 25 * kMinute} << qint64(40 * kMinute)
        << QStringList{"0 One", "240000 Two", "1650200 Three"}
        << QStringList{
               "line 7: 0:05:00.000 \"One, later\" is past the end of its file, the book's file 1 (0:04:00.000 long)"};
    // A sheet with a single FILE over a two-input book is read on the book's timeline, so 50:00:00
    // becomes 3000000 with no offset. A track without TITLE gets an empty title, written as "0 ".
    QTest::newRow("CUE of one file over two inputs: the book's time")
        << QByteArray("FILE \"book.m4b\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nTITLE \"B\"\n"
                      "INDEX 01 50:00:00\n")
        << QList<qint64>{0, 30 * kMinute} << qint64(60 * kMinute) << QStringList{"0 ", "3000000 B"} << QStringList();
    // The faults covered are a non-AUDIO track, a missing INDEX 01, 61 seconds, frame 75 (frames
    // run 0 to 74) and an unknown keyword. Track 04's missing index is reported after the line
    // faults, at its TRACK line.
    QTest::newRow("CUE faults") << QByteArray(
        "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"A\"\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\n"
        "INDEX 01 01:00:00\nTRACK 03 AUDIO\nTITLE \"C\"\nTRACK 04 AUDIO\nINDEX 01 03:61:00\n"
        "INDEX 01 04:00:75\nFROB 1\n")
                                << one << twoHours << QStringList{"0 A"}
                                << QStringList{"line 5: TRACK 02 is not audio",
                                               "line 7: TRACK 03 has no INDEX 01",
                                               "line 10: \"03:61:00\" is not a time (MM:SS:FF)",
                                               "line 11: \"04:00:75\" is not a time (MM:SS:FF)",
                                               "line 12: \"FROB 1\" cannot be read as a chapter",
                                               "line 9: TRACK 04 has no INDEX 01"};
}

void TestChapters::placed()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<qint64>, inputStarts);
    QFETCH(qint64, bookMs);
    QFETCH(QStringList, chapters);
    QFETCH(QStringList, problems);

    const PlacedChapters placed = PlaceChapters(ReadChapterList(text), inputStarts, bookMs);
    QCOMPARE(placed.problems, problems);
    QCOMPARE(Written(placed.chapters), chapters);
    // ok() must be true exactly when no problem was reported, even when some chapters survive.
    QCOMPARE(placed.ok(), problems.isEmpty());
}

// A CUE sheet's own title is the book's, not a chapter's.
void TestChapters::cueSheetTitle()
{
    // The TITLE before any TRACK is the sheet's, so it becomes bookTitle and never an entry.
    const ChapterListRead read = ReadChapterList("PERFORMER \"A Reader\"\nTITLE \"The Book\"\nFILE \"a.mp3\" MP3\n"
                                                 "TRACK 01 AUDIO\nTITLE \"One\"\nINDEX 01 00:00:00\n");
    QCOMPARE(read.bookTitle, QStringLiteral("The Book"));
    QCOMPARE(read.entries.size(), 1);
    QCOMPARE(read.entries[0].title, QStringLiteral("One"));
}

// What is written reads back as it was: a list to the millisecond, a CUE
// sheet to half a frame of 1/75 s (as whole milliseconds: 7).
void TestChapters::roundTrip()
{
    // The edge cases are 20 ms, exactly 1.5 frames, so on a frame's half; "%" placeholders, quotes
    // and non-ASCII in titles; an empty title; a title starting with "#" that must not read back
    // as a comment; and a start of 133199999 ms, over 36 hours.
    const QList<Chapter> chapters{{0, QStringLiteral("Opening")},
                                  {20, QStringLiteral("On a frame's half, %1 %2")},
                                  {754501, QStringLiteral("He said \"Go\", and went")},
                                  {3723004, QStringLiteral("Ünïcødé — ✓")},
                                  {3723999, QString()},
                                  {36 * kHour + 59 * kMinute + 59999, QStringLiteral("# not a comment")}};
    const qint64 bookMs = 40 * kHour;

    // The list form must be detected as Times from the written text alone and read back exact to
    // the millisecond.
    const ChapterListRead list = ReadChapterList(WriteChapterList(chapters));
    QCOMPARE(list.form, ChapterListForm::Times);
    const PlacedChapters fromList = PlaceChapters(list, {0}, bookMs);
    QCOMPARE(fromList.problems, QStringList());
    QCOMPARE(Written(fromList.chapters), Written(chapters));

    // The file name carries quotes of its own, so the FILE line must write them so they read back
    // whole.
    const QByteArray sheet = WriteCueSheet(chapters, QStringLiteral("The \"Best\" Book.m4b"));
    const ChapterListRead cue = ReadChapterList(sheet);
    QCOMPARE(cue.form, ChapterListForm::Cue);
    QCOMPARE(cue.files.size(), 1);
    QCOMPARE(cue.files[0].name, QStringLiteral("The \"Best\" Book.m4b"));
    const PlacedChapters fromCue = PlaceChapters(cue, {0}, bookMs);
    QCOMPARE(fromCue.problems, QStringList());
    QCOMPARE(fromCue.chapters.size(), chapters.size());
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        QCOMPARE(fromCue.chapters[i].title, chapters[i].title);
        // Half a frame is 1000/75/2 ≈ 6.67 ms, so 7 whole milliseconds bounds any rounding.
        QVERIFY2(
            qAbs(fromCue.chapters[i].startMs - chapters[i].startMs) <= 7,
            qPrintable(QStringLiteral("%1 read back as %2").arg(chapters[i].startMs).arg(fromCue.chapters[i].startMs)));
    }
}

void TestChapters::titleGroups_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("groups");

    // A part suffix such as "(1/2)" is stripped from a group's title. "Chapter 3" alone forms the
    // group 5+1.
    QTest::newRow("8 tracks of 4 chapters")
        << QStringList{"Chapter 1 (1/2)", "Chapter 1 (2/2)", "Chapter 2 (1/3)", "Chapter 2 (2/3)",
                       "Chapter 2 (3/3)", "Chapter 3",       "Chapter 4 (1/2)", "Chapter 4 (2/2)"}
        << QStringList{"0+2 Chapter 1", "2+3 Chapter 2", "5+1 Chapter 3", "6+2 Chapter 4"};
    // Each of these part spellings, and the bare title, joins one group of nine.
    QTest::newRow("every way to number a part")
        << QStringList{"Chapter 3 (1/4)",         "Chapter 3 [2]",          "Chapter 3 - Part 3",
                       "Chapter 3 / 4",           "Chapter 3 - 5",          "Chapter 3, Part 6",
                       "Chapter 3 (Part 7 of 9)", "Chapter 3 \u2013 pt. 8", "Chapter 3"}
        << QStringList{"0+9 Chapter 3"};
    // Identical titles join even with no part number.
    QTest::newRow("the same title") << QStringList{"Intro", "Intro", "Story"} << QStringList{"0+2 Intro", "2+1 Story"};
    // Numbers that belong to the title stay apart: "Chapter 3-1" and "Chapter 3-2" are not taken
    // as parts, unlike "Chapter 3 - 5" above.
    QTest::newRow("chapters' own numbers")
        << QStringList{"Chapter 1", "Chapter 2", "Part 1", "Part 2", "Chapter 3-1", "Chapter 3-2"}
        << QStringList{"0+1 Chapter 1", "1+1 Chapter 2",   "2+1 Part 1",
                       "3+1 Part 2",    "4+1 Chapter 3-1", "5+1 Chapter 3-2"};
    // A group of one keeps its title whole, suffix included.
    QTest::newRow("the same part of different chapters") << QStringList{"Chapter 1 (1/2)", "Chapter 2 (1/2)"}
                                                         << QStringList{"0+1 Chapter 1 (1/2)", "1+1 Chapter 2 (1/2)"};
    // Only runs of neighbours join; a title in between splits them.
    QTest::newRow("not neighbours") << QStringList{"Chapter 3 (1/2)", "Interlude", "Chapter 3 (2/2)"}
                                    << QStringList{"0+1 Chapter 3 (1/2)", "1+1 Interlude", "2+1 Chapter 3 (2/2)"};
    // A title that is only a part number is not stripped down to nothing.
    QTest::newRow("nothing but part numbers") << QStringList{"(1/2)", "(2/2)"} << QStringList{"0+1 (1/2)", "1+1 (2/2)"};
}

void TestChapters::titleGroups()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, groups);
    QCOMPARE(Written(GroupByTitle(titles)), groups);
}

void TestChapters::mergedChapters()
{
    const QList<Chapter> tracks{{0, QStringLiteral("Chapter 1 (1/2)")},
                                {1000, QStringLiteral("Chapter 1 (2/2)")},
                                {2000, QStringLiteral("Chapter 2")}};
    // A merged chapter takes its first member's start and the title without its suffix.
    QCOMPARE(Written(MergeByTitle(tracks)), (QStringList{"0 Chapter 1", "2000 Chapter 2"}));
}

// The encoder's messages as a silencedetect run leaves them: other lines
// between, a start before 0, the filter's "%g" numbers, a silence still open
// at the end.
void TestChapters::silencesParsed()
{
    // The negative start is clamped to 0. 58.5004 s becomes 58500 and 61.4996 s becomes 61500, so
    // seconds round to the nearest ms. Progress and header lines are skipped, and the silence
    // still open at 177 s closes at the given length, 180020.
    const QString messages =
        QStringLiteral("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'book.m4b':\n"
                       "  Duration: 00:03:00.02, start: 0.000000, bitrate: 130 kb/s\n"
                       "  silencedetect:default -> Stream #0:0 (pcm_s16le)\n"
                       "[silencedetect @ 0x55d5c3c0] silence_start: -0.00133333\n"
                       "[silencedetect @ 0x55d5c3c0] silence_end: 2.5 | silence_duration: 2.50133\n"
                       "[silencedetect @ 0x55d5c3c0] silence_start: 58.5004\n"
                       "[silencedetect @ 0x55d5c3c0] silence_end: 61.4996 | silence_duration: 2.99923\n"
                       "size=N/A time=00:01:00.00 bitrate=N/A speed= 800x    \n"
                       "[silencedetect @ 0x55d5c3c0] silence_start: 177\n");
    QCOMPARE(ParseSilences(messages, 180020), (QList<Silence>{{0, 2500}, {58500, 61500}, {177000, 180020}}));
    // "%g" may print exponent notation; 1e-05 s rounds to 0.
    QCOMPARE(ParseSilences(QStringLiteral("[silencedetect @ 0x1] silence_start: 1e-05\n"
                                          "[silencedetect @ 0x1] silence_end: 3 | silence_duration: 3\n"),
                           10000),
             (QList<Silence>{{0, 3000}}));
}

void TestChapters::chaptersMade()
{
    // Silences that open and close the book make no chapter.
    const QList<Silence> silences{{0, 2500}, {58500, 61500}, {118000, 122000}, {177000, 180000}};
    QCOMPARE(Written(ChaptersAtSilences(silences, 180000)),
             (QStringList{"0 Chapter 1", "60000 Chapter 2", "120000 Chapter 3"}));
    QCOMPARE(Written(ChaptersAtSilences({}, 180000)), QStringList{"0 Chapter 1"});

    QCOMPARE(Written(ChaptersEvery(30 * kMinute, 70 * kMinute)),
             (QStringList{"0 Chapter 1", "1800000 Chapter 2", "3600000 Chapter 3"}));
    // No chapter is made at the book's end itself: 60 min over 30 min gives only 0 and 1800000. An
    // interval of 0 gives the single opening chapter.
    QCOMPARE(Written(ChaptersEvery(30 * kMinute, 60 * kMinute)), (QStringList{"0 Chapter 1", "1800000 Chapter 2"}));
    QCOMPARE(Written(ChaptersEvery(0, 60 * kMinute)), QStringList{"0 Chapter 1"});
}

// A main that needs no GUI, since these tests open no window.
MARROWTUNE_TEST_GUILESS_MAIN(TestChapters)
#include "tst_chapters.moc"
