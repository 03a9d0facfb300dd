// The real program, started as a user starts it, with its window closed the
// way a desktop closes it (WM_DELETE_WINDOW) while a command works.
#include "base/Settings.h"
#include "join/JoinFixtures.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace JoinFixtures;

namespace {

// Children of a process, from /proc.
QList<pid_t> ChildrenOf(pid_t parent)
{
    QList<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = static_cast<pid_t>(entry.toInt(&isPid));
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent)
            children << pid;
    }
    return children;
}

// True while the process holds a file or folder below root open.
bool HoldsOpenBelow(pid_t pid, const QString &root)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(root))
            return true;
    }
    return false;
}

// A private X server and a connection to it, as the desktop's window manager
// would have one.
class XServer
{
public:
    ~XServer()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }

    bool start()
    {
        // The server writes its display number once it accepts clients.
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-screen", "0", "800x600x24", "-dpi", "96", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(10000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!m_server.canReadLine() && timer.elapsed() < 20000)
            m_server.waitForReadyRead(500);
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty())
            return false;
        m_display = QStringLiteral(":") + QString::fromLatin1(number);
        m_connection = xcb_connect(m_display.toLatin1().constData(), nullptr);
        return xcb_connection_has_error(m_connection) == 0;
    }

    QString display() const { return m_display; }

    // The viewable top-level window titled title, other than except; 0 when
    // there is none.
    xcb_window_t findWindow(const QByteArray &title, xcb_window_t except = 0)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr), &free);
        if (!tree)
            return 0;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        const xcb_atom_t name = atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, children[i]),
                                                nullptr),
                &free);
            if (children[i] == except || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> property(
                xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, children[i], name, utf8, 0, 256),
                                       nullptr),
                &free);
            if (property
                && QByteArray(static_cast<const char *>(xcb_get_property_value(property.get())),
                              xcb_get_property_value_length(property.get()))
                    == title)
                return children[i];
        }
        return 0;
    }

    xcb_window_t waitForWindow(const QByteArray &title, int timeoutMs, xcb_window_t except = 0)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (const xcb_window_t window = findWindow(title, except))
                return window;
            QTest::qWait(20);
        }
        return 0;
    }

    // The window's height in pixels.
    int height(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &free);
        return geometry ? geometry->height : 0;
    }

    // What the window manager sends when the user closes a window.
    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr),
            &free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    QProcess m_server;
    QString m_display;
    xcb_connection_t *m_connection = nullptr;
};

} // namespace

class TestLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closeDuringFolderWalk();
    void closeDuringJoin();

private:
    void startProgram(const QStringList &arguments);
    // Clicks at a point of the form given in twips, as the user would.
    void click(xcb_window_t window, int xTwips, int yTwips);
    // Runs xdotool on the private display.
    void xdotool(const QStringList &arguments);
    // Closes the window, which asks whether to stop the join, and answers
    // with the keys given.
    void closeAndAnswer(xcb_window_t window, const QStringList &keys);

    XServer m_x;
    QProcess m_program;
};

void TestLifetime::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("Xvfb and xdotool are needed to close a real window");
    QVERIFY(m_x.start());
}

void TestLifetime::init()
{
    TestEnv::resetSettings();
    // Not a first start: the samples were recorded before.
    WriteSetting(QStringLiteral("Snapshot"), QStringLiteral("recorded"));
}

void TestLifetime::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

void TestLifetime::startProgram(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_x.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A sanitizer build checks the program's leaks, not D-Bus's.
    environment.insert(
        QStringLiteral("LSAN_OPTIONS"),
        QStringLiteral("suppressions=" MARROWTUNE_SOURCE_DIR "/tests/lsan-desktop.supp:print_suppressions=0"));
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_program.start(QStringLiteral(MARROWTUNE_EXE), arguments);
    QVERIFY(m_program.waitForStarted(10000));
}

void TestLifetime::xdotool(const QStringList &arguments)
{
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_x.display());
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(xdotool.waitForFinished(10000));
    QCOMPARE(xdotool.exitCode(), 0);
}

void TestLifetime::click(xcb_window_t window, int xTwips, int yTwips)
{
    // At 96 dots per inch a pixel is 15 twips. The form (5700 twips high)
    // fills the window below the menu bar.
    const int formTop = m_x.height(window) - 5700 / 15;
    QVERIFY(formTop >= 0);
    xdotool({"mousemove", "--window", QString::number(window), QString::number(xTwips / 15),
             QString::number(formTop + yTwips / 15), "click", "1"});
}

void TestLifetime::closeAndAnswer(xcb_window_t window, const QStringList &keys)
{
    m_x.askToClose(window);
    const xcb_window_t question = m_x.waitForWindow("Marrowtune", 20000, window);
    QVERIFY2(question, "closing during a join asks nothing");
    xdotool({"windowfocus", "--sync", QString::number(question)});
    xdotool(QStringList{"key"} + keys);
}

// A dropped folder tree is walked in the program's yields; closing the
// window then ends the program at once, and normally.
void TestLifetime::closeDuringFolderWalk()
{
    QTemporaryDir temporary;
    // The program's open folders show their real path: the temporary folder
    // may be reached through a link.
    const QString tree = QFileInfo(temporary.path()).canonicalFilePath();
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j)
            QVERIFY(QDir().mkpath(tree + QStringLiteral("/album %1/disc %2").arg(i).arg(j)));
    }
    startProgram({tree});
    const pid_t program = static_cast<pid_t>(m_program.processId());

    // Watched from the start: a quick machine walks the tree in a moment.
    QElapsedTimer walking;
    walking.start();
    while (!HoldsOpenBelow(program, tree) && m_program.state() == QProcess::Running && walking.elapsed() < 30000)
        QThread::usleep(200);
    QVERIFY2(m_program.state() == QProcess::Running, "the program ended before the walk");
    // A test process kept off the processor by a loaded machine can miss a
    // whole quick walk; what this test shows is then not there to see.
    if (walking.elapsed() >= 30000)
        QSKIP("The walk was not seen: it was over, or never began, in the time this test was not running.");
    // Held still until the close is asked, so that it comes during the walk
    // however quick the machine.
    QCOMPARE(::kill(program, SIGSTOP), 0);
    auto resume = qScopeGuard([program] { ::kill(program, SIGCONT); });
    // The window is shown before the walk begins (should the system not
    // have it yet, the program goes on until it has).
    xcb_window_t window = m_x.waitForWindow("Marrowtune", 2000);
    if (!window) {
        ::kill(program, SIGCONT);
        window = m_x.waitForWindow("Marrowtune", 20000);
    }
    QVERIFY(window);

    // The close ends the program without waiting for the walk, and normally;
    // no time is asserted, so a loaded machine or a sanitizer build passes.
    m_x.askToClose(window);
    resume.dismiss();
    QCOMPARE(::kill(program, SIGCONT), 0);
    QVERIFY(m_program.waitForFinished(10000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
}

// Closing the window during a join (which replaces an earlier output, as the
// user said) asks first: keeping the join (the default, Return) goes on; stopping it (Alt+S) ends the encoders and the
// program promptly and normally, and leaves the earlier joined.aac as it was.
void TestLifetime::closeDuringJoin()
{
    QTemporaryDir work;
    const QString first = work.filePath(QStringLiteral("first.aac"));
    const QString second = work.filePath(QStringLiteral("second.aac"));
    QVERIFY(MakeTone(first, 300, 300));
    QVERIFY(QFile::copy(first, second));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("out")));
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(WriteAll(out + QStringLiteral("/joined.aac"), "an earlier join"));
    WriteSetting(QStringLiteral("Text1"), out + QLatin1Char('/'));
    // Re-encoding: a copy of the frames would be over before the close; by
    // two encoders at once, each on half of the join.
    WriteSetting(QStringLiteral("Reencode"), QStringLiteral("True"));
    WriteSetting(QStringLiteral("Jobs"), QStringLiteral("2"));

    startProgram({first, second});
    const xcb_window_t window = m_x.waitForWindow("Marrowtune", 20000);
    QVERIFY(window);
    // "Start Joining": 120, 4650, 7800 x 405 twips; its middle.
    click(window, 120 + 7800 / 2, 4650 + 405 / 2);
    // The earlier joined.aac is there: the real question, answered "Replace".
    const xcb_window_t replace = m_x.waitForWindow("Marrowtune", 20000, window);
    QVERIFY2(replace, "an earlier output is replaced without a question");
    xdotool({"windowfocus", "--sync", QString::number(replace)});
    xdotool({"key", "alt+r"});

    const pid_t program = static_cast<pid_t>(m_program.processId());
    QElapsedTimer waiting;
    waiting.start();
    QList<pid_t> encoder;
    while ((encoder = ChildrenOf(program)).size() < 2 && waiting.elapsed() < 30000)
        QTest::qWait(20);
    QVERIFY2(encoder.size() == 2, "the encoders did not start");

    closeAndAnswer(window, {"Return"});
    QVERIFY(!m_program.waitForFinished(1000));
    QCOMPARE(ChildrenOf(program), encoder);

    closeAndAnswer(window, {"alt+s"});
    QVERIFY(m_program.waitForFinished(10000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
    for (pid_t pid : encoder) {
        // Gone, or a zombie nobody waits for in this container: no longer running.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QVERIFY(!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z "));
    }
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("joined.aac")});
    QCOMPARE(ReadAll(out + QStringLiteral("/joined.aac")), QByteArray("an earlier join"));
    QCOMPARE(QDir(TestEnv::tempDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

MARROWTUNE_TEST_GUILESS_MAIN(TestLifetime)
#include "tst_lifetime.moc"
