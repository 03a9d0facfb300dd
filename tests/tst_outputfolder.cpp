// The output folder as the user types it: what the join makes of the text,
// and real joins into typed folders.
#include "base/FileHelpers.h"
#include "join/JoinFixtures.h"
#include "support/TestEnv.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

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
    QTest::newRow("another user's home is not ours") << "~bob/x"
                                                     << "~bob/x/";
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

QTEST_MAIN(TestOutputFolder)
#include "tst_outputfolder.moc"
