#include "base/AppError.h"
#include "join/JoinFixtures.h"
#include "join/ShellAndWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace JoinFixtures;

namespace {

// Records every text and value set, starting from a text and value of its own.
class RecordingIndicator : public ProgressIndicator
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override
    {
        m_text = text;
        texts << text;
    }
    double value() const override { return m_value; }
    void setValue(double value) override
    {
        m_value = value;
        values << value;
    }

    QString m_text = QStringLiteral("before");
    double m_value = 37;
    QStringList texts;
    QList<double> values;
};

} // namespace

class TestShellAndWait : public QObject
{
    Q_OBJECT

private slots:
    void indicatorValues_data();
    void indicatorValues();
    void windowStyles_data();
    void windowStyles();
    void quickProcess_data();
    void quickProcess();
    void argumentsReachTheProgramUnchanged();
    void programThatCannotStart_data();
    void programThatCannotStart();
    void countedWait_data();
    void countedWait();
    void outputGoesToAFreshFile();
    void programGetsOnlyItsOwnDescriptors();
    void abandonedWaitStopsTheProgramAndWhatItStarted();
};

void TestShellAndWait::indicatorValues_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<double>>("expected"); // at passes 50, 200, 350, ...
    QTest::newRow("2 files") << 2 << QList<double>{100, 105, 110, 115, 120, 125, 130, 135, 140, 145, 145, 145};
    QTest::newRow("3 files") << 3 << QList<double>{100, 103, 106, 109, 112, 115, 118, 121, 124, 127, 130, 130};
    QTest::newRow("4 files, 2.5 rounds to 2")
        << 4 << QList<double>{100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 123, 123};
    QTest::newRow("10 files") << 10 << QList<double>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 109};
    QTest::newRow("20 files, 0.5 rounds to 0") << 20 << QList<double>{100, 100, 100};
    QTest::newRow("100 files") << 100 << QList<double>{100, 100};
}

void TestShellAndWait::indicatorValues()
{
    QFETCH(int, count);
    QFETCH(QList<double>, expected);
    for (int k = 0; k < expected.size(); ++k) {
        const int pass = 50 + 150 * k;
        QCOMPARE(IndicatorValueAt(pass, 100, count), std::optional<double>(expected[k]));
        // Only every 150th pass from the fiftieth sets a value.
        QCOMPARE(IndicatorValueAt(pass + 1, 100, count), std::nullopt);
        QCOMPARE(IndicatorValueAt(pass - 1, 100, count), std::nullopt);
    }
    QVERIFY_THROWS_EXCEPTION(AppError, IndicatorValueAt(50, 100, 0));
}

void TestShellAndWait::windowStyles_data()
{
    QTest::addColumn<std::optional<int>>("style");
    QTest::newRow("missing") << std::optional<int>();
    QTest::newRow("hidden") << std::optional<int>(0);
    QTest::newRow("minimized without focus") << std::optional<int>(6);
    QTest::newRow("below the range") << std::optional<int>(-1);
    QTest::newRow("above the range") << std::optional<int>(7);
}

// Whatever the style, missing and out of range included, the program runs
// and its exit code comes back.
void TestShellAndWait::windowStyles()
{
    QFETCH(std::optional<int>, style);
    QCOMPARE(ShellAndWait(QStringLiteral("true"), {}, style, nullptr, QString(), 0, 1), 0);
    QCOMPARE(ShellAndWait(QStringLiteral("false"), {}, style, nullptr, QString(), 0, 1), 1);
}

void TestShellAndWait::quickProcess_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("finalText");
    QTest::newRow("success, caption") << "true" << "Joining 3 file(s).. please wait." << 0
                                      << "Joining 3 file(s).. please wait.";
    QTest::newRow("failure, empty caption") << "false" << "" << 1 << "Progress Bar";
}

void TestShellAndWait::quickProcess()
{
    QFETCH(QString, program);
    QFETCH(QString, caption);
    QFETCH(int, exitCode);
    QFETCH(QString, finalText);
    RecordingIndicator indicator;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(ShellAndWait(program, {}, 0, &indicator, caption, 100, 3), exitCode);
    QVERIFY(clock.elapsed() < 2000);
    // Only the closing text: the count starts after five seconds.
    QCOMPARE(indicator.texts, QStringList{finalText});
    QVERIFY(indicator.values.isEmpty());
    QCOMPARE(indicator.value(), 37.0);
}

void TestShellAndWait::argumentsReachTheProgramUnchanged()
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("a b \"c\" 'd' $HOME;x & %e% | *");
    QCOMPARE(ShellAndWait(QStringLiteral("touch"), {dir.filePath(name)}, 0, nullptr, QString(), 0, 1), 0);
    QCOMPARE(Names(dir.path()), QStringList{name});
}

void TestShellAndWait::programThatCannotStart_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<int>("expected");
    QTest::newRow("missing program") << true << -2147221451;
    QTest::newRow("not executable") << false << 70 + kStartFailureBase;
}

void TestShellAndWait::programThatCannotStart()
{
    QFETCH(bool, missing);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("tool"));
    if (!missing)
        QVERIFY(WriteAll(program, "#!/bin/sh\nexit 0\n"));
    RecordingIndicator indicator;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(ShellAndWait(program, {QStringLiteral("-x")}, 0, &indicator, QStringLiteral("caption"), 100, 2),
             expected);
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(indicator.texts.isEmpty());
    QVERIFY(indicator.values.isEmpty());
}

void TestShellAndWait::countedWait_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("finalText");
    QTest::newRow("caption") << "Joining 2 file(s).. please wait."
                             << "Joining 2 file(s).. please wait., Please wait.. "
                             << "Joining 2 file(s).. please wait.";
    QTest::newRow("empty caption") << "" << "Please wait.. " << "Progress Bar";
}

// About six seconds: after five the text counts the passes and the value is
// set to the start value once.
void TestShellAndWait::countedWait()
{
    QFETCH(QString, caption);
    QFETCH(QString, prefix);
    QFETCH(QString, finalText);
    RecordingIndicator indicator;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(ShellAndWait(QStringLiteral("sleep"), {QStringLiteral("5.7")}, 0, &indicator, caption, 100, 2), 0);
    QVERIFY(clock.elapsed() >= 5700);

    QVERIFY2(indicator.texts.size() >= 3, qPrintable(indicator.texts.join(QLatin1Char('|'))));
    for (int i = 0; i + 1 < indicator.texts.size(); ++i)
        QCOMPARE(indicator.texts[i], prefix + QString::number(i));
    QCOMPARE(indicator.texts.last(), finalText);
    QCOMPARE(indicator.values, QList<double>{100});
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
    const int code = ShellAndWait(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 4")},
                                  0, nullptr, QString(), 0, 1, options);
    QCOMPARE(code, 4);
    QCOMPARE(ReadAll(log), QByteArray("out\nerr\n"));
    QVERIFY(!QFileInfo(log).isSymLink());
    QCOMPARE(ReadAll(victim), QByteArray("keep"));
}

// The program holds its input, its output and the descriptor it is to keep,
// and nothing the launcher opened for it.
void TestShellAndWait::programGetsOnlyItsOwnDescriptors()
{
    QTemporaryDir dir;
    QFile kept(dir.filePath(QStringLiteral("kept")));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    WaitOptions options;
    options.outputFile = dir.filePath(QStringLiteral("log.txt"));
    options.keepOpenFd = kept.handle();
    QCOMPARE(ShellAndWait(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("ls /proc/$$/fd")}, 0, nullptr,
                          QString(), 0, 1, options),
             0);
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
    const QString marker = dir.filePath(QStringLiteral("marker"));
    const QString group = dir.filePath(QStringLiteral("group"));
    int asked = 0;
    WaitOptions options;
    options.outputFile = dir.filePath(QStringLiteral("log.txt"));
    options.abandon = [&] { return QFile::exists(group) && ++asked > 3; };
    QElapsedTimer clock;
    clock.start();
    // The shell notes its process group, then leaves a child that would
    // touch the marker a second later.
    const int code = ShellAndWait(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("cut -d' ' -f5 /proc/$$/stat > \"$1\"; (sleep 1; touch \"$0\") & wait"), marker, group},
        0, nullptr, QString(), 0, 1, options);
    QCOMPARE(code, kStopped);
    QVERIFY(clock.elapsed() < 5000);
    const qint64 pgid = ReadAll(group).trimmed().toLongLong();
    QVERIFY(pgid > 0 && pgid != ::getpgrp());
    QTest::qWait(1500);
    QVERIFY(!QFile::exists(marker));
}

QTEST_GUILESS_MAIN(TestShellAndWait)
#include "tst_shellandwait.moc"
