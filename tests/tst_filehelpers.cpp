/*
 * Tests path and folder helpers together with two tables that other code looks rows up in. Paths
 * go through NormalizePath, the file-kind checks and ListFiles. A list of input files goes through
 * FolderCover, which picks a picture from the folders they sit in. NaturalSort is checked on
 * mixed-case names with numbers. The output format and book field tables are walked row by row to
 * catch a duplicated value or a broken lookup. Each file-based test builds its files with touch in
 * its own QTemporaryDir, so no state passes between tests.
 */
#include "base/AppError.h"
#include "base/BookFields.h"
#include "base/FileHelpers.h"
#include "base/FolderCover.h"
#include "base/OutputFormats.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class TestFileHelpers : public QObject
{
    Q_OBJECT

private slots:
    void normalizePath_data();
    void normalizePath();
    void pathTests_data();
    void pathTests();
    void listFilesWildcards_data();
    void listFilesWildcards();
    void listFilesOrderAndKinds();
    void listFilesMissingFolderFails();
    void naturalOrder();
    void folderCover_data();
    void folderCover();
    void outputFormatRows();
    void bookFieldRows();

private:
    // Creates an empty file at path, or truncates an existing one; the file is closed when f
    // leaves scope.
    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
};

void TestFileHelpers::normalizePath_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Each case is run twice, once as written and once with every backslash turned into a slash.
    // Inside a path, a doubled separator becomes one, and a run of three or four becomes two. A
    // leading pair is kept, and a leading triple becomes a pair.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {R"(C:\Music\\a.aac)", R"(C:\Music\a.aac)"},
        {R"(\\server\share\\a.aac)", R"(\\server\share\a.aac)"},
        {R"(\\\server\a.aac)", R"(\\server\a.aac)"},
        {R"(C:\x\\\a.aac)", R"(C:\x\\a.aac)"},
        {R"(C:\x\\\\a.aac)", R"(C:\x\\a.aac)"},
        {R"(\music\\a.aac)", R"(\music\a.aac)"},
        {R"(C:\\a.aac)", R"(C:\a.aac)"},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString in = QString::fromLatin1(c.in), out = QString::fromLatin1(c.out);
        QTest::newRow(qPrintable(QStringLiteral("backslash ") + in)) << in << out;
        QString slashIn = in, slashOut = out;
        slashIn.replace(QLatin1Char('\\'), QLatin1Char('/'));
        slashOut.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QTest::newRow(qPrintable(QStringLiteral("slash ") + slashIn)) << slashIn << slashOut;
    }
}

void TestFileHelpers::normalizePath()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // The separator is taken from the texts themselves, so the slash variants pass '/'; the empty
    // case has none and gets '/'.
    const QChar sep = input.contains(QLatin1Char('\\')) || expected.contains(QLatin1Char('\\')) ? QLatin1Char('\\')
                                                                                                : QLatin1Char('/');
    QCOMPARE(NormalizePath(input, sep), expected);
}

// A fifo and a device count as existing by date even though neither is an existing file. A missing
// path and the empty text count as nothing.
void TestFileHelpers::pathTests_data()
{
    // Where each path points: "file" a regular file held open for writing by
    // another program, "folder" (with or without a trailing separator), "fifo"
    // (would block a reader for ever), a device, nothing, the empty text.
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<bool>("isExistingFile");
    QTest::addColumn<bool>("existsByDate");
    QTest::newRow("file") << "file" << false << true << true;
    QTest::newRow("folder") << "folder" << true << false << true;
    QTest::newRow("folder with separator") << "folder/" << true << false << true;
    QTest::newRow("root") << "/" << true << false << true;
    QTest::newRow("fifo") << "fifo" << false << false << true;
    QTest::newRow("device") << "/dev/null" << false << false << true;
    QTest::newRow("missing") << "missing" << false << false << false;
    QTest::newRow("empty") << "" << false << false << false;
}

void TestFileHelpers::pathTests()
{
    QFETCH(QString, what);
    QFETCH(bool, isFolder);
    QFETCH(bool, isExistingFile);
    QFETCH(bool, existsByDate);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.aac"));
    touch(file);
    // The second handle keeps the file open for appending while all three checks run on it.
    QFile writer(file);
    QVERIFY(writer.open(QIODevice::Append));
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // The fifo is created with mode 0600 and is never opened here.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // A "folder" row becomes the temporary folder plus whatever follows that word, so "folder/"
    // gets a trailing separator. "/", "/dev/null" and "" are used as they stand.
    QString path = what;
    if (what == QLatin1String("file"))
        path = file;
    else if (what.startsWith(QLatin1String("folder")))
        path = dir.path() + what.mid(6);
    else if (what == QLatin1String("fifo"))
        path = fifo;
    else if (what == QLatin1String("missing"))
        path = dir.filePath(QStringLiteral("missing.aac"));

    QCOMPARE(IsFolder(path), isFolder);
    QCOMPARE(IsExistingFile(path), isExistingFile);
    QCOMPARE(FileExistsByDate(path), existsByDate);
}

void TestFileHelpers::listFilesWildcards_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    // Matching ignores case, includes names starting with a dot, and lets "*.*" match a name with
    // no extension. The folder named folder.aac is never listed.
    QTest::newRow("every file") << "*.*" << QStringList{".hidden.aac", "a.AAC", "b.aac", "noext", "song.mp3"};
    QTest::newRow("star") << "*" << QStringList{".hidden.aac", "a.AAC", "b.aac", "noext", "song.mp3"};
    QTest::newRow("extension any case") << "*.aac" << QStringList{".hidden.aac", "a.AAC", "b.aac"};
    QTest::newRow("upper pattern") << "*.AAC" << QStringList{".hidden.aac", "a.AAC", "b.aac"};
    QTest::newRow("question mark") << "?.aac" << QStringList{"a.AAC", "b.aac"};
    QTest::newRow("nothing matches") << "*.wav" << QStringList{};
}

void TestFileHelpers::listFilesWildcards()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    for (const char *name : {"a.AAC", "b.aac", ".hidden.aac", "song.mp3", "noext"})
        touch(dir.filePath(QString::fromLatin1(name)));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.aac")));
    QCOMPARE(ListFiles(dir.path(), pattern), expected);
    // A trailing separator on the folder must not change the result.
    QCOMPARE(ListFiles(dir.path() + QLatin1Char('/'), pattern), expected);
}

// The listing comes back in natural, case-insensitive order. A symbolic link to a regular file is
// listed, but the fifo is left out despite matching *.aac.
void TestFileHelpers::listFilesOrderAndKinds()
{
    QTemporaryDir dir;
    for (const char *name : {"track10.aac", "Track2.aac", "track1.aac", "track02b.aac"})
        touch(dir.filePath(QString::fromLatin1(name)));
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.aac"))).constData(), 0600), 0);
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("track1.aac")), dir.filePath(QStringLiteral("link.aac"))));
    QCOMPARE(ListFiles(dir.path(), QStringLiteral("*.aac")),
             (QStringList{"link.aac", "track1.aac", "Track2.aac", "track02b.aac", "track10.aac"}));
}

void TestFileHelpers::listFilesMissingFolderFails()
{
    // ListFiles must throw AppError for a folder that is not there. QFAIL is reached only if
    // nothing is thrown, and other exception types pass through uncaught.
    try {
        ListFiles(QStringLiteral("/nonexistent/folder"), QStringLiteral("*.*"));
        QFAIL("listing a missing folder must fail");
    } catch (const AppError &e) {
        QCOMPARE(e.number(), int(AppError::PathNotFound));
        QVERIFY(e.description().contains(QStringLiteral("/nonexistent/folder")));
    }
}

void TestFileHelpers::folderCover_data()
{
    // The rows show the choice order. A picture named cover, in any case, wins over other
    // pictures, and folder wins over front. A lone unnamed picture is taken only in the files' own
    // folder, and two unnamed pictures give none. Hidden names, other picture kinds and a second
    // extension never count. When the files sit in disc subfolders, the first file's folder is
    // searched before the folder they share.
    QTest::addColumn<QStringList>("files");  // made in a temporary folder
    QTest::addColumn<QStringList>("inputs"); // the book's files among them
    QTest::addColumn<QString>("cover");      // "" for none
    const QStringList one{"book/a.mp3", "book/b.mp3"};
    const QStringList discs{"book/cd1/a.mp3", "book/cd2/b.mp3"};
    QTest::newRow("cover, in any case, before other pictures")
        << QStringList{"book/a.mp3", "book/b.mp3", "book/back.png", "book/Cover.JPEG"} << one << "book/Cover.JPEG";
    QTest::newRow("folder before front") << QStringList{"book/a.mp3", "book/b.mp3", "book/front.png", "book/folder.jpg"}
                                         << one << "book/folder.jpg";
    QTest::newRow("the only picture") << QStringList{"book/a.mp3", "book/b.mp3", "book/scan.png"} << one
                                      << "book/scan.png";
    QTest::newRow("two pictures, neither named")
        << QStringList{"book/a.mp3", "book/b.mp3", "book/x.png", "book/y.jpg"} << one << "";
    QTest::newRow("hidden, another kind or another extension")
        << QStringList{"book/a.mp3", "book/b.mp3", "book/.cover.jpg", "book/cover.gif", "book/cover.jpg.txt"} << one
        << "";
    QTest::newRow("named, in the folder the discs share")
        << QStringList{"book/cd1/a.mp3", "book/cd2/b.mp3", "book/cover.png"} << discs << "book/cover.png";
    QTest::newRow("a lone picture there is not taken")
        << QStringList{"book/cd1/a.mp3", "book/cd2/b.mp3", "book/scan.png"} << discs << "";
    QTest::newRow("the first file's folder first")
        << QStringList{"book/cd1/a.mp3", "book/cd1/front.jpg", "book/cd2/b.mp3", "book/cover.png"} << discs
        << "book/cd1/front.jpg";
}

void TestFileHelpers::folderCover()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, inputs);
    QFETCH(QString, cover);
    QTemporaryDir dir;
    for (const QString &file : std::as_const(files)) {
        // Each file's parent folders are made first, so the disc rows get book/cd1 and book/cd2.
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(file).path()));
        touch(dir.filePath(file));
    }
    QStringList paths;
    for (const QString &input : std::as_const(inputs))
        paths << dir.filePath(input);
    // An empty cover column means FolderCover must return a null QString, not the folder's path.
    QCOMPARE(FolderCover(paths), cover.isEmpty() ? QString() : dir.filePath(cover));
}

void TestFileHelpers::naturalOrder()
{
    // Case is ignored and digit runs compare by value. So "b009" sorts just after "B9" and before
    // "b9x", and "b10" comes last.
    QStringList names{"b10", "B9", "a", "b9x", "A1", "b009"};
    NaturalSort(names);
    QCOMPARE(names, (QStringList{"a", "A1", "B9", "b009", "b9x", "b10"}));
}

// A row added to the formats' table must stay apart from the others: its word
// names it alone on the command line and in the setting, its output name and
// menu item are its own, and only an MP4 file can hold chapters.
void TestFileHelpers::outputFormatRows()
{
    // Each set collects the values of rows already seen, so a row is checked against every earlier
    // row before its own values are added.
    QSet<QString> words, extensions, menuNames;
    for (const OutputFormatInfo &format : OutputFormats()) {
        const QString word = format.word;
        QVERIFY2(!words.contains(word), qPrintable(word));
        QVERIFY2(!extensions.contains(format.extension), qPrintable(word));
        QVERIFY2(!menuNames.contains(format.menuName), qPrintable(word));
        words << word;
        extensions << format.extension;
        menuNames << format.menuName;
        // The word must lead back to this row's format, and the format back to this row's word.
        QCOMPARE(FormatFromWord(word), std::optional<OutputFormat>(format.format));
        QCOMPARE(FormatInfo(format.format).word, format.word);
        // A row with chapters must be an MP4 row, and an MP4 row must name a muxer.
        QVERIFY2(format.mp4 || !format.chapters, qPrintable(word));
        QVERIFY2(!format.mp4 || !format.muxer.isEmpty(), qPrintable(word));
    }
    // The setting's word is matched exactly, as it is written.
    QCOMPARE(FormatFromWord(u"M4B"), std::nullopt);
    QCOMPARE(FormatFromWord(u""), std::nullopt);
}

// A row added to the book's fields must stay apart from the others: its
// member, option, dialog field and written tags are its own, and the
// details' comparison sees it.
void TestFileHelpers::bookFieldRows()
{
    QSet<QString> names, objectNames, labels, written;
    // The pointers to members are kept in a list to catch two rows bound to the same BookDetails
    // field.
    QList<QString BookDetails::*> members;
    for (const BookFieldInfo &field : BookFields()) {
        const QString name = field.name;
        QVERIFY2(!names.contains(name), qPrintable(name));
        QVERIFY2(!members.contains(field.member), qPrintable(name));
        QVERIFY2(!objectNames.contains(field.objectName), qPrintable(name));
        QVERIFY2(!labels.contains(field.label), qPrintable(name));
        names << name;
        members << field.member;
        objectNames << field.objectName;
        labels << field.label;
        // This compares addresses, so it holds only if BookFieldByName returns a pointer into the
        // same stored rows that BookFields() walks.
        QCOMPARE(BookFieldByName(name), &field);
        QVERIFY2(!field.readKeys.isEmpty() && !field.writtenKeys.isEmpty(), qPrintable(name));
        // A written tag key may belong to one row only, across the whole table.
        for (const QLatin1String key : field.writtenKeys) {
            QVERIFY2(!written.contains(key), qPrintable(key));
            written << key;
        }
        QVERIFY2(!field.valueName.isEmpty() && !BookFieldHelp(field).isEmpty(), qPrintable(name));
        BookDetails changed;
        // Only this row's field is set, through its member pointer, so the inequality proves that
        // BookDetails comparison looks at that field.
        changed.*field.member = QStringLiteral("x");
        QVERIFY2(changed != BookDetails(), qPrintable(name));
    }
    // An option's name alone, and only the text fields'.
    QCOMPARE(BookFieldByName(u"--title"), nullptr);
    QCOMPARE(BookFieldByName(u"cover"), nullptr);
}

MARROWTUNE_TEST_GUILESS_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
