/*
 * Tests the folder-add button. Most cases build a throwaway folder tree, queue scripted answers
 * for the extension prompt and the folder picker, click the button on a fresh window, and compare
 * the list's items in order. The cases cover breadth-first natural ordering, extension matching,
 * skipped tilde and hidden entries, symbolic-link loops, unsafe folder names, the busy state, the
 * saved settings, and unreadable or vanished folders. The permission case runs this same
 * executable again as a child process. main checks an environment variable before anything else,
 * and when it is set, main only adds that folder and prints the result instead of running the test
 * slots.
 */
#include "base/AppInfo.h"
#include "base/Settings.h"
#include "joblist/FolderWalk.h"
#include "joblist/JobListModel.h"
#include "support/WindowFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Environment variable that switches main into child mode. Its value is the folder the child adds.
const char kAsUserVariable[] = "MARROWTUNE_FOLDER_ADD_AS_USER";

// Creates an empty file, making any missing parent folders first. If the file cannot be opened,
// the whole run aborts, so no comparison ever runs on a half-built tree.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
}

// A relative path may hold '/', so "sub1/deep/d.aac" creates sub1 and sub1/deep before the file
// itself.
void makeFiles(const QString &root, const QStringList &relativePaths)
{
    for (const QString &rel : relativePaths)
        touch(root + QLatin1Char('/') + rel);
}

// Keeps the given order, so each expected list is written in the exact order the walk must
// produce.
QStringList under(const QString &root, const QStringList &relativePaths)
{
    QStringList paths;
    for (const QString &rel : relativePaths)
        paths << root + QLatin1Char('/') + rel;
    return paths;
}

// Runs "Add All AAC File(s) In Folder" on a fresh window with the given
// answers and returns the list's items.
QStringList addFolder(ScriptedDialogs &dialogs, const QString &extension, const QString &folder)
{
    // Each call builds a new window, so no items or state carry over between calls. The dialogs
    // object belongs to the caller, so its record of shown dialogs can be inspected after the
    // window is gone.
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    // Answers are used in the order they are asked for: the text answer goes to the extension
    // prompt, then the folder answer goes to the picker.
    dialogs.textAnswers << extension;
    dialogs.folderAnswers << folder;
    // The button is found by its object name and clicked with the mouse, which goes through its
    // connection instead of calling the slot directly as later tests do.
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("PushButton4")), Qt::LeftButton);
    // The texts are read while the window still exists, because the window is destroyed on return.
    return window.list().texts();
}

} // namespace

class TestFolderAdd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void extensions_data();
    void extensions();
    void bookFolder_data();
    void bookFolder();
    void dialogSelectionInNaturalOrder();
    void hiddenStartingFolderIsWalked();
    void linksAreWalkedOnce();
    void unsafeFolderNames_data();
    void unsafeFolderNames();
    void busyWhileWalking();
    void cancelAndSettings();
    void permissionDeniedFolderPassedOver();
    void vanishedFolderReported();
    void composedPaths_data();
    void composedPaths();
};

void TestFolderAdd::init()
{
    // Runs before every test function, so each test starts from default settings;
    // cancelAndSettings relies on this to see "aac" as the prompt's default.
    TestEnv::resetSettings();
}

void TestFolderAdd::extensions_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("expected");

    // Breadth-first: the picked folder's files, then its subfolders' (natural
    // order), then one level deeper. Tilde and hidden files never show, nor does
    // anything inside a hidden subfolder.
    QTest::newRow("aac") << "aac"
                         << QStringList{"A.AAC",      "b.aac",       "track2.aac",      "track10.aac",     "sub1/c.aac",
                                        "sub2/e.aac", "Sub10/g.aac", "sub1/deep/d.aac", "sub2/x/deep2.aac"};
    // "*" gives the same list as "aac" because the only audio in this tree is AAC; the .txt files
    // are not audio.
    QTest::newRow("all audio") << "*" << QStringList{"A.AAC",      "b.aac",       "track2.aac",      "track10.aac",     "sub1/c.aac",
                                                     "sub2/e.aac", "Sub10/g.aac", "sub1/deep/d.aac", "sub2/x/deep2.aac"};
    // An extension asked for by name is taken, audio or not.
    QTest::newRow("txt any case") << "TXT" << QStringList{"notes.txt", "sub1/c.TXT"};
    // No match leaves the list empty, and extensions() then expects a third dialog, the message
    // that other audio exists.
    QTest::newRow("no match") << "wav" << QStringList{};
}

void TestFolderAdd::bookFolder_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("expected");
    // A message holds %1, which bookFolder replaces with the picked folder before comparing.
    QTest::addColumn<QString>("message"); // "": none

    // Natural order reads digit runs as numbers, so "9 Chapter" comes before "10 Chapter", and the
    // two formats are interleaved. The root's files come before those in extras/.
    const QStringList chapters{"1 Chapter.mp3", "2 Chapter.m4a", "3 Chapter.mp3", "9 Chapter.m4a", "10 Chapter.mp3",
                               "extras/1 Bonus.m4a", "extras/2 Bonus.mp3"};
    QTest::newRow("all audio") << "*" << chapters << "";
    // An empty answer and a whitespace-only answer both mean all audio, like "*".
    QTest::newRow("nothing typed") << "" << chapters << "";
    QTest::newRow("blank answer") << "  " << chapters << "";
    QTest::newRow("two extensions") << "mp3 m4a" << chapters << "";
    QTest::newRow("with commas, other order") << "M4A,mp3" << chapters << "";
    QTest::newRow("one of them") << "m4a" << QStringList{"2 Chapter.m4a", "9 Chapter.m4a", "extras/1 Bonus.m4a"} << "";
    // nfo is not audio, but it is named explicitly, so it is added; cover.jpg, pdf, m3u and cue
    // files never appear in the "*" rows.
    QTest::newRow("asked by name") << "nfo" << QStringList{"book.nfo"} << "";
    // The default answer in a folder without AAC: said, not silently nothing.
    QTest::newRow("default finds nothing")
        << "aac" << QStringList{}
        << "No files added: no aac files are in this folder or below it, but it holds other audio (m4a, mp3):"
           "\r\r%1\r\rEnter * to add all its audio.";
}

// A book as downloaded: numbered chapters in two formats beside its cover,
// notes and playlists, which are not audio.
void TestFolderAdd::bookFolder()
{
    QFETCH(QString, extension);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The files are created out of order, so a correct result shows that the code sorts them and
    // does not rely on creation order.
    makeFiles(dir.path(), {"10 Chapter.mp3", "9 Chapter.m4a", "3 Chapter.mp3", "2 Chapter.m4a", "1 Chapter.mp3",
                           "cover.jpg", "book.nfo", "book.pdf", "book.m3u", "book.cue", "~1 Chapter.mp3",
                           "extras/2 Bonus.mp3", "extras/1 Bonus.m4a", "extras/back.png"});

    ScriptedDialogs dialogs;
    QCOMPARE(addFolder(dialogs, extension, dir.path()), under(dir.path(), expected));
    const QList<ScriptedDialogs::Shown> messages = dialogs.ofKind(ScriptedDialogs::Message);
    // Exactly one message when the row names one, otherwise none.
    QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(messages.first().text, message.arg(dir.path()));
    // Error reports are kept apart from messages, and none may appear even when nothing was added.
    QVERIFY(dialogs.errorReports().isEmpty());
}

// Qt's own file dialog (no platform dialog on a plain X desktop) answers a
// multi-selection in its own order; the list takes it in natural order.
void TestFolderAdd::dialogSelectionInNaturalOrder()
{
    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    const QString folder = QStringLiteral("/books/Tale");
    // Plain text order would put "Chapter 10" before "Chapter 2"; the expected list has 1, 2, 9,
    // 10, 11.
    const QStringList picked{folder + "/Chapter 1.mp3", folder + "/Chapter 10.mp3", folder + "/Chapter 11.m4a",
                             folder + "/Chapter 2.m4a", folder + "/Chapter 9.mp3"};
    dialogs.fileAnswers << picked;
    window.form.PushButton1_Click();
    QCOMPARE(window.list().texts(),
             (QStringList{folder + "/Chapter 1.mp3", folder + "/Chapter 2.m4a", folder + "/Chapter 9.mp3",
                          folder + "/Chapter 10.mp3", folder + "/Chapter 11.m4a"}));
}

void TestFolderAdd::extensions()
{
    QFETCH(QString, extension);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // The tree holds tilde files, a hidden file, a hidden folder with a subfolder, a hidden folder
    // inside a visible one, and a folder holding only a hidden file. Sub10 sorts after sub2, so
    // folder order here ignores letter case as well as reading numbers.
    makeFiles(dir.path(),
              {"b.aac", "A.AAC", "notes.txt", "~lock.aac", "~lock.txt", ".secret.aac", "track10.aac", "track2.aac",
               "sub1/c.aac", "sub1/c.TXT", "sub1/deep/d.aac", "sub2/e.aac", "sub2/x/deep2.aac", "Sub10/g.aac",
               ".hidden/h.aac", ".hidden/inner/i.aac", "sub2/.cache/k.aac", "empty/.keep"});

    ScriptedDialogs dialogs;
    QCOMPARE(addFolder(dialogs, extension, dir.path()), under(dir.path(), expected));
    // The prompt and the picker; for an empty result, the message that the
    // folder holds other audio.
    QCOMPARE(dialogs.shown.size(), expected.isEmpty() ? 3 : 2);
}

void TestFolderAdd::hiddenStartingFolderIsWalked()
{
    QTemporaryDir dir;
    // The picked folder is itself hidden. The hidden-folder rule applies only to folders met below
    // it, so .deeper is still skipped.
    const QString picked = dir.filePath(QStringLiteral(".config"));
    makeFiles(picked, {"own.aac", "inner/below.aac", ".deeper/skipped.aac"});
    ScriptedDialogs dialogs;
    QCOMPARE(addFolder(dialogs, QStringLiteral("aac"), picked), under(picked, {"own.aac", "inner/below.aac"}));
}

void TestFolderAdd::linksAreWalkedOnce()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    makeFiles(root, {"one.aac", "a/two.aac"});
    makeFiles(outside, {"three.aac"});
    // Two links back up the tree (endless without the once-only rule), a second
    // name for a folder already met, and a link out of the tree.
    QVERIFY(QFile::link(root, root + QStringLiteral("/a/up")));
    // "." relative to a/ points back at a; b is a relative link to a, so it is a second name for
    // the same folder.
    QVERIFY(QFile::link(QStringLiteral("."), root + QStringLiteral("/a/self")));
    QVERIFY(QFile::link(QStringLiteral("a"), root + QStringLiteral("/b")));
    QVERIFY(QFile::link(outside, root + QStringLiteral("/ext")));

    ScriptedDialogs dialogs;
    // Files reached through a link are listed under the link's path, e.g. ext/three.aac. The links
    // up, self and b add nothing because their targets were already walked.
    QCOMPARE(addFolder(dialogs, QStringLiteral("aac"), root), under(root, {"one.aac", "a/two.aac", "ext/three.aac"}));
    QVERIFY(dialogs.errorReports().isEmpty());
}

void TestFolderAdd::unsafeFolderNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("walked");
    QTest::newRow("question mark") << QByteArray("what?") << true;
    QTest::newRow("accented") << QByteArray("caf\xc3\xa9") << true;
    QTest::newRow("invalid UTF-8") << QByteArray("bad\xff") << false;
    QTest::newRow("tab") << QByteArray("tab\there") << false;
    QTest::newRow("DEL") << QByteArray("del\x7f") << false;
    QTest::newRow("C1 control") << QByteArray("c1\xc2\x85") << false;
}

void TestFolderAdd::unsafeFolderNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, walked);
    // First checks the name test directly, then checks that the walk agrees with it.
    QCOMPARE(HasUnsafeCharacter(name), !walked);

    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("plain.aac")));
    const QByteArray folder = QFile::encodeName(dir.path()) + '/' + name;
    // The folder is created from raw bytes, so names that are not valid UTF-8 can still exist.
    // Mode 0755 lets the walk enter it.
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    FILE *file = std::fopen((folder + "/x.aac").constData(), "w");
    QVERIFY(file);
    std::fclose(file);
    // Qt cannot name a folder whose name is not valid UTF-8, so remove it by its bytes.
    const auto cleanup = qScopeGuard([&] {
        ::unlink((folder + "/x.aac").constData());
        ::rmdir(folder.constData());
    });

    ScriptedDialogs dialogs;
    // plain.aac is always added; the file inside the odd folder is added only when its name
    // passes. Root files come before subfolder contents.
    QStringList expected{dir.filePath(QStringLiteral("plain.aac"))};
    if (walked)
        expected << QFile::decodeName(folder + "/x.aac");
    QCOMPARE(addFolder(dialogs, QStringLiteral("aac"), dir.path()), expected);
}

void TestFolderAdd::busyWhileWalking()
{
    QTemporaryDir dir;
    makeFiles(dir.path(), {"a.aac", "sub/b.aac"});
    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    // This item is cleared by the timer's Clear List, so its absence at the end shows that the
    // clear happened mid-walk.
    window.list().append(QStringLiteral("before"));
    dialogs.textAnswers << QStringLiteral("aac");
    dialogs.folderAnswers << dir.path();

    // Runs at the walk's first yield.
    bool busyMeanwhile = false;
    // A zero-delay timer fires only when the event loop runs, so it catches the form in its busy
    // state.
    QTimer::singleShot(0, &form, [&] {
        busyMeanwhile = form.isBusy();
        form.PushButton6_Click(); // "Clear List" works while busy too
        window.list().append(QStringLiteral("added meanwhile"));
    });
    form.PushButton4_Click();

    QVERIFY(busyMeanwhile);
    // The mouse pointer is back to 0 once the walk ends.
    QCOMPARE(form.mousePointer(), 0);
    // The item added during the walk stays in front, and the walk's results are appended after it.
    QCOMPARE(window.list().texts(), QStringList({"added meanwhile"}) + under(dir.path(), {"a.aac", "sub/b.aac"}));
}

void TestFolderAdd::cancelAndSettings()
{
    QTemporaryDir dir;
    makeFiles(dir.path(), {"a.aac", "b.txt"});
    // A sentinel that tells a missing setting apart from a stored empty string, which the
    // empty-answer step checks.
    const QString absent = QStringLiteral("<absent>");
    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    auto click = [&] { form.PushButton4_Click(); };

    // Cancel at the prompt: nothing saved, no picker, no items.
    click();
    QCOMPARE(dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown prompt = dialogs.shown.first();
    QCOMPARE(prompt.kind, ScriptedDialogs::TextInput);
    QCOMPARE(prompt.title, ApplicationTitle());
    QCOMPARE(prompt.text,
             QStringLiteral("Enter file extension to load:\r\r(aac, mp3 or m4a; several at once as \"mp3 m4a\"; "
                            "* or nothing for all audio)"));
    // The prompt's default answer comes from the fresh settings.
    QCOMPARE(prompt.extra, QStringLiteral("aac"));
    QCOMPARE(ReadSetting(QStringLiteral("Extension"), absent), absent);

    // Cancel in the picker: the extension is kept, the folder is not.
    dialogs.clear();
    // A text answer but no folder answer: the picker is cancelled after the extension has already
    // been saved.
    dialogs.textAnswers << QStringLiteral("txt");
    click();
    QCOMPARE(ReadSetting(QStringLiteral("Extension"), absent), QStringLiteral("txt"));
    QCOMPARE(ReadSetting(QStringLiteral("LastFolder"), absent), absent);
    const QList<ScriptedDialogs::Shown> browse = dialogs.ofKind(ScriptedDialogs::BrowseFolder);
    QCOMPARE(browse.size(), 1);
    QCOMPARE(browse.first().title, QStringLiteral("Please select folder:"));
    // With no saved LastFolder, the picker opens with an empty start folder.
    QCOMPARE(browse.first().text, QString());
    QCOMPARE(window.list().count(), 0);

    // A pick: remembered, and the next prompt and picker start from the answers.
    dialogs.clear();
    dialogs.textAnswers << QStringLiteral("txt");
    dialogs.folderAnswers << dir.path();
    click();
    QCOMPARE(window.list().texts(), QStringList{dir.filePath(QStringLiteral("b.txt"))});
    QCOMPARE(ReadSetting(QStringLiteral("LastFolder"), absent), dir.path());
    dialogs.clear();
    // No answers again: the prompt now offers "txt", the saved extension, as its default.
    click();
    QCOMPARE(dialogs.shown.first().extra, QStringLiteral("txt"));
    QCOMPARE(dialogs.ofKind(ScriptedDialogs::TextInput).size(), 1); // the emptied answer ends the click

    // Nothing typed is an answer of its own, kept as the next prompt's text.
    dialogs.clear();
    // An empty answer is saved as an empty string, not left absent, and the picker still opens.
    dialogs.textAnswers << QString();
    click();
    QCOMPARE(ReadSetting(QStringLiteral("Extension"), absent), QString());
    QCOMPARE(dialogs.ofKind(ScriptedDialogs::BrowseFolder).size(), 1);

    // The picker's start folder is read from the store before every browse.
    WriteSetting(QStringLiteral("LastFolder"), QStringLiteral("/elsewhere"));
    dialogs.clear();
    dialogs.textAnswers << QStringLiteral("aac");
    click();
    QCOMPARE(dialogs.ofKind(ScriptedDialogs::BrowseFolder).first().text, QStringLiteral("/elsewhere"));
    QVERIFY(dialogs.errorReports().isEmpty());
}

// Root reads every folder whatever its mode, so the walk runs in a child of
// this program as an unprivileged user; the child prints what it added.
void TestFolderAdd::permissionDeniedFolderPassedOver()
{
    // mkdtemp needs a writable array and replaces the trailing X's in place.
    char base[] = "/tmp/marrowtune-denied-XXXXXX";
    QVERIFY(::mkdtemp(base));
    const QString root = QString::fromLocal8Bit(base);
    // mkdtemp makes the folder with mode 0700, and the unprivileged child must be able to enter
    // it.
    QCOMPARE(::chmod(base, 0755), 0);
    makeFiles(root,
              {"a.aac", "locked/x.aac", "locked/inner/y.aac", "open/b.aac", "open/shut/z.aac", "open/deeper/c.aac"});
    // Mode 0 on a folder at the top and on one nested inside an open folder; neither one nor
    // anything inside them may be listed.
    for (const char *locked : {"locked", "open/shut"})
        QCOMPARE(::chmod(QFile::encodeName(root + QLatin1Char('/') + QLatin1String(locked)).constData(), 0), 0);
    // Modes are restored first, because a non-root removeRecursively cannot enter a mode-0 folder.
    const auto cleanup = qScopeGuard([&] {
        for (const char *locked : {"locked", "open/shut"})
            ::chmod(QFile::encodeName(root + QLatin1Char('/') + QLatin1String(locked)).constData(), 0755);
        QDir(root).removeRecursively();
    });

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kAsUserVariable), root);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(env);
    const QString self = QCoreApplication::applicationFilePath();
    // As root, setpriv drops to nobody and nogroup and clears supplementary groups before running
    // this executable. Otherwise the current user is already subject to the folder modes.
    if (::geteuid() == 0)
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                     QStringLiteral("--clear-groups"), self});
    else
        child.start(self, {});
    // Two-minute limit; on timeout the process error is shown.
    QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(err));

    const QStringList lines =
        QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Denied folders are passed over silently: the child's last line must report zero error
    // reports.
    QCOMPARE(lines, under(root, {"a.aac", "open/b.aac", "open/deeper/c.aac"}) << QStringLiteral("reports: 0"));
}

void TestFolderAdd::vanishedFolderReported()
{
    // Gone between the pick and the listing: the report names the step and the
    // click goes on to end the busy state.
    QTemporaryDir dir;
    // The path is never created, standing for a folder that vanished after it was picked.
    const QString gone = dir.filePath(QStringLiteral("gone"));
    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    dialogs.textAnswers << QStringLiteral("aac");
    dialogs.folderAnswers << gone;
    form.PushButton4_Click();
    QCOMPARE(window.list().count(), 0);
    // The busy pointer is reset even though the listing failed.
    QCOMPARE(form.mousePointer(), 0);
    const QStringList reports = dialogs.errorReports();
    QCOMPARE(reports.size(), 1);
    // The report names the missing folder, followed by ": ".
    QVERIFY2(reports.first().contains(gone + QStringLiteral(": ")), qPrintable(reports.first()));
    const QString location = QStringLiteral("\r\nin Korvath2021/08/31.Form1.PushButton4_Click at line 124\r\r");
    QVERIFY2(reports.first().contains(location), qPrintable(reports.first()));
}

void TestFolderAdd::composedPaths_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root") << "/"
                          << "a.aac"
                          << "/a.aac";
    // Composition keeps one separator between parts: "/" plus "a.aac" gives "/a.aac", and
    // "/music//live" plus "a.aac" gives "/music/live/a.aac".
    QTest::newRow("folder") << "/music"
                            << "a.aac"
                            << "/music/a.aac";
    QTest::newRow("trailing separator") << "/music/"
                                        << "a.aac"
                                        << "/music/a.aac";
    QTest::newRow("doubled inside") << "/music//live"
                                    << "a.aac"
                                    << "/music/live/a.aac";
}

void TestFolderAdd::composedPaths()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(ComposeFilePath(folder, name), expected);
}

namespace {

// The child side of permissionDeniedFolderPassedOver.
int AddFolderAndPrint(const QString &root)
{
    // Prints one item per line, then the count of error reports. The parent splits stdout on
    // newlines and compares the lines in order.
    ScriptedDialogs dialogs;
    const QStringList items = addFolder(dialogs, QStringLiteral("aac"), root);
    for (const QString &item : items)
        std::printf("%s\n", qPrintable(item));
    std::printf("reports: %d\n", int(dialogs.errorReports().size()));
    // Always returns 0; a crash or abnormal exit is what the parent's exit check catches.
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object must exist before any widget, in child mode as well as test mode.
    QApplication app(argc, argv);
    const QString asUser = qEnvironmentVariable(kAsUserVariable);
    // Child mode returns here and never starts QTest.
    if (!asUser.isEmpty())
        return AddFolderAndPrint(asUser);
    TestFolderAdd test;
    // Records the source folder so QTest can find test data relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folderadd.moc"
