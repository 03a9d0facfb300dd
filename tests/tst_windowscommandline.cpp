// The Windows command line the encoder is started with: every argument comes
// back as it was, whatever blanks, quotes and backslashes it holds. On
// Windows each line is also split by the system's own parser.
#include "base/WindowsCommandLine.h"
#include "support/TestMain.h"

#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

class TestWindowsCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void quoting_data();
    void quoting();
    void wholeLine();
};

// Each row pairs an argument with its expected form. Quotes are added only when the argument is
// empty or holds a blank, tab, line break or quote. Backslashes are doubled only where a quote
// follows them, either inside the argument or as the closing quote.
void TestWindowsCommandLine::quoting_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");
    const auto row = [](const char *name, const char *argument, const char *quoted) {
        QTest::newRow(name) << QString::fromUtf8(argument) << QString::fromUtf8(quoted);
    };
    row("plain", "-nostdin", "-nostdin");
    row("empty", "", R"("")");
    row("blank", "a b.aac", R"("a b.aac")");
    row("tab", "a\tb", "\"a\tb\"");
    row("line break", "a\nb", "\"a\nb\"");
    row("quote", R"(say "hi")", R"("say \"hi\"")");
    row("lone quote", R"(")", R"("\"")");
    row("backslashes alone stay", R"(C:\Music\a.aac)", R"(C:\Music\a.aac)");
    row("network path", R"(\\server\share\a.aac)", R"(\\server\share\a.aac)");
    // No blank means no closing quote, so the trailing backslashes escape nothing and stay single.
    row("trailing backslashes without blank", R"(C:\Music\\)", R"(C:\Music\\)");
    // Quoted for the blank, the final backslash would escape the closing quote, so it doubles: one
    // becomes two.
    row("trailing backslash in quotes", R"(C:\My Music\)", R"("C:\My Music\\")");
    // The backslash doubles and one more escapes the quote: a\"b becomes a\\\"b.
    row("backslash before quote", R"(a\"b)", R"("a\\\"b")");
    // Two backslashes before a quote become five: four for the pair plus one for the quote.
    row("two backslashes before quote", R"(a\\"b)", R"("a\\\\\"b")");
    row("backslashes inside quotes", R"(a \\b)", R"("a \\b")");
    row("not ASCII", "Kapitel ñ 🎵.aac", "\"Kapitel ñ 🎵.aac\"");
    row("file url", "file:C:\\Temp\\list.txt", "file:C:\\Temp\\list.txt");
}

void TestWindowsCommandLine::quoting()
{
    QFETCH(QString, argument);
    QFETCH(QString, quoted);
    QCOMPARE(QuoteWindowsArgument(argument), quoted);
#ifdef Q_OS_WIN
    // The system splits it back into the one argument.
    const QString line = WindowsCommandLine(QStringLiteral("C:\\Temp\\ffmpeg.exe"), {argument, QStringLiteral("x")});
    int count = 0;
    // The line holds the program, the argument and "x". A count of 3, with "x" intact, shows that
    // the argument's quoting neither splits it nor swallows what follows.
    wchar_t **parts = ::CommandLineToArgvW(reinterpret_cast<const wchar_t *>(line.utf16()), &count);
    QVERIFY(parts);
    QCOMPARE(count, 3);
    QCOMPARE(QString::fromWCharArray(parts[0]), QStringLiteral("C:\\Temp\\ffmpeg.exe"));
    QCOMPARE(QString::fromWCharArray(parts[1]), argument);
    QCOMPARE(QString::fromWCharArray(parts[2]), QStringLiteral("x"));
    ::LocalFree(parts);
#endif
}

void TestWindowsCommandLine::wholeLine()
{
    // The program path is quoted for its blank, and the empty argument becomes "".
    QCOMPARE(WindowsCommandLine(QStringLiteral("C:\\Program Files\\T\\ffmpeg.exe"),
                                {QStringLiteral("-i"), QStringLiteral("a b.aac"), QString()}),
             QStringLiteral(R"("C:\Program Files\T\ffmpeg.exe" -i "a b.aac" "")"));
    // The program is quoted even without a blank, unlike an argument such as C:\Music\a.aac. With
    // no arguments, the line is the program alone.
    QCOMPARE(WindowsCommandLine(QStringLiteral("C:\\T\\ffmpeg.exe"), {}), QStringLiteral(R"("C:\T\ffmpeg.exe")"));
}

MARROWTUNE_TEST_GUILESS_MAIN(TestWindowsCommandLine)
#include "tst_windowscommandline.moc"
