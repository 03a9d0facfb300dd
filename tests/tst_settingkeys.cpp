/*
 * Checks each typed setting key against the store in one data-driven test. keys_data gives, per
 * key, its stored name, the value read when the entry is absent or unreadable, a value to write,
 * the exact text that write leaves in the store, and texts that must read back as the default.
 * Erased wraps each SettingKey<T> as an AnyKey whose get and set go through QVariant, so keys of
 * different types share one data column. init resets the store before every row, so each row
 * starts with its entry absent.
 */
#include "base/AppError.h"
#include "base/Settings.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"

#include <QSize>
#include <QtTest>

#include <functional>

namespace {

// A key of any type, its values carried as QVariant, so one table holds them
// all.
struct AnyKey
{
    QString name;
    std::function<QVariant()> get;
    std::function<void(const QVariant &)> set;
};

// The lambdas capture key by reference, not a copy, so the SettingKey must outlive the AnyKey made
// from it.
template<typename T>
AnyKey Erased(const SettingKey<T> &key)
{
    return {key.name(), [&key] { return QVariant::fromValue(key.get()); },
            [&key](const QVariant &value) { key.set(value.value<T>()); }};
}

} // namespace

// Lets QTest hold AnyKey in a data column and QFETCH give it back.
Q_DECLARE_METATYPE(AnyKey)

// The program's typed values against the store: the names and stored forms
// earlier versions wrote must keep reading the same.
class TestSettingKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keys_data();
    void keys();
};

void TestSettingKeys::init()
{
    TestEnv::resetSettings();
}

void TestSettingKeys::keys_data()
{
    QTest::addColumn<AnyKey>("key");
    QTest::addColumn<QString>("name");          // as stored
    QTest::addColumn<QVariant>("defaultValue"); // read when absent or unreadable
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("storedAs");
    QTest::addColumn<QStringList>("unreadable");
    const QVariant noText = QString();
    // Texts that INI files treat specially come back unchanged.
    const QString awkward = QStringLiteral("C:\\Music\\;a=b \"q\" #x %y ñ");

    // The value holds backslashes, a semicolon, an equals sign, quotes, a hash, a percent and a
    // non-ASCII letter; storedAs equal to the value means it is stored exactly as given.
    QTest::newRow("output folder") << Erased(Setting::outputFolder) << "Text1" << noText << QVariant(awkward) << awkward
                                   << QStringList{};
    // Stored empty is not absent: it stays empty.
    QTest::newRow("extension") << Erased(Setting::extension) << "Extension" << QVariant(QStringLiteral("aac")) << noText
                               << QString() << QStringList{};
    QTest::newRow("last folder") << Erased(Setting::lastFolder) << "LastFolder" << noText
                                 << QVariant(QStringLiteral("/srv/in")) << "/srv/in" << QStringList{};
    QTest::newRow("last output pick") << Erased(Setting::lastOutputPick) << "LastFolderDot" << noText
                                      << QVariant(QStringLiteral("/srv/out")) << "/srv/out" << QStringList{};
    // The stored form is matched exactly: another format's name, different case, a leading space,
    // or empty all read as the default Aac.
    QTest::newRow("output format") << Erased(Setting::outputFormat) << "OutputFormat"
                                   << QVariant::fromValue(OutputFormat::Aac) << QVariant::fromValue(OutputFormat::M4b)
                                   << "m4b" << QStringList{"ogg", "M4B", " m4a", ""};
    // Only "True" is written; lower-case "true", "1", "yes" and empty all read as false.
    QTest::newRow("reencode") << Erased(Setting::reencode) << "Reencode" << QVariant(false) << QVariant(true) << "True"
                              << QStringList{"true", "1", "yes", ""};
    // Zero, a negative, a word, a fraction and empty all read as the default 0, so only a positive
    // whole number is a readable count.
    QTest::newRow("jobs") << Erased(Setting::jobs) << "Jobs" << QVariant(0) << QVariant(3) << "3"
                          << QStringList{"0", "-2", "two", "2.5", ""};
    // None is written as "".
    QTest::newRow("jobs: none") << Erased(Setting::jobs) << "Jobs" << QVariant(0) << QVariant(0) << "" << QStringList{};
    QTest::newRow("add folder") << Erased(Setting::addFolder) << "AddFolder" << noText
                                << QVariant(QStringLiteral("/srv/add")) << "/srv/add" << QStringList{};
    QTest::newRow("add filter") << Erased(Setting::addFilter) << "AddFilter" << noText
                                << QVariant(QStringLiteral("AAC files (*.aac)")) << "AAC files (*.aac)"
                                << QStringList{};
    // The size is stored as width, "x", height; a missing part, a zero or negative side, another
    // separator or a third number reads as an invalid QSize.
    QTest::newRow("window size") << Erased(Setting::windowSize) << "WindowSize" << QVariant(QSize())
                                 << QVariant(QSize(800, 600)) << "800x600"
                                 << QStringList{"800", "800x", "0x600", "800x-1", "800*600", "1x2x3", ""};
    QTest::newRow("snapshot") << Erased(Setting::snapshot) << "Snapshot" << QVariant(QStringLiteral("False")) << noText
                              << QString() << QStringList{};
}

void TestSettingKeys::keys()
{
    QFETCH(AnyKey, key);
    QFETCH(QString, name);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, value);
    QFETCH(QString, storedAs);
    QFETCH(QStringList, unreadable);

    QCOMPARE(key.name, name);
    // Before any set the key reads its default, since init emptied the store.
    QCOMPARE(key.get(), defaultValue);

    key.set(value);
    // The fallback "absent" tells no entry from an empty one: the "jobs: none" row expects ""
    // here.
    QCOMPARE(ReadSetting(name, QStringLiteral("absent")), storedAs);
    QCOMPARE(key.get(), value);

    // Each unreadable text is written raw under the key's name and must read back as the default;
    // a failing text is printed with the failure.
    for (const QString &text : std::as_const(unreadable)) {
        WriteSetting(name, text);
        QVERIFY2(key.get() == defaultValue, qPrintable(text));
    }

    // While the guard lives the store cannot be written, and set must throw AppError.
    TestEnv::UnwritableSettings unwritable;
    QVERIFY_THROWS_EXCEPTION(AppError, key.set(value));
}

MARROWTUNE_TEST_GUILESS_MAIN(TestSettingKeys)
#include "tst_settingkeys.moc"
