/*
 * Installs the build tree into a temporary prefix once, then checks what landed there: the
 * program, the sample and skin files, the sized icons, a desktop entry and a metainfo file that
 * pass the system validators, the rule that picks the application folder, and a real join run by
 * the installed program. initTestCase must succeed first, because every other test reads files
 * under m_prefix, and the prefix lives as long as the test object. External tools are started
 * through run(), which merges stdout and stderr so that a failure message shows both.
 */
#include "base/AppInfo.h"
#include "base/AppPaths.h"
#include "join/JoinFixtures.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kAppId = QStringLiteral("org.quillmere.Marrowtune");

// Outcome of one external process. exitCode stays -1 if the process timed out, could not start or
// crashed, and on a timeout output is left empty.
struct Run
{
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    // Blocks for up to 300000 ms (five minutes). A program that cannot be started also ends in the
    // early return, because waitForFinished then returns false.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(300000))
        return result;
    // A crashed process gets -1 instead of its exit code, so only a normal exit with code 0 counts
    // as success to the callers.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Read only after the process has finished. With merged channels this holds stdout and stderr
    // interleaved.
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installTree();
    void desktopEntryValidates();
    void metainfoValidates();
    void applicationFolderRule();
    void installedProgramJoins();

private:
    // Install target shared by all tests. It is removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_prefix;
    // Maps a relative path to <prefix>/share/<relative>; for example "icons" becomes
    // <prefix>/share/icons.
    QString share(const QString &relative) const { return m_prefix.filePath(QStringLiteral("share/") + relative); }
};

void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    // Runs the configured CMake with --install on the build directory, so this test needs an
    // already built tree. The install output is printed if it fails.
    const Run install =
        run(QStringLiteral(MARROWTUNE_CMAKE_COMMAND), {"--install", MARROWTUNE_BUILD_DIR, "--prefix", m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void TestInstall::installTree()
{
    QVERIFY(QFileInfo(m_prefix.filePath(QStringLiteral("bin/marrowtune"))).isExecutable());
    // Exactly these three sample files must be installed, no more and no fewer.
    QCOMPARE(QDir(share(QStringLiteral("marrowtune/Samples"))).entryList(QDir::Files),
             (QStringList{"Sample 1 - one.aac", "Sample 2 - two.aac", "Sample 3 - three.aac"}));
    // The skin file must not only exist but also contain the #Form1 text.
    QFile skin(share(QStringLiteral("marrowtune/x/o.cjs")));
    QVERIFY(skin.open(QIODevice::ReadOnly));
    QVERIFY(skin.readAll().contains("#Form1"));

    // Each PNG must decode to exactly size×size pixels. A missing or unreadable file gives a null
    // image, whose size fails the compare.
    for (int size : {32, 48, 128, 256}) {
        const QString png = share(QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId));
        QCOMPARE(QImage(png).size(), QSize(size, size));
    }
    QVERIFY(QFile::exists(share(QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(kAppId))));
}

void TestInstall::desktopEntryValidates()
{
    const QString entry = share(QStringLiteral("applications/%1.desktop").arg(kAppId));
    // Passing means exit code 0 and no output at all, so any warning the validator prints also
    // fails the test.
    const Run validate = run(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(validate.exitCode == 0 && validate.output.trimmed().isEmpty(), qPrintable(validate.output));

    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral("Exec=marrowtune %F"))); // "Open With" hands over the files
    QVERIFY(lines.contains(QStringLiteral("Icon=") + kAppId));     // the installed icon's name
    // "Open With" offers it for every kind of audio file it joins (an .mp4
    // is a video to the desktop: it is not claimed).
    const QStringList mime = lines.filter(QRegularExpression(QStringLiteral("^MimeType=")));
    // There must be exactly one MimeType line. mid(9) below drops the nine characters of
    // "MimeType=", and SkipEmptyParts absorbs the trailing semicolon.
    QCOMPARE(mime.size(), 1);
    const QStringList types = mime.first().mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QMimeDatabase database;
    // Types are found from the file extension alone. An extension whose type is not audio/... is
    // skipped. An audio type counts as listed if its canonical name or any of its aliases appears,
    // so an entry that names only an alias still passes.
    for (const QStringList &table : {AacExtensions(), OtherAudioExtensions()}) {
        for (const QString &extension : table) {
            const QMimeType type =
                database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
            if (!type.name().startsWith(QLatin1String("audio/")))
                continue;
            const QStringList aliases = type.aliases();
            const bool listed = types.contains(type.name())
                || std::any_of(aliases.cbegin(), aliases.cend(),
                               [&](const QString &alias) { return types.contains(alias); });
            QVERIFY2(listed, qPrintable(extension + QStringLiteral(": ") + type.name()));
        }
    }
}

void TestInstall::metainfoValidates()
{
    const QString metainfo = share(QStringLiteral("metainfo/%1.metainfo.xml").arg(kAppId));
    // --no-net keeps the validator off the network, so the remote screenshot addresses are not
    // fetched.
    const Run validate = run(QStringLiteral("appstreamcli"), {"validate", "--no-net", metainfo});
    QVERIFY2(validate.exitCode == 0, qPrintable(validate.output));
    // Errors and warnings fail; infos (tags newer than this tool) may stay.
    QVERIFY2(
        !validate.output.contains(QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)),
        qPrintable(validate.output));
    QFile file(metainfo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The launchable id must equal the installed desktop entry's file name, which is built from
    // the same kAppId.
    QVERIFY(
        text.contains(QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(kAppId).toUtf8()));
    // The README's two screenshots, at the configured address.
    QVERIFY(text.contains("<image>https://"));
    for (const char *picture : {"/screenshot.png</image>", "/screenshot-join.png</image>"})
        QVERIFY2(text.contains(picture), picture);
    // The metainfo must declare audio/x-m4b among its media types.
    QVERIFY(text.contains("<mediatype>audio/x-m4b</mediatype>"));
}

void TestInstall::applicationFolderRule()
{
    // Installed: bin/ holds no data, so the data folder beside it is used.
    const QString bin = m_prefix.filePath(QStringLiteral("bin"));
    // The expected folder is <prefix>/share/marrowtune, the same folder in which installTree found
    // the samples.
    QCOMPARE(ApplicationFolderFor(bin, DataFolderFromExecutable()), share(QStringLiteral("marrowtune")));
    // The build tree and a portable copy hold their data beside the program.
    QCOMPARE(ApplicationFolderFor(QStringLiteral(MARROWTUNE_BUILD_DIR), DataFolderFromExecutable()),
             QStringLiteral(MARROWTUNE_BUILD_DIR));
    // Neither: the executable's folder, so optional files are simply absent.
    QTemporaryDir bare;
    // A fresh, empty temporary folder has neither layout, so it maps to itself.
    QCOMPARE(ApplicationFolderFor(bare.path(), DataFolderFromExecutable()), bare.path());
}

void TestInstall::installedProgramJoins()
{
    // The installed program on its own: it finds the encoder it carries and
    // the audio checker module where the install put it, not in the build tree.
    QTemporaryDir user;
    QVERIFY(user.isValid());
    const QDir dir(user.path());
    // Fresh home, config and temp folders keep the run away from the user's own settings, and out
    // receives the joined file.
    for (const char *folder : {"home", "config", "temp", "out"})
        QVERIFY(dir.mkdir(QString::fromLatin1(folder)));
    const QString a = dir.filePath(QStringLiteral("a.aac"));
    const QString b = dir.filePath(QStringLiteral("b.aac"));
    // Builds the two input files. Both must be created for the run to test anything.
    QVERIFY(JoinFixtures::MakeTone(a, 1.0, 440) && JoinFixtures::MakeTone(b, 1.0, 660));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TEMP"), dir.filePath(QStringLiteral("temp")));
    const QString out = dir.filePath(QStringLiteral("out"));
    // The installed executable, not the build-tree one, is run with --join. The output folder is
    // passed, and the result is looked for there as joined.aac.
    const Run join = run(m_prefix.filePath(QStringLiteral("bin/marrowtune")), {"--join", "--output", out, a, b}, env);
    QVERIFY2(join.exitCode == 0, qPrintable(join.output));

    // The join must decode to about the sum of both inputs, within 4 × 1024 = 4096 samples. If
    // each input decodes to 48000 samples, any count from 91904 to 100096 passes.
    const qint64 expected = JoinFixtures::DecodedSamples(a) + JoinFixtures::DecodedSamples(b);
    const qint64 joined = JoinFixtures::DecodedSamples(QDir(out).filePath(QStringLiteral("joined.aac")));
    QVERIFY2(qAbs(joined - expected) <= 4 * 1024,
             qPrintable(QStringLiteral("%1 samples, expected %2").arg(joined).arg(expected)));
}

MARROWTUNE_TEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
