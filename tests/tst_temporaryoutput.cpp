#include "base/AppError.h"
#include "join/JoinFixtures.h"
#include "join/JoinWorkspace.h"
#include "join/TemporaryOutput.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <system_error>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace JoinFixtures;

// The life of a join's temporary output: made beside the output, noted for a
// later clean-up, the output only once replaced, gone on every other way out.
class TestTemporaryOutput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void replacesTheOutput();
    void goesWithoutReplacing_data();
    void goesWithoutReplacing();
    void anotherFileInItsPlaceStays();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<JoinFolder> m_folder;
    QString m_output;
};

void TestTemporaryOutput::init()
{
    m_folder.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("work")));
    m_folder = std::make_unique<JoinFolder>(m_dir->filePath(QStringLiteral("work")));
    m_output = m_dir->filePath(QStringLiteral("joined.m4b"));
    QVERIFY(WriteAll(m_output, "an earlier book"));
}

void TestTemporaryOutput::replacesTheOutput()
{
#ifndef Q_OS_WIN
    const mode_t mask = ::umask(027);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
#endif
    TemporaryOutput temporary(OutputPlace::of(m_output), *m_folder);
    const QString path = temporary.path();
    QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral(".joined.m4b.")), qPrintable(path));
    // Out of sight while it is made (on Windows by its attribute), in sight
    // once it is the output.
    QVERIFY(QFileInfo(path).isHidden());
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_output).absolutePath());
#ifndef Q_OS_WIN
    // A new file of the user's, under the umask in force.
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0640u);
#endif
    // Noted for a later join, should this one die.
    QVERIFY(ReadAll(m_folder->file(QStringLiteral("output"))).contains(QFile::encodeName(path)));
    QVERIFY(WriteAll(path, "the new book"));
    QCOMPARE(temporary.place({IdentityOf(m_output, false)}), QString());
    QVERIFY(temporary.replaced());
    QCOMPARE(ReadAll(m_output), QByteArray("the new book"));
    QVERIFY(!QFileInfo(m_output).isHidden());
    QVERIFY(!QFile::exists(path));
}

using Ending = std::function<void(std::optional<TemporaryOutput> &)>;
Q_DECLARE_METATYPE(Ending)

void TestTemporaryOutput::goesWithoutReplacing_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("failure") << Ending([](std::optional<TemporaryOutput> &t) { t.reset(); });
    QTest::newRow("stop, a second one taking its place") << Ending([this](std::optional<TemporaryOutput> &t) {
        t = TemporaryOutput(OutputPlace::of(m_output), *m_folder);
        t.reset();
    });
    QTest::newRow("exception") << Ending([](std::optional<TemporaryOutput> &t) {
        try {
            const TemporaryOutput moved = std::move(*t);
            throw AppError(QStringLiteral("fails"));
        } catch (const AppError &) {
        }
    });
}

void TestTemporaryOutput::goesWithoutReplacing()
{
    QFETCH(Ending, ending);
    std::optional<TemporaryOutput> temporary(std::in_place, OutputPlace::of(m_output), *m_folder);
    QVERIFY(WriteAll(temporary->path(), "half a book"));
    ending(temporary);
    QCOMPARE(Names(m_dir->path()), (QStringList{QStringLiteral("joined.m4b"), QStringLiteral("work")}));
    QCOMPARE(ReadAll(m_output), QByteArray("an earlier book"));
}

// A file put in the temporary output's place is someone else's: it is
// neither placed nor removed.
void TestTemporaryOutput::anotherFileInItsPlaceStays()
{
    QString path;
    {
        TemporaryOutput temporary(OutputPlace::of(m_output), *m_folder);
        path = temporary.path();
        const QString other = m_dir->filePath(QStringLiteral("other"));
        QVERIFY(WriteAll(other, "someone else's"));
        std::error_code error;
        std::filesystem::rename(other.toStdU16String(), path.toStdU16String(), error);
        QVERIFY2(!error, error.message().c_str());
        QVERIFY(temporary.place({IdentityOf(m_output, false)}).contains(QStringLiteral("replaced by another")));
    }
    QCOMPARE(ReadAll(path), QByteArray("someone else's"));
    QCOMPARE(ReadAll(m_output), QByteArray("an earlier book"));
}

MARROWTUNE_TEST_GUILESS_MAIN(TestTemporaryOutput)
#include "tst_temporaryoutput.moc"
