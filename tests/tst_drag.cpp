/*
 * Tests reordering the job list by dragging rows with the mouse. init builds a fresh WindowFixture
 * for each test and shows its form. Each test then fills the list model and sends press, move and
 * release events at row centres taken from the view's visual rectangles. It then checks the
 * model's texts, the view's current position, the drop marker, the pointer value and the cursor
 * shape. cleanup requires that the scripted dialogs recorded nothing, so any drag that shows a
 * message fails its test. The scroll tests also place the real screen pointer, because the outcome
 * they check depends on its screen height and not on the viewport points the events carry.
 */
#include "joblist/JobListModel.h"
#include "window/JobListView.h"
#include "support/WindowFixture.h"
#include "support/TestMain.h"

#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

// Reordering the job list by dragging with the mouse inside it.
class TestDrag : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void slowWalkMovesDown();
    void quickDragMovesOnlyTheDraggedFile_data();
    void quickDragMovesOnlyTheDraggedFile();
    void duplicatePathsMoveByPlace();
    void draggedItemGoneMeanwhile_data();
    void draggedItemGoneMeanwhile();
    void releaseRestoresArrowAndPressBelowRedrags();
    void scrollNearScreenEdges_data();
    void scrollNearScreenEdges();
    void dragPicture_data();
    void dragPicture();

private:
    // The view's viewport receives every synthetic mouse event here, so all points handed to
    // press, moveTo and release are in viewport coordinates.
    QWidget *viewport() const { return m_window->listView().viewport(); }
    QPoint row(int position) const;
    QPoint belowRows() const;
    void fill(const QStringList &texts);
    // Parks the pointer outside every window at screen height y.
    static void pointerAtScreenY(int y) { QCursor::setPos(QPoint(4000, y)); }
    void press(QPoint at) { QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at); }
    void moveTo(QPoint at) { QTest::mouseMove(viewport(), at); }
    void release(QPoint at) { QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at); }
    QStringList texts() const { return m_window->list().texts(); }

    // The fixture is owned here and recreated for every test; m_dialogs and m_form point into it
    // and are only valid between init and cleanup.
    std::unique_ptr<WindowFixture> m_window;
    ScriptedDialogs *m_dialogs = nullptr;
    Form1 *m_form = nullptr;
};

// Row positions and mouse events are only computed after the window is exposed, so the view has
// real geometry when row() asks for visual rectangles.
void TestDrag::init()
{
    m_window = std::make_unique<WindowFixture>();
    m_dialogs = &m_window->dialogs;
    m_form = &m_window->form;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // The scroll tests depend on the pointer's screen height, so every test starts from the same
    // one.
    pointerAtScreenY(330); // between the scroll heights
}

// The check runs before the fixture is destroyed, because m_dialogs points into it.
void TestDrag::cleanup()
{
    QVERIFY(m_dialogs->shown.isEmpty()); // no drag ever reports a failure
    m_window.reset();
}

// Converts a 1-based list position to the model's 0-based index and returns the centre of its
// visual rectangle; row(2) is the centre of index 1. Nothing is scrolled, so a row out of view
// gives a point outside the viewport.
QPoint TestDrag::row(int position) const
{
    return m_window->listView().visualRect(m_window->list().index(position - 1)).center();
}

// Goes one row height below the bottom edge of the last row, on the same x; if the rows are 20
// high and the last spans 60 to 79, the point is at y 99. When that point falls outside the
// viewport, a null QPoint is returned, which callers must check.
QPoint TestDrag::belowRows() const
{
    const QRect last = m_window->listView().visualRect(m_window->list().index(m_window->list().count() - 1));
    const QPoint point(last.center().x(), last.bottom() + last.height());
    return viewport()->rect().contains(point) ? point : QPoint();
}

// Appends after any rows already in the model, keeping the given order.
void TestDrag::fill(const QStringList &texts)
{
    m_window->list().append(texts);
}

// Stepping one row at a time moves the dragged "2" down one place for each new row entered: 1,3,2
// at row 3, then 1,3,4,2 at row 4, then 1,3,4,5,2 at row 5.
void TestDrag::slowWalkMovesDown()
{
    fill({"1", "2", "3", "4", "5", "6"});
    press(row(2));
    // The pointer value changes as soon as the press lands on an item, before any move.
    QCOMPARE(m_window->listView().mousePointer(), 99);
    for (int p : {2, 3, 3, 4, 4, 5}) // a second move within a row does nothing further
        moveTo(row(p));
    release(row(5));
    QCOMPARE(texts(), (QStringList{"1", "3", "4", "5", "2", "6"}));
    QCOMPARE(m_window->listView().currentPosition(), 5);
}

// A quick drag skips rows: the dragged file still lands where it is
// dropped and every other file keeps its order.
void TestDrag::quickDragMovesOnlyTheDraggedFile_data()
{
    // steps are the positions the pointer visits in turn after pressing on from; expected is the
    // final order.
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("8 to the top, two rows a step")
        << 8 << QList<int>{6, 4, 2, 1} << QStringList{"08", "01", "02", "03", "04", "05", "06", "07", "09"};
    QTest::newRow("1 straight onto 5") << 1 << QList<int>{5}
                                       << QStringList{"02", "03", "04", "05", "01", "06", "07", "08", "09"};
    // Traced: dragging 02 to row 7 gives 01,03,04,05,06,07,02,08,09, and moving back to row 4
    // gives 01,03,04,02,05,06,07,08,09, so the rows passed over keep their order.
    QTest::newRow("down and back up") << 2 << QList<int>{7, 4}
                                      << QStringList{"01", "03", "04", "02", "05", "06", "07", "08", "09"};
}

// After every move the marker equals the position just entered; after release it is 0, and the
// current row is the last position visited.
void TestDrag::quickDragMovesOnlyTheDraggedFile()
{
    QFETCH(int, from);
    QFETCH(QList<int>, steps);
    QFETCH(QStringList, expected);
    fill({"01", "02", "03", "04", "05", "06", "07", "08", "09"});
    press(row(from));
    for (int p : steps) {
        moveTo(row(p));
        // The marker shows where the dragged file is about to land.
        QCOMPARE(m_window->listView().dropMarker(), p);
    }
    release(row(steps.last()));
    QCOMPARE(texts(), expected);
    QCOMPARE(m_window->listView().currentPosition(), steps.last());
    QCOMPARE(m_window->listView().dropMarker(), 0);
}

// The same path twice: the dragged one moves by its place like any other.
void TestDrag::duplicatePathsMoveByPlace()
{
    // Dragging position 1 onto 4 leaves the other "same" at position 2, exactly as if the two
    // texts differed.
    fill({"same", "other", "same", "last"});
    press(row(1));
    moveTo(row(4));
    release(row(4));
    QCOMPARE(texts(), (QStringList{"other", "same", "last", "same"}));
    QCOMPARE(m_window->listView().currentPosition(), 4);
}

void TestDrag::draggedItemGoneMeanwhile_data()
{
    QTest::addColumn<bool>("clearList");
    QTest::newRow("removed") << false;
    QTest::newRow("list cleared and refilled") << true;
}

// The press picks row 2, then the model changes before any move arrives. The later moves and
// release must leave the list as the change made it, and, through cleanup, show no message.
void TestDrag::draggedItemGoneMeanwhile()
{
    QFETCH(bool, clearList);
    fill({"1", "2", "3", "4"});
    press(row(2));
    JobListModel &list = m_window->list();
    if (clearList) {
        list.clear();
        fill({"a", "b", "c"});
    } else {
        list.remove(2);
    }
    const QStringList before = texts();
    for (int p : {1, 2, 3})
        moveTo(row(p));
    release(row(3));
    QCOMPARE(texts(), before);
}

void TestDrag::releaseRestoresArrowAndPressBelowRedrags()
{
    fill({"1", "2", "3", "4"});
    // This needs a viewport tall enough to leave room for a whole row below the four rows.
    const QPoint empty = belowRows();
    QVERIFY(!empty.isNull());

    // A press and release without an item click or a drag.
    QCOMPARE(m_window->listView().mousePointer(), 0);
    // A press on empty space leaves the pointer value at 0; only the release sets it to 1 and the
    // arrow cursor.
    press(empty);
    QCOMPARE(m_window->listView().mousePointer(), 0);
    release(empty);
    QCOMPARE(m_window->listView().mousePointer(), 1);
    QCOMPARE(viewport()->cursor().shape(), Qt::ArrowCursor);

    press(row(2));
    moveTo(row(3));
    release(row(3));
    QCOMPARE(texts(), (QStringList{"1", "3", "2", "4"}));

    // The entry dragged last is dragged again from a press below the rows.
    press(empty);
    moveTo(row(4));
    release(row(4));
    QCOMPARE(texts(), (QStringList{"1", "3", "4", "2"}));
    QCOMPARE(m_window->listView().mousePointer(), 1);
}

void TestDrag::scrollNearScreenEdges_data()
{
    QTest::addColumn<bool>("downwards");
    QTest::addColumn<int>("screenY");
    // Each direction has a pair of screen heights one apart: 365 scrolls down but 364 does not,
    // and 304 scrolls up but 305 does not. The far edge of the screen never scrolls in that
    // direction.
    QTest::addColumn<int>("scrolled"); // -1 up, 0 none, +1 down

    QTest::newRow("down at 365 shows the row below") << true << 365 << 1;
    QTest::newRow("down at 364 stays") << true << 364 << 0;
    QTest::newRow("down near the top stays") << true << 100 << 0;
    QTest::newRow("up at 304 shows the row above") << false << 304 << -1;
    QTest::newRow("up at 305 stays") << false << 305 << 0;
    QTest::newRow("up near the bottom stays") << false << 700 << 0;
}

void TestDrag::scrollNearScreenEdges()
{
    QFETCH(bool, downwards);
    QFETCH(int, screenY);
    QFETCH(int, scrolled);

    // Forty rows make the list taller than the viewport, so it can scroll both ways.
    QStringList items;
    for (int i = 1; i <= 40; ++i)
        items << QString::number(i);
    fill(items);
    JobListView &view = m_window->listView();
    const QRect area = viewport()->rect();
    // A row counts only when its whole visual rectangle lies inside the viewport; a partly cut row
    // stops the search loops below.
    auto fullyShown = [&](int p) { return area.contains(view.visualRect(m_window->list().index(p - 1))); };

    // Drag onto the last fully shown row, or onto the first one after scrolling to the end.
    int from = 0, onto = 0;
    // Going down, onto is the last fully shown row from the top and from is the row above it.
    // Going up, onto is the first fully shown row after scrolling to the end and from is the row
    // below it.
    if (downwards) {
        view.scrollToTop();
        onto = 1;
        while (fullyShown(onto + 1))
            ++onto;
        from = onto - 1;
    } else {
        view.scrollToBottom();
        onto = 40;
        while (fullyShown(onto - 1))
            --onto;
        from = onto + 1;
    }
    // This guards that the list really overflows the viewport, so both rows exist and a scroll is
    // possible.
    QVERIFY(from >= 1 && onto > 1 && onto < 40);

    pointerAtScreenY(screenY);
    // If the pointer could not be put at that height, this check fails instead of testing some
    // other height.
    QCOMPARE(QCursor::pos().y(), screenY);
    const int before = view.verticalScrollBar()->value();
    press(row(from));
    moveTo(row(onto));
    const int after = view.verticalScrollBar()->value();
    // Moving on within the row moves nothing and so scrolls no further.
    moveTo(row(onto));
    QCOMPARE(view.verticalScrollBar()->value(), after);
    release(row(onto));
    QCOMPARE(m_window->list().text(onto), QString::number(from)); // the move happened
    // The sign of the scroll change: with before 0 and after 20, (1) - (0) gives 1; no change
    // gives 0, and a decrease gives -1.
    QCOMPARE((after > before) - (after < before), scrolled);
}

void TestDrag::dragPicture_data()
{
    QTest::addColumn<bool>("pictureFile");
    QTest::newRow("drag.ico present") << true;
    QTest::newRow("drag.ico missing") << false;
}

void TestDrag::dragPicture()
{
    QFETCH(bool, pictureFile);
    QTemporaryDir appFolder;
    if (pictureFile) {
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(appFolder.filePath(QStringLiteral("drag.ico")), "ICO"));
    }
    // This is set before the press, which is when the drag cursor is chosen.
    m_window->environment.appFolder = appFolder.path();

    fill({"1", "2"});
    press(row(1));
    QCOMPARE(m_window->listView().mousePointer(), 99);
    QCOMPARE(viewport()->cursor().shape(), pictureFile ? Qt::BitmapCursor : Qt::ClosedHandCursor);
    release(row(1));
    QCOMPARE(viewport()->cursor().shape(), Qt::ArrowCursor);
}

MARROWTUNE_TEST_MAIN(TestDrag)
#include "tst_drag.moc"
