/*
 * Drives Form1::Form_Load through WindowFixture and ScriptedDialogs against an application folder
 * built by AppFolderFixture, then checks the settings, widgets and error reports the load leaves
 * behind. A first start records the sample files into the Snapshot setting and sets the output
 * folder to the desktop, or to the home folder when there is no desktop. A later start keeps both
 * stored values. A skin or pointer file the load cannot use is reported and the rest of the load
 * still runs. Other cases cover the skin sheet, the cursor loader, the home page draw and the rule
 * that shortens the application title to 40 characters.
 */
#include "base/AppInfo.h"
#include "base/HomePage.h"
#include "window/LoadSequence.h"
#include "base/Settings.h"
#include "window/Skin.h"
#include "window/Twips.h"
#include "joblist/JobListModel.h"
#include "window/JobListView.h"
#include "joblist/SampleFiles.h"
#include "support/AppFolderFixture.h"
#include "support/WindowFixture.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"

#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardPaths>
#include <QtEndian>
#include <QtTest>

namespace {

// A 16 x 16 cursor file (32-bit colour, one image) with the given hot spot.
QByteArray cursorFile(int hotX, int hotY)
{
    // Builds a cursor file in memory: a 6-byte header and a 16-byte entry (22 bytes), a 40-byte
    // bitmap header, 16 × 16 × 4 = 1024 bytes of pixels, and a mask of 16 rows × 4 bytes = 64
    // bytes.
    const int side = 16;
    QByteArray pixels;
    for (int i = 0; i < side * side; ++i)
        pixels.append("\x20\x40\xc0\xff", 4); // BGRA: an opaque red-brown
    const QByteArray mask(side * 4, '\0');    // AND mask, rows padded to 32 bits
    QByteArray dib(40, '\0');
    qToLittleEndian<quint32>(40, dib.data());
    qToLittleEndian<qint32>(side, dib.data() + 4);
    qToLittleEndian<qint32>(side * 2, dib.data() + 8); // colour and mask stacked
    qToLittleEndian<quint16>(1, dib.data() + 12);
    qToLittleEndian<quint16>(32, dib.data() + 14);
    dib += pixels + mask;

    // The header is a zeroed reserved word, type 2 and a count of 1; the entry holds width,
    // height, hot spot, the bitmap's byte size and its offset of 22, right after header and entry.
    QByteArray file(22, '\0');
    qToLittleEndian<quint16>(2, file.data() + 2); // a cursor
    qToLittleEndian<quint16>(1, file.data() + 4);
    file[6] = char(side);
    file[7] = char(side);
    // In a cursor entry these two fields hold the hot spot, which LoadPointerPicture has to give
    // back.
    qToLittleEndian<quint16>(quint16(hotX), file.data() + 10);
    qToLittleEndian<quint16>(quint16(hotY), file.data() + 12);
    qToLittleEndian<quint32>(quint32(dib.size()), file.data() + 14);
    qToLittleEndian<quint32>(22, file.data() + 18);
    return file + dib;
}

// The output folder the load is expected to fill in, always with a trailing separator.
QString desktopFolder()
{
    // Windows has the shell's desktop, which no variable moves.
    if (QSysInfo::productType() == QLatin1String("windows"))
        return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
            + QDir::separator();
    // Elsewhere the desktop lies under the test's home folder, so one test can rename it away.
    return TestEnv::homeDir() + QStringLiteral("/Desktop/");
}

} // namespace

class TestLoadSequence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstStartRecordsSamplesAndFillsTheForm();
    void firstStartWithoutDesktopFolder();
    void laterStartKeepsStoredValues_data();
    void laterStartKeepsStoredValues();
    void failingActionsAreReportedAndTheSequenceGoesOn();
    void skinFile_data();
    void skinFile();
    void pointerPicture();
    void homePage_data();
    void homePage();
    void homePageDrawIsOneInAHundred();
    void applicationTitleRule_data();
    void applicationTitleRule();
};

// The settings, the application style sheet and the title outlive a single Form1, so they are
// reset before each test to keep one test's load from reaching the next.
void TestLoadSequence::init()
{
    TestEnv::resetSettings();
    qApp->setStyleSheet(QString());
    SetApplicationTitle();
}

void TestLoadSequence::firstStartRecordsSamplesAndFillsTheForm()
{
    AppFolderFixture app;
    // The expected snapshot lists "Sample 2" before "Sample 10", the order a
    // character-by-character sort would reverse.
    const QString first = app.addSample(QStringLiteral("Sample 2 - two.aac"));
    const QString second = app.addSample(QStringLiteral("Sample 10 - ten.aac"));
    // An absent Snapshot setting is what makes this a first start.
    QCOMPARE(ReadSetting(QStringLiteral("Snapshot"), QStringLiteral("absent")), QStringLiteral("absent"));

    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    window.environment.appFolder = app.path();
    form.Form_Load();

    QVERIFY2(dialogs.errorReports().isEmpty(), qPrintable(dialogs.errorReports().join(QLatin1Char('\n'))));
    const QString snapshot = ReadSetting(QStringLiteral("Snapshot"), QString());
    // The snapshot is stored scrambled with kSampleKey; unscrambled and turned back from codes, it
    // gives the sample paths in native separators, joined by "|".
    QCOMPARE(CodesToPathList(UnscrambleText(snapshot, QString::fromLatin1(kSampleKey))),
             QDir::toNativeSeparators(first) + "|" + QDir::toNativeSeparators(second));

    // The field and the Text1 setting both get the desktop folder.
    QCOMPARE(window.outputField().text(), desktopFolder());
    QCOMPARE(ReadSetting(QStringLiteral("Text1"), QString()), desktopFolder());

    QCOMPARE(form.windowTitle(), QStringLiteral("Marrowtune"));
    QCOMPARE(ApplicationTitle(), QStringLiteral("Marrowtune"));
    // Windows draws the small sizes in its title bar and taskbar.
    QList<QSize> sizes{QSize(32, 32), QSize(48, 48), QSize(128, 128), QSize(256, 256)};
#ifdef Q_OS_WIN
    sizes = QList<QSize>{QSize(16, 16), QSize(20, 20), QSize(24, 24)} + sizes;
#endif
    QCOMPARE(form.windowIcon().availableSizes(), sizes);
    QCOMPARE(window.list().headerText(), QStringLiteral(" AAC File(s)"));
    // The two column widths together equal the viewport's width.
    QCOMPARE(window.listView().header()->sectionSize(0) + window.listView().header()->sectionSize(1),
             window.listView().viewport()->width());
    QCOMPARE(window.list().count(), 0); // recording adds nothing to the list
}

// A fresh account or a server without a desktop folder: the output folder
// starts as the home folder, which exists, instead of a missing ~/Desktop.
void TestLoadSequence::firstStartWithoutDesktopFolder()
{
    if (QSysInfo::productType() == QLatin1String("windows"))
        QSKIP("the shell's desktop is not taken away here");
    // chopped(1) drops the trailing separator so the rename gets a plain folder path.
    const QString desktop = desktopFolder().chopped(1);
    const QString away = TestEnv::homeDir() + QStringLiteral("/Desktop.away");
    QVERIFY(QDir().rename(desktop, away));
    // The guard puts the desktop back even when a check below fails, so later tests still find
    // one.
    const auto restore = qScopeGuard([&] { QDir().rename(away, desktop); });

    AppFolderFixture app;
    WindowFixture window;
    window.environment.appFolder = app.path();
    window.form.Form_Load();

    QVERIFY(window.dialogs.errorReports().isEmpty());
    QCOMPARE(window.outputField().text(), TestEnv::homeDir() + QLatin1Char('/'));
    QCOMPARE(ReadSetting(QStringLiteral("Text1"), QString()), TestEnv::homeDir() + QLatin1Char('/'));
}

void TestLoadSequence::laterStartKeepsStoredValues_data()
{
    QTest::addColumn<QString>("storedText1");
    // Each stored value must come back unchanged, including one without a trailing separator and
    // an empty one, so the load neither adds a separator nor puts the desktop in place of an empty
    // value.
    QTest::newRow("a folder") << QStringLiteral("/srv/audio/out/");
    QTest::newRow("typed without separator") << QStringLiteral("/srv/audio/out");
    QTest::newRow("empty") << QString();
}

void TestLoadSequence::laterStartKeepsStoredValues()
{
    QFETCH(QString, storedText1);
    AppFolderFixture app;
    // Recorded by an earlier start, whose samples are still there.
    app.addSample(QStringLiteral("recorded.aac"));
    // RecordSamples writes Snapshot as a first start would; the sample added afterwards must not
    // get into it, so the snapshot read here has to survive the load unchanged.
    RecordSamples(app.environment, app.life);
    const QString recorded = ReadSetting(QStringLiteral("Snapshot"), QString());
    app.addSample(QStringLiteral("added later.aac"));
    WriteSetting(QStringLiteral("Text1"), storedText1);

    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    window.environment.appFolder = app.path();
    form.Form_Load();

    QVERIFY(dialogs.errorReports().isEmpty());
    QCOMPARE(ReadSetting(QStringLiteral("Snapshot"), QString()), recorded);
    QCOMPARE(window.outputField().text(), storedText1);
    QCOMPARE(ReadSetting(QStringLiteral("Text1"), QStringLiteral("absent")), storedText1);
}

void TestLoadSequence::failingActionsAreReportedAndTheSequenceGoesOn()
{
    AppFolderFixture app;
    // A skin file and a pointer file whose contents the load cannot use; each should give one
    // error report.
    app.write(QStringLiteral("x/o.cjs"), QByteArray("QWidget { color: red; } \xff\xfe"));
    app.write(QStringLiteral("HAND-M.CUR"), QByteArray("no picture at all"));

    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    window.environment.appFolder = app.path();
    form.Form_Load();

    const QStringList reports = dialogs.errorReports();
    // Two reports in load order, the skin first and the pointer second; each names its file and
    // the place in Form_Load where it failed.
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports[0].contains(QStringLiteral("\r\nin Korvath2021/08/31.Form1.Form_Load at line 100\r\r")));
    QVERIFY(reports[0].contains(QStringLiteral("o.cjs")));
    QVERIFY(reports[1].contains(QStringLiteral("\r\nin Korvath2021/08/31.Form1.Form_Load at line 106\r\r")));
    QVERIFY(reports[1].contains(QStringLiteral("HAND-M.CUR")));

    // The colour steps before the failed read stay; the sheet is not applied.
    QVERIFY(form.testAttribute(Qt::WA_SetPalette));
    // SkinColour was set on the form before the sheet was read, so the failed read leaves it in
    // place.
    QCOMPARE(form.palette().color(QPalette::Window), SkinColour());
    QVERIFY(qApp->styleSheet().isEmpty());
    // The failed pointer file leaves the form without a mouse icon.
    QVERIFY(!form.hasMouseIcon());
    // Everything after the failures still ran.
    QCOMPARE(form.windowTitle(), QStringLiteral("Marrowtune"));
    QCOMPARE(window.list().headerText(), QStringLiteral(" AAC File(s)"));
    QCOMPARE(window.outputField().text(), desktopFolder());
}

void TestLoadSequence::skinFile_data()
{
    QTest::addColumn<QString>("skinPath"); // written below the application folder, "" for none
    QTest::addColumn<bool>("skinned");
    QTest::newRow("no x folder") << QString() << false;
    QTest::newRow("x folder without o.cjs") << QStringLiteral("x/other.cjs") << false;
    // A folder named o.cjs does not count as a skin file.
    QTest::newRow("o.cjs is a folder") << QStringLiteral("x/o.cjs/inside") << false;
    QTest::newRow("skin file") << QStringLiteral("x/o.cjs") << true;
}

void TestLoadSequence::skinFile()
{
    QFETCH(QString, skinPath);
    QFETCH(bool, skinned);
    AppFolderFixture app;
    const QByteArray sheet = "#Form1 { background-color: #eef2f6; }\n";
    if (!skinPath.isEmpty())
        app.write(skinPath, sheet);

    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    window.environment.appFolder = app.path();
    auto *frame = form.findChild<QGroupBox *>(QStringLiteral("Frame3"));
    // The designed palette is kept so an unskinned frame can be shown to be untouched.
    const QPalette designed = frame->palette();
    form.Form_Load();

    QVERIFY(dialogs.errorReports().isEmpty());
    // Without a skin nothing is set: no sheet, no palette on the form or the frame, and no
    // background fill on the frame.
    if (!skinned) {
        QVERIFY(qApp->styleSheet().isEmpty());
        QVERIFY(!form.testAttribute(Qt::WA_SetPalette));
        QVERIFY(!frame->testAttribute(Qt::WA_SetPalette));
        QVERIFY(!frame->autoFillBackground());
        QCOMPARE(frame->palette(), designed);
        return;
    }
    // The sheet is applied to the whole application exactly as read, and the frame fills its
    // background so that SkinColour shows.
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(sheet));
    QVERIFY(frame->autoFillBackground());
    QCOMPARE(frame->palette().color(QPalette::Window), SkinColour());
    QCOMPARE(form.palette().color(QPalette::Window), SkinColour());
    // Other controls keep their own colours.
    QVERIFY(!window.outputField().testAttribute(Qt::WA_SetPalette));
}

void TestLoadSequence::pointerPicture()
{
    AppFolderFixture app;
    const QString file = app.write(QStringLiteral("HAND-M.CUR"), cursorFile(5, 2));

    // The loader must keep the file's hot spot (5, 2) and its 16 × 16 size.
    const QCursor cursor = LoadPointerPicture(file);
    QCOMPARE(cursor.hotSpot(), QPoint(5, 2));
    QCOMPARE(cursor.pixmap().size(), QSize(16, 16));

    {
        ScriptedDialogs dialogs;
        WindowFixture window(dialogs);
        Form1 &form = window.form;
        window.environment.appFolder = app.path();
        form.Form_Load();
        QVERIFY(dialogs.errorReports().isEmpty());
        QVERIFY(form.hasMouseIcon());
    }
    QFile::remove(file);
    {
        ScriptedDialogs dialogs;
        WindowFixture window(dialogs);
        Form1 &form = window.form;
        window.environment.appFolder = app.path();
        form.Form_Load();
        QVERIFY(dialogs.errorReports().isEmpty());
        QVERIFY(!form.hasMouseIcon());
    }
}

void TestLoadSequence::homePage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("draw");
    QTest::addColumn<bool>("opens");
    const QString site = QStringLiteral("https://marrowtune.invalid/");
    // Only a draw of 7 with a valid web address opens the page; the neighbours 6 and 8 and the
    // ends 1 and 100 open nothing.
    QTest::newRow("seven opens") << site << 7 << true;
    QTest::newRow("six") << site << 6 << false;
    QTest::newRow("eight") << site << 8 << false;
    QTest::newRow("one") << site << 1 << false;
    QTest::newRow("hundred") << site << 100 << false;
    // With the opening draw of 7, an empty address, a non-web scheme or a malformed address still
    // opens nothing.
    QTest::newRow("no address") << QString() << 7 << false;
    QTest::newRow("not a web address") << QStringLiteral("file:///etc/passwd") << 7 << false;
    QTest::newRow("malformed") << QStringLiteral("https://exa mple") << 7 << false;
}

void TestLoadSequence::homePage()
{
    QFETCH(QString, address);
    QFETCH(int, draw);
    QFETCH(bool, opens);
    AppFolderFixture app;
    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    window.environment.appFolder = app.path();
    window.environment.homePage = address;
    // The draw is set in the environment, so the outcome does not depend on the clock.
    window.environment.draw = draw;
    window.form.Form_Load();

    QVERIFY(dialogs.errorReports().isEmpty());
    // openedPages records each page the load opens; the expected list holds the single address, or
    // nothing.
    QCOMPARE(window.environment.openedPages, opens ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
}

void TestLoadSequence::homePageDrawIsOneInAHundred()
{
    // Every second of a day as the seed: draws stay in 1..100 and about one
    // in a hundred is the 7 that opens the page.
    int sevens = 0;
    // 101 slots, so each draw from 1 to 100 indexes its own count directly.
    QList<int> seen(101, 0);
    // 86400 seeds, one for each second of a day.
    for (quint32 seed = 0; seed < 86400; ++seed) {
        const int n = HomePageDraw(seed);
        QVERIFY2(n >= 1 && n <= 100, qPrintable(QString::number(n)));
        ++seen[n];
        sevens += n == 7;
    }
    // 86400 / 100 = 864 sevens are expected; 150 either way is allowed.
    QVERIFY2(sevens > 864 - 150 && sevens < 864 + 150, qPrintable(QString::number(sevens)));
    // Both ends of the range are reached by some seed.
    QVERIFY(seen[1] > 0 && seen[100] > 0);
    // The seed the program takes from the clock stays inside the range tested above.
    QVERIFY(SecondsSinceMidnight() < 86400);
}

void TestLoadSequence::applicationTitleRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    const QString forty = QStringLiteral("Marrowtune Joins Many Small Files Into 1");
    const QString fortyOne = QStringLiteral("Marrowtune Joins Many Small Files Into 12");
    // Checked here so the rows test exactly 40 and 41 characters.
    QCOMPARE(forty.size(), 40);
    QCOMPARE(fortyOne.size(), 41);
    QTest::newRow("short") << QStringLiteral("Marrowtune") << QStringLiteral("Marrowtune");
    QTest::newRow("exactly 40 keeps its last word") << forty << forty;
    // The last word "12" goes with its space, leaving 38 characters.
    QTest::newRow("41 loses the last word") << fortyOne << QStringLiteral("Marrowtune Joins Many Small Files Into");
    // Whole words go from the end until the title fits: with "Into" it would be 42 characters, and
    // without it 37.
    QTest::newRow("several words go") << QStringLiteral("Marrowtune Joins Many Small AAC Files Into One Big File")
                                      << QStringLiteral("Marrowtune Joins Many Small AAC Files");
}

void TestLoadSequence::applicationTitleRule()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    // SetApplicationTitleFrom changes the application-wide title that init resets.
    SetApplicationTitleFrom(name);
    QCOMPARE(ApplicationTitle(), title);
    QVERIFY(ApplicationTitle().size() <= 40);
}

MARROWTUNE_TEST_MAIN(TestLoadSequence)
#include "tst_load.moc"
