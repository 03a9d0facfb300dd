#include "base/AppInfo.h"
#include "base/ProgramLife.h"
#include "base/Settings.h"
#include "support/TestEnv.h"
#include "support/WindowFixture.h"
#include "join/EncoderTool.h"
#include "join/MediaProbe.h"
#include "joblist/FileDialogAdder.h"
#include "joblist/JobListModel.h"
#include "window/MainWindow.h"
#include "window/QtDialogs.h"

#include "marrowtune_config.h"
#include "window/Twips.h"
#include "support/TestMain.h"

#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>

#include <QGroupBox>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

// The main window as a user meets it: controls, places, fonts, tab order and
// the pointer shapes that follow the mouse.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void laterStartsWaitForAnOpenDialog();
    void cleanup();
    void controls_data();
    void controls();
    void clientAreaAndList();
    void windowGrowsFromTheDesignedSize();
    void tabOrder();
    void pointerFeedback();
    void busyPointerWinsEverywhere();
    void progressBarShowsTextAsSet();
    void closingAsksTheRunningCommands();
    void returnPressesTheFocusedButton();
    void itemTooltipShowsTheWholePath();
    void longPathsKeepTheirNames_data();
    void longPathsKeepTheirNames();
    void listShowsLengthsAndTotal();
    void fileDialogFiltersAndPlace();
    void menuBarAboveTheDesignedForm();

private:
    void moveOver(QWidget *widget, QPoint pos = QPoint(3, 3));

    std::unique_ptr<WindowFixture> m_window;
    Form1 *m_form = nullptr;
};

void TestMainWindow::init()
{
    m_window = std::make_unique<WindowFixture>();
    m_form = &m_window->form;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestMainWindow::cleanup()
{
    m_form = nullptr;
    m_window.reset();
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<double>("points");

    QTest::newRow("Move Up") << "PushButton3"
                             << "Move Up" << QRect(7080, 120, 840, 1200) << 11.25;
    QTest::newRow("Move Down") << "PushButton5"
                               << "Move Down" << QRect(7080, 1440, 840, 1200) << 11.25;
    QTest::newRow("Add files") << "PushButton1"
                               << "Add AAC File(s)" << QRect(120, 2750, 3840, 405) << 11.25;
    QTest::newRow("Add folder") << "PushButton4"
                                << "Add All AAC File(s) In Folder" << QRect(4080, 2750, 3840, 405) << 11.25;
    QTest::newRow("Start") << "PushButton2"
                           << "Start Joining" << QRect(120, 4650, 7800, 405) << 11.25;
    QTest::newRow("Clear") << "PushButton6"
                           << "Clear List" << QRect(120, 3260, 3840, 405) << 11.25;
    QTest::newRow("Samples") << "PushButton7"
                             << "Load Sample/Example Files" << QRect(4080, 3260, 3840, 405) << 11.25;
    QTest::newRow("Frame") << "Frame3"
                           << "Save Results To This Folder" << QRect(120, 3720, 7800, 810) << 9.0;
    QTest::newRow("Folder field") << "Text1"
                                  << "" << QRect(240, 300, 6495, 345) << 9.0;
    QTest::newRow("Picker") << "PushButton9"
                            << "..." << QRect(6840, 300, 720, 345) << 11.25;
    QTest::newRow("Progress") << "ProgressBar1"
                              << "Progress Bar" << QRect(120, 5170, 7800, 405) << 9.0;
    QTest::newRow("List") << "ListView1"
                          << "" << QRect(120, 120, 6840, 2235) << 9.0;
    QTest::newRow("List total") << "ListTotal"
                                << "" << QRect(120, 2375, 6840, 280) << 9.0;
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    QFETCH(double, points);

    auto *widget = m_form->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    const QRect expected(Twips(twips.x(), m_form), Twips(twips.y(), m_form), Twips(twips.width(), m_form),
                         Twips(twips.height(), m_form));
    QCOMPARE(widget->geometry(), expected);
    // Arial where the system has it, or a family of its measures; a wider
    // family the system has instead takes the captions smaller, all alike
    // (tst_look checks them whole).
    QCOMPARE(widget->font().family(), m_form->font().family());
    QVERIFY(widget->font().bold());
    const QString family = QFontInfo(widget->font()).family();
    if (family == QLatin1String("Arial") || family == QLatin1String("Liberation Sans"))
        QCOMPARE(widget->font().pointSizeF(), points);
    else
        QVERIFY(widget->font().pointSizeF() <= points);

    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
    else if (auto *frame = qobject_cast<QGroupBox *>(widget))
        QCOMPARE(frame->title(), caption);
    else if (auto *bar = qobject_cast<ProgressBar *>(widget))
        QCOMPARE(bar->text(), caption);
}

void TestMainWindow::clientAreaAndList()
{
    QCOMPARE(m_form->size(), QSize(Twips(8040, m_form), Twips(5700, m_form)));
    if (m_form->logicalDpiY() == 96)
        QCOMPARE(m_form->size(), QSize(536, 380));

    auto *up = m_form->findChild<QPushButton *>(QStringLiteral("PushButton3"));
    auto *down = m_form->findChild<QPushButton *>(QStringLiteral("PushButton5"));
    QCOMPARE(up->iconSize(), QSize(32, 32));
    QVERIFY(!up->icon().isNull());
    QVERIFY(!down->icon().isNull());
    QVERIFY(up->icon().pixmap(32).toImage() != down->icon().pixmap(32).toImage());

    m_form->Form_Load();
    auto *list = m_form->findChild<JobListView *>(QStringLiteral("ListView1"));
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral(" AAC File(s)"));
    QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Length"));
    // The path and the length share the list's width, without scrolling sideways.
    QCOMPARE(list->header()->sectionSize(0) + list->header()->sectionSize(1), list->viewport()->width());
    // (Under Wine the offscreen platform finds no fonts: a fallback's wide
    // metrics make the Length column wider than a real font does.)
    if (!TestEnv::kWindows)
        QVERIFY(list->header()->sectionSize(1) < list->header()->sectionSize(0) / 3);
    QCOMPARE(list->toolTip(),
             QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                            "Drag an item to move it; hover over it to see its whole path."));
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// The designed size is the least; what the window gains goes to the list,
// the output field and the rows under the list, and the window opens at the
// size it was left at.
void TestMainWindow::windowGrowsFromTheDesignedSize()
{
    const QSize designed(Twips(8040, m_form), Twips(5700, m_form));
    QCOMPARE(m_form->minimumSize(), designed);
    auto *list = m_form->findChild<JobListView *>(QStringLiteral("ListView1"));
    auto *field = m_form->findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *up = m_form->findChild<QPushButton *>(QStringLiteral("PushButton3"));
    auto *add = m_form->findChild<QPushButton *>(QStringLiteral("PushButton1"));
    auto *addAll = m_form->findChild<QPushButton *>(QStringLiteral("PushButton4"));
    auto *bar = m_form->findChild<ProgressBar *>(QStringLiteral("ProgressBar1"));
    const QRect listBefore = list->geometry();
    const QRect fieldBefore = field->geometry();
    const QRect upBefore = up->geometry();
    const QRect barBefore = bar->geometry();

    m_form->resize(designed + QSize(200, 100));
    QCOMPARE(list->geometry(), listBefore.adjusted(0, 0, 200, 100));
    QCOMPARE(field->geometry(), fieldBefore.adjusted(0, 0, 200, 0));
    QCOMPARE(up->geometry(), upBefore.translated(200, 0));
    QCOMPARE(bar->geometry(), barBefore.translated(0, 100).adjusted(0, 0, 200, 0));
    QCOMPARE(add->geometry().right() + Twips(120, m_form) + 1, addAll->geometry().left());
    QCOMPARE(addAll->geometry().right(), bar->geometry().right());
    m_form->resize(designed - QSize(100, 100));
    QCOMPARE(m_form->size(), designed);

    // The top-level window: the designed size at first, then as the user left it.
    TestEnv::resetSettings();
    ScriptedDialogs dialogs;
    ScriptedEnvironment environment;
    ProgramLife life;
    QSize left;
    {
        MainWindow window(dialogs, environment, life);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.form().size(), designed);
        QCOMPARE(window.minimumSizeHint(), window.size());
        left = window.size() + QSize(120, 60);
        window.resize(left);
        QTRY_COMPARE(Setting::windowSize.get(), left);
    }
    MainWindow again(dialogs, environment, life);
    QCOMPARE(again.size(), left);
    // A size smaller than the designed one, edited by hand, opens at the designed size.
    Setting::windowSize.set(QSize(100, 80));
    MainWindow small(dialogs, environment, life);
    QCOMPARE(small.size(), small.minimumSizeHint());
    QVERIFY(dialogs.shown.isEmpty());
}

void TestMainWindow::tabOrder()
{
    const QStringList expected{"ListView1",   "PushButton3", "PushButton5", "PushButton1", "PushButton4",
                               "PushButton6", "PushButton7", "Text1",       "PushButton9", "PushButton2"};
    QWidget *w = m_form->findChild<QWidget *>(expected.first());
    for (int i = 1; i < expected.size(); ++i) {
        w = w->nextInFocusChain();
        while (w->objectName().isEmpty() || !expected.contains(w->objectName()))
            w = w->nextInFocusChain(); // inner widgets (viewport, scroll bars) of a control
        QCOMPARE(w->objectName(), expected[i]);
    }
    // And so does the Tab key, among the controls that take the focus.
    m_form->activateWindow();
    auto *list = m_form->findChild<QWidget *>(QStringLiteral("ListView1"));
    list->setFocus();
    QStringList reached;
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(reached,
             (QStringList{"PushButton3", "PushButton5", "PushButton1", "PushButton4", "PushButton6", "PushButton7",
                          "Text1", "PushButton9", "PushButton2"}));
}

void TestMainWindow::moveOver(QWidget *widget, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void TestMainWindow::pointerFeedback()
{
    auto *list = m_form->findChild<JobListView *>(QStringLiteral("ListView1"));
    auto *frame = m_form->findChild<QWidget *>(QStringLiteral("Frame3"));
    auto *text = m_form->findChild<QWidget *>(QStringLiteral("Text1"));
    auto *bar = m_form->findChild<QWidget *>(QStringLiteral("ProgressBar1"));

    for (const char *name : {"PushButton1", "PushButton2", "PushButton3", "PushButton4", "PushButton5", "PushButton6",
                             "PushButton7", "PushButton9"}) {
        m_form->setMousePointer(0);
        QTest::mouseMove(m_form->findChild<QWidget *>(QString::fromLatin1(name)));
        QCOMPARE(m_form->mousePointer(), 99);
    }
    // Without a pointer picture the hand is Qt's pointing hand.
    QCOMPARE(m_form->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseMove(m_form, QPoint(Twips(4000, m_form), Twips(2690, m_form))); // background between rows
    QCOMPARE(m_form->mousePointer(), 0);
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);

    m_form->setMousePointer(99);
    QTest::mouseMove(frame, QPoint(4, frame->height() - 4));
    QCOMPARE(m_form->mousePointer(), 0);

    m_form->setMousePointer(99);
    QTest::mouseMove(list->viewport());
    QCOMPARE(m_form->mousePointer(), 0);

    // The text box and the progress bar keep whatever the pointer was.
    m_form->setMousePointer(99);
    moveOver(text);
    moveOver(bar);
    QCOMPARE(m_form->mousePointer(), 99);

    // A pointer picture, once loaded, replaces the pointing hand.
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    m_form->setMouseIcon(QCursor(picture));
    QCOMPARE(m_form->cursor().shape(), Qt::BitmapCursor);
}

void TestMainWindow::busyPointerWinsEverywhere()
{
    auto *list = m_form->findChild<JobListView *>(QStringLiteral("ListView1"));
    auto *text = m_form->findChild<QWidget *>(QStringLiteral("Text1"));
    const Qt::CursorShape textCursor = text->cursor().shape();

    m_form->setMousePointer(11);
    for (QWidget *w : m_form->findChildren<QWidget *>())
        QCOMPARE(w->cursor().shape(), Qt::WaitCursor);

    QTest::mouseMove(m_form->findChild<QWidget *>(QStringLiteral("PushButton2")));
    moveOver(list->viewport());
    QTest::mouseMove(m_form, QPoint(2, 2));
    QCOMPARE(m_form->mousePointer(), 11);

    // Pressing on an item while busy arms the list's drag pointer, but the
    // hourglass stays until the busy state ends.
    m_window->list().append(QStringLiteral("/m/a.aac"));
    const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QCOMPARE(list->viewport()->cursor().shape(), Qt::WaitCursor);

    // Back to normal: the default arrow until a button is crossed, and the text
    // box has its own text cursor again.
    m_form->setMousePointer(0);
    QCOMPARE(m_form->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(text->cursor().shape(), textCursor);
    QCOMPARE(list->viewport()->cursor().shape(), Qt::ClosedHandCursor); // the drag under way shows again
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QCOMPARE(list->viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(m_form->findChild<QWidget *>(QStringLiteral("PushButton6")));
    QCOMPARE(m_form->mousePointer(), 99);
}

void TestMainWindow::progressBarShowsTextAsSet()
{
    auto *bar = m_form->findChild<ProgressBar *>(QStringLiteral("ProgressBar1"));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    bar->setCaption(QStringLiteral("Processing: 100% mix %p %v.aac"));
    QCOMPARE(bar->text(), QStringLiteral("Processing: 100% mix %p %v.aac"));

    // The bar is painted filled as far as its value: compare the colour near
    // its left end with the colour near its right end.
    const auto ends = [bar] {
        const QImage image = bar->grab().toImage();
        const int y = image.height() / 2;
        return std::make_pair(image.pixelColor(image.width() / 10, y), image.pixelColor(image.width() * 9 / 10, y));
    };
    bar->setProgress(145.0); // above the range: a full bar, no failure
    QCOMPARE(bar->progress(), 145.0);
    QCOMPARE(bar->value(), 100);
    const auto full = ends();
    bar->setProgress(50.0);
    QCOMPARE(bar->value(), 50);
    const auto half = ends();
    QCOMPARE(half.first, full.first);
    QCOMPARE(full.second, full.first);
    QVERIFY(half.second != half.first);
}

// Closing the window asks the program's life: a running command may keep the
// program going; otherwise the program is ending and its yields say so.
void TestMainWindow::closingAsksTheRunningCommands()
{
    ProgramLife &life = m_window->life;
    {
        int asked = 0;
        const ProgramLife::Command keeps(life, [&](ProgramLife::EndReason reason) {
            ++asked;
            return reason != ProgramLife::EndReason::WindowClosed;
        });
        QVERIFY(!m_form->close());
        QCOMPARE(asked, 1);
        QVERIFY(m_form->isVisible());
        QVERIFY(!life.ending());
        QVERIFY(life.yield());
    }
    const ProgramLife::Command agrees(life);
    QVERIFY(m_form->close());
    QVERIFY(life.ending());
    QVERIFY(!life.yield());
    QVERIFY(life.requestEnd(ProgramLife::EndReason::Signal, 15)); // already ending
    QCOMPARE(life.endSignal(), 0);
}

void TestMainWindow::returnPressesTheFocusedButton()
{
    auto &list = m_window->list();
    list.append(QStringList{QStringLiteral("/m/a.aac"), QStringLiteral("/m/b.aac")});
    m_window->listView().selectPosition(2);
    QPushButton &up = m_window->button("PushButton3");
    up.setFocus();
    QTest::keyClick(&up, Qt::Key_Return);
    QCOMPARE(list.texts(), (QStringList{QStringLiteral("/m/b.aac"), QStringLiteral("/m/a.aac")}));

    QPushButton &clear = m_window->button("PushButton6");
    clear.setFocus();
    QTest::keyClick(&clear, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(list.count(), 0);
    QVERIFY(m_window->dialogs.shown.isEmpty());
}

void TestMainWindow::itemTooltipShowsTheWholePath()
{
    const QString longPath =
        QStringLiteral("/home/u/Audiobooks/A Rather Long Title, Unabridged/Disc 01/Chapter 01.aac");
    m_window->list().append(longPath);
    QCOMPARE(m_window->list().data(m_window->list().index(0), Qt::ToolTipRole).toString(), longPath);
    m_window->list().setText(1, QStringLiteral("/x.aac"));
    QCOMPARE(m_window->list().data(m_window->list().index(0), Qt::ToolTipRole).toString(), QStringLiteral("/x.aac"));
}

void TestMainWindow::longPathsKeepTheirNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width"); // in the width of "x"
    QTest::addColumn<QString>("shown");

    const QString path = QStringLiteral("/home/u/Audiobooks/A Rather Long Title, Unabridged/Disc 01/Chapter 01.aac");
    QTest::newRow("fits") << path << 200 << path;
    QTest::newRow("folder shortened in its middle") << path << 40 << "";
    QTest::newRow("name alone too long") << QStringLiteral("/a/%1.aac").arg(QString(80, QLatin1Char('n'))) << 20 << "";
}

// Two chapters of one book differ in their names: a path too long for the
// list keeps its name whole and loses the middle of its folder.
void TestMainWindow::longPathsKeepTheirNames()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(QString, shown);
    const QFontMetrics metrics(m_window->listView().font());
    const int pixels = width * metrics.horizontalAdvance(QLatin1Char('x'));
    const QString text = JobListView::shownPath(path, metrics, pixels);
    QVERIFY(metrics.horizontalAdvance(text) <= pixels);
    if (!shown.isEmpty()) {
        QCOMPARE(text, shown);
        return;
    }
    const QString name = path.section(QLatin1Char('/'), -1);
    const QString ellipsis(QChar(0x2026));
    if (metrics.horizontalAdvance(name) < pixels / 2) {
        QVERIFY2(text.endsWith(QLatin1Char('/') + name), qPrintable(text));
        QVERIFY2(text.startsWith(QStringLiteral("/home/")) && text.contains(ellipsis), qPrintable(text));
    } else {
        QVERIFY2(text.startsWith(name.left(10)) && text.endsWith(ellipsis), qPrintable(text));
    }
}

// Each file's length comes once it has been looked at, and the total and
// count stand beside the list; a file without a length says why.
void TestMainWindow::listShowsLengthsAndTotal()
{
    JobListModel &list = m_window->list();
    auto *total = m_form->findChild<QLabel *>(QStringLiteral("ListTotal"));
    QVERIFY(total);
    QCOMPARE(total->text(), QString());
    const QString samples = m_window->environment.appFolder + QStringLiteral("/Samples/");
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.aac"));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not audio at all, only words") > 0);
    file.close();
    list.append(
        {samples + QStringLiteral("Sample 1 - one.aac"), samples + QStringLiteral("Sample 2 - two.aac"), notes});

    QTRY_COMPARE(list.countOf(JobListModel::Length::Unknown), 0);
    double sum = 0;
    for (int p = 1; p <= 2; ++p) {
        const AudioLength measured = MeasureAudio(list.text(p), MeasureMode::CheckFirstFrame);
        QVERIFY(measured.ok && measured.seconds > 0.3);
        sum += measured.seconds;
        QCOMPARE(list.data(list.index(p - 1, 1)).toString(), JobListModel::clockText(measured.seconds));
    }
    QCOMPARE(list.data(list.index(2, 1)).toString(), QStringLiteral("?"));
    QVERIFY(list.data(list.index(2, 1), Qt::ToolTipRole).toString().startsWith(QStringLiteral("No length: ")));
    QTRY_COMPARE(total->text(), QStringLiteral("3 files, %1 (1 without a length)").arg(JobListModel::clockText(sum)));

    // A moved item keeps its length; removing one takes its length off the total.
    list.move(1, 3);
    QCOMPARE(list.data(list.index(2, 1)).toString(),
             JobListModel::clockText(
                 MeasureAudio(samples + QStringLiteral("Sample 1 - one.aac"), MeasureMode::CheckFirstFrame).seconds));
    list.remove(2);
    QTRY_COMPARE(total->text(), QStringLiteral("2 files, %1").arg(JobListModel::clockText(list.knownSeconds())));
    list.clear();
    QTRY_COMPARE(total->text(), QString());

    const struct
    {
        double seconds;
        const char *shown;
    } clocks[] = {{0, "0:00"}, {59.4, "0:59"}, {59.6, "1:00"}, {3599, "59:59"}, {3600, "1:00:00"}, {36125, "10:02:05"}};
    for (const auto &c : clocks)
        QCOMPARE(JobListModel::clockText(c.seconds), QString::fromLatin1(c.shown));
}

// The real file dialog: its first filter finds every AAC file in any letter
// case, the next the other audio; it opens where the last pick was made,
// with the filter used then.
void TestMainWindow::fileDialogFiltersAndPlace()
{
    QTemporaryDir dir;
    for (const char *name :
         {"Loud.AAC", "quiet.aac", "Chapter 01.m4a", "Book.M4B", "clip.Mp4", "notes.txt", "song.MP3"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    auto listed = [](QFileDialog *dialog, int count) {
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        QStringList names;
        if (!view || !QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == count; }))
            return names;
        for (int row = 0; row < count; ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        names.sort(Qt::CaseInsensitive);
        return names;
    };
    QStringList filters;
    QStringList aac;
    QStringList other;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        aac = listed(dialog, 5);
        dialog->selectNameFilter(filters.value(1));
        other = listed(dialog, 1);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("song.MP3"));
        static_cast<QDialog *>(dialog)->accept();
    });
    QtDialogs dialogs;
    FilePlace place{dir.path(), QString()};
    const QStringList picked = dialogs.openFiles(m_form, QStringLiteral("Add"), FileDialogAdder::filters(), place);
    // The picked files and their folder in the system's form.
    QCOMPARE(picked, QStringList{QDir::toNativeSeparators(dir.filePath(QStringLiteral("song.MP3")))});
    QCOMPARE(filters.size(), 3);
    QVERIFY(filters[0].startsWith(QStringLiteral("AAC audio: .aac .m4a .m4b .mp4 (")));
    QCOMPARE(filters[2], QStringLiteral("All files (*)"));
    QCOMPARE(aac, (QStringList{"Book.M4B", "Chapter 01.m4a", "clip.Mp4", "Loud.AAC", "quiet.aac"}));
    QCOMPARE(other, QStringList{QStringLiteral("song.MP3")});
    QCOMPARE(place.folder, QDir::toNativeSeparators(dir.path()));
    QCOMPARE(place.filter, filters[1]);

    // The next one opens there, with that filter.
    QString openedIn;
    QString openedWith;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        openedIn = dialog->directory().absolutePath();
        openedWith = dialog->selectedNameFilter();
        dialog->reject();
    });
    QVERIFY(dialogs.openFiles(m_form, QStringLiteral("Add"), FileDialogAdder::filters(), place).isEmpty());
    QCOMPARE(openedIn, dir.path());
    QVERIFY2(!openedWith.isEmpty() && filters[1].startsWith(openedWith), qPrintable(openedWith));
}

// The top-level window adds a menu bar above the form and changes nothing of
// the form's own layout; it shows the form's caption and icon and closes as
// the form does.
void TestMainWindow::menuBarAboveTheDesignedForm()
{
    ScriptedDialogs dialogs;
    ScriptedEnvironment environment;
    ProgramLife life;
    MainWindow window(dialogs, environment, life);
    Form1 &form = window.form();
    form.Form_Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(form.geometry(),
             QRect(QPoint(0, window.menuBar()->height()), QSize(Twips(8040, &form), Twips(5700, &form))));
    QCOMPARE(window.size(), QSize(form.width(), window.menuBar()->height() + form.height()));
    auto *start = form.findChild<QPushButton *>(QStringLiteral("PushButton2"));
    QCOMPARE(start->geometry(), QRect(Twips(120, &form), Twips(4650, &form), Twips(7800, &form), Twips(405, &form)));
    QCOMPARE(window.windowTitle(), QStringLiteral("Marrowtune"));
    QVERIFY(!window.windowIcon().isNull());

    window.findChild<QAction *>(QStringLiteral("AboutAction"))->trigger();
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].title, QStringLiteral("About Marrowtune"));
    QVERIFY(dialogs.shown[0].text.startsWith(QStringLiteral("Marrowtune " MARROWTUNE_VERSION)));
    QVERIFY(dialogs.shown[0].text.contains(QStringLiteral("GNU General Public License, version 3")));
    // The carried encoder's version, as its own -version said at build time.
    const QString version = CarriedToolVersion(environment.slotRoot, SlotForWidth(GetAddressWidth()));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+")).match(version).hasMatch(), qPrintable(version));
    QVERIFY(dialogs.shown[0].text.contains(QStringLiteral("It carries FFmpeg ") + version + QLatin1Char(',')));
    // And its licence, as its own -L said: the GPL for Debian's, the LGPL for
    // the one built for Windows.
    const QString licence = CarriedToolLicence(environment.slotRoot, SlotForWidth(GetAddressWidth()));
    QVERIFY2(licence == QLatin1String("GNU General Public License")
                 || licence == QLatin1String("GNU Lesser General Public License"),
             qPrintable(licence));
    QVERIFY(dialogs.shown[0].text.contains(QStringLiteral("free software under the ") + licence + QLatin1Char('.')));

    window.findChild<QAction *>(QStringLiteral("SamplesFolderAction"))->trigger();
    QCOMPARE(environment.openedFolders,
             QList<QUrl>{QUrl::fromLocalFile(environment.appFolder + QStringLiteral("/Samples/"))});

    // The Output menu stores its choices and shows what the store holds.
    TestEnv::resetSettings();
    auto *output = window.findChild<QMenu *>(QStringLiteral("OutputMenu"));
    auto *m4b = window.findChild<QAction *>(QStringLiteral("FormatM4bAction"));
    auto *aac = window.findChild<QAction *>(QStringLiteral("FormatAacAction"));
    auto *reencode = window.findChild<QAction *>(QStringLiteral("ReencodeAction"));
    emit output->aboutToShow();
    QVERIFY(aac->isChecked() && !m4b->isChecked() && !reencode->isChecked());
    m4b->trigger();
    reencode->trigger();
    QCOMPARE(ReadSetting(QStringLiteral("OutputFormat"), QString()), QStringLiteral("m4b"));
    QCOMPARE(ReadSetting(QStringLiteral("Reencode"), QString()), QStringLiteral("True"));
    WriteSetting(QStringLiteral("OutputFormat"), QStringLiteral("ogg")); // edited by hand: reads aac
    emit output->aboutToShow();
    QVERIFY(aac->isChecked() && !m4b->isChecked() && reencode->isChecked());

    // Encoders at once: one per core at first; a choice is stored, and a
    // number set elsewhere is shown as it is.
    auto *perCore = window.findChild<QAction *>(QStringLiteral("JobsPerCoreAction"));
    auto *two = window.findChild<QAction *>(QStringLiteral("Jobs2Action"));
    auto *other = window.findChild<QAction *>(QStringLiteral("JobsOtherAction"));
    QVERIFY(perCore->isChecked() && !two->isChecked() && !other->isVisible());
    two->trigger();
    QCOMPARE(ReadSetting(QStringLiteral("Jobs"), QString()), QStringLiteral("2"));
    WriteSetting(QStringLiteral("Jobs"), QStringLiteral("3"));
    emit output->aboutToShow();
    QVERIFY(!perCore->isChecked() && !two->isChecked() && other->isChecked() && other->isVisible());
    QCOMPARE(other->text(), QStringLiteral("3 (set elsewhere)"));
    perCore->trigger();
    emit output->aboutToShow();
    QVERIFY(perCore->isChecked() && !other->isVisible());
    QCOMPARE(Setting::jobs.get(), 0);
    QVERIFY(dialogs.errorReports().isEmpty());

    QVERIFY(window.close());
    QVERIFY(life.ending());
}

// The files of a later start of the program wait while a dialog of the
// window waits for its answer, then are added in the order they came.
void TestMainWindow::laterStartsWaitForAnOpenDialog()
{
    ScriptedDialogs dialogs;
    ScriptedEnvironment environment;
    ProgramLife life;
    MainWindow window(dialogs, environment, life);
    window.show();
    QTemporaryDir dir;
    const QString a = QDir::toNativeSeparators(dir.filePath(QStringLiteral("a.aac")));
    const QString b = QDir::toNativeSeparators(dir.filePath(QStringLiteral("b.aac")));
    for (const QString &file : {a, b}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto *list = window.form().findChild<JobListModel *>();
    QVERIFY(list);
    QMessageBox question(QMessageBox::Question, QStringLiteral("Marrowtune"), QStringLiteral("Replace it?"),
                         QMessageBox::Yes | QMessageBox::No, &window);
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    QTRY_VERIFY(QApplication::activeModalWidget());
    window.addLaterStartPaths({a});
    window.addLaterStartPaths({b});
    QCOMPARE(list->count(), 0);
    question.close();
    QTRY_COMPARE(list->texts(), (QStringList{a, b}));
}

MARROWTUNE_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
