#include "base/AppInfo.h"
#include "window/ProgressBar.h"
#include "joblist/JobListModel.h"
#include "join/EncoderTool.h"
#include "window/JoinCommand.h"
#include "join/JoinFixtures.h"
#include "support/WindowFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace JoinFixtures;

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
    void awkwardNames();
    void failures_data();
    void failures();
    void closingTheWindowLeavesTheEncoderRunning();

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
    QTest::newRow("empty list") << 0 << "ok" << "No files added.";
    QTest::newRow("one item") << 1 << "ok" << "Must be at least 2 files to join.";
    QTest::newRow("empty folder text") << 2 << "" << noFolder;
    QTest::newRow("folder text names a file") << 2 << "file" << noFolder;
    QTest::newRow("missing folder") << 3 << "/nonexistent/folder/" << noFolder;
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
    recorder.onChange = [&](const Seen &s) {
        if (!clickedAgain && s.text.startsWith(QLatin1String("Joining"))) {
            clickedAgain = true;
            w.click(); // a second click while the join runs does nothing
            QVERIFY(w.joinCommand().joinRunning());
            QVERIFY(w.dialogs.shown.isEmpty());
        }
    };
    w.click();

    QVERIFY(clickedAgain);
    const QList<Seen> expected{
        {QStringLiteral("Progress Bar"), 0, 0, true},
        {QStringLiteral("Progress Bar"), 0, 11, true},
        {QStringLiteral("Processing: a.aac"), 50, 11, true},
        {QStringLiteral("Processing: b.aac"), 100, 11, true},
        {QStringLiteral("Joining 2 file(s).. please wait."), 100, 11, true},
    };
    QCOMPARE(recorder.states, expected);
    QCOMPARE(w.dialogs.shown.size(), 1);
    QCOMPARE(w.dialogs.shown[0].kind, ScriptedDialogs::Message);
    QCOMPARE(w.dialogs.shown[0].title, ApplicationTitle());
    QCOMPARE(w.dialogs.shown[0].text, QStringLiteral("Done."));
    verifyReset(w);
    QCOMPARE(w.list().texts(), (QStringList{m_a, m_b}));

    QCOMPARE(ReadAll(QDir(m_temp).filePath(QStringLiteral("joinlist.txt"))),
             "file '" + QFile::encodeName(m_a) + "'\r\nfile '" + QFile::encodeName(m_b) + "'");
    QCOMPARE(Names(m_temp), QStringList{QStringLiteral("joinlist.txt")});
    const qint64 samples = DecodedSamples(output);
    QVERIFY2(qAbs(samples - (m_aSamples + m_bSamples)) <= 3 * 1024, qPrintable(QString::number(samples)));
}

void TestJoin::awkwardNames()
{
    QTemporaryDir user;
    QDir dir(user.path());
    QVERIFY(dir.mkdir(QStringLiteral("it's here")) && dir.mkdir(QStringLiteral("plain")));
    const QStringList names{
        QStringLiteral("it's here/Bob's song.aac"), // both lose their apostrophe
        QStringLiteral("plain/Bobs' song.aac"),     // to the same name
        QStringLiteral("with  spaces .aac"),        QStringLiteral("say \"hi\".aac"),
        QStringLiteral("100% pure.aac"),            QStringLiteral("Müßiggang čšž 日本.aac"),
        QStringLiteral("back\\slash #1.aac"),       QStringLiteral("line\nbreak.aac"),
    };
    QStringList items;
    for (const QString &name : names) {
        items << dir.filePath(name);
        QVERIFY(QFile::copy(m_a, items.last()));
    }
    const auto before = Snapshot(user.path());
    // A file the join did not make, in the way of the first copy's name.
    const QString foreign = QDir(m_temp).filePath(QStringLiteral("Bobs song.aac"));
    QVERIFY(WriteAll(foreign, "not the join's"));
    QTemporaryDir out;

    Window w;
    w.setUp(items, Folder(out.path()));
    Recorder recorder(w);
    w.click();

    QCOMPARE(w.dialogs.texts(ScriptedDialogs::Message), QStringList{QStringLiteral("Done.")});
    verifyReset(w);
    const QString copy2 = QDir(m_temp).filePath(QStringLiteral("Bobs song (2).aac"));
    const QString copy3 = QDir(m_temp).filePath(QStringLiteral("Bobs song (3).aac"));
    const QString copyBreak = QDir(m_temp).filePath(QStringLiteral("linebreak.aac"));
    QStringList listed{copy2, copy3, items[2], items[3], items[4], items[5], items[6], copyBreak};
    QByteArray list;
    for (const QString &path : listed)
        list += "file '" + path.toUtf8() + "'\r\n";
    list.chop(2);
    QCOMPARE(ReadAll(QDir(m_temp).filePath(QStringLiteral("joinlist.txt"))), list);

    QStringList processing;
    for (const Seen &s : std::as_const(recorder.states))
        if (s.text.startsWith(QLatin1String("Processing: ")) && !processing.contains(s.text))
            processing << s.text;
    QCOMPARE(processing.first(), QStringLiteral("Processing: Bobs song (2).aac"));
    QCOMPARE(processing.last(), QStringLiteral("Processing: linebreak.aac"));

    // Only the join's own copies are gone; the inputs are as they were.
    QCOMPARE(Names(m_temp), (QStringList{QStringLiteral("Bobs song.aac"), QStringLiteral("joinlist.txt")}));
    QCOMPARE(ReadAll(foreign), QByteArray("not the join's"));
    QCOMPARE(Snapshot(user.path()), before);
    const qint64 samples = DecodedSamples(out.filePath(QStringLiteral("joined.aac")));
    QVERIFY2(qAbs(samples - 8 * m_aSamples) <= 9 * 1024, qPrintable(QString::number(samples)));
}

void TestJoin::failures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing input") << "missing" << "This file cannot be joined: the file does not exist.";
    QTest::newRow("input not audio") << "text" << "This file cannot be joined: it is not a sound file that can be read.";
    QTest::newRow("empty input") << "empty" << "This file cannot be joined: the file is empty.";
    QTest::newRow("input is the output") << "output" << "This file is the output file itself";
    QTest::newRow("unwritable output folder") << "unwritable" << "Joining failed. The encoder stopped with an error (exit code 1).";
    QTest::newRow("joined.aac cannot be deleted") << "undeletable" << "already exists";
    QTest::newRow("no encoder for this system") << "slot"
                                                << "This program carries no encoder for a 64-bit system";
    QTest::newRow("tool cannot be placed") << "tool" << "The encoder cannot be placed in the temporary folder.";
}

void TestJoin::failures()
{
    QFETCH(QString, failure);
    QFETCH(QString, expected);
    QTemporaryDir user;
    QDir dir(user.path());
    QVERIFY(dir.mkdir(QStringLiteral("out")));
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString output = dir.filePath(QStringLiteral("out/joined.aac"));
    const QString a = dir.filePath(QStringLiteral("a.aac"));
    const QString copied = dir.filePath(QStringLiteral("it's.aac")); // makes a temporary copy first
    QVERIFY(QFile::copy(m_a, a) && QFile::copy(m_b, copied));
    QString bad;
    std::unique_ptr<Unchangeable> locked;
    QTemporaryDir noSlots;
    Window w;

    if (failure == QLatin1String("missing")) {
        bad = dir.filePath(QStringLiteral("missing.aac"));
    } else if (failure == QLatin1String("text")) {
        bad = dir.filePath(QStringLiteral("notes.aac"));
        QVERIFY(WriteAll(bad, "These are notes, not sound.\n"));
    } else if (failure == QLatin1String("empty")) {
        bad = dir.filePath(QStringLiteral("empty.aac"));
        QVERIFY(WriteAll(bad, QByteArray()));
    } else if (failure == QLatin1String("output")) {
        bad = output;
        QVERIFY(QFile::copy(m_a, output));
    } else if (failure == QLatin1String("unwritable")) {
        locked = std::make_unique<Unchangeable>(out);
    } else if (failure == QLatin1String("undeletable")) {
        QVERIFY(WriteAll(output, "keep me"));
        locked = std::make_unique<Unchangeable>(output);
    } else if (failure == QLatin1String("slot")) {
        w.environment.slotRoot = noSlots.path();
        w.environment.width = QStringLiteral("64");
    } else if (failure == QLatin1String("tool")) {
        QVERIFY(QDir(m_temp).mkpath(ToolFileName() + QStringLiteral("/inside")));
    }
    if (locked && !locked->ok())
        QSKIP("this file system cannot make a file unchangeable");
    QStringList items{a, copied};
    if (!bad.isEmpty())
        items << bad;
    const auto before = Snapshot(user.path());

    w.setUp(items, Folder(out));
    w.click();

    QCOMPARE(w.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown &shown = w.dialogs.shown[0];
    QCOMPARE(shown.kind, ScriptedDialogs::Warning);
    QCOMPARE(shown.title, ApplicationTitle());
    QVERIFY2(shown.text.contains(expected), qPrintable(shown.text));
    if (!bad.isEmpty())
        QVERIFY2(shown.text.endsWith(QStringLiteral("\r\r") + bad), qPrintable(shown.text));
    verifyReset(w);
    locked.reset();
    QCOMPARE(Snapshot(user.path()), before);
    // Nothing of the join's is left but the list file (and the folder in the tool's place).
    for (const QString &name : Names(m_temp))
        QVERIFY2(name == QLatin1String("joinlist.txt") || (failure == QLatin1String("tool") && name == ToolFileName()),
                 qPrintable(name));
}

// Closing the window ends the join at once; the encoder runs on to its end,
// and the next join finds the tool it left, checks it and uses it.
void TestJoin::closingTheWindowLeavesTheEncoderRunning()
{
    QTemporaryDir user;
    const QString first = user.filePath(QStringLiteral("long one.aac"));
    const QString second = user.filePath(QStringLiteral("long'two.aac"));
    QVERIFY(MakeTone(first, 120, 300));
    QVERIFY(QFile::copy(first, second));
    const qint64 longSamples = DecodedSamples(first);
    QTemporaryDir out;
    const QString tool = QDir(m_temp).filePath(ToolFileName());
    const QString log = QDir(m_temp).filePath(QStringLiteral("joinlog.txt"));

    QElapsedTimer sinceClose;
    {
        Window w;
        w.setUp({first, second}, Folder(out.path()));
        Recorder recorder(w);
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // The encoder has started once its output file is there.
            if (!sinceClose.isValid() && QFile::exists(log)) {
                sinceClose.start();
                w.form.close();
            }
        });
        closer.start();
        w.click();
        QVERIFY(sinceClose.isValid());
        QVERIFY2(sinceClose.elapsed() < 1000, qPrintable(QString::number(sinceClose.elapsed())));
        QVERIFY(w.dialogs.shown.isEmpty());
        QVERIFY(w.joinCommand().joinRunning());
    }
    // No clean-up: the tool, the copy and the encoder's output stay for it.
    QCOMPARE(Names(m_temp), (QStringList{ToolFileName(), QStringLiteral("joinlist.txt"), QStringLiteral("joinlog.txt"),
                                         QStringLiteral("longtwo.aac")}));
    int status = 0;
    QVERIFY(::waitpid(-1, &status, 0) > 0); // the encoder, still running
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(qAbs(DecodedSamples(out.filePath(QStringLiteral("joined.aac"))) - 2 * longSamples) <= 3 * 1024);

    struct stat left;
    QCOMPARE(::stat(QFile::encodeName(tool).constData(), &left), 0);
    Window next;
    next.setUp({m_a, m_b}, Folder(out.path()));
    Recorder recorder(next);
    ino_t used = 0;
    recorder.onChange = [&](const Seen &s) {
        struct stat st;
        if (s.text.startsWith(QLatin1String("Joining")) && ::stat(QFile::encodeName(tool).constData(), &st) == 0)
            used = st.st_ino;
    };
    next.click();
    QCOMPARE(next.dialogs.texts(ScriptedDialogs::Message), QStringList{QStringLiteral("Done.")});
    QCOMPARE(used, left.st_ino);
    QVERIFY(!QFile::exists(tool));
}

QTEST_MAIN(TestJoin)
#include "tst_join.moc"
