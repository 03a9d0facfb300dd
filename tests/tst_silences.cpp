/*
 * Checks that the silence search finds a book's pauses and places chapters at them, for one
 * recording and for two recordings joined. initTestCase writes the recordings once into a
 * temporary folder that every test shares. Looked measures each file to build the encoder inputs
 * and their summed length. FindSilences then runs over those inputs with a stop callback, and
 * ChaptersAtSilences turns the silences it returns into chapters. A callback that answers true
 * shows a stopped search, and a file that is not audio shows a failing one.
 */
#include "base/ChapterSplit.h"
#include "join/JoinFixtures.h"
#include "join/MediaProbe.h"
#include "join/SilenceFinder.h"
#include "support/ScriptedEnvironment.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace JoinFixtures;

// The inputs as the join's checks describe them, and their joined length.
struct Book
{
    QList<EncoderInput> inputs;
    // Sum of each file's length, rounded per file to whole milliseconds, so 59.9996 s counts as
    // 60000 ms.
    qint64 lengthMs = 0;
};

Book Looked(const QStringList &paths, const Environment &environment)
{
    Book book;
    for (const QString &path : paths) {
        const AudioLength look = MeasureAudio(path, MeasureMode::CheckFirstFrame, environment.probeModuleFolder());
        book.inputs.append({path, look.format, look.streamIndex});
        // Rounding each file on its own can leave the two-file sum a millisecond or so off the
        // single file's, which the 100 ms margin below absorbs.
        book.lengthMs += qRound64(look.seconds * 1000);
    }
    return book;
}

} // namespace

// The carried encoder finds a book's pauses between chapters: in one file,
// across two files of different forms, stopped, and failing.
class TestSilences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chaptersAtPauses_data();
    void chaptersAtPauses();
    void stopped();
    void failed();

private:
    QTemporaryDir m_dir;
    ScriptedEnvironment m_environment;
};

void TestSilences::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(MakeVoice(m_dir.filePath(QStringLiteral("book.m4a")), 0, kVoiceSeconds, 44100));
    // Cut inside the first pause: neither half holds 2 s of it alone.
    QVERIFY(MakeVoice(m_dir.filePath(QStringLiteral("first.m4a")), 0, 60, 44100));
    // Starts where the first file ends (60 s) and is of another form (.wav at 22050 against .m4a
    // at 44100), so the search must run across unlike inputs.
    QVERIFY(MakeVoice(m_dir.filePath(QStringLiteral("second.wav")), 60, kVoiceSeconds - 60, 22050));
}

void TestSilences::chaptersAtPauses_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("one file") << QStringList{QStringLiteral("book.m4a")};
    QTest::newRow("two files, a pause across them")
        << QStringList{QStringLiteral("first.m4a"), QStringLiteral("second.wav")};
}

void TestSilences::chaptersAtPauses()
{
    QFETCH(QStringList, files);
    QStringList paths;
    for (const QString &file : files)
        paths << m_dir.filePath(file);
    const Book book = Looked(paths, m_environment);
    QVERIFY2(qAbs(book.lengthMs - kVoiceSeconds * 1000) < 100, qPrintable(QString::number(book.lengthMs)));

    // The callback never asks to stop, so the search runs to its end.
    const SilenceSearch search = FindSilences(m_environment, book.inputs, book.lengthMs, {}, [] { return false; });
    QVERIFY2(!search.failure, qPrintable(search.failure ? search.failure->text : QString()));
    const QList<Chapter> chapters = ChaptersAtSilences(search.silences, book.lengthMs);
    // Three chapters are expected, each starting within 100 ms of 0, 60 s or 120 s and titled by
    // its number from 1.
    QCOMPARE(chapters.size(), 3);
    const QList<qint64> middles{0, 60000, 120000};
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        QCOMPARE(chapters[i].title, NumberedChapterTitle(int(i) + 1));
        QVERIFY2(qAbs(chapters[i].startMs - middles[i]) <= 100,
                 qPrintable(QStringLiteral("chapter %1 at %2 ms").arg(i + 1).arg(chapters[i].startMs)));
    }
}

void TestSilences::stopped()
{
    const Book book = Looked({m_dir.filePath(QStringLiteral("book.m4a"))}, m_environment);
    // The stop callback answers true when first asked, so the search must end as stopped,
    // reporting no silences at all.
    const SilenceSearch search = FindSilences(m_environment, book.inputs, book.lengthMs, {}, [] { return true; });
    QVERIFY(search.failure);
    QVERIFY(search.failure->stopped);
    QVERIFY(search.silences.isEmpty());
}

void TestSilences::failed()
{
    const QString notAudio = m_dir.filePath(QStringLiteral("notes.aac"));
    QFile notes(notAudio);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("Not audio at all.\n");
    notes.close();
    // The input claims aac format with stream 0 and a 1000 ms length, but the file holds only
    // text. The encoder then fails, and the failure is not a stop. Its text must open with the
    // fixed sentence and carry the encoder's last messages.
    const SilenceSearch search =
        FindSilences(m_environment, {{notAudio, QStringLiteral("aac"), 0}}, 1000, {}, [] { return false; });
    QVERIFY(search.failure);
    QVERIFY(!search.failure->stopped);
    QVERIFY2(search.failure->text.startsWith(QStringLiteral("The silences cannot be found.")),
             qPrintable(search.failure->text));
    QVERIFY2(search.failure->text.contains(QStringLiteral("The encoder's last messages:")),
             qPrintable(search.failure->text));
}

MARROWTUNE_TEST_GUILESS_MAIN(TestSilences)
#include "tst_silences.moc"
