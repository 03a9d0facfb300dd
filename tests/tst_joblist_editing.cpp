/*
 * Drives the job list through a real Form1 window built by WindowFixture, whose ScriptedDialogs
 * answer file dialogs from queues and record what was shown. The tests check moves, removals,
 * clearing and adding files, and also test JobListModel and the add-file filters directly. init
 * builds a fresh window for each test and finds the list view; cleanup fails the test if any error
 * report was shown, then drops the window. Buttons are found by object name: PushButton1 adds,
 * PushButton3 moves up, PushButton5 moves down and PushButton6 clears. Positions are 1-based
 * throughout, as the index(p - 1) use shows.
 */
#include "joblist/FileDialogAdder.h"
#include "joblist/JobListModel.h"
#include "base/FileSystemName.h"
#include "window/JobListView.h"
#include "window/QtDialogs.h"
#include "support/TestEnv.h"
#include "support/WindowFixture.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QtTest>

// Editing the job list through the real window: removal, Move Up / Move Down,
// Clear List, editing while busy, and adding files through the file dialog.
class TestJobListEditing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void moves_data();
    void moves();
    void moveMovesTheSelectedDuplicate();
    void movesScrollOnlyToKeepTheItemInView();
    void removalByDoubleClickAndDelete();
    void nothingSelectedDoesNotFail();
    void editingWhileBusy();
    void clearList();
    void modelRejectsBadPositions();
    void fileDialogAdder_data();
    void fileDialogAdder();
    void fileDialogKeepsFolderAndFilter();
    void fileDialogPatternsFindEitherCase();
    void qtFileDialogSelectionInNaturalOrder();

private:
    void fill(const QStringList &items);
    QStringList items() const { return m_window->list().texts(); }
    void click(const char *button);

    // Owns the window for one test. m_dialogs, m_form and m_list point into it and are valid only
    // between init and cleanup.
    std::unique_ptr<WindowFixture> m_window;
    ScriptedDialogs *m_dialogs = nullptr;
    Form1 *m_form = nullptr;
    JobListView *m_list = nullptr;
};

void TestJobListEditing::init()
{
    // A new fixture per test, so no list contents or queued dialog answers carry over.
    m_window = std::make_unique<WindowFixture>();
    m_dialogs = &m_window->dialogs;
    m_form = &m_window->form;
    m_form->show();
    // Waiting for exposure lets the mouse and key events below reach a visible widget.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_list = m_form->findChild<JobListView *>(QStringLiteral("ListView1"));
}

void TestJobListEditing::cleanup()
{
    // Checked before reset, while the reports can still be read. Any error dialog shown during the
    // test that just ran fails it.
    QVERIFY2(m_dialogs->errorReports().isEmpty(), qPrintable(m_dialogs->errorReports().join(QLatin1Char('\n'))));
    m_window.reset();
}

void TestJobListEditing::fill(const QStringList &items)
{
    // Appends through the model directly, bypassing the add dialog, so setting up a list needs no
    // file picks.
    for (const QString &item : items)
        m_window->list().append(item);
}

void TestJobListEditing::click(const char *button)
{
    // Looks the button up by object name among the form's children.
    QTest::mouseClick(m_form->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
}

void TestJobListEditing::moves_data()
{
    // selected and selectedAfter are 1-based positions in the list a, b, c, d. Pressing up on the
    // first row or down on the last leaves both the list and the selection unchanged.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("selectedAfter");

    QTest::newRow("up from the middle") << "PushButton3" << 2 << QStringList{"b", "a", "c", "d"} << 1;
    // For example, position 4 (d) moved up swaps with c, and the selection follows it to 3.
    QTest::newRow("up from the last") << "PushButton3" << 4 << QStringList{"a", "b", "d", "c"} << 3;
    QTest::newRow("up on the first") << "PushButton3" << 1 << QStringList{"a", "b", "c", "d"} << 1;
    QTest::newRow("down from the first") << "PushButton5" << 1 << QStringList{"b", "a", "c", "d"} << 2;
    QTest::newRow("down from last but one") << "PushButton5" << 3 << QStringList{"a", "b", "d", "c"} << 4;
    QTest::newRow("down on the last") << "PushButton5" << 4 << QStringList{"a", "b", "c", "d"} << 4;
}

void TestJobListEditing::moves()
{
    QFETCH(QString, button);
    QFETCH(int, selected);
    QFETCH(QStringList, expected);
    QFETCH(int, selectedAfter);

    fill({"a", "b", "c", "d"});
    m_list->selectPosition(selected);
    click(qPrintable(button));
    QCOMPARE(items(), expected);
    // The selection follows the moved item rather than staying at the position it left.
    QCOMPARE(m_list->currentPosition(), selectedAfter);
    QVERIFY(m_list->hasFocus()); // the focus returns from the button to the list
}

// Moving an item that stays in view leaves the view where it is, so the next
// click moves the same file; an item moved past the view's edge is brought
// back into view.
void TestJobListEditing::movesScrollOnlyToKeepTheItemInView()
{
    // Forty zero-padded names, 01 to 40, so the list is long enough to scroll.
    QStringList items;
    for (int i = 1; i <= 40; ++i)
        items << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    fill(items);
    QScrollBar *scroll = m_list->verticalScrollBar();
    // Waits until layout has given the scroll bar a range before scrolling to the middle.
    QTRY_VERIFY(scroll->maximum() > 0);
    scroll->setValue(scroll->maximum() / 2);
    // shown(p) is true only when the whole rectangle of row p lies inside the viewport. top and
    // last below are the first and last fully visible rows.
    auto shown = [this](int p) {
        return m_list->viewport()->rect().contains(m_list->visualRect(m_window->list().index(p - 1)));
    };
    int top = 1;
    while (!shown(top))
        ++top;
    int last = top;
    while (shown(last + 1))
        ++last;
    // At least four visible rows, so moving the last one up twice keeps it inside the view.
    QVERIFY(last - top >= 3);

    const QString file = m_window->list().text(last);
    m_list->selectPosition(last);
    const int value = scroll->value();
    // Each click moves the same file up one row, and the scroll value must not change while the
    // file stays visible.
    for (int step = 1; step <= 2; ++step) {
        click("PushButton3");
        QCOMPARE(scroll->value(), value);
        QCOMPARE(m_list->currentPosition(), last - step);
        QCOMPARE(m_window->list().text(last - step), file);
    }
    click("PushButton5");
    QCOMPARE(scroll->value(), value);
    QCOMPARE(m_window->list().text(last - 1), file);

    // The top row moved up leaves the view: it scrolls to show it again.
    m_list->selectPosition(top);
    // Row top moved up lands at top - 1, above the view, so the view must scroll up to show it.
    click("PushButton3");
    QCOMPARE(m_list->currentPosition(), top - 1);
    QVERIFY(scroll->value() < value);
    QVERIFY(shown(top - 1));
}

void TestJobListEditing::moveMovesTheSelectedDuplicate()
{
    // Two entries share a text. The move must act on the selected position, not on the first
    // matching text.
    fill({"/m/x.aac", "/m/y.aac", "/m/x.aac"});
    m_list->selectPosition(3);
    click("PushButton3");
    QCOMPARE(items(), (QStringList{"/m/x.aac", "/m/x.aac", "/m/y.aac"}));
    QCOMPARE(m_list->currentPosition(), 2);
    // Swapping the two identical rows leaves the texts unchanged, yet the selection still goes
    // from 2 to 1, which shows the row really moved.
    click("PushButton3");
    QCOMPARE(items(), (QStringList{"/m/x.aac", "/m/x.aac", "/m/y.aac"}));
    QCOMPARE(m_list->currentPosition(), 1);
}

void TestJobListEditing::removalByDoubleClickAndDelete()
{
    fill({"a", "b", "c", "d", "e"});
    m_list->selectPosition(1);
    // Delete on position 1 removes a.
    QTest::keyClick(m_list, Qt::Key_Delete);
    QCOMPARE(items(), (QStringList{"b", "c", "d", "e"}));

    m_list->selectPosition(4);
    // Modifiers do not stop Delete: the last row, e, goes.
    QTest::keyClick(m_list, Qt::Key_Delete, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(items(), (QStringList{"b", "c", "d"}));

    m_list->selectPosition(2);
    QTest::keyClick(m_list, Qt::Key_Backspace); // other keys do nothing
    QCOMPARE(items(), (QStringList{"b", "c", "d"}));

    // A double-click removes the current item, wherever the pointer is:
    // here below the last row.
    const QPoint belowRows(10, m_list->viewport()->height() - 5);
    // hitTest returns 0 when no row is under the point, confirming it lies below the last row. The
    // double-click still removes the current item, c at position 2.
    QVERIFY(m_list->hitTest(belowRows) == 0);
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, belowRows);
    QCOMPARE(items(), (QStringList{"b", "d"}));
}

void TestJobListEditing::nothingSelectedDoesNotFail()
{
    // Every action in this test, starting with Delete on an empty list, must change nothing and
    // raise no error report.
    QTest::keyClick(m_list, Qt::Key_Delete); // empty list
    fill({"a", "b"});
    m_list->clearSelection();
    QTest::keyClick(m_list, Qt::Key_Delete);
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, m_list->viewport()->height() - 3));
    click("PushButton3");
    click("PushButton5");
    QCOMPARE(items(), (QStringList{"a", "b"}));
    QVERIFY(m_list->hasFocus());
    // cleanup() checks that no error report was shown
}

// The busy pointer shows work going on; it freezes no edit of the list.
void TestJobListEditing::editingWhileBusy()
{
    fill({"a", "b", "c", "d"});
    m_list->selectPosition(2);
    // The test sets pointer value 11 and reads it back at the end. Edits must still work while it
    // is set, and must not change it.
    m_form->setMousePointer(11);
    // b at position 2 goes up to 1, comes back down to 2, and is then removed by Delete.
    click("PushButton3");
    QCOMPARE(items(), (QStringList{"b", "a", "c", "d"}));
    click("PushButton5");
    QCOMPARE(items(), (QStringList{"a", "b", "c", "d"}));
    QTest::keyClick(m_list, Qt::Key_Delete);
    QCOMPARE(items(), (QStringList{"a", "c", "d"}));
    // Clear empties the list even while the busy pointer is set.
    click("PushButton6");
    QCOMPARE(items(), QStringList());
    QCOMPARE(m_form->mousePointer(), 11);
}

void TestJobListEditing::clearList()
{
    click("PushButton6"); // empty: nothing happens
    fill({"a", "a", "b"});
    // Duplicates are cleared as well, and no confirmation dialog is recorded.
    click("PushButton6");
    QCOMPARE(m_window->list().count(), 0);
    QCOMPARE(m_dialogs->shown.size(), 0); // no confirmation
}

void TestJobListEditing::modelRejectsBadPositions()
{
    // Positions run from 1 to count, and insert also accepts count + 1 to append. Anything outside
    // these ranges throws.
    JobListModel model;
    model.append(QStringLiteral("a"));
    model.insert(2, QStringLiteral("b")); // count + 1 appends
    model.insert(1, QStringLiteral("c"));
    QCOMPARE(model.texts(), (QStringList{"c", "a", "b"}));
    // With three items, 0 and 4 are out of range for text, and 5 is past count + 1 for insert.
    QVERIFY_THROWS_EXCEPTION(std::exception, model.text(0));
    QVERIFY_THROWS_EXCEPTION(std::exception, model.text(4));
    QVERIFY_THROWS_EXCEPTION(std::exception, model.insert(5, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(std::exception, model.remove(0));
    // setText(2) replaces a with z, then remove(1) drops c, leaving z, b.
    model.setText(2, QStringLiteral("z"));
    model.remove(1);
    QCOMPARE(model.texts(), (QStringList{"z", "b"}));
}

void TestJobListEditing::fileDialogAdder_data()
{
    QTest::addColumn<QStringList>("picked");
    QTest::addColumn<QStringList>("expected");

    // An empty pick means the dialog was cancelled, so the list keeps only its existing entry.
    QTest::newRow("cancel") << QStringList{} << QStringList{"/old.aac"};
    // A single file is added exactly as the dialog returned it, double slash included, while the
    // multi-file rows below are cleaned and sorted.
    QTest::newRow("one file as returned")
        << QStringList{"/music//odd.aac"} << QStringList{"/old.aac", "/music//odd.aac"};
    // A selection comes in natural order, whatever order the dialog gives.
    QTest::newRow("several in natural order")
        << QStringList{"/music/Audio/c.aac", "/music/Audio/a.AAC", "/music/Audio/b.aac"}
        << QStringList{"/old.aac", "/music/Audio/a.AAC", "/music/Audio/b.aac", "/music/Audio/c.aac"};
    // With several files, each doubled separator is collapsed.
    QTest::newRow("several, cleaned") << QStringList{"/music//x/a.aac", "/music//x/b.aac"}
                                      << QStringList{"/old.aac", "/music/x/a.aac", "/music/x/b.aac"};
    QTest::newRow("several in the root") << QStringList{"/a.aac", "/b.aac"}
                                         << QStringList{"/old.aac", "/a.aac", "/b.aac"};
    // A picked file that is already in the list is added again, twice.
    QTest::newRow("duplicates allowed") << QStringList{"/old.aac", "/old.aac"}
                                        << QStringList{"/old.aac", "/old.aac", "/old.aac"};
}

void TestJobListEditing::fileDialogAdder()
{
    QFETCH(QStringList, picked);
    QFETCH(QStringList, expected);
    fill({"/old.aac"});
    // The scripted dialog returns picked for the next open-files request.
    m_dialogs->fileAnswers.enqueue(picked);
    click("PushButton1");
    // What the dialog added is in the system's form ("\\" on Windows).
    for (qsizetype i = 1; i < expected.size(); ++i)
        expected[i] = QDir::toNativeSeparators(expected[i]);
    // Only the entries from index 1 on were converted, because /old.aac came from fill, not from
    // the dialog.
    QCOMPARE(items(), expected);

    const auto dialogs = m_dialogs->ofKind(ScriptedDialogs::OpenFiles);
    // Exactly one open-files dialog per click, with this title and the adder's full filter string.
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs.first().title, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    QCOMPARE(dialogs.first().extra, FileDialogAdder::filters());
}

// The dialog opens in the folder of the last pick, with the filter it was
// made with; a cancelled dialog changes neither.
void TestJobListEditing::fileDialogKeepsFolderAndFilter()
{
    // Clears settings so that no remembered folder or filter from an earlier test applies.
    TestEnv::resetSettings();
    // The first opens in the user's music folder.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    QVERIFY(QDir().mkpath(music));
    // other is the second of the ;;-separated filters, a choice that differs from what the first
    // dialog gets.
    const QString other = FileDialogAdder::filters().split(QStringLiteral(";;")).at(1);
    // Only one answer is queued: the first click picks two files with filter other, and the later
    // clicks get none.
    m_dialogs->fileAnswers.enqueue({"/music/Book/01.mp3", "/music/Book/02.mp3"});
    m_dialogs->filterAnswers.enqueue(other);
    click("PushButton1");
    click("PushButton1"); // cancelled
    click("PushButton1");
    const auto dialogs = m_dialogs->ofKind(ScriptedDialogs::OpenFiles);
    QCOMPARE(dialogs.size(), 3);
    // The first dialog gets the music folder and an empty filter. The later dialogs open in
    // /music/Book, the folder of the picked files, with other, even after the cancel.
    QCOMPARE(dialogs[0].text, music);
    QCOMPARE(dialogs[0].filter, QString());
    for (int i : {1, 2}) {
        QCOMPARE(dialogs[i].text, QStringLiteral("/music/Book"));
        QCOMPARE(dialogs[i].filter, other);
    }
}

// Qt's own file dialog (the one a desktop without a platform theme gets)
// hands a multi-selection over in the order it was made: the list takes it
// in natural order all the same.
void TestJobListEditing::qtFileDialogSelectionInNaturalOrder()
{
    // Empty files are enough, because the dialog only needs names to select.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const char *name : {"Part 1.mp3", "Part 2.mp3", "Part 10.mp3"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Real Qt dialogs replace the scripted ones here, so the window is built directly instead of
    // through WindowFixture.
    QtDialogs qtDialogs;
    ScriptedEnvironment environment;
    ProgramLife life;
    Form1 form(qtDialogs, environment, life);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The user picks "Part 10" first, then the others.
    bool picked = false;
    // The dialog runs modally inside the click. A timer polling every 20 ms finds it as the active
    // modal widget and answers it.
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, &answer, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        // Typing the quoted names into the file-name field selects all three, in the order Part
        // 10, Part 1, Part 2.
        dialog->setDirectory(folder.path());
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("\"Part 10.mp3\" \"Part 1.mp3\" \"Part 2.mp3\""));
        QMetaObject::invokeMethod(dialog, "accept");
        picked = true;
    });
    answer.start();
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("PushButton1")), Qt::LeftButton);
    // picked proves that the dialog was found and accepted before the click returned.
    QVERIFY(picked);
    // Natural order puts Part 2 before Part 10, unlike a plain text sort.
    QStringList expected;
    for (const char *name : {"Part 1.mp3", "Part 2.mp3", "Part 10.mp3"})
        expected << QDir::toNativeSeparators(folder.filePath(QString::fromLatin1(name)));
    QCOMPARE(form.findChild<JobListModel *>()->texts(), expected);
}

MARROWTUNE_TEST_MAIN(TestJobListEditing)
// Each filter's patterns find a file of its kind whatever the case of its
// name, in the pattern language of the system's own dialog: Windows' knows
// only "*" and "?" (a bracket there matches nothing) and ignores case.
void TestJobListEditing::fileDialogPatternsFindEitherCase()
{
    // There are exactly three filters, and only the first two have their patterns checked here.
    const QStringList filters = FileDialogAdder::filters().split(QStringLiteral(";;"));
    QCOMPARE(filters.size(), 3);
    for (const QString &filter : filters.mid(0, 2)) {
        // Takes the text between the first '(' and the final character; for example "Name (*.x
        // *.y)" gives "*.x *.y".
        const QString inside = filter.section(QLatin1Char('('), 1).chopped(1);
        const QStringList patterns = inside.split(QLatin1Char(' '));
        QVERIFY2(patterns.size() > 1, qPrintable(filter));
        for (const QString &pattern : patterns) {
            // The extension is what follows the first dot, with each '[' plus the next character
            // and each ']' removed; for example "*.[aA][aA][cC]" becomes "AAC".
            const QString extension = pattern.section(QLatin1Char('.'), 1).remove(QRegularExpression(QStringLiteral("\\[.|\\]")));
            const auto options = FileNamesIgnoreCase() ? QRegularExpression::CaseInsensitiveOption
                                                       : QRegularExpression::NoPatternOption;
            // Where names ignore case, each pattern must be a plain "*." followed by letters and
            // digits, with no brackets.
            if (FileNamesIgnoreCase())
                QVERIFY2(QRegularExpression(QStringLiteral("^\\*\\.[A-Za-z0-9]+$")).match(pattern).hasMatch(), qPrintable(pattern));
            // Matching is case-sensitive unless the system ignores case, so elsewhere each pattern
            // itself must cover both cases.
            const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern), options);
            // Lower- and upper-case base names, each with both forms of the extension, must all
            // match: four names per pattern.
            for (const QString &name : {QStringLiteral("Book 01."), QStringLiteral("BOOK 01.")}) {
                QVERIFY2(match.match(name + extension.toLower()).hasMatch(), qPrintable(pattern));
                QVERIFY2(match.match(name + extension.toUpper()).hasMatch(), qPrintable(pattern));
            }
        }
    }
}

#include "tst_joblist_editing.moc"
