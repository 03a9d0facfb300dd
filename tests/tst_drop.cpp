#include "base/AppInfo.h"
#include "base/ProgramLife.h"
#include "joblist/DropHandler.h"
#include "joblist/DropPaths.h"
#include "joblist/JobListModel.h"
#include "join/OutputMark.h"
#include "window/JobListView.h"
#include "support/WindowFixture.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <QtTest>

namespace {

// An MP4 box of the given type around body.
QByteArray Mp4Box(const char *type, const QByteArray &body)
{
    QByteArray box(4, '\0');
    qToBigEndian<quint32>(quint32(8 + body.size()), box.data());
    return box + QByteArray(type, 4) + body;
}

// An earlier book as the folder walk reads it: an MP4 file whose encoder
// tag is the program's mark (the tags alone; the joins' tests show that a
// book the program writes carries it).
QByteArray MarkedBook()
{
    const QByteArray tool =
        Mp4Box("\xA9too", Mp4Box("data", QByteArray::fromHex("0000000100000000") + OwnOutputMark().toUtf8()));
    const QByteArray handler = Mp4Box("hdlr", QByteArray(8, '\0') + "mdirappl" + QByteArray(9, '\0'));
    return Mp4Box("ftyp", "M4B " + QByteArray(4, '\0') + "M4B isom")
        + Mp4Box("moov", Mp4Box("udta", Mp4Box("meta", QByteArray(4, '\0') + handler + Mp4Box("ilst", tool))));
}

} // namespace

// Files and folders dragged from a file manager onto the job list, and the
// same rules for paths given at start-up.
class TestDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dropPaths_data();
    void dropPaths();
    void skippedByReason();
    void bookFolderNote_data();
    void bookFolderNote();
    void nonFileDataRefused_data();
    void nonFileDataRefused();
    void dropNeverMovesFiles_data();
    void dropNeverMovesFiles();
    void startupArguments();
    void missingStartupArgument();

private:
    QString path(const QString &rel) const { return m_dir.filePath(rel); }
    // A path as the list and the messages show it: in the system's form.
    QString native(const QString &rel) const { return QDir::toNativeSeparators(path(rel)); }
    // Sends a drag over the list and the drop; returns whether the list
    // accepted all three, and the action it took the drop as.
    struct Outcome
    {
        bool accepted;
        Qt::DropAction action;
    };
    Outcome dragAndDrop(const QMimeData &data,
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    QTemporaryDir m_dir;
    std::unique_ptr<WindowFixture> m_window;
    ScriptedDialogs *m_dialogs = nullptr;
    Form1 *m_form = nullptr;
};

void TestDrop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *rel : {"one.aac", "two.txt", "three.aac", "A/a1.aac", "A/~temp.aac", "A/.hidden.aac",
                            "A/notes.txt", "A/sub/a2.mp3", "A/.trash/gone.aac", "B/b1.aac", "Book/10 Chapter.mp3",
                            "Book/9 Chapter.m4a", "Book/2 Chapter.m4a", "Book/1 Chapter.mp3", "Book/cover.jpg",
                            "Book/book.nfo", "Book/book.pdf", "Book/book.m3u", "Book/.cover.jpg"}) {
        const QString file = path(QString::fromLatin1(rel));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // An earlier book of the folder, named after its title.
    QFile book(path(QStringLiteral("Book/My Book.m4b")));
    QVERIFY(book.open(QIODevice::WriteOnly) && book.write(MarkedBook()) > 0);
    book.close();
    QVERIFY(IsMarkedOutput(book.fileName()));
    QVERIFY(QDir().mkpath(path(QStringLiteral("Empty"))));
}

void TestDrop::init()
{
    m_window = std::make_unique<WindowFixture>();
    m_dialogs = &m_window->dialogs;
    m_form = &m_window->form;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestDrop::cleanup()
{
    m_window.reset();
}

TestDrop::Outcome TestDrop::dragAndDrop(const QMimeData &data, Qt::DropActions actions, Qt::KeyboardModifiers modifiers)
{
    QWidget *viewport = m_window->listView().viewport();
    const QPoint pos = viewport->rect().center();
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &move);
    // A refused drag is still dropped here, to show that the drop ignores it too.
    QDropEvent drop(pos, actions, &data, Qt::NoButton, modifiers);
    QApplication::sendEvent(viewport, &drop);
    return {enter.isAccepted() && move.isAccepted() && drop.isAccepted(), drop.dropAction()};
}

void TestDrop::dropPaths_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("reports");

    // Files as given, whatever their type; folders by the walk, audio only,
    // no tilde or hidden names, breadth-first.
    QTest::newRow("files") << QStringList{"three.aac", "one.aac", "two.txt"}
                           << QStringList{"three.aac", "one.aac", "two.txt"} << 0;
    // Named by the user: taken as it is.
    QTest::newRow("an earlier book by itself")
        << QStringList{"Book/My Book.m4b"} << QStringList{"Book/My Book.m4b"} << 0;
    QTest::newRow("folders") << QStringList{"A", "B"}
                             << QStringList{"A/a1.aac", "A/sub/a2.mp3", "B/b1.aac"} << 0;
    QTest::newRow("book folder") << QStringList{"Book"}
                                 << QStringList{"Book/1 Chapter.mp3", "Book/2 Chapter.m4a", "Book/9 Chapter.m4a",
                                                "Book/10 Chapter.mp3"}
                                 << 0;
    QTest::newRow("mix in order") << QStringList{"one.aac", "B/", "two.txt", "A/sub"}
                                  << QStringList{"one.aac", "B/b1.aac", "two.txt", "A/sub/a2.mp3"} << 0;
    QTest::newRow("empty folder") << QStringList{"Empty"} << QStringList{} << 0;
    QTest::newRow("vanished path") << QStringList{"one.aac", "vanished.aac", "B"} << QStringList{"one.aac", "B/b1.aac"}
                                   << 1;
}

void TestDrop::dropPaths()
{
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);
    QFETCH(int, reports);

    m_window->list().append(QStringLiteral("already there"));
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &rel : dropped)
        urls << QUrl::fromLocalFile(path(rel));
    data.setUrls(urls);
    QVERIFY(dragAndDrop(data).accepted);

    QStringList items{QStringLiteral("already there")};
    for (const QString &rel : expected)
        items << native(rel);
    QCOMPARE(m_window->list().texts(), items);
    const QStringList shown = m_dialogs->errorReports();
    QCOMPARE(shown.size(), reports);
    QCOMPARE(m_dialogs->shown.size(), reports); // no other message, for an empty folder neither
    for (const QString &report : shown) {
        QVERIFY2(report.contains(native(QStringLiteral("vanished.aac"))), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("\r\nin Korvath2021/08/31.Form1.ListView1_OLEDragDrop at line ")),
                 qPrintable(report));
    }
}

// What a dropped folder leaves out is counted by reason, for the command
// line to say.
void TestDrop::skippedByReason()
{
    ProgramLife life;
    SkippedFiles skipped;
    const QStringList items =
        ExpandDroppedPaths(*m_dialogs, life, {native(QStringLiteral("Book")), native(QStringLiteral("A"))},
                           QStringLiteral("here"), &skipped, IsMarkedOutput);
    QCOMPARE(items.size(), 6);
    QCOMPARE(SkippedReasons(skipped),
             QStringLiteral("3 hidden (name or folder starting with \".\"): .cover.jpg, .trash%1, .hidden.aac; "
                            "1 with a name starting with \"~\": ~temp.aac; "
                            "1 earlier joined file of this program: My Book.m4b; "
                            "5 not audio (1 picture, 3 documents, 1 playlist): book.m3u, book.nfo, book.pdf, "
                            "cover.jpg, notes.txt")
                 .arg(QDir::separator()));
    QCOMPARE(skipped.total(), 10);
}

void TestDrop::bookFolderNote_data()
{
    QTest::addColumn<bool>("dropped"); // else "Add All AAC File(s) In Folder" with "*"
    QTest::newRow("dropped") << true;
    QTest::newRow("Add All with *") << false;
}

// A book's folder added whole: its chapters in natural order, and what was
// left out said in the status line, no box to dismiss, until the list
// changes again.
void TestDrop::bookFolderNote()
{
    QFETCH(bool, dropped);
    if (dropped) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path(QStringLiteral("Book")))});
        QVERIFY(dragAndDrop(data).accepted);
    } else {
        m_dialogs->textAnswers << QStringLiteral("*");
        m_dialogs->folderAnswers << native(QStringLiteral("Book"));
        m_window->click("PushButton4");
    }
    QCOMPARE(
        m_window->list().texts(),
        (QStringList{native(QStringLiteral("Book/1 Chapter.mp3")), native(QStringLiteral("Book/2 Chapter.m4a")),
                     native(QStringLiteral("Book/9 Chapter.m4a")), native(QStringLiteral("Book/10 Chapter.mp3"))}));
    QCOMPARE(m_dialogs->ofKind(ScriptedDialogs::Message).size(), 0);
    QVERIFY(m_dialogs->errorReports().isEmpty());
    const ProgressBar &bar = m_window->progressBar();
    QCOMPARE(bar.caption(),
             QStringLiteral("Added 4 files; left out 6: My Book.m4b, book.m3u, book.nfo and 3 more "
                            "(1 earlier joined file, 4 not audio, 1 hidden)."));
    QCOMPARE(bar.toolTip(),
             QStringLiteral("Left out 6 files: 1 hidden (name or folder starting with \".\"): "
                            ".cover.jpg; 1 earlier joined file of this program: My Book.m4b; 4 not "
                            "audio (1 picture, 2 documents, 1 playlist): book.m3u, book.nfo, "
                            "book.pdf, cover.jpg"));
    // Lengths coming in leave it; the next change of the list's rows ends it.
    m_window->list().setLength(1, {JobListModel::Length::Known, 60, QString()});
    QCOMPARE(bar.caption().left(6), QStringLiteral("Added "));
    m_window->click("PushButton6"); // Clear List
    QCOMPARE(bar.caption(), QString::fromLatin1(kIdleProgressCaption));
    QVERIFY(bar.toolTip().isEmpty());
}

void TestDrop::nonFileDataRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::newRow("plain text") << path(QStringLiteral("one.aac")) << QList<QUrl>{};
    QTest::newRow("web address") << QString() << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.aac"))};
}

void TestDrop::nonFileDataRefused()
{
    QFETCH(QString, text);
    QFETCH(QList<QUrl>, urls);
    QMimeData data;
    if (!text.isEmpty())
        data.setText(text);
    if (!urls.isEmpty())
        data.setUrls(urls);
    QVERIFY(!dragAndDrop(data).accepted);
    QCOMPARE(m_window->list().count(), 0);
    QVERIFY(m_dialogs->shown.isEmpty());
}

void TestDrop::dropNeverMovesFiles_data()
{
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Qt::DropAction>("taken"); // IgnoreAction: refused

    // Shift asks for a move; taking it would have the source delete the file.
    QTest::newRow("shift asks for a move") << Qt::DropActions(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
                                           << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::CopyAction;
    QTest::newRow("link only") << Qt::DropActions(Qt::LinkAction) << Qt::KeyboardModifiers() << Qt::LinkAction;
    QTest::newRow("move only") << Qt::DropActions(Qt::MoveAction) << Qt::KeyboardModifiers() << Qt::IgnoreAction;
}

void TestDrop::dropNeverMovesFiles()
{
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Qt::DropAction, taken);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path(QStringLiteral("one.aac")))});
    const Outcome outcome = dragAndDrop(data, offered, modifiers);
    QCOMPARE(outcome.accepted, taken != Qt::IgnoreAction);
    if (outcome.accepted)
        QCOMPARE(outcome.action, taken);
    QCOMPARE(m_window->list().count(), outcome.accepted ? 1 : 0);
}

void TestDrop::startupArguments()
{
    // As a file manager's "Open With" or a shell passes them: absolute paths,
    // file URLs and paths relative to the current folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    m_form->addStartupArguments({path(QStringLiteral("two.txt")), QStringLiteral("B"),
                                 QUrl::fromLocalFile(path(QStringLiteral("one.aac"))).toString()});
    QCOMPARE(m_window->list().texts(),
             (QStringList{native(QStringLiteral("two.txt")), native(QStringLiteral("B/b1.aac")),
                          native(QStringLiteral("one.aac"))}));
    QVERIFY(m_dialogs->shown.isEmpty());
}

// A name given at start-up that is not there: a plain warning naming it (no
// error report), and the other names are still added.
void TestDrop::missingStartupArgument()
{
    const QString missing = path(QStringLiteral("no such song.aac"));
    m_form->addStartupArguments({missing, path(QStringLiteral("one.aac"))});
    QCOMPARE(m_window->list().texts(), QStringList{native(QStringLiteral("one.aac"))});
    QCOMPARE(m_dialogs->shown.size(), 1);
    QCOMPARE(m_dialogs->shown[0].kind, ScriptedDialogs::Warning);
    QCOMPARE(m_dialogs->shown[0].title, ApplicationTitle());
    QCOMPARE(m_dialogs->shown[0].text,
             QStringLiteral("This file or folder does not exist, so it was not added:\r\r")
                 + native(QStringLiteral("no such song.aac")));
    m_dialogs->clear();
}

MARROWTUNE_TEST_MAIN(TestDrop)
#include "tst_drop.moc"
