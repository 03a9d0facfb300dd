#include "base/BookDetails.h"
#include "join/JoinFixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"
#include "support/WindowFixture.h"
#include "window/BookDetailsDialog.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace JoinFixtures;

namespace {

// Eight tracks of a second each, two parts of each of four chapters.
QStringList TrackTitles()
{
    QStringList titles;
    for (int chapter = 1; chapter <= 4; ++chapter) {
        for (int part = 1; part <= 2; ++part)
            titles << QStringLiteral("Chapter %1 (%2/2)").arg(chapter).arg(part);
    }
    return titles;
}

// The book's silences: 3 s from 5 s and from 13 s of a 20 s sound.
const QList<qint64> kSilenceMiddlesMs{6500, 14500};

QStringList Titles(const QList<Chapter> &chapters)
{
    QStringList titles;
    for (const Chapter &chapter : chapters)
        titles << chapter.title;
    return titles;
}

// The dialog on screen as the user sees it: its chapters and its buttons.
struct ChapterDialog
{
    ChapterDialog(const BookDetailsForm &form, ScriptedDialogs &dialogs) : dialog(form, dialogs, nullptr)
    {
        dialog.show();
    }

    QTableWidget &table() { return *dialog.findChild<QTableWidget *>(QStringLiteral("ChapterList")); }
    QPushButton &button(const char *name) { return *dialog.findChild<QPushButton *>(QLatin1String(name)); }
    void click(const char *name) { QTest::mouseClick(&button(name), Qt::LeftButton); }
    void select(const QList<int> &rows)
    {
        table().clearSelection();
        for (const int row : rows)
            table().selectionModel()->select(table().model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList titles()
    {
        QStringList shown;
        for (int row = 0; row < table().rowCount(); ++row)
            shown << table().item(row, 1)->text();
        return shown;
    }
    QStringList starts()
    {
        QStringList shown;
        for (int row = 0; row < table().rowCount(); ++row)
            shown << table().item(row, 0)->text();
        return shown;
    }
    ChapterShape shape() { return dialog.details().chapterShape; }

    BookDetailsDialog dialog;
};

} // namespace

// The chapters the user shapes in Book Details…: merged, split, retimed,
// loaded, saved and found, and what the dialog hands back for the join.
class TestChapterDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void mergeAndSplitBack();
    void typedStartKeptWithinNeighbours_data();
    void typedStartKeptWithinNeighbours();
    void loadList_data();
    void loadList();
    void findAtSilencesSaveAndLoadBack_data();
    void findAtSilencesSaveAndLoadBack();
    void findEveryAndStop_data();
    void findEveryAndStop();
    void unmeasuredFileDisablesTimes();
    void shapeKeptForTheNextOpening();

private:
    // The form Book Details… shows for these files, from the real window.
    BookDetailsForm formFor(WindowFixture &window, const QStringList &files);

    QTemporaryDir m_dir;
    QStringList m_tracks;
    QString m_silent; // one file of 20 s with two silences of 3 s
};

void TestChapterDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QStringList titles = TrackTitles();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        m_tracks << m_dir.filePath(QStringLiteral("%1.m4a").arg(i + 1, 2, 10, QLatin1Char('0')));
        QVERIFY(MakeSound(m_tracks.last(), 1, 440 + 20 * int(i), kRate, 1,
                          {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-metadata"),
                           QStringLiteral("title=") + titles[i]}));
    }
    m_silent = m_dir.filePath(QStringLiteral("silent.wav"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("aevalsrc=exprs=0.4*sin(2*PI*300*t)*not(between(t\\,5\\,8))*not(between(t\\,13\\,16))"
                                 ":s=22050:d=20"),
                  m_silent});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
}

void TestChapterDialog::init()
{
    TestEnv::resetSettings();
}

BookDetailsForm TestChapterDialog::formFor(WindowFixture &window, const QStringList &files)
{
    window.list().append(files);
    window.form.bookDetails();
    return window.dialogs.lastBookForm.value_or(BookDetailsForm());
}

// Eight tracks of four titles: merged by selection and by title into four
// chapters, and split back at their files.
void TestChapterDialog::mergeAndSplitBack()
{
    WindowFixture window;
    const BookDetailsForm form = formFor(window, m_tracks);
    QCOMPARE(form.inputStartsMs.size(), 8);
    QCOMPARE(form.chapters, TrackTitles());
    ChapterDialog chapters(form, window.dialogs);
    QCOMPARE(chapters.titles(), TrackTitles());
    QCOMPARE(chapters.starts().first(), QStringLiteral("0:00:00.000"));
    QCOMPARE(chapters.starts()[1], ChapterClock(form.inputStartsMs[1]));
    QVERIFY(qAbs(form.inputStartsMs[1] - 1000) < 50);
    QCOMPARE(chapters.shape().source, ChapterSource::Inputs);

    // Each run of neighbours selected becomes one chapter: the first's.
    QVERIFY(!chapters.button("MergeChaptersButton").isEnabled());
    chapters.select({0, 1, 2, 3, 5, 6});
    chapters.click("MergeChaptersButton");
    QCOMPARE(chapters.titles(),
             (QStringList{"Chapter 1 (1/2)", "Chapter 3 (1/2)", "Chapter 3 (2/2)", "Chapter 4 (2/2)"}));
    ChapterShape shape = chapters.shape();
    QCOMPARE(shape.source, ChapterSource::Given);
    QCOMPARE(shape.chapters[1].startMs, form.inputStartsMs[4]);
    QCOMPARE(shape.chapters[3].startMs, form.inputStartsMs[7]);

    // Split back at its files: the first four tracks again.
    chapters.select({0});
    chapters.click("SplitChapterButton");
    QCOMPARE(chapters.titles().mid(0, 5), TrackTitles().mid(0, 5));
    chapters.click("RevertChaptersButton");
    QCOMPARE(chapters.titles(), TrackTitles());
    QCOMPARE(chapters.shape().source, ChapterSource::Inputs);

    // By title: the files' own chapters shaped, or one per file as a choice
    // the join makes on its files.
    chapters.click("MergeByTitleButton");
    QCOMPARE(chapters.titles(), (QStringList{"Chapter 1", "Chapter 2", "Chapter 3", "Chapter 4"}));
    shape = chapters.shape();
    QCOMPARE(shape.source, ChapterSource::Given);
    QCOMPARE((QList<qint64>{shape.chapters[0].startMs, shape.chapters[1].startMs, shape.chapters[2].startMs,
                            shape.chapters[3].startMs}),
             (QList<qint64>{0, form.inputStartsMs[2], form.inputStartsMs[4], form.inputStartsMs[6]}));
    chapters.dialog.findChild<QCheckBox *>(QStringLiteral("ChaptersFromFilesBox"))->setChecked(true);
    QCOMPARE(chapters.titles(), TrackTitles());
    QCOMPARE(chapters.shape().source, ChapterSource::Files);
    chapters.click("MergeByTitleButton");
    QCOMPARE(chapters.titles().size(), 4);
    BookDetails details = chapters.dialog.details();
    QCOMPARE(details.chapterShape.source, ChapterSource::ByTitle);
    QVERIFY(details.chaptersFromFiles);

    // A merged chapter split: its parts back, titled as their files.
    chapters.select({1});
    chapters.click("SplitChapterButton");
    QCOMPARE(chapters.titles(),
             (QStringList{"Chapter 1", "Chapter 2 (1/2)", "Chapter 2 (2/2)", "Chapter 3", "Chapter 4"}));
    QCOMPARE(chapters.shape().source, ChapterSource::Given);
    // A title typed over it stays.
    chapters.table().item(0, 1)->setText(QStringLiteral("Opening"));
    chapters.select({0});
    chapters.click("SplitChapterButton");
    QCOMPARE(chapters.titles().mid(0, 2), (QStringList{"Opening", "Chapter 1 (2/2)"}));
}

void TestChapterDialog::typedStartKeptWithinNeighbours_data()
{
    QTest::addColumn<QString>("typed");
    // The start of the fourth chapter, between the third's and the fifth's
    // (2 s and 4 s of eight tracks of a second), as the join is given it;
    // -1 for the start it had.
    QTest::addColumn<qint64>("startMs");
    QTest::newRow("a clock") << "0:00:03.250" << qint64(3250);
    QTest::newRow("minutes and seconds") << "0:03,5" << qint64(3500);
    QTest::newRow("seconds") << "2.75" << qint64(2750);
    QTest::newRow("before the chapter before") << "0:01" << qint64(-2);
    QTest::newRow("past the chapter after") << "1:00:00.000" << qint64(-4);
    QTest::newRow("not a time") << "soon" << qint64(-1);
}

void TestChapterDialog::typedStartKeptWithinNeighbours()
{
    QFETCH(QString, typed);
    QFETCH(qint64, startMs);
    WindowFixture window;
    const BookDetailsForm form = formFor(window, m_tracks);
    ChapterDialog chapters(form, window.dialogs);
    // A start that runs into a neighbour is kept a millisecond inside.
    const qint64 expected = startMs == -1 ? form.inputStartsMs[3]
        : startMs == -2                   ? form.inputStartsMs[2] + 1
        : startMs == -4                   ? form.inputStartsMs[4] - 1
                                          : startMs;
    chapters.table().item(3, 0)->setText(typed);
    QCOMPARE(chapters.starts()[3], ChapterClock(expected));
    const ChapterShape shape = chapters.shape();
    if (startMs == -1) {
        QCOMPARE(shape.source, ChapterSource::Inputs);
    } else {
        QCOMPARE(shape.source, ChapterSource::Given);
        QCOMPARE(shape.chapters[3], (Chapter{expected, TrackTitles()[3]}));
    }
    // The first chapter starts the book.
    QVERIFY(!(chapters.table().item(0, 0)->flags() & Qt::ItemIsEditable));
}

void TestChapterDialog::loadList_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("titles"); // nothing where the list is refused
    QTest::addColumn<QString>("message");
    QTest::newRow("times") << QByteArray("0:00:00 Opening\n0:00:02.500 Middle\n0:00:05 Late\n")
                           << QStringList{"Opening", "Middle", "Late"} << QString();
    QTest::newRow("numbered") << QByteArray("CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\n"
                                            "CHAPTER02=00:00:04.000\nCHAPTER02NAME=Two\n")
                              << QStringList{"One", "Two"} << QString();
    QTest::newRow("an entry past the end") << QByteArray("0:00:00 Opening\n0:00:09 Beyond\n") << QStringList()
                                           << "The chapters of chapters.txt cannot be taken:\rline 2:";
}

// A chapter list placed on the book; one with a fault is refused whole,
// saying why, and the chapters stay as they were.
void TestChapterDialog::loadList()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, titles);
    QFETCH(QString, message);
    WindowFixture window;
    const BookDetailsForm form = formFor(window, m_tracks);
    QTemporaryDir lists;
    const QString file = lists.filePath(QStringLiteral("chapters.txt"));
    QVERIFY(WriteAll(file, list));
    ChapterDialog chapters(form, window.dialogs);
    window.dialogs.clear();
    window.dialogs.fileAnswers.enqueue({file});
    chapters.click("LoadChaptersButton");
    if (titles.isEmpty()) {
        QCOMPARE(window.dialogs.texts(ScriptedDialogs::Message).size(), 1);
        const QString said = window.dialogs.texts(ScriptedDialogs::Message).first();
        QVERIFY2(said.startsWith(message), qPrintable(said));
        QCOMPARE(chapters.titles(), TrackTitles());
        QCOMPARE(chapters.shape().source, ChapterSource::Inputs);
    } else {
        QCOMPARE(window.dialogs.texts(ScriptedDialogs::Message), QStringList());
        QCOMPARE(chapters.titles(), titles);
        QCOMPARE(chapters.shape().source, ChapterSource::Given);
        QCOMPARE(Titles(chapters.shape().chapters), titles);
        QCOMPARE(chapters.shape().chapters.last().startMs, titles.size() == 3 ? 5000 : 4000);
    }
}

void TestChapterDialog::findAtSilencesSaveAndLoadBack_data()
{
    QTest::addColumn<QString>("name");
    // How far a start loaded back may be from the one saved: a CUE sheet
    // tells times to the nearest 75th of a second.
    QTest::addColumn<qint64>("withinMs");
    QTest::newRow("chapter list") << "book chapters.txt" << qint64(0);
    QTest::newRow("CUE sheet") << "book.cue" << qint64(7);
}

// Chapters found at the book's two silences; saved, and loaded back the
// same.
void TestChapterDialog::findAtSilencesSaveAndLoadBack()
{
    QFETCH(QString, name);
    QFETCH(qint64, withinMs);
    WindowFixture window;
    const BookDetailsForm form = formFor(window, {m_silent});
    QVERIFY(form.findSilences);
    ChapterDialog chapters(form, window.dialogs);
    ChapterShape how;
    how.source = ChapterSource::Silences;
    window.dialogs.findAnswers.enqueue(how);
    chapters.click("FindChaptersButton");
    QCOMPARE(window.dialogs.texts(ScriptedDialogs::Message), QStringList());
    const QList<Chapter> found = chapters.shape().chapters;
    QCOMPARE(Titles(found), (QStringList{"Chapter 1", "Chapter 2", "Chapter 3"}));
    for (qsizetype i = 0; i < kSilenceMiddlesMs.size(); ++i)
        QVERIFY2(qAbs(found[i + 1].startMs - kSilenceMiddlesMs[i]) <= 100,
                 qPrintable(QString::number(found[i + 1].startMs)));

    QTemporaryDir lists;
    const QString file = lists.filePath(name);
    window.dialogs.saveAnswers.enqueue(file);
    chapters.click("SaveChaptersButton");
    QCOMPARE(window.dialogs.ofKind(ScriptedDialogs::SaveFile).size(), 1);
    QVERIFY(QFileInfo::exists(file));
    chapters.click("RevertChaptersButton");
    QCOMPARE(chapters.titles(), QStringList{QStringLiteral("silent")});
    window.dialogs.fileAnswers.enqueue({file});
    chapters.click("LoadChaptersButton");
    QCOMPARE(window.dialogs.texts(ScriptedDialogs::Message), QStringList());
    const QList<Chapter> loaded = chapters.shape().chapters;
    QCOMPARE(Titles(loaded), Titles(found));
    for (qsizetype i = 0; i < found.size(); ++i)
        QVERIFY2(qAbs(loaded[i].startMs - found[i].startMs) <= withinMs,
                 qPrintable(QStringLiteral("%1 for %2").arg(loaded[i].startMs).arg(found[i].startMs)));
}

void TestChapterDialog::findEveryAndStop_data()
{
    QTest::addColumn<bool>("programEnds");
    QTest::newRow("Cancel") << false;
    QTest::newRow("the program's end") << true;
}

// Every so many minutes needs no search; a search stopped by Cancel or by
// the program's end leaves the chapters as they were and closes the dialog.
void TestChapterDialog::findEveryAndStop()
{
    QFETCH(bool, programEnds);
    WindowFixture window;
    const BookDetailsForm form = formFor(window, {m_silent});
    {
        ChapterDialog chapters(form, window.dialogs);
        ChapterShape every;
        every.source = ChapterSource::Every;
        every.intervalMs = 6000;
        window.dialogs.findAnswers.enqueue(every);
        chapters.click("FindChaptersButton");
        QCOMPARE(chapters.starts(), (QStringList{"0:00:00.000", "0:00:06.000", "0:00:12.000", "0:00:18.000"}));
        // The next search opens as this one was asked.
        chapters.click("FindChaptersButton");
        QCOMPARE(window.dialogs.texts(ScriptedDialogs::FindChapters).last(), QStringLiteral("every"));
    }
    ChapterDialog chapters(form, window.dialogs);
    ChapterShape how;
    how.source = ChapterSource::Silences;
    window.dialogs.findAnswers.enqueue(how);
    auto *cancel = chapters.dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
    bool okWhileSearching = true;
    // Pressed as soon as the window is served during the search.
    QTimer::singleShot(0, cancel, [&] {
        okWhileSearching = chapters.dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled();
        if (programEnds)
            window.life.requestEnd(ProgramLife::EndReason::Signal, 15);
        else
            cancel->click();
    });
    chapters.click("FindChaptersButton");
    QVERIFY(!okWhileSearching);
    QCOMPARE(chapters.dialog.result(), int(QDialog::Rejected));
    QVERIFY(!chapters.dialog.isVisible());
    QCOMPARE(chapters.titles(), QStringList{QStringLiteral("silent")});
    QCOMPARE(window.dialogs.texts(ScriptedDialogs::Message), QStringList());
}

// A file whose length is not known: the chapters after it have no start,
// and what needs the times is disabled, saying why.
void TestChapterDialog::unmeasuredFileDisablesTimes()
{
    QTemporaryDir work;
    const QString notes = work.filePath(QStringLiteral("notes.aac"));
    QVERIFY(WriteAll(notes, "Not audio at all.\n"));
    WindowFixture window;
    const BookDetailsForm form = formFor(window, {m_tracks[0], notes, m_tracks[1]});
    QVERIFY2(form.unmeasured.startsWith(QStringLiteral("The length of notes.aac cannot be measured")),
             qPrintable(form.unmeasured));
    ChapterDialog chapters(form, window.dialogs);
    QCOMPARE(chapters.starts(), (QStringList{"0:00:00.000", "0:00:01.000", QString()}));
    chapters.select({0, 1});
    for (const char *name : {"MergeChaptersButton", "SplitChapterButton", "FindChaptersButton", "LoadChaptersButton",
                             "SaveChaptersButton"}) {
        QVERIFY2(!chapters.button(name).isEnabled(), name);
        QCOMPARE(chapters.button(name).toolTip(), form.unmeasured);
    }
    QVERIFY(!(chapters.table().item(1, 0)->flags() & Qt::ItemIsEditable));
    // Titles stay editable, kept by their files as before.
    chapters.table().item(2, 1)->setText(QStringLiteral("Last"));
    const BookDetails details = chapters.dialog.details();
    QCOMPARE(details.chapterShape.source, ChapterSource::Inputs);
    QCOMPARE(details.chapterTitles.size(), 1);
    QCOMPARE(details.chapterTitles[0].title, QStringLiteral("Last"));
}

// What the user shaped is the book's: the next opening shows it, until the
// list's files change (their lengths found change nothing).
void TestChapterDialog::shapeKeptForTheNextOpening()
{
    WindowFixture window;
    window.list().append(m_tracks);
    window.dialogs.bookAnswers.enqueue([&window](BookDetailsForm &form) {
        ChapterDialog chapters(form, window.dialogs);
        chapters.click("MergeByTitleButton");
        form.details = chapters.dialog.details();
        return true;
    });
    window.form.bookDetails();
    QVERIFY(window.dialogs.lastBookForm);
    window.form.bookDetails();
    const BookDetailsForm again = *window.dialogs.lastBookForm;
    QCOMPARE(again.details.chapterShape.source, ChapterSource::Given);
    QCOMPARE(Titles(again.details.chapterShape.chapters),
             (QStringList{"Chapter 1", "Chapter 2", "Chapter 3", "Chapter 4"}));
    ChapterDialog chapters(again, window.dialogs);
    QCOMPARE(chapters.titles(), (QStringList{"Chapter 1", "Chapter 2", "Chapter 3", "Chapter 4"}));
    QVERIFY(chapters.button("RevertChaptersButton").isEnabled());

    for (int i = 1; i <= window.list().count(); ++i)
        QTRY_COMPARE(window.list().length(i).state, JobListModel::Length::Known);
    window.form.bookDetails();
    QCOMPARE(window.dialogs.lastBookForm->details.chapterShape.source, ChapterSource::Given);
    window.list().append({m_silent});
    window.form.bookDetails();
    QCOMPARE(window.dialogs.lastBookForm->details.chapterShape.source, ChapterSource::Inputs);
    QCOMPARE(window.dialogs.lastBookForm->details.chapterShape.chapters, QList<Chapter>());
}

MARROWTUNE_TEST_MAIN(TestChapterDialog)
#include "tst_chapterdialog.moc"
