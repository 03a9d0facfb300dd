#include "base/AppError.h"
#include "join/EncoderTool.h"
#include "join/JoinFiles.h"
#include "join/JoinFixtures.h"
#include "join/ShellAndWait.h"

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
    void toolThatCannotBeReplaced();
    void temporaryFolder_data();
    void temporaryFolder();

private:
    // The carried tool, and a folder that stands for the temporary folder.
    QByteArray m_tool;
    QTemporaryDir m_temp;
};

void TestProvision::init()
{
    const auto build = LoadCarriedBuild(QStringLiteral(":/encoder"), SlotForWidth(GetAddressWidth()));
    QVERIFY(build);
    m_tool = build->tool;
    for (const QString &name : Names(m_temp.path()))
        QVERIFY(QFile::remove(m_temp.filePath(name)) || QDir(m_temp.filePath(name)).removeRecursively());
}

void TestProvision::slotChoice_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("slot");
    QTest::newRow("64") << "64" << "64";
    QTest::newRow("32") << "32" << "32";
    QTest::newRow("unknown") << "" << "32";
    QTest::newRow("64 with a blank") << "64 " << "32";
    QTest::newRow("128") << "128" << "32";
    QTest::newRow("machine name") << "x86_64" << "32";
}

void TestProvision::slotChoice()
{
    QFETCH(QString, width);
    QFETCH(QString, slot);
    // Two builds told apart by their bytes.
    QTemporaryDir builds;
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
    const QString own = sizeof(void *) == 8 ? QStringLiteral("64") : QStringLiteral("32");
    const QString other = own == QLatin1String("64") ? QStringLiteral("32") : QStringLiteral("64");
    const auto build = LoadCarriedBuild(QStringLiteral(":/encoder"), own);
    QVERIFY(build);
    QCOMPARE(build->tool, ReadAll(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))));
    QVERIFY(build->encoderName == QLatin1String("aac") || build->encoderName == QLatin1String("libvo_aacenc"));
    QVERIFY(!LoadCarriedBuild(QStringLiteral(":/encoder"), other));
}

void TestProvision::writtenOnlyWhenAbsent()
{
    const QString tool = m_temp.filePath(ToolFileName());
    QVERIFY(ProvisionTool(tool, m_tool));
    QCOMPARE(ReadAll(tool), m_tool);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(tool).constData(), &before), 0);
    QCOMPARE(before.st_mode & 07777, 0700u);

    QVERIFY(!ProvisionTool(tool, m_tool));
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(tool).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(Names(m_temp.path()), QStringList{ToolFileName()});
}

void TestProvision::plantedToolIsReplacedAndNeverRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("other content") << "script";
    QTest::newRow("writable by group") << "0770";
    QTest::newRow("writable by others") << "0707";
    QTest::newRow("not executable") << "0600";
    QTest::newRow("link to a copy") << "link";
    QTest::newRow("someone else's") << "owner";
}

void TestProvision::plantedToolIsReplacedAndNeverRun()
{
    QFETCH(QString, kind);
    const QString tool = m_temp.filePath(ToolFileName());
    QTemporaryDir elsewhere;
    const QString marker = elsewhere.filePath(QStringLiteral("ran"));
    const QString copy = elsewhere.filePath(QStringLiteral("copy"));

    if (kind == QLatin1String("script")) {
        QVERIFY(WriteAll(tool, "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n"));
        QVERIFY(::chmod(QFile::encodeName(tool).constData(), 0700) == 0);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(WriteAll(copy, m_tool));
        QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0700) == 0);
        QVERIFY(QFile::link(copy, tool));
    } else {
        QVERIFY(WriteAll(tool, m_tool));
        const unsigned mode = kind == QLatin1String("owner") ? 0700 : kind.toUInt(nullptr, 8);
        QVERIFY(::chmod(QFile::encodeName(tool).constData(), mode) == 0);
        if (kind == QLatin1String("owner")) {
            if (::geteuid() != 0)
                QSKIP("only root can give a file to someone else");
            QVERIFY(::chown(QFile::encodeName(tool).constData(), 65534, 65534) == 0);
        }
    }

    QVERIFY(ProvisionTool(tool, m_tool));

    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(tool).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(st.st_uid, ::geteuid());
    QCOMPARE(st.st_mode & 07777, 0700u);
    QCOMPARE(ReadAll(tool), m_tool);
    if (kind == QLatin1String("link"))
        QCOMPARE(ReadAll(copy), m_tool);
    // What runs now is the carried tool.
    QCOMPARE(ShellAndWait(tool, {QStringLiteral("-version")}, 0, nullptr, QString(), 0, 1), 0);
    QVERIFY(!QFile::exists(marker));
    QCOMPARE(Names(m_temp.path()), QStringList{ToolFileName()});
}

void TestProvision::toolThatCannotBeReplaced()
{
    const QString tool = m_temp.filePath(ToolFileName());
    QVERIFY(QDir(m_temp.path()).mkpath(ToolFileName() + QStringLiteral("/inside")));
    try {
        ProvisionTool(tool, m_tool);
        QFAIL("a folder in the tool's place cannot be replaced");
    } catch (const AppError &e) {
        QVERIFY2(e.description().contains(tool), qPrintable(e.description()));
    }
    QVERIFY(QFileInfo(tool + QStringLiteral("/inside")).isDir());
    QCOMPARE(Names(m_temp.path()), QStringList{ToolFileName()}); // no half-written file left
}

void TestProvision::temporaryFolder_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("existing"); // what is already in the per-user folder's place
    QTest::addColumn<bool>("accepted");
    QTest::newRow("TEMP as it is") << "/some/where/" << "" << true;
    QTest::newRow("fresh own folder") << "" << "" << true;
    QTest::newRow("own folder left open") << "" << "open" << true;
    QTest::newRow("link planted") << "" << "link" << false;
    QTest::newRow("file planted") << "" << "file" << false;
    QTest::newRow("someone else's folder") << "" << "owner" << false;
}

void TestProvision::temporaryFolder()
{
    QFETCH(QString, temp);
    QFETCH(QString, existing);
    QFETCH(bool, accepted);
    const QByteArray savedTemp = qgetenv("TEMP");
    const QByteArray savedTmpdir = qgetenv("TMPDIR");
    auto restore = qScopeGuard([&] {
        qputenv("TEMP", savedTemp);
        qputenv("TMPDIR", savedTmpdir);
    });
    QTemporaryDir system;
    qputenv("TEMP", temp.toUtf8());
    qputenv("TMPDIR", QFile::encodeName(system.path()));
    const QString own = system.filePath(QStringLiteral("marrowtune-%1").arg(::geteuid()));
    const QByteArray encoded = QFile::encodeName(own);

    if (existing == QLatin1String("open")) {
        QVERIFY(::mkdir(encoded.constData(), 0777) == 0 && ::chmod(encoded.constData(), 0777) == 0);
    } else if (existing == QLatin1String("link")) {
        QVERIFY(QFile::link(m_temp.path(), own));
    } else if (existing == QLatin1String("file")) {
        QVERIFY(WriteAll(own, "x"));
    } else if (existing == QLatin1String("owner")) {
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to someone else");
        QVERIFY(::mkdir(encoded.constData(), 0700) == 0 && ::chown(encoded.constData(), 65534, 65534) == 0);
    }

    QString folder;
    try {
        folder = TemporaryFolder();
    } catch (const AppError &e) {
        QVERIFY2(!accepted, qPrintable(e.description()));
        QVERIFY(e.description().contains(own));
        return;
    }
    QVERIFY(accepted);
    if (!temp.isEmpty()) {
        QCOMPARE(folder, temp);
        return;
    }
    QCOMPARE(folder, own);
    struct stat st;
    QCOMPARE(::lstat(encoded.constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_mode & 07777, 0700u);
}

QTEST_GUILESS_MAIN(TestProvision)
#include "tst_provision.moc"
