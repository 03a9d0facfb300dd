#include "marrowtune_config.h"
#include "app/JoinCli.h"
#include "join/JoinFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <csignal>

using namespace JoinFixtures;

namespace {

// The real program, run the way a user runs it from a shell.
struct Program
{
    QProcess process;
    QTemporaryDir temp;

    void start(const QString &workingFolder, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), temp.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // no window, so no display needed
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingFolder);
        process.start(QStringLiteral(MARROWTUNE_EXE), arguments);
    }
    bool finish() { return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit; }
    QString err() { return QString::fromLocal8Bit(process.readAllStandardError()); }
    QString tempFile(const QString &name) const { return QDir(temp.path()).filePath(name); }
};

// True while some process names path on its command line.
bool ProcessUses(const QString &path)
{
    const QByteArray needle = QFile::encodeName(path);
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString pid = it.next();
        if (ReadAll(pid + QStringLiteral("/cmdline")).contains(needle))
            return true;
    }
    return false;
}

} // namespace

class TestJoinCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frontEndOrWindow_data();
    void frontEndOrWindow();
    void usage_data();
    void usage();
    void joinsFilesAndFolders();
    void failureEndsWithReason();
    void encoderOutlivesTheProgram();

private:
    QTemporaryDir m_user;
    QString m_a, m_b;
    qint64 m_aSamples = 0, m_bSamples = 0;
};

void TestJoinCli::initTestCase()
{
    m_a = m_user.filePath(QStringLiteral("a.aac"));
    m_b = m_user.filePath(QStringLiteral("b.aac"));
    QVERIFY(MakeTone(m_a, 2.0, 440) && MakeTone(m_b, 3.0, 660));
    m_aSamples = DecodedSamples(m_a);
    m_bSamples = DecodedSamples(m_b);
}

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
}

void TestJoinCli::frontEndOrWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, frontEnd);
    QCOMPARE(IsCommandLineRun(arguments), frontEnd);
}

void TestJoinCli::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: marrowtune [FILE...]\n" << "";
    QTest::newRow("help wins") << QStringList{"--join", "-h", "--bogus"} << 0 << "  or:  marrowtune --join" << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("marrowtune " MARROWTUNE_VERSION "\n")
                             << "";
    QTest::newRow("unknown option") << QStringList{"--bogus", "a.aac"} << 2 << ""
                                    << "marrowtune: unrecognized option '--bogus'\n"
                                       "Try 'marrowtune --help' for more information.\n";
    QTest::newRow("output without folder") << QStringList{"--join", "a.aac", "--output"} << 2 << ""
                                           << "option '--output' requires an argument";
    QTest::newRow("no join") << QStringList{"-o", "x", "a.aac"} << 2 << "" << "nothing to do without --join";
    QTest::newRow("no files") << QStringList{"--join"} << 1 << "" << "marrowtune: No files added.\n";
    QTest::newRow("one file") << QStringList{"--join", "a.aac"} << 1 << ""
                              << "marrowtune: Must be at least 2 files to join.\n";
}

void TestJoinCli::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QString outText, errText;
    QTextStream outStream(&outText), errStream(&errText);
    QCOMPARE(RunCommandLine(arguments, outStream, errStream, false), status);
    QVERIFY2(out.isEmpty() ? outText.isEmpty() : outText.contains(out), qPrintable(outText));
    QVERIFY2(err.isEmpty() ? errText.isEmpty() : errText.contains(err), qPrintable(errText));
}

// Relative paths, a folder walked like a dropped one, and the result.
void TestJoinCli::joinsFilesAndFolders()
{
    QTemporaryDir work;
    QDir dir(work.path());
    QVERIFY(dir.mkpath(QStringLiteral("album/disc")) && dir.mkdir(QStringLiteral("out")));
    for (const char *name : {"album/track10.aac", "album/track2.aac", "album/disc/x.aac", "album/~skipped.aac"})
        QVERIFY(QFile::copy(m_a, dir.filePath(QString::fromLatin1(name))));
    QVERIFY(QFile::copy(m_b, dir.filePath(QStringLiteral("first.aac"))));

    Program program;
    program.start(work.path(), {QStringLiteral("--join"), QStringLiteral("--output"), QStringLiteral("out"),
                                QStringLiteral("first.aac"), QStringLiteral("album")});
    QVERIFY(program.finish());
    const QString err = program.err();
    QVERIFY2(program.process.exitCode() == 0, qPrintable(err));
    QCOMPARE(err, QStringLiteral("marrowtune: Done.\n"));
    const QString output = dir.filePath(QStringLiteral("out/joined.aac"));
    QCOMPARE(QString::fromLocal8Bit(program.process.readAllStandardOutput()), output + QLatin1Char('\n'));

    QByteArray list;
    for (const char *name : {"first.aac", "album/track2.aac", "album/track10.aac", "album/disc/x.aac"})
        list += "file '" + QFile::encodeName(dir.filePath(QString::fromLatin1(name))) + "'\r\n";
    list.chop(2);
    QCOMPARE(ReadAll(program.tempFile(QStringLiteral("joinlist.txt"))), list);
    QVERIFY(qAbs(DecodedSamples(output) - (m_bSamples + 3 * m_aSamples)) <= 5 * 1024);
}

void TestJoinCli::failureEndsWithReason()
{
    QTemporaryDir out;
    Program program;
    program.start(m_user.path(), {QStringLiteral("--join"), QStringLiteral("-o"), out.path(), QStringLiteral("a.aac"),
                                  QStringLiteral("gone.aac"), QStringLiteral("b.aac")});
    QVERIFY(program.finish());
    QCOMPARE(program.process.exitCode(), 1);
    const QString err = program.err();
    QVERIFY2(err.contains(QStringLiteral("This file cannot be joined: the file does not exist.")), qPrintable(err));
    QVERIFY(err.contains(m_user.filePath(QStringLiteral("gone.aac"))));
    QVERIFY(!err.contains(QStringLiteral("Done.")));
    QVERIFY(program.process.readAllStandardOutput().isEmpty());
    QVERIFY(Names(out.path()).isEmpty());
}

// The program may end at any moment of a join; the encoder it started must
// neither die with it nor stall on output nobody reads.
void TestJoinCli::encoderOutlivesTheProgram()
{
    QTemporaryDir work;
    const QString longTone = QDir(work.path()).filePath(QStringLiteral("long.aac"));
    QVERIFY(MakeTone(longTone, 120, 300));
    const qint64 longSamples = DecodedSamples(longTone);
    const QString output = QDir(work.path()).filePath(QStringLiteral("joined.aac"));

    Program program;
    program.start(work.path(), {QStringLiteral("--join"), longTone, longTone});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program.tempFile(QStringLiteral("joinlog.txt"))), 30000);
    QVERIFY(ProcessUses(output));
    program.process.kill();
    QVERIFY(program.process.waitForFinished());

    QTRY_VERIFY_WITH_TIMEOUT(!ProcessUses(output), 60000);
    QVERIFY(qAbs(DecodedSamples(output) - 2 * longSamples) <= 3 * 1024);
    QVERIFY(QFile::exists(program.tempFile(QStringLiteral("ffmpeg")))); // left for the next join
}

QTEST_GUILESS_MAIN(TestJoinCli)
#include "tst_joincli.moc"
