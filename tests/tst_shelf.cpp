/*
 * Tests making one audiobook per book folder of a chapter tree: which folder names count as discs,
 * how FindBooks groups and orders the files, the command-line --books run as a separate process, a
 * ShelfRun stopped part-way and run again, and the shelf window opened from MainWindow. Chapters
 * are made with ffmpeg and outputs are read back with ffprobe, so the checks see what other
 * players see. makeShelf builds one tree of three books, one of them with a damaged file, which
 * both the command-line and window tests make into books.
 */
#include "joblist/BookShelf.h"
#include "join/JoinFixtures.h"
#include "join/ProgramRun.h"
#include "join/OutputMark.h"
#include "join/ShelfRun.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedEnvironment.h"
#include "support/TestEnv.h"
#include "window/MainWindow.h"
#include "window/ShelfWindow.h"

#include "base/ProgramLife.h"
#include "support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace JoinFixtures;

namespace {

// Codec arguments for chapters that the join copies rather than re-encodes.
const QStringList kAac{QStringLiteral("-c:a"), QStringLiteral("aac")};

// Chapters the join re-encodes: MP3, as most shelves hold them, where the
// tests' ffmpeg makes MP3; else FLAC (the Windows test tools make no MP3).
struct Reencoded
{
    QString extension;
    QStringList codec;
};
// Probed once and kept in a static, so every chapter and every Re name in one run use the same
// kind.
const Reencoded &ReencodedChapters()
{
    static const Reencoded kind = HasEncoder(QStringLiteral("libmp3lame"))
        ? Reencoded{QStringLiteral(".mp3"), {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}}
        : Reencoded{QStringLiteral(".flac"), {QStringLiteral("-c:a"), QStringLiteral("flac")}};
    return kind;
}

// name, with the re-encoded chapters' extension.
QString Re(const QString &name)
{
    // For example, Re("Gamma/02") is "Gamma/02.mp3" when libmp3lame is there, else
    // "Gamma/02.flac".
    return name + ReencodedChapters().extension;
}

// What ffprobe reads of a file: as other players see it.
QString Probed(const QStringList &arguments)
{
    QProcess ffprobe;
    // Only errors are printed besides the requested output.
    ffprobe.start(QStringLiteral("ffprobe"), QStringList{QStringLiteral("-v"), QStringLiteral("error")} + arguments);
    // A probe that runs over a minute or exits non-zero gives a marker text that no expected value
    // matches.
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return QStringLiteral("(ffprobe failed)");
    // (Lines end with "\r\n" on Windows.)
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).remove(QLatin1Char('\r')).trimmed();
}

QString Tag(const QString &path, const QString &key)
{
    // nw=1:nk=1 prints bare values with no section wrappers or key names, one per line.
    return Probed({QStringLiteral("-show_entries"), QStringLiteral("format_tags=") + key, QStringLiteral("-of"),
                   QStringLiteral("default=nw=1:nk=1"), path});
}

QStringList ChapterTitles(const QString &path)
{
    // One title per chapter in the file's order; empty lines are dropped.
    return Probed({QStringLiteral("-show_entries"), QStringLiteral("chapter_tags=title"), QStringLiteral("-of"),
                   QStringLiteral("default=nw=1:nk=1"), path})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A tagged sound: title and album as a ripper writes them.
bool MakeChapter(const QString &path, int frequency, const QString &title, const QString &album = QString(),
                 const QStringList &codec = {}, double seconds = 1)
{
    // An empty codec means the re-encoded kind; tags are added after the codec arguments.
    QStringList tags = codec.isEmpty() ? ReencodedChapters().codec : codec;
    if (!title.isEmpty())
        tags << QStringLiteral("-metadata") << QStringLiteral("title=") + title;
    // An album also adds a fixed artist, which the tests read back as the book's author.
    if (!album.isEmpty())
        tags << QStringLiteral("-metadata") << QStringLiteral("album=") + album << QStringLiteral("-metadata")
             << QStringLiteral("artist=Ann Author");
    // The parent folder is made first; false if either step fails.
    return QDir().mkpath(QFileInfo(path).path()) && MakeSound(path, seconds, frequency, 44100, 1, tags);
}

struct Run
{
    // Stays -1 when the program did not finish, so a status check fails.
    int status = -1;
    QString out, err;
};

// The real program, as a user runs it.
Run MakeBooks(const QStringList &arguments)
{
    ProgramRun program(QStringLiteral(MARROWTUNE_EXE));
    // Started in the test's current folder with the arguments as a user types them.
    program.start(QDir::currentPath(), arguments);
    Run run;
    if (!program.finish())
        return run;
    run.status = program.process.exitCode();
    run.out = QString::fromLocal8Bit(program.process.readAllStandardOutput());
    run.err = program.err();
    return run;
}

} // namespace

class TestShelf : public QObject
{
    Q_OBJECT

private slots:
    void discFolderNames_data();
    void discFolderNames();
    void booksOfATree();
    void eachBookMadeOrFailedAlone();
    void stoppedShelfResumes();
    void windowMakesTheTickedBooks();

private:
    // Three books: discs, a cover picture, a damaged file.
    QString makeShelf(const QTemporaryDir &dir);
};

// The rows allow any case, a space, underscore or hyphen before the number, and text after it; a
// number alone, a disc word with no number, or a longer word such as Partridge are not discs.
void TestShelf::discFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("disc");
    QTest::newRow("CD1") << "CD1" << true;
    QTest::newRow("cd 2") << "cd 2" << true;
    QTest::newRow("Disc_03") << "Disc_03" << true;
    QTest::newRow("DISK-4") << "DISK-4" << true;
    QTest::newRow("Part 5 - The Return") << "Part 5 - The Return" << true;
    QTest::newRow("a book named after a CD") << "CD Collection" << false;
    QTest::newRow("a number alone") << "2" << false;
    QTest::newRow("Partridge 1") << "Partridge 1" << false;
    // Letters right after the number still make a disc folder here.
    QTest::newRow("CD12b is no disc 12") << "CD12b" << true;
}

void TestShelf::discFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, disc);
    QCOMPARE(IsDiscFolderName(name), disc);
}

// Which folders are books, which files each holds, in which order.
void TestShelf::booksOfATree()
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    const QStringList files{
        "Saga/CD 10/01.mp3",     "Saga/CD 2/01.mp3",    "Saga/CD1/01.mp3", "Saga/CD1/02.mp3", // discs by number
        "Saga/cover.jpg",                                                                     // not audio
        "Author/Book 10/a.mp3",  "Author/Book 9/a.mp3",                                       // a series: two books
        "Lone/intro.mp3",        "Lone/Part 1/01.mp3",                                        // own files, then a part
        "Lone/Extras/bonus.mp3",                                                              // a book of its own
        "Empty/notes.txt",
    };
    for (const QString &file : files) {
        QVERIFY(root.mkpath(QFileInfo(root.filePath(file)).path()));
        QVERIFY(WriteAll(root.filePath(file), "x"));
    }
    ScriptedDialogs dialogs;
    ProgramLife life;
    // Folders holding no audio, such as Empty, yield no book.
    const Shelf shelf = FindBooks(dialogs, life, dir.path(), QStringLiteral("test"));
    QStringList found;
    for (const ShelfBook &book : shelf.books) {
        QStringList names;
        for (const QString &file : book.files)
            names << root.relativeFilePath(file);
        found << book.name + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    // Books come in path order with numbers compared by value (Book 9 before Book 10, CD 2 before
    // CD 10); a book's own files come before its part folder's, and a nested non-disc folder
    // follows its parent as a book of its own.
    QCOMPARE(found,
             (QStringList{
                 "Book 9: Author/Book 9/a.mp3",
                 "Book 10: Author/Book 10/a.mp3",
                 "Lone: Lone/intro.mp3, Lone/Part 1/01.mp3",
                 "Extras: Lone/Extras/bonus.mp3",
                 "Saga: Saga/CD1/01.mp3, Saga/CD1/02.mp3, Saga/CD 2/01.mp3, Saga/CD 10/01.mp3",
             }));
    // The cover and the notes file are counted as skipped, not as books.
    QCOMPARE(shelf.skipped.pictures, 1);
    QCOMPARE(shelf.skipped.documents, 1);
}

QString TestShelf::makeShelf(const QTemporaryDir &dir)
{
    const QDir root(dir.filePath(QStringLiteral("shelf")));
    // Ripped from two CDs, tagged with the book's name.
    const bool alpha = MakeChapter(root.filePath(Re("Alpha/CD1/01")), 300, "Arrival", "The Alpha Saga")
        && MakeChapter(root.filePath(Re("Alpha/CD1/02")), 400, "Battle", "The Alpha Saga")
        && MakeChapter(root.filePath(Re("Alpha/CD2/01")), 500, "Coda", "The Alpha Saga");
    // Untagged AAC chapters (copied) and the folder's cover.
    const bool beta = MakeChapter(root.filePath("Beta Book/01.m4a"), 600, QString(), QString(), kAac)
        && MakeChapter(root.filePath("Beta Book/02.m4a"), 700, QString(), QString(), kAac)
        && QProcess::execute(QStringLiteral("ffmpeg"),
                             {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:s=32x32", "-frames:v", "1",
                              root.filePath("Beta Book/cover.jpg")})
            == 0;
    // A damaged second file.
    const bool gamma = MakeChapter(root.filePath(Re("Gamma/01")), 800, "One", "Gamma")
        && WriteAll(root.filePath(Re("Gamma/02")), QByteArray(20000, '\x5a'));
    // An empty path tells the caller that building the tree failed.
    return alpha && beta && gamma ? root.path() : QString();
}

void TestShelf::eachBookMadeOrFailedAlone()
{
    QTemporaryDir dir;
    const QString shelf = makeShelf(dir);
    QVERIFY(!shelf.isEmpty());
    const QString out = dir.filePath(QStringLiteral("books"));
    const QString alpha = QDir(out).filePath(QStringLiteral("The Alpha Saga.m4b"));
    const QString beta = QDir(out).filePath(QStringLiteral("Beta Book.m4b"));

    Run run = MakeBooks({QStringLiteral("--books"), shelf, QStringLiteral("--output"), out});
    // Status 1 because one of the three books failed; the other two are still made.
    QVERIFY2(run.status == 1, qPrintable(run.err));
    QCOMPARE(Names(out), (QStringList{QStringLiteral("Beta Book.m4b"), QStringLiteral("The Alpha Saga.m4b")}));
    // Standard output has one line per made book.
    QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
    // The failure names the book's folder and its damaged file.
    QVERIFY2(run.err.contains(QStringLiteral("FAILED: ") + QDir::toNativeSeparators(QDir(shelf).filePath("Gamma")))
                 && run.err.contains(Re("02")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("3 books: 2 made, 0 already there, 1 failed")), qPrintable(run.err));
    // The discs in order, the tags' title and author; the folder's name and
    // cover where the files give none.
    QCOMPARE(ChapterTitles(alpha), (QStringList{"Arrival", "Battle", "Coda"}));
    QCOMPARE(Tag(alpha, QStringLiteral("artist")), QStringLiteral("Ann Author"));
    QCOMPARE(Tag(beta, QStringLiteral("title")), QStringLiteral("Beta Book"));
    QCOMPARE(ChapterTitles(beta), (QStringList{"01", "02"}));
    // Beta's folder cover became a picture stream in its book.
    QVERIFY(Probed({"-show_entries", "stream=codec_name", "-of", "default=nw=1:nk=1", beta}).contains("mjpeg"));
    const qint64 alphaSamples = DecodedSamples(alpha);
    // Three one-second chapters at 44100 Hz: about 132300 samples, give or take 2048.
    QVERIFY2(std::abs(alphaSamples - 3 * 44100) < 2048, qPrintable(QString::number(alphaSamples)));

    // Again: the books made are not made again.
    const QMap<QString, QByteArray> before = Snapshot(out);
    // -o is the short form of --output.
    run = MakeBooks({QStringLiteral("--books"), shelf, QStringLiteral("-o"), out});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("3 books: 0 made, 2 already there, 1 failed")), qPrintable(run.err));
    // Byte for byte the same outputs: nothing was rewritten.
    QCOMPARE(Snapshot(out), before);

    // A changed input makes its book again, and only that book.
    QVERIFY(MakeChapter(QDir(shelf).filePath("Beta Book/02.m4a"), 900, QString(), QString(), kAac, 2));
    run = MakeBooks({QStringLiteral("--books"), shelf, QStringLiteral("-o"), out});
    QVERIFY2(run.err.contains(QStringLiteral("3 books: 1 made, 1 already there, 1 failed")), qPrintable(run.err));
    // Only the remade book is printed on standard output.
    QCOMPARE(run.out.trimmed(), QDir::toNativeSeparators(beta));
    const qint64 betaSamples = DecodedSamples(beta);
    // A copy keeps its inputs' whole frames: a few more samples than the seconds.
    QVERIFY2(std::abs(betaSamples - 3 * 44100) < 4096, qPrintable(QString::number(betaSamples)));
    // With --no-clobber a changed book keeps its output.
    QVERIFY(MakeChapter(QDir(shelf).filePath("Beta Book/02.m4a"), 950, QString(), QString(), kAac, 1));
    const QByteArray made = ReadAll(beta);
    // -n is the short form of --no-clobber.
    run = MakeBooks({QStringLiteral("--books"), shelf, QStringLiteral("-o"), out, QStringLiteral("-n")});
    QVERIFY2(run.err.contains(QStringLiteral("kept: ")), qPrintable(run.err));
    QCOMPARE(ReadAll(beta), made);
}

// A run stopped while its books are made leaves only whole books; the next
// run makes what is missing.
void TestShelf::stoppedShelfResumes()
{
    QTemporaryDir dir;
    const QDir root(dir.filePath(QStringLiteral("shelf")));
    // Four books of two 20-second chapters each, given as ShelfItems rather than found by
    // FindBooks.
    QList<ShelfItem> books;
    for (int b = 0; b < 4; ++b) {
        ShelfItem book;
        book.folder = root.filePath(QStringLiteral("Book %1").arg(b + 1));
        for (int c = 0; c < 2; ++c) {
            book.files << QDir(book.folder).filePath(Re(QString::number(c + 1)));
            QVERIFY(MakeChapter(book.files.last(), 300 + 100 * b + 10 * c, QString(), QString(), {}, 20));
        }
        books << book;
    }
    const ScriptedEnvironment environment;
    // The temporary folder's names before the runs, to show that no run leaves files behind.
    const QStringList temporary = Names(TestEnv::tempDir());
    ShelfOptions options;
    options.join.format = OutputFormat::M4b;
    options.jobs = 1;
    // Both runs below start from the books as Look and Place left them.
    ShelfRun::Look(books, environment.probeModuleFolder());
    ShelfRun::Place(books, options);

    // Everything in a book's folder except its chapters counts as output.
    const auto outputs = [&] {
        QStringList made;
        for (const ShelfItem &book : books) {
            for (const QString &name : Names(book.folder)) {
                if (!name.endsWith(ReencodedChapters().extension))
                    made << name;
            }
        }
        return made;
    };
    {
        ShelfRun run(books, options, environment);
        // Stopped once the second book is being made.
        run.run([&] {
            const QList<ShelfItem> now = run.books();
            return now[1].state == ShelfItem::State::Running && now[1].share > 0;
        });
        int made = 0;
        for (const ShelfItem &book : run.books()) {
            QVERIFY(book.state == ShelfItem::State::Made || book.state == ShelfItem::State::Stopped);
            made += book.state == ShelfItem::State::Made;
            // Each book that is not Made has no output file.
            QCOMPARE(QFileInfo::exists(book.output), book.state == ShelfItem::State::Made);
        }
        QVERIFY(made < 4);
        QCOMPARE(outputs().size(), made);
        QCOMPARE(Names(TestEnv::tempDir()), temporary);
    }
    // Built from the same books, so the second run finds what the first one made.
    ShelfRun again(books, options, environment);
    again.run({});
    int made = 0;
    for (const ShelfItem &book : again.books()) {
        // Books finished before the stop are UpToDate, the rest are Made now.
        QVERIFY(book.state == ShelfItem::State::Made || book.state == ShelfItem::State::UpToDate);
        made += book.state == ShelfItem::State::Made;
        // Two 20-second chapters: about 40 * 44100 = 1764000 samples.
        QVERIFY(std::abs(DecodedSamples(book.output) - 40 * 44100) < 2048);
    }
    // At least one book was left unmade by the stop, so at least one is made now.
    QVERIFY(made >= 1);
    QCOMPARE(outputs().size(), 4);
    QCOMPARE(Names(TestEnv::tempDir()), temporary);
}

// The window lists the books found, makes those left ticked, shows what
// became of each, and a closing window asks before it stops them.
void TestShelf::windowMakesTheTickedBooks()
{
    QTemporaryDir dir;
    const QString shelf = makeShelf(dir);
    QVERIFY(!shelf.isEmpty());
    ScriptedDialogs dialogs;
    ScriptedEnvironment environment;
    ProgramLife life;
    MainWindow window(dialogs, environment, life);
    dialogs.folderAnswers << shelf;
    // The action's folder picker takes the queued shelf path and opens the shelf window.
    window.findChild<QAction *>(QStringLiteral("MakeBooksAction"))->trigger();
    auto *books = window.findChild<ShelfWindow *>(QStringLiteral("ShelfWindow"));
    QVERIFY(books);
    auto *table = books->findChild<QTableWidget *>(QStringLiteral("ShelfTable"));
    // One row per book, including Gamma with its damaged file.
    QCOMPARE(table->rowCount(), 3);
    const auto row = [table](int r) {
        QStringList cells;
        // Every column but the last, which holds each book's outcome.
        for (int c = 0; c < table->columnCount() - 1; ++c)
            cells << table->item(r, c)->text();
        return cells.join(QLatin1Char('|'));
    };
    // Name, author, chapter count, length and whether a cover was found; Beta has no author, Alpha
    // no cover.
    QCOMPARE(row(0), QStringLiteral("The Alpha Saga|Ann Author|3|0:00:03|No"));
    QCOMPARE(row(1), QStringLiteral("Beta Book||2|0:00:02|Yes"));
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Gamma"));

    // Gamma left out: the other two are made into their own folders.
    table->item(2, 0)->setCheckState(Qt::Unchecked);
    auto *start = books->findChild<QPushButton *>(QStringLiteral("ShelfStart"));
    QTest::mouseClick(start, Qt::LeftButton);
    auto *report = books->findChild<QLabel *>(QStringLiteral("ShelfReport"));
    QCOMPARE(report->text(), QStringLiteral("2 made, 0 already there, 0 failed."));
    QVERIFY(table->item(0, 5)->text().startsWith(QStringLiteral("Made: An M4B audiobook of 3 chapters")));
    QCOMPARE(table->item(2, 5)->text(), QStringLiteral("Left out"));
    // The window makes each book inside its own folder.
    QVERIFY(QFileInfo::exists(QDir(shelf).filePath(QStringLiteral("Alpha/The Alpha Saga.m4b"))));
    QVERIFY(QFileInfo::exists(QDir(shelf).filePath(QStringLiteral("Beta Book/Beta Book.m4b"))));
    QVERIFY(!QFileInfo::exists(QDir(shelf).filePath(QStringLiteral("Gamma/Gamma.m4b"))));

    // Ticked again: Gamma fails alone, the others are already made.
    table->item(2, 0)->setCheckState(Qt::Checked);
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(report->text(), QStringLiteral("0 made, 2 already there, 1 failed."));
    // Gamma's outcome names its damaged file.
    QVERIFY2(table->item(2, 5)->text().contains(Re("02")), qPrintable(table->item(2, 5)->text()));

    // Closed while it makes books: asked, and stopped on Yes.
    QVERIFY(QFile::remove(QDir(shelf).filePath(QStringLiteral("Alpha/The Alpha Saga.m4b"))));
    // The close question is answered Yes from this queue.
    dialogs.questionAnswers << true;
    QTimer closer;
    // Every 5 ms the timer checks; once the window reports running it stops itself and closes the
    // window.
    QObject::connect(&closer, &QTimer::timeout, books, [books, &closer] {
        if (books->running()) {
            closer.stop();
            books->close();
        }
    });
    closer.start(5);
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(dialogs.texts(ScriptedDialogs::Question).join(QString()).contains(QStringLiteral("Books are being made")));
    // Retried until the window is gone after the stop.
    QTRY_VERIFY(!window.findChild<ShelfWindow *>(QStringLiteral("ShelfWindow")));
}

// Ends as the program does: on Windows a process whose worker threads made
// books could wait for good in the C++ runtime's detach handlers.
MARROWTUNE_TEST_MAIN(TestShelf)
#include "tst_shelf.moc"
