// The output folder as the user types it: what the join makes of the text,
// real joins into typed folders and into folders not there yet, and the
// joined file shown in its folder.
#include "base/FileHelpers.h"
#include "join/JoinFixtures.h"
#include "support/TestEnv.h"
#include "support/WindowFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace JoinFixtures;

class TestOutputFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void folderPath_data();
    void folderPath();
    void joinIntoTypedFolder_data();
    void joinIntoTypedFolder();
    void missingFolder_data();
    void missingFolder();
    void showInFolderWithoutFileManager();

private:
    QTemporaryDir m_tones;
    QStringList m_inputs;
};

void TestOutputFolder::initTestCase()
{
    for (const char *name : {"a.aac", "b.aac"}) {
        m_inputs << m_tones.filePath(QString::fromLatin1(name));
        QVERIFY(MakeTone(m_inputs.last(), 1.0));
    }
}

void TestOutputFolder::folderPath_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folder");
    const QString home = QDir::homePath();
    QTest::newRow("with separator") << "/srv/music/"
                                    << "/srv/music/";
    QTest::newRow("without separator") << "/srv/music"
                                       << "/srv/music/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("home") << "~" << home + "/";
    QTest::newRow("below home") << "~/Music" << home + "/Music/";
    QTest::newRow("below home, with separator") << "~/Music/" << home + "/Music/";
    // A relative folder, from the working folder as it is now.
    const QString here = QDir::currentPath();
    QTest::newRow("another user's home is not ours") << "~bob/x" << here + "/~bob/x/";
    QTest::newRow("the working folder") << "." << here + "/";
    QTest::newRow("below the working folder") << "Books/../Out" << here + "/Out/";
    // The system's variables, where its own tools expand them.
    qputenv("MARROWTUNE_TEST_FOLDER", "/srv/music");
#ifdef Q_OS_WIN
    QTest::newRow("a variable") << "%MARROWTUNE_TEST_FOLDER%\\Books" << "/srv/music/Books/";
    QTest::newRow("a variable not set") << "/x/%MARROWTUNE_NOT_SET%" << "/x/%MARROWTUNE_NOT_SET%/";
    QTest::newRow("the user's profile") << "%USERPROFILE%\\Music"
                                        << QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE")) + "/Music/";
#else
    QTest::newRow("no variables") << "/x/%MARROWTUNE_TEST_FOLDER%" << "/x/%MARROWTUNE_TEST_FOLDER%/";
#endif
    QTest::newRow("tilde inside") << "/srv/~/x"
                                  << "/srv/~/x/";
    QTest::newRow("empty stays empty") << ""
                                       << "";
}

void TestOutputFolder::folderPath()
{
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    // Shown in the system's own form.
    QCOMPARE(OutputFolderPath(typed), QDir::toNativeSeparators(folder));
}

void TestOutputFolder::joinIntoTypedFolder_data()
{
    // "@" stands for the test's own folder, "~/@" for one of its own below
    // the home folder.
    QTest::addColumn<QString>("typed");
    QTest::newRow("without separator") << "@/out";
    QTest::newRow("below home") << "~/@";
}

// The output lands inside the typed folder (not beside it as "outjoined.aac")
// and the field keeps exactly what the user typed.
void TestOutputFolder::joinIntoTypedFolder()
{
    QFETCH(QString, typed);
    // Windows takes the home folder from the user's account, not from the
    // environment: a folder of the test's own there, never one of the user's.
    const bool belowHome = typed.startsWith(QLatin1Char('~'));
    QTemporaryDir mine(belowHome ? QDir::home().filePath(QStringLiteral("marrowtune-test-XXXXXX"))
                                 : QDir::tempPath() + QStringLiteral("/marrowtune-test-XXXXXX"));
    QVERIFY(mine.isValid());
    const QString folder = belowHome ? mine.path() : mine.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    typed.replace(QLatin1Char('@'), belowHome ? QFileInfo(mine.path()).fileName() : mine.path());

    WindowFixture window;
    window.setItems(m_inputs);
    window.outputField().setText(typed);
    window.form.PushButton2_Click();

    QCOMPARE(window.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(window.outputField().text(), typed);
    QCOMPARE(Names(folder), QStringList{QStringLiteral("joined.aac")});
    QVERIFY(!QFile::exists(folder + QStringLiteral("joined.aac")));
    QVERIFY(DecodedSamples(folder + QStringLiteral("/joined.aac")) > 2 * (kRate - 1024));
}

void TestOutputFolder::missingFolder_data()
{
    QTest::addColumn<QString>("typed"); // "@": the test's own folder
    QTest::addColumn<bool>("create");   // the answer to the offer
    QTest::addColumn<QString>("made");  // the folder the join goes into; "": none made
    QTest::addColumn<QString>("why");   // the failure said, "": none
    QTest::newRow("cancel") << "@/new/deeper" << false << ""
                            << "";
    QTest::newRow("create, two levels") << "@/new/deeper" << true << "@/new/deeper/"
                                        << "";
    QTest::newRow("create, as typed with a separator") << "@/new/" << true << "@/new/"
                                                       << "";
    // A file stands where a folder above it would go.
    QTest::newRow("a file in the way") << "@/a file/new" << true << ""
                                       << "@/a file/new: " + QString::fromLocal8Bit(std::strerror(ENOTDIR));
}

// A folder typed that is not there yet is named and offered to be made;
// made, the join goes into it. Cancel joins nothing and makes nothing.
void TestOutputFolder::missingFolder()
{
    QFETCH(QString, typed);
    QFETCH(bool, create);
    QFETCH(QString, made);
    QFETCH(QString, why);
    if (TestEnv::kWindows && !why.isEmpty())
        QSKIP("the system's words for a file in the way are Windows' own there");
    QTemporaryDir mine;
    QVERIFY(WriteAll(mine.filePath(QStringLiteral("a file")), "in the way"));
    const auto at = [&](QString path) { return QDir::toNativeSeparators(path.replace(QLatin1Char('@'), mine.path())); };
    const QStringList before = Names(mine.path());

    WindowFixture window;
    window.setItems(m_inputs);
    window.outputField().setText(at(typed));
    window.dialogs.questionAnswers << create;
    window.form.PushButton2_Click();

    const QList<ScriptedDialogs::Shown> questions = window.dialogs.ofKind(ScriptedDialogs::Question);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions[0].text,
             QStringLiteral("The output folder does not exist:\r\r%1\r\rCreate it and join into it?")
                 .arg(OutputFolderPath(at(typed))));
    QCOMPARE(questions[0].extra, QStringLiteral("&Create Folder|&Cancel"));
    if (!made.isEmpty()) {
        QCOMPARE(window.dialogs.messages(), QStringList{QStringLiteral("Done.")});
        QVERIFY(DecodedSamples(at(made) + QStringLiteral("joined.aac")) > 2 * (kRate - 1024));
        return;
    }
    QCOMPARE(Names(mine.path()), before);
    QCOMPARE(window.dialogs.messages(),
             why.isEmpty() ? QStringList()
                           : QStringList{QStringLiteral("The output folder cannot be created:\r\r%1\r\r%2")
                                             .arg(OutputFolderPath(at(typed)), at(why))});
    QVERIFY(window.dialogs.errorReports().isEmpty());
    QVERIFY(!window.joinCommand().joinRunning());
}

// Without a file manager to show the joined file in its folder, the user is
// told so, with the path.
void TestOutputFolder::showInFolderWithoutFileManager()
{
    QTemporaryDir out;
    WindowFixture window;
    window.setItems(m_inputs);
    window.outputField().setText(out.path());
    window.environment.folderOpens = false;
    window.dialogs.choiceAnswers << 1; // "Show in Folder"
    window.form.PushButton2_Click();

    const QString output = QDir::toNativeSeparators(out.filePath(QStringLiteral("joined.aac")));
    QCOMPARE(window.environment.shownFiles, QStringList{out.filePath(QStringLiteral("joined.aac"))});
    QCOMPARE(window.dialogs.messages(),
             QStringList({QStringLiteral("Done."),
                          QStringLiteral("No file manager could be opened to show the joined file.\r\r") + output}));
}

MARROWTUNE_TEST_MAIN(TestOutputFolder)
#include "tst_outputfolder.moc"
