/*
 * Tests the error report text and its dialog, StepTrap's rule of reporting a failed step and going
 * on with the next, the settings store's read and write functions, the move of values out of an
 * earlier store file, and Form1's output-folder field with its folder picker. ScriptedDialogs
 * records each dialog shown and answers folder pickers from a queue, so the tests read back what a
 * user would have seen. WindowFixture builds a Form1 that uses those scripted dialogs. init resets
 * the store before each test, so every test starts with no settings.
 */
#include "marrowtune_config.h"
#include "base/ErrorReport.h"
#include "window/LoadSequence.h"
#include "base/Settings.h"
#include "base/StepTrap.h"
#include "window/Form1Location.h"
#include "support/WindowFixture.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

// The error report with its resume rule, the settings store, and the output
// folder field and picker that live on both.
class TestSettingsAndErrors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void errorReportText();
    void trapResumesWithNextStep();
    void settingsAbsentEmptyAndDefaults();
    void settingsWrittenAtOnce();
    void earlierStoreMovesOnce();
    void unwritableStoreIsReported();
    void pickerCancel();
    void pickerFolderAndRoot_data();
    void pickerFolderAndRoot();
    void typedTextIsStoredAndSurvivesRestart();
};

void TestSettingsAndErrors::init()
{
    TestEnv::resetSettings();
}

void TestSettingsAndErrors::errorReportText()
{
    const QString text = ErrorReportText(QStringLiteral("in Korvath2021/08/31.Form1.PushButton3_Click "),
                                         QStringLiteral("Disk full"), 108);
    QCOMPARE(text,
             QStringLiteral("Disk full\r\nin Korvath2021/08/31.Form1.PushButton3_Click at line 108\r\r"
                            "Please email screenshot of this message to ")
                 + QStringLiteral(MARROWTUNE_SUPPORT_ADDRESS));
    QVERIFY(!SupportAddress().isEmpty());

    ScriptedDialogs dialogs;
    // ReportError shows exactly one Warning dialog, titled Application Error.
    ReportError(dialogs, QStringLiteral("in X "), QStringLiteral("oops"), 100);
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].kind, ScriptedDialogs::Warning);
    QCOMPARE(dialogs.shown[0].title, QStringLiteral("Application Error"));
}

void TestSettingsAndErrors::trapResumesWithNextStep()
{
    ScriptedDialogs dialogs;
    // Failures are reported against Form1's PushButton6_Click, each at the step number passed to
    // run, test or value.
    StepTrap trap(dialogs, Form1Location(QStringLiteral("PushButton6_Click")));
    QStringList ran;
    auto failingProcedure = [] { throw AppError(QStringLiteral("Path not found"), AppError::PathNotFound); };

    // A throwing step is reported and the trap carries on with the next step.
    trap.run(100, [&] { throw AppError(QStringLiteral("first")); });
    trap.run(102, [&] { ran << "102"; });
    // The throw inside the called lambda ends step 104 at once, so "rest of 104" is never added.
    trap.run(104, [&] {
        failingProcedure(); // a called procedure's failure counts against the calling step
        ran << "rest of 104";
    });
    // The failing test of a multi-line If goes on with its then-branch.
    if (trap.test(106, [&]() -> bool { throw std::runtime_error("bad test"); }))
        trap.run(108, [&] { ran << "then"; });
    // value returns the given fallback, -1 here, when its step throws, even std::bad_alloc.
    const int value = trap.value(
        110, [&]() -> int { throw std::bad_alloc(); }, -1);

    QCOMPARE(ran, (QStringList{"102", "then"}));
    QCOMPARE(value, -1);
    // Four failures, at steps 100, 104, 106 and 110; steps 102 and 108 ran.
    QCOMPARE(trap.failures(), 4);
    const QStringList reports = dialogs.errorReports();
    QCOMPARE(reports.size(), 4);
    QVERIFY(
        reports[0].startsWith(QStringLiteral("first\r\nin Korvath2021/08/31.Form1.PushButton6_Click at line 100\r\r")));
    // The thrown AppError's message is the report's first line, while the location is the calling
    // step 104.
    QVERIFY(reports[1].startsWith(QStringLiteral("Path not found\r\n")));
    QVERIFY(reports[1].contains(QStringLiteral(" at line 104\r\r")));
    QVERIFY(reports[2].startsWith(QStringLiteral("bad test\r\n")));
    QVERIFY(reports[2].contains(QStringLiteral(" at line 106\r\r")));
    QVERIFY(reports[3].contains(QStringLiteral(" at line 110\r\r")));
}

void TestSettingsAndErrors::settingsAbsentEmptyAndDefaults()
{
    // With no entry, the default passed in is returned.
    QCOMPARE(ReadSetting(QStringLiteral("Extension"), QStringLiteral("aac")), QStringLiteral("aac"));
    // BoolText(false) is "False", the text Snapshot reads by default.
    QCOMPARE(ReadSetting(QStringLiteral("Snapshot"), BoolText(false)), QStringLiteral("False"));

    // An entry written empty reads back empty, not as the default.
    WriteSetting(QStringLiteral("Text1"), QString());
    QCOMPARE(ReadSetting(QStringLiteral("Text1"), QStringLiteral("/home/me/Desktop/")), QString());

    // Other programs' names and sections are separate.
    WriteSetting(QStringLiteral("Other"), QStringLiteral("Marrowtune"), QStringLiteral("Text1"),
                 QStringLiteral("theirs"));
    // The four-argument form names a store and a section; the same key in another store or in
    // another section of this store leaves this Text1 empty.
    WriteSetting(QStringLiteral("Quillmere"), QStringLiteral("Elsewhere"), QStringLiteral("Text1"),
                 QStringLiteral("x"));
    QCOMPARE(ReadSetting(QStringLiteral("Text1"), QStringLiteral("default")), QString());
    QCOMPARE(ReadSetting(QStringLiteral("Other"), QStringLiteral("Marrowtune"), QStringLiteral("Text1"), QString()),
             QStringLiteral("theirs"));
    // Removes the other store written above.
    ClearSettingsStore(QStringLiteral("Other"));

    // Texts that INI files treat specially come back unchanged.
    const QString awkward = QStringLiteral("C:\\Music\\;a=b \"q\" #x %y ñ \x01\x7f\u00ff");
    WriteSetting(QStringLiteral("LastFolder"), awkward);
    QCOMPARE(ReadSetting(QStringLiteral("LastFolder"), QString()), awkward);
}

void TestSettingsAndErrors::settingsWrittenAtOnce()
{
    WriteSetting(QStringLiteral("LastFolderDot"), QStringLiteral("/srv/music"));
    // The program's store is the file the test environment names, so a fresh QSettings on it sees
    // what another running copy would.
    const QString store = SettingsStorePath(QStringLiteral("Quillmere"));
    QCOMPARE(store, TestEnv::settingsStore());
    QSettings other(store, TestEnv::settingsStoreFormat()); // what another copy of the program would see
    // Read at once with no restart: the write is already in the store when WriteSetting returns.
    QCOMPARE(other.value(QStringLiteral("Marrowtune/LastFolderDot")).toString(), QStringLiteral("/srv/music"));
}

// The values kept in the publisher's file before move to the program's
// own, once; the publisher's file keeps what is not the program's.
void TestSettingsAndErrors::earlierStoreMovesOnce()
{
    // Only an INI store has an earlier file to move values from.
    if (TestEnv::settingsStoreFormat() != QSettings::IniFormat)
        QSKIP("the store is the registry here, which never moved");
    const QString earlier = QDir(TestEnv::configDir()).filePath(QStringLiteral("Quillmere.ini"));
    // Two passes, without and with another program's section in the earlier file, since that
    // decides whether the file is kept after the move.
    for (const bool othersThere : {false, true}) {
        TestEnv::resetSettings();
        {
            QSettings old(earlier, QSettings::IniFormat);
            old.setValue(QStringLiteral("Marrowtune/Text1"), QStringLiteral("/srv/books/"));
            old.setValue(QStringLiteral("Marrowtune/OutputFormat"), QStringLiteral("m4b"));
            if (othersThere)
                old.setValue(QStringLiteral("Other/Key"), QStringLiteral("theirs"));
        }
        // Reading through the program's store finds the values kept in the earlier file.
        QCOMPARE(ReadSetting(QStringLiteral("Text1"), QString()), QStringLiteral("/srv/books/"));
        QCOMPARE(ReadSetting(QStringLiteral("OutputFormat"), QString()), QStringLiteral("m4b"));
        QVERIFY(TestEnv::settingsStore().endsWith(QStringLiteral("/marrowtune/marrowtune.ini")));
        QVERIFY(QFileInfo::exists(TestEnv::settingsStore()));
        // The earlier file is deleted only when nothing else is left in it.
        QCOMPARE(QFileInfo::exists(earlier), othersThere);
        if (othersThere) {
            QSettings old(earlier, QSettings::IniFormat);
            // Only the other section is left; the program's keys were taken out.
            QCOMPARE(old.allKeys(), QStringList{QStringLiteral("Other/Key")});
        }
        // Once moved, a change is the program's file's alone.
        WriteSetting(QStringLiteral("Text1"), QStringLiteral("/srv/new/"));
        QCOMPARE(ReadSetting(QStringLiteral("Text1"), QString()), QStringLiteral("/srv/new/"));
        // Removes the earlier file so the next pass starts without it.
        QFile::remove(earlier);
    }
}

void TestSettingsAndErrors::unwritableStoreIsReported()
{
    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    auto *field = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    {
        TestEnv::UnwritableSettings unwritable;
        // With the store unwritable, a direct write throws rather than showing a report.
        QVERIFY_THROWS_EXCEPTION(AppError, WriteSetting(QStringLiteral("Text1"), QStringLiteral("x")));

        // The picker: the failed write of the last folder is reported at its
        // step and the field is still set by the next one.
        dialogs.folderAnswers.enqueue(QStringLiteral("/srv/out"));
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("PushButton9")), Qt::LeftButton);
        // The field gets the picked folder with one trailing separator, in native form, although
        // storing the last folder failed.
        QCOMPARE(field->text(), QDir::toNativeSeparators(QStringLiteral("/srv/out/")));
    }
    const QStringList reports = dialogs.errorReports();
    // One for LastFolderDot (step 104), one for the field's own write of Text1.
    QCOMPARE(reports.size(), 2);
    // Step 104 of PushButton9_Click is the write of LastFolderDot.
    QVERIFY(reports[0].contains(QStringLiteral("in Korvath2021/08/31.Form1.PushButton9_Click at line 104\r\r")));
    QVERIFY(reports[1].contains(QStringLiteral("in Korvath2021/08/31.Form1.Text1_Change at line ")));
    // Once the guard is gone, Text1 is still absent: no write got through.
    QCOMPARE(ReadSetting(QStringLiteral("Text1"), QStringLiteral("absent")), QStringLiteral("absent"));
}

void TestSettingsAndErrors::pickerCancel()
{
    // The picker must open at this stored last folder.
    WriteSetting(QStringLiteral("LastFolderDot"), QStringLiteral("/srv/before"));
    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    auto *field = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    field->setText(QStringLiteral("/srv/field/"));
    // No answer is queued, so the scripted picker gives none and the pick is cancelled.
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("PushButton9")), Qt::LeftButton);

    const auto pickers = dialogs.ofKind(ScriptedDialogs::BrowseFolder);
    QCOMPARE(pickers.size(), 1);
    QCOMPARE(pickers[0].title, QStringLiteral("Please select folder:"));
    QCOMPARE(pickers[0].text, QStringLiteral("/srv/before"));
    // A cancel changes neither the field, its stored Text1, nor LastFolderDot.
    QCOMPARE(field->text(), QStringLiteral("/srv/field/"));
    QCOMPARE(ReadSetting(QStringLiteral("Text1"), QString()), QStringLiteral("/srv/field/"));
    QCOMPARE(ReadSetting(QStringLiteral("LastFolderDot"), QString()), QStringLiteral("/srv/before"));
}

void TestSettingsAndErrors::pickerFolderAndRoot_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("lastFolder");
    // The field gets exactly one trailing separator, while the last-folder setting holds the
    // folder without it; the root keeps its single "/".
    QTest::newRow("folder") << "/data/Audio"
                            << "/data/Audio/"
                            << "/data/Audio";
    QTest::newRow("folder with trailing separator") << "/data/Audio/"
                                                    << "/data/Audio/"
                                                    << "/data/Audio";
    QTest::newRow("root") << "/"
                          << "/"
                          << "/";
}

void TestSettingsAndErrors::pickerFolderAndRoot()
{
    QFETCH(QString, picked);
    QFETCH(QString, field);
    QFETCH(QString, lastFolder);
    // The field and the setting hold the system's form ("\\" on Windows).
    field = QDir::toNativeSeparators(field);
    lastFolder = QDir::toNativeSeparators(lastFolder);
    ScriptedDialogs dialogs;
    WindowFixture window(dialogs);
    Form1 &form = window.form;
    auto *button = form.findChild<QPushButton *>(QStringLiteral("PushButton9"));
    // The queued answer is used up by the first click, so the second click shows the picker
    // without answering it.
    dialogs.folderAnswers.enqueue(picked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), field);
    QCOMPARE(ReadSetting(QStringLiteral("Text1"), QString()), field);
    QCOMPARE(ReadSetting(QStringLiteral("LastFolderDot"), QString()), lastFolder);

    QTest::mouseClick(button, Qt::LeftButton); // the next pick opens where the last one ended
    QCOMPARE(dialogs.ofKind(ScriptedDialogs::BrowseFolder).last().text, lastFolder);
    // Neither click produced an error report.
    QVERIFY(dialogs.errorReports().isEmpty());
}

void TestSettingsAndErrors::typedTextIsStoredAndSurvivesRestart()
{
    {
        ScriptedDialogs dialogs;
        WindowFixture window(dialogs);
        Form1 &form = window.form;
        // Shown and focused so the key clicks reach the field.
        form.show();
        auto *field = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
        field->setFocus();
        QStringList stored;
        const QString typed = QStringLiteral("/tmp/out");
        for (QChar c : typed) {
            // After each key click the stored Text1 is read, so the list has one entry per typed
            // character.
            QTest::keyClick(field, c.toLatin1());
            stored << ReadSetting(QStringLiteral("Text1"), QString());
        }
        // The first character alone is already in the store.
        QCOMPARE(stored.first(), QStringLiteral("/"));
        QCOMPARE(stored.last(), typed); // every keystroke was stored, no separator added
        QCOMPARE(stored.size(), typed.size());
    }
    {
        ScriptedDialogs dialogs;
        WindowFixture window(dialogs);
        Form1 &form = window.form;
        // A new window gets the stored text only once Form_Load runs.
        form.Form_Load();
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("/tmp/out"));
        // Clearing the field stores an empty text, which the third window must load as empty.
        form.findChild<QLineEdit *>(QStringLiteral("Text1"))->clear();
    }
    {
        ScriptedDialogs dialogs;
        WindowFixture window(dialogs);
        Form1 &form = window.form;
        form.Form_Load();
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QString()); // stored empty stays empty
    }
}

MARROWTUNE_TEST_MAIN(TestSettingsAndErrors)
#include "tst_settings_errors.moc"
