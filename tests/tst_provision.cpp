/*
 * Tests how the program provisions its carried encoder tool. It picks a build slot from the
 * address width, writes the tool into a folder only when no fitting copy is there, replaces a
 * planted or unfit one, starts it from the descriptor that was checked, and picks a per-user
 * temporary folder. Before every test, init loads the carried build for this machine's width into
 * m_tool and empties m_temp. Rows use Plant and Occupy functions to set up hostile states first,
 * and skip where that cannot be done without root. Results are checked with stat or lstat for file
 * type, owner and exact mode 0700.
 */
#include "base/AppError.h"
#include "join/EncoderTool.h"
#include "join/JoinFiles.h"
#include "join/JoinWorkspace.h"
#include "join/JoinFixtures.h"
#include "join/ShellAndWait.h"
#include "support/TestMain.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace JoinFixtures;

class TestProvision : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void slotChoice_data();
    void slotChoice();
    void carriedBuildIsTheSystemTool();
    void writtenOnlyWhenAbsent();
    void plantedToolIsReplacedAndNeverRun_data();
    void plantedToolIsReplacedAndNeverRun();
    void toolReplacedAfterTheCheckNeverRuns();
    void toolThatCannotBeReplaced();
    void temporaryFolder_data();
    void temporaryFolder();

private:
    // The carried tool, and a folder that stands for the temporary folder.
    QByteArray m_tool;
    // Shared by all tests as the tool's folder; init empties it before each one, so no test sees
    // another's leftovers.
    QTemporaryDir m_temp;
};

void TestProvision::init()
{
    // Runs before every test function and every data row; a failed load stops that test before it
    // touches m_temp.
    const auto build = LoadCarriedBuild(QStringLiteral(":/encoder"), SlotForWidth(GetAddressWidth()));
    QVERIFY(build);
    m_tool = build->tool;
    // Each entry is tried as a file first; a folder, such as the one toolThatCannotBeReplaced
    // leaves in the tool's place, fails QFile::remove and needs removeRecursively.
    for (const QString &name : Names(m_temp.path()))
        QVERIFY(QFile::remove(m_temp.filePath(name)) || QDir(m_temp.filePath(name)).removeRecursively());
}

void TestProvision::slotChoice_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("slot");
    QTest::newRow("64") << "64"
                        << "64";
    QTest::newRow("32") << "32"
                        << "32";
    // Only the exact text "64" picks slot 64; anything else falls back to 32, e.g. "64 " with a
    // trailing blank or "x86_64".
    QTest::newRow("unknown") << ""
                             << "32";
    QTest::newRow("64 with a blank") << "64 "
                                     << "32";
    QTest::newRow("128") << "128"
                         << "32";
    QTest::newRow("machine name") << "x86_64"
                                  << "32";
}

void TestProvision::slotChoice()
{
    QFETCH(QString, width);
    QFETCH(QString, slot);
    // Two builds told apart by their bytes.
    QTemporaryDir builds;
    // Each slot gets a tool file whose bytes name its build, so comparing the loaded bytes tells
    // which slot was read.
    for (const char *s : {"32", "64"}) {
        QVERIFY(QDir(builds.path()).mkpath(QString::fromLatin1(s)));
        QVERIFY(WriteAll(builds.filePath(QString::fromLatin1(s) + QStringLiteral("/") + ToolFileName()),
                         QByteArray("build ") + s));
    }
    const auto build = LoadCarriedBuild(builds.path(), SlotForWidth(width));
    QVERIFY(build);
    QCOMPARE(build->tool, QByteArray("build ") + slot.toLatin1());
    QCOMPARE(build->encoderName, QStringLiteral("aac")); // no "encoder.txt": the native encoder
}

// The program carries the system's ffmpeg in the slot of its own width and
// nothing in the other; the system answers with one of the two widths.
void TestProvision::carriedBuildIsTheSystemTool()
{
    const QString width = GetAddressWidth();
    QVERIFY(width == QLatin1String("64") || width == QLatin1String("32"));
    // The test's own width comes from its pointer size: 8 bytes gives "64", otherwise "32".
    const QString own = sizeof(void *) == 8 ? QStringLiteral("64") : QStringLiteral("32");
    const QString other = own == QLatin1String("64") ? QStringLiteral("32") : QStringLiteral("64");
    const auto build = LoadCarriedBuild(QStringLiteral(":/encoder"), own);
    QVERIFY(build);
    QCOMPARE(build->tool, ReadAll(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))));
    QVERIFY(build->encoderName == QLatin1String("aac") || build->encoderName == QLatin1String("libvo_aacenc"));
    // The other width's slot is empty, so loading it yields nothing.
    QVERIFY(!LoadCarriedBuild(QStringLiteral(":/encoder"), other));
}

void TestProvision::writtenOnlyWhenAbsent()
{
    const QString tool = m_temp.filePath(ToolFileName());
    const ProvisionedTool first = ProvisionTool(tool, m_tool);
    QVERIFY(first.handle.valid());
    QVERIFY(first.written);
    QCOMPARE(ReadAll(tool), m_tool);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(tool).constData(), &before), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits too, so the mode must be exactly
    // owner read, write and execute.
    QCOMPARE(before.st_mode & 07777, 0700u);

    // A second call over a fitting file gives a valid handle but written false; the same inode and
    // modification nanoseconds show the file was neither replaced nor rewritten.
    const ProvisionedTool again = ProvisionTool(tool, m_tool);
    QVERIFY(again.handle.valid());
    QVERIFY(!again.written);
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(tool).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Only the tool remains, so no temporary file was left beside it.
    QCOMPARE(Names(m_temp.path()), QStringList{ToolFileName()});
}

// What a row puts in the tool's place: the tool's path, a folder elsewhere
// and the carried bytes. False when it cannot be set up here.
using Plant = std::function<bool(const QString &tool, const QString &elsewhere, const QByteArray &carried)>;

namespace {

bool Chmod(const QString &path, unsigned mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A script that leaves a marker in elsewhere when it runs.
bool PlantScript(const QString &tool, const QString &elsewhere)
{
    // The script touches "ran" in elsewhere; if the planted file were ever run, that marker would
    // change the snapshot the test compares.
    return WriteAll(tool,
                    "#!/bin/sh\ntouch '" + QFile::encodeName(QDir(elsewhere).filePath(QStringLiteral("ran"))) + "'\n")
        && Chmod(tool, 0700);
}

// Writes the right bytes with the given mode, so only the mode makes the file unfit.
Plant CarriedWithMode(unsigned mode)
{
    return [mode](const QString &tool, const QString &, const QByteArray &carried) {
        return WriteAll(tool, carried) && Chmod(tool, mode);
    };
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a std::function as row data.
Q_DECLARE_METATYPE(Plant)

void TestProvision::plantedToolIsReplacedAndNeverRun_data()
{
    QTest::addColumn<Plant>("plant");
    QTest::newRow("other content") << Plant(
        [](const QString &tool, const QString &elsewhere, const QByteArray &) { return PlantScript(tool, elsewhere); });
    // 0770 is writable by the group, 0707 by others, and 0600 cannot be executed; each must be
    // replaced even though its bytes match.
    QTest::newRow("writable by group") << CarriedWithMode(0770);
    QTest::newRow("writable by others") << CarriedWithMode(0707);
    QTest::newRow("not executable") << CarriedWithMode(0600);
    // The link points at a copy with the right bytes and mode; the later lstat must find a regular
    // file, not the link.
    QTest::newRow("link to a copy") << Plant(
        [](const QString &tool, const QString &elsewhere, const QByteArray &carried) {
            const QString copy = QDir(elsewhere).filePath(QStringLiteral("copy"));
            return WriteAll(copy, carried) && Chmod(copy, 0700) && QFile::link(copy, tool);
        });
    // Gives the file to uid and gid 65534; without root the row returns false and is skipped.
    QTest::newRow("someone else's") << Plant([](const QString &tool, const QString &, const QByteArray &carried) {
        // Only root can give a file to someone else.
        return ::geteuid() == 0 && WriteAll(tool, carried) && Chmod(tool, 0700)
            && ::chown(QFile::encodeName(tool).constData(), 65534, 65534) == 0;
    });
}

void TestProvision::plantedToolIsReplacedAndNeverRun()
{
    QFETCH(Plant, plant);
    const QString tool = m_temp.filePath(ToolFileName());
    QTemporaryDir elsewhere;
    if (!plant(tool, elsewhere.path(), m_tool))
        QSKIP("this planted tool cannot be set up here");
    // Taken before provisioning, so anything that replacing or running the tool does in elsewhere
    // shows as a difference.
    const auto planted = Snapshot(elsewhere.path());

    const ProvisionedTool provisioned = ProvisionTool(tool, m_tool);
    QVERIFY(provisioned.handle.valid() && provisioned.written);

    struct stat st;
    // lstat rather than stat, so a link left in place is seen as a link and not as its target.
    QCOMPARE(::lstat(QFile::encodeName(tool).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(st.st_uid, ::geteuid());
    QCOMPARE(st.st_mode & 07777, 0700u);
    QCOMPARE(ReadAll(tool), m_tool);
    // What runs now is the carried tool, and nothing elsewhere changed.
    QVERIFY(ShellAndWait(tool, {QStringLiteral("-version")}).succeeded());
    QCOMPARE(Snapshot(elsewhere.path()), planted);
    QCOMPARE(Names(m_temp.path()), QStringList{ToolFileName()});
}

// The tool is started from the descriptor of the file that was checked: a
// file put in its place afterwards never runs.
void TestProvision::toolReplacedAfterTheCheckNeverRuns()
{
    const QString tool = m_temp.filePath(ToolFileName());
    // The handle from the check is kept while the path is replaced below.
    const FileHandle fd = ProvisionTool(tool, m_tool).handle;
    QVERIFY(fd.valid());
    QTemporaryDir elsewhere;
    const QString replacement = m_temp.filePath(QStringLiteral("replacement"));
    QVERIFY(PlantScript(replacement, elsewhere.path()));
    // rename swaps the directory entry for the script; the open descriptor still refers to the
    // file that was checked.
    QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(tool).constData()) == 0);

    QTemporaryDir logs;
    WaitOptions options;
    // With programFd set, the program is started from the descriptor; the "ffmpeg version" output
    // and an empty elsewhere show the script never ran.
    options.programFd = fd.get();
    options.outputFile = logs.filePath(QStringLiteral("log"));
    QVERIFY(ShellAndWait(tool, {QStringLiteral("-version")}, options).succeeded());
    QVERIFY(ReadAll(options.outputFile).startsWith("ffmpeg version"));
    QVERIFY(Names(elsewhere.path()).isEmpty());
}

void TestProvision::toolThatCannotBeReplaced()
{
    const QString tool = m_temp.filePath(ToolFileName());
    // A folder with content in the tool's place cannot be replaced, so ProvisionTool must throw an
    // AppError that names the path.
    QVERIFY(QDir(m_temp.path()).mkpath(ToolFileName() + QStringLiteral("/inside")));
    try {
        ProvisionTool(tool, m_tool);
        QFAIL("a folder in the tool's place cannot be replaced");
    } catch (const AppError &e) {
        QVERIFY2(e.description().contains(tool), qPrintable(e.description()));
    }
    // The folder and its content are left as they were.
    QVERIFY(QFileInfo(tool + QStringLiteral("/inside")).isDir());
    QCOMPARE(Names(m_temp.path()), QStringList{ToolFileName()}); // no half-written file left
}

// What a row puts in the per-user folder's place before the program asks for
// it; false when that cannot be set up here.
using Occupy = std::function<bool(const QString &own, const QString &elsewhere)>;
Q_DECLARE_METATYPE(Occupy)

void TestProvision::temporaryFolder_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<Occupy>("occupy");
    QTest::addColumn<bool>("accepted");
    // Leaves the own folder absent and always succeeds.
    const Occupy nothing = [](const QString &, const QString &) { return true; };
    // A non-empty TEMP is returned exactly as set, trailing separator included.
    QTest::newRow("TEMP as it is") << "/some/where/" << nothing << true;
    QTest::newRow("fresh own folder") << "" << nothing << true;
    // chmod after mkdir, because the umask may have taken bits off 0777; the folder is accepted,
    // and the test then expects mode 0700.
    QTest::newRow("own folder left open") << "" << Occupy([](const QString &own, const QString &) {
        return ::mkdir(QFile::encodeName(own).constData(), 0777) == 0 && Chmod(own, 0777);
    }) << true;
    QTest::newRow("link planted") << "" << Occupy([](const QString &own, const QString &elsewhere) {
        return QFile::link(elsewhere, own);
    }) << false;
    QTest::newRow("file planted") << ""
                                  << Occupy([](const QString &own, const QString &) { return WriteAll(own, "x"); })
                                  << false;
    QTest::newRow("someone else's folder") << "" << Occupy([](const QString &own, const QString &) {
        // Only root can give a folder to someone else.
        const QByteArray encoded = QFile::encodeName(own);
        return ::geteuid() == 0 && ::mkdir(encoded.constData(), 0700) == 0
            && ::chown(encoded.constData(), 65534, 65534) == 0;
    }) << false;
}

void TestProvision::temporaryFolder()
{
    QFETCH(QString, temp);
    QFETCH(Occupy, occupy);
    QFETCH(bool, accepted);
    const QByteArray savedTemp = qgetenv("TEMP");
    const QByteArray savedTmpdir = qgetenv("TMPDIR");
    // Restores both variables on every way out, including QSKIP and the early returns.
    auto restore = qScopeGuard([&] {
        qputenv("TEMP", savedTemp);
        qputenv("TMPDIR", savedTmpdir);
    });
    QTemporaryDir system;
    qputenv("TEMP", temp.toUtf8());
    // TMPDIR points at a fresh folder, so the own folder lands inside it.
    qputenv("TMPDIR", QFile::encodeName(system.path()));
    // Named after the effective uid, e.g. "marrowtune-1000" for uid 1000.
    const QString own = system.filePath(QStringLiteral("marrowtune-%1").arg(::geteuid()));
    // m_temp serves as elsewhere, the target of the planted link.
    if (!occupy(own, m_temp.path()))
        QSKIP("this case cannot be set up here");

    QString folder;
    try {
        folder = TemporaryFolder();
    } catch (const AppError &e) {
        // A throw is allowed only for rows not accepted, and its text must name the own folder.
        QVERIFY2(!accepted, qPrintable(e.description()));
        QVERIFY(e.description().contains(own));
        return;
    }
    QVERIFY(accepted);
    // A set TEMP wins over the own folder.
    if (!temp.isEmpty()) {
        QCOMPARE(folder, temp);
        return;
    }
    // Otherwise the own folder is used, and it must be a real folder with mode 0700.
    QCOMPARE(folder, own);
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(own).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 07777, 0700u);
}

MARROWTUNE_TEST_GUILESS_MAIN(TestProvision)
#include "tst_provision.moc"
