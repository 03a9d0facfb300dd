#include "base/AppError.h"
#include "base/AppInfo.h"
#include "base/Settings.h"
#include "window/ProgressBar.h"
#include "joblist/JobListModel.h"
#include "join/EncoderTool.h"
#include "join/MediaProbe.h"
#include "window/JoinCommand.h"
#include "join/JoinFixtures.h"
#include "support/WindowFixture.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>

using namespace JoinFixtures;
using TestEnv::kWindows;

namespace {

// What the window shows at one moment of a join.
struct Seen
{
    QString text;
    double value;
    int pointer;
    bool running;
    bool operator==(const Seen &o) const
    {
        return text == o.text && value == o.value && pointer == o.pointer && running == o.running;
    }
};

QDebug operator<<(QDebug d, const Seen &s)
{
    return d << s.text << s.value << s.pointer << s.running;
}

// Samples the window whenever the join yields; onChange runs on every new state.
class Recorder
{
public:
    explicit Recorder(WindowFixture &window) : m_window(window)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start();
    }

    QList<Seen> states;
    std::function<void(const Seen &)> onChange;

private:
    void sample()
    {
        const Seen now{m_window.progressBar().caption(), m_window.progressBar().progress(),
                       m_window.form.mousePointer(), m_window.joinCommand().joinRunning()};
        if (!states.isEmpty() && states.last() == now)
            return;
        states << now;
        if (onChange)
            onChange(now);
    }

    WindowFixture &m_window;
    QTimer m_timer;
};

struct Window : WindowFixture
{
    void setUp(const QStringList &items, const QString &folder)
    {
        list().append(items);
        outputField().setText(folder);
    }
    void click() { form.PushButton2_Click(); }
};

QString Folder(const QString &path)
{
    return path + QLatin1Char('/');
}

// The folder of the join that runs now, in the temporary folder.
QString JoinFolderIn(const QString &temp)
{
    const QStringList found = QDir(temp).entryList({QStringLiteral("marrowtune-join-*")}, QDir::Dirs | QDir::Hidden);
    return found.size() == 1 ? QDir(temp).filePath(found.first()) : QString();
}

// TEMP set for one test, restored after it.
struct TempOverride
{
    explicit TempOverride(const QString &folder) : m_saved(qgetenv("TEMP"))
    {
        qputenv("TEMP", QFile::encodeName(folder));
    }
    ~TempOverride() { qputenv("TEMP", m_saved); }
    QByteArray m_saved;
};

// The files in a folder that a join leaves there: none but the output.
QStringList LeftOver(const QString &folder)
{
    QStringList names = Names(folder);
    names.removeAll(QStringLiteral("joined.aac"));
    return names;
}

// A long join that re-encodes (a copy would be over at once) into a folder
// holding an earlier output, with the given number of encoders at once;
// duringRun is called once, as soon as every encoder writes (or, with
// duringChecks, while the inputs are checked).
struct LongJoin
{
    QTemporaryDir user;
    QTemporaryDir out;
    QString output = out.filePath(QStringLiteral("joined.aac"));
    QString tone = user.filePath(QStringLiteral("long.aac"));
    int jobs = 1;
    QList<qint64> encoderGroups;

    bool make(double seconds) { return MakeTone(tone, seconds, 300) && WriteAll(output, "an earlier result"); }
    // True once the encoder writes its output, or each of the encoders its
    // segment.
    bool writing() const
    {
        if (jobs == 1) {
            const QStringList left = LeftOver(out.path());
            return !left.isEmpty() && QFileInfo(out.filePath(left.first())).size() > 0;
        }
        const QString folder = JoinFolderIn(TestEnv::tempDir());
        for (int k = 1; k <= jobs; ++k) {
            if (folder.isEmpty()
                || QFileInfo(QDir(folder).filePath(QStringLiteral("segment-%1.aac").arg(k))).size() == 0)
                return false;
        }
        return true;
    }
    void run(Window &w, const std::function<void()> &duringRun, bool duringChecks = false)
    {
        Setting::reencode.set(true);
        Setting::jobs.set(jobs);
        const auto restore = qScopeGuard([] {
            Setting::reencode.set(false);
            Setting::jobs.set(0);
        });
        w.setUp({tone, tone}, Folder(out.path()));
        w.dialogs.choiceAnswers << 0; // replace the earlier output
        QTimer watcher;
        // The checks go by fast: look at every pass of the event loop then.
        watcher.setInterval(duringChecks ? 0 : 20);
        bool called = false;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (called)
                return;
            // Every encoder seen at work, gathered as they come: on a busy
            // machine one may end its segment before the other writes its
            // first frame.
            for (const qint64 group : EncoderGroups(TestEnv::tempDir()) + EncoderGroups(out.path())) {
                if (!encoderGroups.contains(group))
                    encoderGroups << group;
            }
            if (duringChecks ? w.progressBar().caption().startsWith(QLatin1String("Processing:")) : writing()) {
                called = true;
                duringRun();
            }
        });
        watcher.start();
        w.click();
    }
};

} // namespace

class TestJoin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void checks_data();
    void checks();
    void joinsTwoFiles();
    void awkwardNamesAndFolders();
    void failures_data();
    void failures();
    void damagedInputAmongMany();
    void causesNamed_data();
    void causesNamed();
    void listEditsDuringAJoin();
    void mixedFormats_data();
    void mixedFormats();
    void withoutReencoding_data();
    void withoutReencoding();
    void progressOfALongRun();
    void encodersAtOnce_data();
    void encodersAtOnce();
    void stoppingAJoin_data();
    void stoppingAJoin();
    void escapeDuringAJoin_data();
    void escapeDuringAJoin();
    void stopButtonDuringAJoin();
    void existingOutput_data();
    void existingOutput();
    void failedChoiceJoinsNothing();

private:
    void verifyReset(const Window &w);

    QTemporaryDir m_tones;
    QString m_a, m_b;
    qint64 m_aSamples = 0, m_bSamples = 0;
    QString m_temp;
};

void TestJoin::initTestCase()
{
    m_a = m_tones.filePath(QStringLiteral("a.aac"));
    m_b = m_tones.filePath(QStringLiteral("b.aac"));
    QVERIFY(MakeTone(m_a, 2.0, 440));
    QVERIFY(MakeTone(m_b, 3.0, 660));
    m_aSamples = DecodedSamples(m_a);
    m_bSamples = DecodedSamples(m_b);
    QVERIFY(m_aSamples > 0 && m_bSamples > 0);
    m_temp = TestEnv::tempDir();
}

void TestJoin::init()
{
    QDir temp(m_temp);
    QVERIFY(temp.removeRecursively() && temp.mkpath(m_temp));
}

void TestJoin::verifyReset(const Window &w)
{
    QCOMPARE(w.form.mousePointer(), 0);
    QCOMPARE(w.progressBar().caption(), QStringLiteral("Progress Bar"));
    QCOMPARE(w.progressBar().progress(), 0.0);
    QVERIFY(!w.joinCommand().joinRunning());
    QVERIFY(w.dialogs.errorReports().isEmpty());
}

void TestJoin::checks_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("folder"); // "file": a file's path; "ok": a real folder
    QTest::addColumn<QString>("message");
    const QString noFolder = QStringLiteral("Folder does not exist. Please select another folder.");
    QTest::newRow("empty list") << 0 << "ok"
                                << "No files added.";
    QTest::newRow("one item") << 1 << "ok"
                              << "Must be at least 2 files to join.";
    QTest::newRow("empty folder text") << 2 << "" << noFolder;
    // (A missing folder is offered to be made: tst_outputfolder.)
    QTest::newRow("folder text names a file") << 2 << "file" << noFolder;
}

void TestJoin::checks()
{
    QFETCH(int, items);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QTemporaryDir out;
    if (folder == QLatin1String("ok"))
        folder = Folder(out.path());
    else if (folder == QLatin1String("file"))
        folder = m_a;
    const QStringList all{m_a, m_b, m_a};

    Window w;
    w.setUp(all.mid(0, items), folder);
    Recorder recorder(w);
    w.click();

    QCOMPARE(w.dialogs.shown.size(), 1);
    QCOMPARE(w.dialogs.shown[0].kind, ScriptedDialogs::Message);
    QCOMPARE(w.dialogs.shown[0].title, ApplicationTitle());
    QCOMPARE(w.dialogs.shown[0].text, message);
    for (const Seen &s : std::as_const(recorder.states))
        QCOMPARE(s.pointer, 0);
    verifyReset(w);
    QCOMPARE(w.list().count(), items);
    QVERIFY(Names(m_temp).isEmpty());
    QVERIFY(Names(out.path()).isEmpty());
}

void TestJoin::joinsTwoFiles()
{
    QTemporaryDir out;
    const QString output = out.filePath(QStringLiteral("joined.aac"));
    QVERIFY(WriteAll(output, "left by an earlier join"));

    Window w;
    w.setUp({m_a, m_b}, Folder(out.path()));
    Recorder recorder(w);
    bool clickedAgain = false;
    QByteArray list;
    QString joinFolder;
    recorder.onChange = [&](const Seen &s) {
        if (!clickedAgain && s.text.startsWith(QLatin1String("Joining"))) {
            clickedAgain = true;
            joinFolder = JoinFolderIn(m_temp);
            list = ReadAll(QDir(joinFolder).filePath(QStringLiteral("joinlist.txt")));
            // The earlier output stays until the new one has passed its checks.
            QCOMPARE(ReadAll(output), QByteArray("left by an earlier join"));
            // The button now stops the join: it asks as Escape does (No, the
            // default, lets it go on).
            QCOMPARE(w.button("PushButton2").text(), QStringLiteral("Stop Joining"));
            w.click();
            QVERIFY(w.joinCommand().joinRunning());
            QCOMPARE(w.dialogs.texts(ScriptedDialogs::Question), QStringList{QStringLiteral("Stop joining?")});
        }
    };
    w.dialogs.choiceAnswers << 0; // replace the earlier output
    w.click();

    QVERIFY(clickedAgain);
    const QList<Seen> expected{
        {QStringLiteral("Progress Bar"), 0, 0, true},
        {QStringLiteral("Progress Bar"), 0, 11, true},
        {QStringLiteral("Processing: a.aac"), 5, 11, true},
        {QStringLiteral("Processing: b.aac"), 10, 11, true},
        {QStringLiteral("Joining 2 file(s) without re-encoding.. please wait."), 10, 11, true},
    };
    QCOMPARE(recorder.states.mid(0, expected.size()), expected);
    // Then the copy's share written, the output's check and the end.
    for (const Seen &s : recorder.states.mid(expected.size())) {
        QVERIFY2(s.text.startsWith(QLatin1String("Joining 2 file(s) without re-encoding.. please wait."))
                     || s.text == QLatin1String("Checking the joined file.. please wait.")
                     || s.text == QLatin1String("Progress Bar"),
                 qPrintable(s.text));
    }
    // The replace question, the stop question, then "Done.", where the file
    // is and a way to see it there.
    QCOMPARE(w.dialogs.shown.size(), 3);
    QCOMPARE(w.dialogs.shown[2].kind, ScriptedDialogs::Choice);
    QCOMPARE(w.dialogs.shown[2].title, ApplicationTitle());
    QCOMPARE(w.dialogs.shown[2].text.section(QStringLiteral("\r\r"), 0, 0), QStringLiteral("Done."));
    QCOMPARE(w.dialogs.shown[2].text.section(QStringLiteral("\r\r"), -1), QDir::toNativeSeparators(output));
    QCOMPARE(w.dialogs.shown[2].extra, QStringLiteral("[OK]|Show in &Folder"));
    QCOMPARE(w.environment.shownFiles, QStringList());
    QCOMPARE(w.button("PushButton2").text(), QStringLiteral("Start Joining"));
    verifyReset(w);
    QCOMPARE(w.list().texts(), (QStringList{m_a, m_b}));

    // Each input is read as the format its check found, and nothing else.
    QCOMPARE(list,
             "file '" + QFile::encodeName(m_a) + "'\r\noption format_whitelist aac\r\nfile '" + QFile::encodeName(m_b)
                 + "'\r\noption format_whitelist aac");
    QCOMPARE(QFileInfo(joinFolder).permissions() & 0x0077, QFileDevice::Permissions());
    QVERIFY(Names(m_temp).isEmpty());
    QCOMPARE(LeftOver(out.path()), QStringList());
    // The same form: the inputs' frames, byte for byte.
    QCOMPARE(ReadAll(output), ReadAll(m_a) + ReadAll(m_b));
}

// Names that a list line must quote, one it cannot carry (a line break: a
// copy, with a name near the longest allowed) and a temporary folder with an
// apostrophe in its path.
void TestJoin::awkwardNamesAndFolders()
{
    QTemporaryDir user;
    QDir dir(user.path());
    QVERIFY(dir.mkdir(QStringLiteral("it's here")) && dir.mkdir(QStringLiteral("O'Brien's temp")));
    const TempOverride temp(dir.filePath(QStringLiteral("O'Brien's temp")));
    const QString longName = QString(240, QLatin1Char('x')) + QStringLiteral("\n.aac");
    QStringList names{
        QStringLiteral("it's here/Bob's song.aac"),
        QStringLiteral("with  spaces .aac"),
        QStringLiteral("100% pure #1.aac"),
        QStringLiteral("Müßiggang čšž 日本.aac"),
    };
    // Windows names hold no quotes, backslashes or line breaks.
    if (!kWindows)
        names << QStringLiteral("say \"hi\".aac") << QStringLiteral("back\\slash #1.aac")
              << QStringLiteral("line\nbreak.aac") << longName;
    QStringList items;
    for (const QString &name : names) {
        items << dir.filePath(name);
        QVERIFY(QFile::copy(m_a, items.last()));
    }
    const auto before = Snapshot(user.path());
    QTemporaryDir out;

    Window w;
    w.setUp(items, Folder(out.path()));
    Recorder recorder(w);
    QStringList inJoinFolder;
    recorder.onChange = [&](const Seen &s) {
        if (s.text.startsWith(QLatin1String("Joining")))
            inJoinFolder = Names(JoinFolderIn(dir.filePath(QStringLiteral("O'Brien's temp"))));
    };
    w.click();

    QCOMPARE(w.dialogs.texts(ScriptedDialogs::Warning), QStringList());
    QCOMPARE(w.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    verifyReset(w);
    // Copies only for the names with line breaks, shortened to fit.
    if (!kWindows) {
        QVERIFY2(inJoinFolder.contains(QStringLiteral("linebreak.aac")),
                 qPrintable(inJoinFolder.join(QLatin1Char('|'))));
        QVERIFY(inJoinFolder.contains(QString(240, QLatin1Char('x')) + QStringLiteral(".aac")));
    }
    QVERIFY(!inJoinFolder.contains(QStringLiteral("Bobs song.aac")));
    QVERIFY(Names(dir.filePath(QStringLiteral("O'Brien's temp"))).isEmpty());
    auto after = Snapshot(user.path());
    QCOMPARE(after, before);
    QCOMPARE(DecodedSamples(out.filePath(QStringLiteral("joined.aac"))), names.size() * m_aSamples);
}

// What a row sets up before the join: the user's folder, the window, and the
// inputs after the two good ones. The row's own lock (if any) stays until the
// checks are done. Returns false when the case cannot be set up here, and
// then says why in cannot when it knows.
struct FailureSetup
{
    QDir user;
    QString out;    // the output folder
    QString output; // out/joined.aac, holding an earlier result
    Window &window;
    QStringList extraInputs;
    std::unique_ptr<Unchangeable> locked;
    QString cannot;
};
using Arrange = std::function<bool(FailureSetup &)>;
Q_DECLARE_METATYPE(Arrange)

namespace {

Arrange BadInput(const char *name, QByteArray content)
{
    return [name, content](FailureSetup &f) {
        const QString path = f.user.filePath(QString::fromUtf8(name));
        f.extraInputs << path;
        return content.isNull() || WriteAll(path, content);
    };
}

Arrange Lock(const QString &which)
{
    return [which](FailureSetup &f) {
        if (kWindows) {
            f.cannot = which == QLatin1String("out")
                ? QStringLiteral("a Windows folder is made unwritable by access lists, which Wine does not enforce")
                : QStringLiteral("Wine replaces a read-only file, which Windows refuses to");
            return false;
        }
        f.locked = std::make_unique<Unchangeable>(which == QLatin1String("out") ? f.out : f.output);
        return f.locked->ok();
    };
}

} // namespace

void TestJoin::failures_data()
{
    QTest::addColumn<Arrange>("arrange");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing input") << BadInput("missing.aac", QByteArray())
                                   << "This file cannot be joined: the file does not exist.";
    QTest::newRow("input not audio") << BadInput("notes.aac", "These are notes, not sound.\n")
                                     << "This file cannot be joined: it is not a sound file that can be read.";
    QTest::newRow("empty input") << BadInput("empty.aac", "") << "This file cannot be joined: the file is empty.";
    QTest::newRow("input is the output") << Arrange([this](FailureSetup &f) {
        f.extraInputs << f.output;
        return QFile::remove(f.output) && QFile::copy(m_a, f.output);
    }) << "This file is the output file itself";
    // A script that names a FIFO would block a reader that followed it.
    QTest::newRow("script naming a FIFO") << Arrange([](FailureSetup &f) {
        const QString fifo = f.user.filePath(QStringLiteral("fifo"));
        const QString script = f.user.filePath(QStringLiteral("x.aac"));
        f.extraInputs << script;
        if (kWindows)
            f.cannot = QStringLiteral("Windows has no FIFOs");
        return MakeFifo(fifo) && WriteAll(script, "ffconcat version 1.0\nfile '" + QFile::encodeName(fifo) + "'\n");
    }) << "This file cannot be joined: it is not a sound file that can be read.";
    QTest::newRow("non-UTF-8 name") << BadInput("caf\xef\xbf\xbd.aac", QByteArray())
                                    << "This file cannot be joined: its name is not valid UTF-8";
    QTest::newRow("unwritable output folder")
        << Lock(QStringLiteral("out")) << "The joined file cannot be written into the output folder.";
    QTest::newRow("joined.aac cannot be replaced") << Lock(QStringLiteral("output")) << "cannot take the place of";
    QTest::newRow("joined.aac is a folder") << Arrange([](FailureSetup &f) {
        return QFile::remove(f.output) && QDir().mkpath(f.output + QStringLiteral("/inside"));
    }) << "The output folder holds a folder named joined.aac";
    QTest::newRow("no encoder for this system") << Arrange([](FailureSetup &f) {
        f.window.environment.slotRoot = f.user.filePath(QStringLiteral("no slots"));
        f.window.environment.width = QStringLiteral("64");
        return true;
    }) << "This program carries no encoder for a 64-bit system";
    QTest::newRow("temporary folder unwritable") << Arrange([this](FailureSetup &f) {
        if (kWindows) {
            f.cannot =
                QStringLiteral("a Windows folder is made unwritable by access lists, which Wine does not enforce");
            return false;
        }
        f.locked = std::make_unique<Unchangeable>(m_temp);
        return f.locked->ok();
    }) << "The encoder cannot be placed in the temporary folder.";
}

void TestJoin::failures()
{
    QFETCH(Arrange, arrange);
    QFETCH(QString, expected);
    QTemporaryDir user;
    Window w;
    FailureSetup f{QDir(user.path()),
                   user.filePath(QStringLiteral("out")),
                   user.filePath(QStringLiteral("out/joined.aac")),
                   w,
                   {},
                   nullptr,
                   {}};
    QVERIFY(f.user.mkdir(QStringLiteral("out")) && WriteAll(f.output, "an earlier result"));
    const QString a = f.user.filePath(QStringLiteral("a.aac"));
    const QString b = f.user.filePath(QStringLiteral("b's.aac"));
    QVERIFY(QFile::copy(m_a, a) && QFile::copy(m_b, b));
    if (!arrange(f))
        QSKIP(qPrintable(f.cannot.isEmpty() ? QStringLiteral("this case cannot be set up here") : f.cannot));
    const auto before = Snapshot(user.path());

    QElapsedTimer clock;
    clock.start();
    w.setUp(QStringList{a, b} + f.extraInputs, Folder(f.out));
    // An earlier result (not a folder of that name) is replaced by the user's choice.
    const int asked = QFileInfo(f.output).isFile() ? 1 : 0;
    w.dialogs.choiceAnswers << 0;
    w.click();

    QVERIFY2(clock.elapsed() < 60000, "a failing join must not hang");
    QCOMPARE(w.dialogs.shown.size(), 1 + asked);
    QCOMPARE(w.dialogs.ofKind(ScriptedDialogs::Choice).size(), asked);
    const ScriptedDialogs::Shown &shown = w.dialogs.shown[asked];
    QCOMPARE(shown.kind, ScriptedDialogs::Warning);
    QCOMPARE(shown.title, ApplicationTitle());
    QVERIFY2(shown.text.contains(expected), qPrintable(shown.text));
    if (!f.extraInputs.isEmpty())
        QVERIFY2(shown.text.endsWith(QStringLiteral("\r\r") + f.extraInputs.last()), qPrintable(shown.text));
    verifyReset(w);
    f.locked.reset();
    // The earlier result and every file of the user's are as they were, and
    // nothing of the join's is left.
    QCOMPARE(Snapshot(user.path()), before);
    QCOMPARE(Names(m_temp), QStringList());
}

// One input among many has damaged frames: the join fails and names it.
void TestJoin::damagedInputAmongMany()
{
    QTemporaryDir user;
    QStringList items;
    for (int i = 1; i <= 150; ++i) {
        items << user.filePath(QStringLiteral("%1.aac").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(QFile::copy(m_a, items.last()));
    }
    const QString damaged = user.filePath(QStringLiteral("damaged.aac"));
    QByteArray bytes = ReadAll(m_b);
    QVERIFY(bytes.size() > 20000);
    for (int i = 10000; i < 13000; ++i)
        bytes[i] = char((i * 7919) & 0xff);
    QVERIFY(WriteAll(damaged, bytes));
    items.insert(75, damaged);
    QTemporaryDir out;
    const QString output = out.filePath(QStringLiteral("joined.aac"));
    QVERIFY(WriteAll(output, "an earlier result"));

    Window w;
    w.setUp(items, Folder(out.path()));
    w.dialogs.choiceAnswers << 0; // replace the earlier result
    w.click();

    const QStringList warnings = w.dialogs.texts(ScriptedDialogs::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].startsWith(QLatin1String("This file cannot be joined: its audio is damaged"))
                 && warnings[0].endsWith(QStringLiteral("\r\r") + damaged),
             qPrintable(warnings[0]));
    QCOMPARE(ReadAll(output), QByteArray("an earlier result"));
    QCOMPARE(LeftOver(out.path()), QStringList());
    QVERIFY(Names(m_temp).isEmpty());
}

// Something done to the join's window, files or encoder; last is the join's
// last input.
using Act = std::function<void(Window &w, const QString &last)>;
Q_DECLARE_METATYPE(Act)

void TestJoin::causesNamed_data()
{
    QTest::addColumn<bool>("longRun"); // a long re-encoding, acted on once the encoder writes
    QTest::addColumn<Act>("before");   // before the join starts
    QTest::addColumn<Act>("during");   // as the encoder starts, or once it writes
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("namesLast"); // the message ends with the last input
    const Act none;
    QTest::newRow("input cut short") << false << none << Act([](Window &, const QString &last) {
        QVERIFY(QFile::resize(last, QFileInfo(last).size() / 2));
    }) << "This file changed while it was joined: it was cut short from"
                                     << true;
    QTest::newRow("input still being written") << false << none << Act([](Window &, const QString &last) {
        QFile file(last);
        QVERIFY(file.open(QIODevice::Append) && file.write(ReadAll(last)) > 0);
    }) << "This file changed while it was joined: it grew from"
                                               << true;
    QTest::newRow("input deleted") << false << none
                                   << Act([](Window &, const QString &last) { QVERIFY(QFile::remove(last)); })
                                   << "This file changed while it was joined: it was deleted." << true;
    QTest::newRow("temporary folder removed")
        << false << none
        << Act([this](Window &, const QString &) { QVERIFY(QDir(JoinFolderIn(m_temp)).removeRecursively()); })
        << "The join's temporary folder was removed while the join ran" << false;
    // Two encoders at once: the other one is stopped too.
    QTest::newRow("one of two encoders killed") << true << none << Act([this](Window &, const QString &) {
#ifdef Q_OS_UNIX
        const qint64 group = EncoderGroup(QDir(JoinFolderIn(m_temp)).filePath(QStringLiteral("segment-2.aac")));
        QVERIFY(group > 0 && ::kill(pid_t(-group), SIGKILL) == 0);
#endif
    }) << "The encoder stopped: it was stopped by signal 9 (SIGKILL: Killed)."
                                                << false;
    QTest::newRow("encoder that cannot start") << false << Act([](Window &w, const QString &last) {
        const QString root = QFileInfo(last).absolutePath() + QStringLiteral("/slots");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/64")));
        QVERIFY(WriteAll(root + QStringLiteral("/64/") + ToolFileName(), "not a program\n"));
        w.environment.slotRoot = root;
        w.environment.width = QStringLiteral("64");
    }) << none << "The encoder could not be started (Exec format error)."
                                               << false;
}

// A join that fails for a cause outside it says what the cause was.
void TestJoin::causesNamed()
{
    QFETCH(bool, longRun);
    QFETCH(Act, before);
    QFETCH(Act, during);
    QFETCH(QString, expected);
    QFETCH(bool, namesLast);
    if (kWindows && QTest::currentDataTag() == QByteArray("one of two encoders killed"))
        QSKIP("an encoder killed by a signal is POSIX's: Windows ends a program with an exit code");
    if (kWindows && QTest::currentDataTag() == QByteArray("temporary folder removed"))
        QSKIP("Windows removes no folder that holds a running program");
    QTemporaryDir user;
    const QString out = user.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const QString first = user.filePath(QStringLiteral("first.aac"));
    const QString last = user.filePath(QStringLiteral("last.aac"));
    if (longRun)
        QVERIFY(MakeTone(first, 120, 300) && QFile::copy(first, last));
    else
        QVERIFY(QFile::copy(m_a, first) && QFile::copy(m_b, last));
    Setting::reencode.set(longRun);
    Setting::jobs.set(2);
    const auto restore = qScopeGuard([] {
        Setting::reencode.set(false);
        Setting::jobs.set(0);
    });

    Window w;
    w.setUp({first, last}, Folder(out));
    // Both encoders write their segments.
    const auto writing = [this] {
        const QDir folder(JoinFolderIn(m_temp));
        return !folder.path().isEmpty() && QFileInfo(folder.filePath(QStringLiteral("segment-1.aac"))).size() > 0
            && QFileInfo(folder.filePath(QStringLiteral("segment-2.aac"))).size() > 0;
    };
    if (before)
        before(w, last);
    bool acted = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (acted || !during)
            return;
        if (longRun ? writing() : w.progressBar().caption().startsWith(QLatin1String("Joining"))) {
            acted = true;
            during(w, last);
        }
    });
    watcher.start();
    w.click();

    QCOMPARE(acted, bool(during));
    const QStringList warnings = w.dialogs.texts(ScriptedDialogs::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(expected), qPrintable(warnings[0]));
    if (namesLast)
        QVERIFY2(warnings[0].endsWith(QStringLiteral("\r\r") + last), qPrintable(warnings[0]));
    verifyReset(w);
    QCOMPARE(LeftOver(out), QStringList());
    QCOMPARE(Names(m_temp), QStringList());
    QCOMPARE(EncoderGroups(m_temp), QList<qint64>());
}

// Every edit of the list works during a join, as adding does; the join
// joins the list as it was when it started.
void TestJoin::listEditsDuringAJoin()
{
    QTemporaryDir out;
    Window w;
    w.setUp({m_a, m_b, m_a}, Folder(out.path()));
    bool edited = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (edited || !w.progressBar().caption().startsWith(QLatin1String("Processing:")))
            return;
        edited = true;
        w.listView().selectPosition(1);
        w.WindowFixture::click("PushButton5"); // Move Down
        QCOMPARE(w.list().texts(), (QStringList{m_b, m_a, m_a}));
        QTest::keyClick(&w.listView(), Qt::Key_Delete);
        QCOMPARE(w.list().texts(), (QStringList{m_b, m_a}));
        w.WindowFixture::click("PushButton6"); // Clear List
        QCOMPARE(w.list().count(), 0);
        w.list().append(m_b);
    });
    watcher.start();
    w.click();

    QVERIFY(edited);
    QCOMPARE(w.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    verifyReset(w);
    QCOMPARE(w.list().texts(), QStringList{m_b});
    const QString output = out.filePath(QStringLiteral("joined.aac"));
    QCOMPARE(DecodedSamples(output), 2 * m_aSamples + m_bSamples);
    const QVector<float> mono = DecodedMono(output, kRate);
    const double first = double(m_aSamples) / kRate;
    QVERIFY(ToneShare(mono, kRate, 0.2, first - 0.2, 440) > 0.8);
    QVERIFY(ToneShare(mono, kRate, first + 0.2, first + 2.8, 660) > 0.8);
}

void TestJoin::mixedFormats_data()
{
    QTest::addColumn<int>("firstRate");
    QTest::addColumn<int>("firstChannels");
    QTest::addColumn<QStringList>("firstCodec");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<int>("secondRate");
    QTest::addColumn<int>("secondChannels");
    QTest::addColumn<QStringList>("secondCodec");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<int>("secondFrequency");
    QTest::newRow("WAV s16, then A-law") << 44100 << 1 << QStringList{"-c:a", "pcm_s16le"} << "s16.wav" << 44100 << 1
                                         << QStringList{"-c:a", "pcm_alaw"} << "alaw.wav" << 1000;
    QTest::newRow("8 kHz mono memo, then 48 kHz stereo")
        << 8000 << 1 << QStringList{"-c:a", "aac", "-b:a", "24k"} << "memo.aac" << 48000 << 2
        << QStringList{"-c:a", "aac", "-b:a", "256k"} << "music.aac" << 10000;
}

// Inputs of different codecs or parameters each keep their own sound, in the
// highest rate and the most channels among them.
void TestJoin::mixedFormats()
{
    QFETCH(int, firstRate);
    QFETCH(int, firstChannels);
    QFETCH(QStringList, firstCodec);
    QFETCH(QString, firstName);
    QFETCH(int, secondRate);
    QFETCH(int, secondChannels);
    QFETCH(QStringList, secondCodec);
    QFETCH(QString, secondName);
    QFETCH(int, secondFrequency);
    QTemporaryDir user;
    const QString first = user.filePath(firstName);
    const QString second = user.filePath(secondName);
    QVERIFY(MakeSound(first, 2, 300, firstRate, firstChannels, firstCodec));
    QVERIFY(MakeSound(second, 2, secondFrequency, secondRate, secondChannels, secondCodec));

    Window w;
    w.setUp({first, second}, Folder(user.path()));
    w.click();
    QCOMPARE(w.dialogs.messages(), QStringList{QStringLiteral("Done.")});

    const QString output = user.filePath(QStringLiteral("joined.aac"));
    const AudioLength joined = MeasureAudio(output, MeasureMode::DecodeAll);
    QVERIFY2(joined.ok, qPrintable(joined.problem));
    QCOMPARE(joined.sampleRate, std::max(firstRate, secondRate));
    QCOMPARE(joined.channels, std::max(firstChannels, secondChannels));
    const int rate = 48000;
    const QVector<float> mono = DecodedMono(output, rate);
    // Away from the seam and the encoder's delay: each part is its own tone.
    const double firstShare = ToneShare(mono, rate, 0.2, 1.8, 300);
    const double secondShare = ToneShare(mono, rate, 2.2, 3.8, secondFrequency);
    QVERIFY2(firstShare > 0.8 && secondShare > 0.8,
             qPrintable(QStringLiteral("%1 %2").arg(firstShare).arg(secondShare)));
}

// One input of a row: its name (the extension picks the container), length,
// tone and whether it carries ID3 and APE tags.
struct ToneFile
{
    QString name;
    double seconds;
    int frequency;
    bool tagged = false;
};
Q_DECLARE_METATYPE(QList<ToneFile>)

void TestJoin::withoutReencoding_data()
{
    QTest::addColumn<QList<ToneFile>>("tones");
    QTest::addColumn<bool>("reencode");
    QTest::addColumn<bool>("copied");
    QTest::newRow("ADTS with ID3 and APE tags")
        << QList<ToneFile>{{"a.aac", 2, 300, true}, {"b.aac", 3, 700, true}} << false << true;
    QTest::newRow("MP4 only") << QList<ToneFile>{{"a.m4a", 2, 300}, {"b.m4b", 3, 700}} << false << true;
    // The list reader alone would drop the middle input here.
    QTest::newRow("MP4 between ADTS") << QList<ToneFile>{{"a.aac", 3, 300}, {"b.m4a", 4, 700}, {"c.aac", 5, 1100}}
                                      << false << true;
    QTest::newRow("re-encoding asked for") << QList<ToneFile>{{"a.aac", 2, 300}, {"b.m4a", 3, 700}} << true << false;
}

// Inputs of one AAC form are joined by copying their frames, in order and
// without their tags, whatever their container; the Reencode setting forces
// the encoder. (Inputs that differ in rate or channels: mixedFormats.)
void TestJoin::withoutReencoding()
{
    QFETCH(QList<ToneFile>, tones);
    QFETCH(bool, reencode);
    QFETCH(bool, copied);
    QTemporaryDir user;
    const QStringList tags{"-write_id3v2", "1",         "-write_apetag", "1", "-metadata",
                           "title=Tagged", "-metadata", "artist=Someone"};
    QStringList items;
    QStringList twins; // the inputs without tags
    for (const ToneFile &tone : std::as_const(tones)) {
        items << user.filePath(tone.name);
        QVERIFY(MakeSound(items.last(), tone.seconds, tone.frequency, kRate, 2,
                          QStringList{"-c:a", "aac"} + (tone.tagged ? tags : QStringList())));
        twins << user.filePath(QStringLiteral("untagged-") + tone.name);
        QVERIFY(MakeSound(twins.last(), tone.seconds, tone.frequency, kRate, 2, {"-c:a", "aac"}));
    }
    Setting::reencode.set(reencode);
    const auto restore = qScopeGuard([] { Setting::reencode.set(false); });

    Window w;
    w.setUp(items, Folder(user.path()));
    Recorder recorder(w);
    w.click();
    QCOMPARE(w.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    const bool toldCopy = std::any_of(recorder.states.cbegin(), recorder.states.cend(), [](const Seen &s) {
        return s.text.contains(QLatin1String("without re-encoding"));
    });
    QCOMPARE(toldCopy, copied);

    QByteArray frames; // the ADTS inputs' bytes without their tags
    qint64 copiedSamples = 0;
    qint64 decodedSamples = 0;
    for (const QString &twin : std::as_const(twins)) {
        frames += ReadAll(twin);
        copiedSamples += MeasureAudio(twin, MeasureMode::CheckFirstFrame).packets * 1024;
        decodedSamples += DecodedSamples(twin);
    }
    const QString output = user.filePath(QStringLiteral("joined.aac"));
    const bool allAdts = std::all_of(tones.cbegin(), tones.cend(),
                                     [](const ToneFile &tone) { return tone.name.endsWith(QLatin1String(".aac")); });
    if (copied && allAdts)
        QCOMPARE(ReadAll(output), frames);
    const qint64 samples = DecodedSamples(output);
    if (copied)
        QCOMPARE(samples, copiedSamples);
    else
        QVERIFY2(samples >= decodedSamples + 1024 && samples < decodedSamples + 2048,
                 qPrintable(QString::number(samples)));
    // Each input's tone where it belongs (an MP4 input brings its encoder's
    // priming along: a few milliseconds).
    const QVector<float> mono = DecodedMono(output, kRate);
    double start = 0;
    for (const ToneFile &tone : std::as_const(tones)) {
        const double share = ToneShare(mono, kRate, start + 0.3, start + tone.seconds - 0.3, tone.frequency);
        QVERIFY2(share > 0.8, qPrintable(QStringLiteral("%1: %2").arg(tone.name).arg(share)));
        start += tone.seconds;
    }
}

// A long re-encoding shows the share written in texts of the run's pattern
// (when they add the time left and the stop is the progress test's part),
// and the bar only moves forward across the whole join.
void TestJoin::progressOfALongRun()
{
    QTemporaryDir user;
    const QString longTone = user.filePath(QStringLiteral("long.aac"));
    QVERIFY(MakeTone(longTone, 240, 300));
    Setting::reencode.set(true);
    const auto restore = qScopeGuard([] { Setting::reencode.set(false); });

    Window w;
    w.setUp({longTone, longTone}, Folder(user.path()));
    Recorder recorder(w);
    w.click();
    QCOMPARE(w.dialogs.messages(), QStringList{QStringLiteral("Done.")});

    static const QRegularExpression runText(QStringLiteral(
        R"(^Joining 2 file\(s\)\.\. please wait\.(?: (\d+) %(?: - about ((?:\d+ h )?(?:\d+ min )?\d+ s|\d+ h \d+ min) left)?)?( \(press Escape to stop\))?$)"));
    double last = -1;
    bool between = false;
    for (const Seen &s : std::as_const(recorder.states)) {
        if (!s.text.startsWith(QLatin1String("Joining")))
            continue;
        const QRegularExpressionMatch m = runText.match(s.text);
        QVERIFY2(m.hasMatch(), qPrintable(s.text));
        if (m.captured(1).isEmpty())
            continue;
        // The text tells the run's share, which fills the run's stretch of
        // the bar (10 to 90 %).
        const double runPercent = (s.value - 10) / 0.8;
        QVERIFY2(runPercent >= m.captured(1).toInt() - 0.01 && runPercent < m.captured(1).toInt() + 1.01,
                 qPrintable(QStringLiteral("%1 at %2").arg(s.text).arg(s.value)));
        between = between || (s.value > 10 && s.value < 90);
    }
    QVERIFY(between);
    // One bar across the whole join: from the first input's check to the
    // output's, it only moves forward; then it rests at 0.
    for (const Seen &s : std::as_const(recorder.states)) {
        if (s.text == QLatin1String("Progress Bar"))
            continue;
        QVERIFY2(s.value >= last && s.value <= 100, qPrintable(QStringLiteral("%1 at %2").arg(s.text).arg(s.value)));
        last = s.value;
    }
    QVERIFY2(last >= 90, qPrintable(QString::number(last)));
    QCOMPARE(w.progressBar().caption(), QStringLiteral("Progress Bar"));
    QCOMPARE(w.progressBar().progress(), 0.0);
    // When the time left and the stop are told is the progress texts' own
    // test; here they only have to read as the pattern says. That the window
    // is served while the joined file is checked is RunServingEvents' test.
}

// How a row ends the program during a join.
void TestJoin::encodersAtOnce_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("Jobs 1: one encoder, as ever") << 1;
    QTest::newRow("Jobs 2: two at once") << 2;
}

// The Jobs setting is how many encoders a long re-encoding runs at once;
// either way the output has the exact length.
void TestJoin::encodersAtOnce()
{
    QFETCH(int, jobs);
    QTemporaryDir user;
    const QString a = user.filePath(QStringLiteral("a.aac"));
    const QString b = user.filePath(QStringLiteral("b.aac"));
    QVERIFY(MakeTone(a, 10, 300));
    QVERIFY(MakeTone(b, 10, 700));
    Setting::reencode.set(true);
    Setting::jobs.set(jobs);
    const auto restore = qScopeGuard([] {
        Setting::reencode.set(false);
        Setting::jobs.set(0);
    });
    Window w;
    // Segments of a few seconds: a short join is long enough to share.
    w.environment.leastSegment = 2;
    w.setUp({a, b}, Folder(user.path()));
    // Looked at whenever the join yields: at the first yield after the
    // encoders start, each of them still runs.
    qsizetype most = 0;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] { most = std::max(most, EncoderGroups(m_temp).size()); });
    watcher.start();
    w.click();
    watcher.stop();
    QCOMPARE(w.dialogs.messages(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(most, qsizetype(jobs));
    const qint64 total = DecodedSamples(a) + DecodedSamples(b);
    QCOMPARE(DecodedSamples(user.filePath(QStringLiteral("joined.aac"))), (total + 2047) / 1024 * 1024);
}

using EndDuringJoin = std::function<void(Window &)>;
Q_DECLARE_METATYPE(EndDuringJoin)

void TestJoin::stoppingAJoin_data()
{
    QTest::addColumn<EndDuringJoin>("end");
    QTest::addColumn<int>("questions");
    // The first close is answered "Keep Joining" (the default), the second
    // "Stop and Close".
    QTest::newRow("window closed") << EndDuringJoin([](Window &w) {
        w.dialogs.questionAnswers << false << true;
        w.form.close();
        QVERIFY(!w.life.ending());
        w.form.close();
    }) << 2;
    QTest::newRow("termination signal") << EndDuringJoin([](Window &w) {
        w.life.handleTerminationSignals();
        ::raise(SIGTERM);
    }) << 0;
}

// A stopped join stops every encoder (two here), removes its temporary output
// and its folder, and leaves the earlier joined.aac as it was.
void TestJoin::stoppingAJoin()
{
    QFETCH(EndDuringJoin, end);
    QFETCH(int, questions);
    if (kWindows && QTest::currentDataTag() == QByteArray("termination signal"))
        QSKIP("termination signals are POSIX's (Windows' console events are not sent by Wine to a program without a "
              "console)");
    LongJoin join;
    join.jobs = 2;
    QVERIFY(join.make(60));
    Window w;
    QElapsedTimer clock;
    clock.start();
    join.run(w, [&] { end(w); });

    QVERIFY(join.encoderGroups.size() >= 2);
    QVERIFY(w.life.ending());
    QVERIFY2(clock.elapsed() < 60000, "the join ends soon after");
    const QList<ScriptedDialogs::Shown> asked = w.dialogs.ofKind(ScriptedDialogs::Question);
    QCOMPARE(asked.size(), questions);
    if (questions)
        QCOMPARE(asked[0].extra, QStringLiteral("&Stop and Close|&Keep Joining"));
    QCOMPARE(w.dialogs.texts(ScriptedDialogs::Message), QStringList());
    for (const qint64 group : std::as_const(join.encoderGroups))
        QVERIFY(GroupEnded(group)); // every encoder's group is gone
    QCOMPARE(ReadAll(join.output), QByteArray("an earlier result"));
    QCOMPARE(LeftOver(join.out.path()), QStringList());
    QCOMPARE(Names(m_temp), QStringList());
}

void TestJoin::escapeDuringAJoin_data()
{
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("duringChecks");
    QTest::addColumn<QString>("focus"); // the control that gets the key
    // A second Escape once the join is stopping asks nothing.
    QTest::newRow("Yes stops") << true << 2 << false << "ListView1";
    QTest::newRow("No goes on") << false << 1 << false << "Text1";
    QTest::newRow("Yes while the inputs are checked") << true << 1 << true << "PushButton2";
}

// Escape during a join asks whether to stop it; Yes stops it as a close
// would, but the program goes on and says so.
void TestJoin::escapeDuringAJoin()
{
    QFETCH(bool, stop);
    QFETCH(int, presses);
    QFETCH(bool, duringChecks);
    QFETCH(QString, focus);
    LongJoin join;
    QVERIFY(join.make(60));
    Window w;
    w.dialogs.questionAnswers << stop;
    join.run(
        w,
        [&] {
            // As the user presses it: on a control, which leaves it to the window.
            QWidget *control = w.form.findChild<QWidget *>(focus);
            QVERIFY(control);
            for (int i = 0; i < presses; ++i)
                QTest::keyClick(control, Qt::Key_Escape);
        },
        duringChecks);

    QCOMPARE(!join.encoderGroups.isEmpty(), !duringChecks);
    const QList<ScriptedDialogs::Shown> questions = w.dialogs.ofKind(ScriptedDialogs::Question);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions[0].text, QStringLiteral("Stop joining?"));
    QCOMPARE(questions[0].extra, QStringLiteral("&Yes|&No"));
    QVERIFY(!w.life.ending());
    verifyReset(w);
    for (const qint64 group : std::as_const(join.encoderGroups))
        QVERIFY(GroupEnded(group));
    QCOMPARE(Names(m_temp), QStringList());
    QCOMPARE(LeftOver(join.out.path()), QStringList());
    if (stop) {
        QCOMPARE(w.dialogs.texts(ScriptedDialogs::Message), QStringList{QStringLiteral("Joining stopped.")});
        QCOMPARE(ReadAll(join.output), QByteArray("an earlier result"));
    } else {
        QCOMPARE(w.dialogs.messages(), QStringList{QStringLiteral("Done.")});
        QVERIFY(DecodedSamples(join.output) > 2 * 59 * kRate);
    }
    // The answer does not carry over to the next join.
    w.dialogs.shown.clear();
    w.list().clear();
    QTemporaryDir next;
    w.setUp({m_a, m_b}, Folder(next.path()));
    w.click();
    QCOMPARE(w.dialogs.messages(), QStringList{QStringLiteral("Done.")});
}

// During a join "Start Joining" reads "Stop Joining" and asks what Escape asks.
void TestJoin::stopButtonDuringAJoin()
{
    LongJoin join;
    QVERIFY(join.make(60));
    Window w;
    QPushButton &button = w.button("PushButton2");
    QCOMPARE(button.text(), QStringLiteral("Start Joining"));
    join.run(w, [&] {
        QCOMPARE(button.text(), QStringLiteral("Stop Joining"));
        w.dialogs.questionAnswers << true;
        QTest::mouseClick(&button, Qt::LeftButton);
    });
    QCOMPARE(w.dialogs.texts(ScriptedDialogs::Question), QStringList{QStringLiteral("Stop joining?")});
    QCOMPARE(w.dialogs.messages(), QStringList{QStringLiteral("Joining stopped.")});
    QCOMPARE(ReadAll(join.output), QByteArray("an earlier result"));
    QCOMPARE(button.text(), QStringLiteral("Start Joining"));
    QVERIFY(!w.life.ending());
    verifyReset(w);
}

void TestJoin::existingOutput_data()
{
    QTest::addColumn<int>("answer");       // -1: none scripted, as Escape
    QTest::addColumn<bool>("secondTaken"); // "joined (2).aac" is there as well
    QTest::addColumn<QString>("written");  // the new file, "" when nothing is joined
    QTest::addColumn<QString>("takenDuring"); // a new file of someone else's put there while the join runs

    QTest::newRow("replace") << 0 << false << "joined.aac" << QString();
    QTest::newRow("keep both") << 1 << false << "joined (2).aac" << QString();
    QTest::newRow("keep both, (2) taken") << 1 << true << "joined (3).aac" << QString();
    QTest::newRow("cancel") << 2 << false << "" << QString();
    QTest::newRow("escape") << -1 << false << "" << QString();
    // Another window's join (or anyone) took the name meanwhile: what the
    // user did not agree to replace stays, and the new file takes the next
    // free name.
    QTest::newRow("keep both, (2) taken during the join")
        << 1 << false << "joined (3).aac" << QStringLiteral("joined (2).aac");
    QTest::newRow("replace, another file put there during the join")
        << 0 << false << "joined (2).aac" << QStringLiteral("joined.aac");
}

// An output file already in the folder is replaced only when the user says
// so; keeping both gives the new one the next free name.
void TestJoin::existingOutput()
{
    QFETCH(int, answer);
    QFETCH(bool, secondTaken);
    QFETCH(QString, written);
    QFETCH(QString, takenDuring);
    QTemporaryDir out;
    const QString earlier = out.filePath(QStringLiteral("joined.aac"));
    QVERIFY(WriteAll(earlier, "a finished book"));
    if (secondTaken)
        QVERIFY(WriteAll(out.filePath(QStringLiteral("joined (2).aac")), "another one"));
    QStringList before = Names(out.path());

    Window w;
    w.setUp({m_a, m_b}, Folder(out.path()));
    if (answer >= 0)
        w.dialogs.choiceAnswers << answer << 1; // then "Show in Folder"
    Recorder recorder(w);
    bool taken = false;
    recorder.onChange = [&](const Seen &s) {
        if (takenDuring.isEmpty() || taken || !s.text.startsWith(QLatin1String("Joining")))
            return;
        // A new file, not the earlier one rewritten.
        const QString other = out.filePath(QStringLiteral("other"));
        const QString path = out.filePath(takenDuring);
        taken = WriteAll(other, "someone else's") && (!QFile::exists(path) || QFile::remove(path))
            && QFile::rename(other, path);
    };
    w.click();
    QCOMPARE(taken, !takenDuring.isEmpty());

    const QList<ScriptedDialogs::Shown> choices = w.dialogs.ofKind(ScriptedDialogs::Choice);
    QVERIFY(!choices.isEmpty());
    QCOMPARE(choices[0].text,
             QStringLiteral("joined.aac is already in the output folder:\r\r%1\r\rReplace it with the "
                            "new file, or keep both and name the new one %2?")
                 .arg(QDir::toNativeSeparators(earlier), secondTaken ? "joined (3).aac" : "joined (2).aac"));
    QCOMPARE(choices[0].extra, QStringLiteral("&Replace|[&Keep Both]|Cancel"));
    verifyReset(w);
    QCOMPARE(Names(m_temp), QStringList());
    if (written.isEmpty()) {
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(Names(out.path()), before);
        QCOMPARE(ReadAll(earlier), QByteArray("a finished book"));
        // A join its checks refuse asks nothing.
        w.dialogs.shown.clear();
        w.list().remove(2);
        w.click();
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.shown[0].text, QStringLiteral("Must be at least 2 files to join."));
        return;
    }
    const QString output = out.filePath(written);
    QCOMPARE(choices.size(), 2);
    // The output's path in the system's form.
    QCOMPARE(choices[1].text.section(QStringLiteral("\r\r"), 0, 0), QStringLiteral("Done."));
    QCOMPARE(choices[1].text.section(QStringLiteral("\r\r"), -1), QDir::toNativeSeparators(output));
    QCOMPARE(w.environment.shownFiles, QStringList{output});
    QCOMPARE(DecodedSamples(output), m_aSamples + m_bSamples);
    for (const QString &name : {written, takenDuring}) {
        if (!name.isEmpty() && !before.contains(name))
            before << name;
    }
    before.sort();
    QCOMPARE(Names(out.path()), before);
    if (!takenDuring.isEmpty())
        QCOMPARE(ReadAll(out.filePath(takenDuring)), QByteArray("someone else's"));
    if (written != QLatin1String("joined.aac") && takenDuring != QLatin1String("joined.aac"))
        QCOMPARE(ReadAll(earlier), QByteArray("a finished book"));
}

// A failure while the join's options are chosen (here the question about
// the output already there) is reported, and no join runs: none with
// options the user did not choose.
void TestJoin::failedChoiceJoinsNothing()
{
    QTemporaryDir out;
    const QString earlier = out.filePath(QStringLiteral("joined.aac"));
    QVERIFY(WriteAll(earlier, "a finished book"));
    Window w;
    w.setUp({m_a, m_b}, Folder(out.path()));
    w.dialogs.onShow = [](const ScriptedDialogs::Shown &shown) {
        if (shown.kind == ScriptedDialogs::Choice)
            throw AppError(QStringLiteral("The question cannot be shown."));
    };
    w.click();
    QCOMPARE(w.dialogs.errorReports().size(), 1);
    QVERIFY2(w.dialogs.errorReports()[0].contains(QLatin1String("The question cannot be shown.")),
             qPrintable(w.dialogs.errorReports()[0]));
    QVERIFY(w.dialogs.messages().isEmpty());
    QCOMPARE(Names(out.path()), QStringList{QStringLiteral("joined.aac")});
    QCOMPARE(ReadAll(earlier), QByteArray("a finished book"));
    QVERIFY(!w.joinCommand().joinRunning());
}

MARROWTUNE_TEST_MAIN(TestJoin)
#include "tst_join.moc"
