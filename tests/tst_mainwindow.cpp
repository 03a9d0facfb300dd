#include "base/AppInfo.h"
#include "base/ProgramLife.h"
#include "base/Settings.h"
#include "support/TestEnv.h"
#include "support/WindowFixture.h"
#include "join/EncoderTool.h"
#include "window/MainWindow.h"
#include "window/QtDialogs.h"

#include "marrowtune_config.h"
#include "window/Twips.h"

#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <QGroupBox>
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
    void cleanup();
    void controls_data();
    void controls();
    void clientAreaAndList();
    void tabOrder();
    void pointerFeedback();
    void busyPointerWinsEverywhere();
    void progressBarShowsTextAsSet();
    void closingAsksTheRunningCommands();
    void returnPressesTheFocusedButton();
    void itemTooltipShowsTheWholePath();
    void fileDialogFilterAsWritten();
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

    QTest::newRow("Move Up") << "PushButton3" << "Move Up" << QRect(7080, 120, 840, 1200) << 11.25;
    QTest::newRow("Move Down") << "PushButton5" << "Move Down" << QRect(7080, 1440, 840, 1200) << 11.25;
    QTest::newRow("Add files") << "PushButton1" << "Add AAC File(s)" << QRect(120, 2750, 3840, 405) << 11.25;
    QTest::newRow("Add folder") << "PushButton4" << "Add All AAC File(s) In Folder" << QRect(4080, 2750, 3840, 405)
                                << 11.25;
    QTest::newRow("Start") << "PushButton2" << "Start Joining" << QRect(120, 4650, 7800, 405) << 11.25;
    QTest::newRow("Clear") << "PushButton6" << "Clear List" << QRect(120, 3260, 3840, 405) << 11.25;
    QTest::newRow("Samples") << "PushButton7" << "Load Sample/Example Files" << QRect(4080, 3260, 3840, 405)
                             << 11.25;
    QTest::newRow("Frame") << "Frame3" << "Save Results To This Folder" << QRect(120, 3720, 7800, 810) << 9.0;
    QTest::newRow("Folder field") << "Text1" << "" << QRect(240, 300, 6495, 345) << 9.0;
    QTest::newRow("Picker") << "PushButton9" << "..." << QRect(6840, 300, 720, 345) << 11.25;
    QTest::newRow("Progress") << "ProgressBar1" << "Progress Bar" << QRect(120, 5170, 7800, 405) << 9.0;
    QTest::newRow("List") << "ListView1" << "" << QRect(120, 120, 6840, 2535) << 9.0;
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
    QCOMPARE(widget->font().family(), QStringLiteral("Arial"));
    QVERIFY(widget->font().bold());
    QCOMPARE(widget->font().pointSizeF(), points);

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
    QCOMPARE(list->header()->sectionSize(0), Twips(6500, m_form));
    QCOMPARE(list->toolTip(), QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                                             "Move | line to right and out of window to reveal full names."));
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The divider can be dragged past the list's edge; the list then scrolls sideways.
    list->header()->resizeSection(0, list->width() * 3);
    QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 0);
}

void TestMainWindow::tabOrder()
{
    const QStringList expected{"ListView1",   "PushButton3", "PushButton5", "ProgressBar1",
                               "PushButton1", "PushButton4", "PushButton2", "PushButton6",
                               "PushButton7", "Frame3",      "Text1",       "PushButton9"};
    QWidget *w = m_form->findChild<QWidget *>(expected.first());
    for (int i = 1; i < expected.size(); ++i) {
        w = w->nextInFocusChain();
        while (w->objectName().isEmpty() || !expected.contains(w->objectName()))
            w = w->nextInFocusChain(); // inner widgets (viewport, scroll bars) of a control
        QCOMPARE(w->objectName(), expected[i]);
    }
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
    const QString longPath = QStringLiteral("/home/u/Audiobooks/A Rather Long Title, Unabridged/Disc 01/Chapter 01.aac");
    m_window->list().append(longPath);
    QCOMPARE(m_window->list().data(m_window->list().index(0), Qt::ToolTipRole).toString(), longPath);
    m_window->list().setText(1, QStringLiteral("/x.aac"));
    QCOMPARE(m_window->list().data(m_window->list().index(0), Qt::ToolTipRole).toString(), QStringLiteral("/x.aac"));
}

// The real file dialog shows the filter as written and finds files of any
// letter case by it.
void TestMainWindow::fileDialogFilterAsWritten()
{
    QTemporaryDir dir;
    for (const char *name : {"Loud.AAC", "quiet.aac", "notes.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList filters;
    QStringList listed;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        dialog->setDirectory(dir.path());
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(view);
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        for (int row = 0; row < 2; ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        dialog->reject();
    });
    QtDialogs dialogs;
    QVERIFY(dialogs.openFiles(m_form, QStringLiteral("Add"), QStringLiteral("AAC Files (*.aac)")).isEmpty());
    QCOMPARE(filters, QStringList{QStringLiteral("AAC Files (*.aac)")});
    listed.sort(Qt::CaseInsensitive);
    QCOMPARE(listed, (QStringList{QStringLiteral("Loud.AAC"), QStringLiteral("quiet.aac")}));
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

    QCOMPARE(form.geometry(), QRect(QPoint(0, window.menuBar()->height()), QSize(Twips(8040, &form), Twips(5700, &form))));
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
    QVERIFY(dialogs.errorReports().isEmpty());

    QVERIFY(window.close());
    QVERIFY(life.ending());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
#include "window/MainWindow.h"
#include "window/QtDialogs.h"

#include "marrowtune_config.h"
#include "window/Twips.h"

#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
