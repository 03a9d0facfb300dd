#include "base/AppError.h"
#include "join/JoinFixtures.h"
#include "join/ShellAndWait.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

using namespace JoinFixtures;
using TestEnv::kWindows;

namespace {

// Windows has no shell to run the rows' scripts: the build gives a small
// helper program there instead (join/LauncherHelper.cpp).
#ifdef MARROWTUNE_LAUNCHER_HELPER
const QString kHelper = QStringLiteral(MARROWTUNE_LAUNCHER_HELPER);
#else
const QString kHelper;
#endif

// Runs a row's small program: the shell script (with its arguments) on
// POSIX, the helper (with its own) on Windows.
RunResult RunScript(const QString &script, const QStringList &scriptArguments, const QStringList &helperArguments,
                    const WaitOptions &options = {})
{
    if (kWindows)
        return ShellAndWait(kHelper, helperArguments, options);
    return ShellAndWait(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), script} + scriptArguments, options);
}

} // namespace

class TestShellAndWait : public QObject
{
    Q_OBJECT

private slots:
    void exitCodes_data();
    void exitCodes();
    void argumentsReachTheProgramUnchanged();
    void programThatCannotStart_data();
    void programThatCannotStart();
    void pollsUntilTheProgramEnds();
    void outputGoesToAFreshFile();
    void programGetsOnlyItsOwnDescriptors();
    void abandonedWaitStopsTheProgramAndWhatItStarted();
    void endThatCannotBeLearnedIsAFailure();
};

void TestShellAndWait::exitCodes_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("helper");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("success") << "exit 0" << QStringList{"exit", "0"} << 0;
    QTest::newRow("failure") << "exit 3" << QStringList{"exit", "3"} << 3;
    QTest::newRow("killed by a signal") << "kill -9 $$" << QStringList() << 128 + 9;
}

// A quick program's end is seen at once and its exit code comes back.
void TestShellAndWait::exitCodes()
{
    QFETCH(QString, script);
    QFETCH(QStringList, helper);
    QFETCH(int, exitCode);
    if (kWindows && helper.isEmpty())
        QSKIP("Windows ends a program with an exit code, never by a signal");
    QElapsedTimer clock;
    clock.start();
    const RunResult result = RunScript(script, {}, helper);
    QCOMPARE(result.status, RunResult::Status::Exited);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.succeeded(), exitCode == 0);
    QVERIFY(clock.elapsed() < 2000);
}

void TestShellAndWait::argumentsReachTheProgramUnchanged()
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("a b \"c\" 'd' $HOME;x & %e% | *");
    if (kWindows) {
        // Windows names cannot hold some of these: the helper writes down
        // what it was given, quoted by the Windows rules on the way.
        const QStringList arguments{name, QString(), QStringLiteral("ends in \\"), QStringLiteral("x\\\"y"),
                                    QStringLiteral("caf\u00e9 \u4e2d")};
        const QString written = dir.filePath(QStringLiteral("arguments"));
        const RunResult run = ShellAndWait(kHelper, QStringList{QStringLiteral("arguments"), written} + arguments);
        QVERIFY2(run.succeeded(),
                 qPrintable(QStringLiteral("status %1, exit code %2, start error %3 (errno %4)")
                                .arg(int(run.status))
                                .arg(run.exitCode)
                                .arg(run.startError)
                                .arg(run.startErrno)));
        QCOMPARE(QString::fromUtf8(ReadAll(written)), arguments.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return;
    }
    QVERIFY(ShellAndWait(QStringLiteral("touch"), {dir.filePath(name)}).succeeded());
    QCOMPARE(Names(dir.path()), QStringList{name});
}

void TestShellAndWait::programThatCannotStart_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("reason");
    QTest::newRow("missing program") << true << int(AppError::FileNotFound) << ENOENT;
    // Windows has no permission to run: a script is not a program there.
    if (kWindows)
        QTest::newRow("not a program") << false << int(AppError::FileNotFound) << ENOEXEC;
    else
        QTest::newRow("not executable") << false << int(AppError::PermissionDenied) << EACCES;
}

void TestShellAndWait::programThatCannotStart()
{
    QFETCH(bool, missing);
    QFETCH(int, expected);
    QFETCH(int, reason);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("tool"));
    if (!missing)
        QVERIFY(WriteAll(program, "#!/bin/sh\nexit 0\n"));
    QElapsedTimer clock;
    clock.start();
    const RunResult result = ShellAndWait(program, {QStringLiteral("-x")});
    QCOMPARE(result.status, RunResult::Status::NotStarted);
    QCOMPARE(result.startError, expected);
    QCOMPARE(result.startErrno, reason);
    QVERIFY(clock.elapsed() < 1000);
}

// The wait polls while the program runs and ends with it: here the program
// waits for a file that the third poll makes.
void TestShellAndWait::pollsUntilTheProgramEnds()
{
    QTemporaryDir dir;
    const QString go = dir.filePath(QStringLiteral("go"));
    int polls = 0;
    WaitOptions options;
    options.pollMilliseconds = 5;
    options.onPoll = [&] {
        if (++polls == 3)
            QVERIFY(WriteAll(go, ""));
    };
    const RunResult result = RunScript(QStringLiteral("while [ ! -e \"$0\" ]; do sleep 0.01; done; exit 7"), {go},
                                       {QStringLiteral("wait-for"), go, QStringLiteral("7")}, options);
    QCOMPARE(result.status, RunResult::Status::Exited);
    QCOMPARE(result.exitCode, 7);
    QVERIFY(polls >= 3);
}

void TestShellAndWait::outputGoesToAFreshFile()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    QVERIFY(WriteAll(victim, "keep"));
    QVERIFY(QFile::link(victim, log)); // planted: must be replaced, not followed

    WaitOptions options;
    options.outputFile = log;
    const RunResult result = RunScript(QStringLiteral("echo out; echo err >&2; exit 4"), {},
                                       {QStringLiteral("say"), QStringLiteral("4")}, options);
    QCOMPARE(result.exitCode, 4);
    QCOMPARE(ReadAll(log), QByteArray("out\nerr\n"));
    QVERIFY(!QFileInfo(log).isSymLink());
    QCOMPARE(ReadAll(victim), QByteArray("keep"));
}

// The program holds its input, its output and the descriptor it is to keep,
// and nothing the launcher opened for it.
void TestShellAndWait::programGetsOnlyItsOwnDescriptors()
{
    if (kWindows)
        QSKIP("lists the program's descriptors in /proc");
    QTemporaryDir dir;
    QFile kept(dir.filePath(QStringLiteral("kept")));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    WaitOptions options;
    options.outputFile = dir.filePath(QStringLiteral("log.txt"));
    options.keepOpenFd = kept.handle();
    QVERIFY(ShellAndWait(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("ls /proc/$$/fd")}, options)
                .succeeded());
    QList<int> open;
    for (const QByteArray &line : ReadAll(options.outputFile).trimmed().split('\n'))
        open << line.toInt();
    std::sort(open.begin(), open.end());
    QCOMPARE(open, (QList<int>{0, 1, 2, kept.handle()}));
}

// An abandoned wait ends at once and stops the program together with what it
// started (its process group), which never sees a terminal's Ctrl-C.
void TestShellAndWait::abandonedWaitStopsTheProgramAndWhatItStarted()
{
    QTemporaryDir dir;
    const QString group = dir.filePath(QStringLiteral("group"));
    int asked = 0;
    WaitOptions options;
    options.outputFile = dir.filePath(QStringLiteral("log.txt"));
    options.abandon = [&] { return QFile::exists(group) && ++asked > 3; };
    QElapsedTimer clock;
    clock.start();
    // The program leaves a child that would run for a minute, then notes
    // its process group (on Windows, where the group is the job the launcher
    // made, the child's own process).
    const RunResult result = RunScript(QStringLiteral("sleep 60 & cut -d' ' -f5 /proc/$$/stat > \"$0\"; wait"), {group},
                                       {QStringLiteral("stay"), group}, options);
    QVERIFY(result.stopped());
    QVERIFY(clock.elapsed() < 5000);
    const qint64 noted = ReadAll(group).trimmed().toLongLong();
    QVERIFY(noted > 0 && noted != OwnGroup());
    // Nothing of the group is left once the child is gone too.
    QTRY_VERIFY_WITH_TIMEOUT(GroupEnded(noted), 5000);
}

// A program whose end the system no longer tells (here: reaped by the
// system, as when SIGCHLD is ignored) never counts as a success.
void TestShellAndWait::endThatCannotBeLearnedIsAFailure()
{
#ifdef Q_OS_UNIX
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    QCOMPARE(::sigaction(SIGCHLD, &ignore, &before), 0);
    const RunResult result = RunScript(QStringLiteral("exit 0"), {}, {});
    ::sigaction(SIGCHLD, &before, nullptr);
    QCOMPARE(result.status, RunResult::Status::Lost);
    QVERIFY(!result.succeeded());
#else
    QSKIP("a child's end is always known to the parent on Windows");
#endif
}

MARROWTUNE_TEST_GUILESS_MAIN(TestShellAndWait)
#include "tst_shellandwait.moc"
