#include "window/MainWindow.h"
#include "window/ShelfWindow.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/Environment.h"
#include "base/OutputFormats.h"
#include "base/Settings.h"
#include "base/StepTrap.h"
#include "join/EncoderTool.h"
#include "window/Form1.h"
#include "window/Form1Location.h"
#include "window/ScreenRoom.h"

#include "marrowtune_config.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The form is never drawn smaller than this share of its design.
constexpr qreal kLeastScale = 0.5;

} // namespace

MainWindow::MainWindow(Dialogs &dialogs, Environment &environment, ProgramLife &life, QWidget *parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_environment(environment), m_life(life)
{
    setObjectName(QStringLiteral("MainWindow"));
    m_form = new Form1(dialogs, environment, life, this);
    setCentralWidget(m_form);
    m_form->installEventFilter(this);
    buildMenus();
    fitToScreen();
    // A drag of the window's edge sends many sizes: the last one is kept.
    m_saveSize.setSingleShot(true);
    m_saveSize.setInterval(400);
    connect(&m_saveSize, &QTimer::timeout, this, &MainWindow::saveSize);
    m_addLater.setInterval(200);
    connect(&m_addLater, &QTimer::timeout, this, &MainWindow::addWaitingPaths);
}

// The designed size, or the size the user left the window at, never less,
// and never more than the screen it opens on has room for, so the system can
// place it whole. A screen too small for the designed size draws the form
// smaller, in proportion.
void MainWindow::fitToScreen()
{
    const QScreen *shownOn = screen();
    if (!shownOn)
        return;
    const QSize room = ScreenRoom(*shownOn, *this);
    const QSize designed = m_form->designedSize();
    const int menu = menuBar()->sizeHint().height();
    const qreal scale =
        std::clamp(std::min(qreal(room.width()) / designed.width(), qreal(room.height() - menu) / designed.height()),
                   kLeastScale, 1.0);
    m_form->setScale(scale);
    const QSize saved = Setting::windowSize.get();
    const QSize wanted = saved.isValid() ? saved : minimumSizeHint();
    resize(wanted.boundedTo(room).expandedTo(minimumSizeHint()));
}

void MainWindow::setVisible(bool visible)
{
    // Once more before it first shows, with the frame known where it can be.
    if (visible && !m_fitted) {
        m_fitted = true;
        create();
        fitToScreen();
    }
    QMainWindow::setVisible(visible);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible() && !isMaximized() && !isFullScreen())
        m_saveSize.start();
}

void MainWindow::saveSize()
{
    RunGuarded(m_dialogs, Form1Location(QStringLiteral("Form_Resize")), [this] {
        if (Setting::windowSize.get() != size())
            Setting::windowSize.set(size());
    });
}

MainWindow::~MainWindow() = default;

namespace {

// The choices of encoders at once besides one per core; a number set by
// hand (or with --jobs) is shown too.
constexpr int kJobChoices[] = {1, 2, 4, 8};

void ShowJobs(QActionGroup *jobs, int current)
{
    QAction *own = jobs->actions().constLast();
    const bool listed =
        current == 0 || std::find(std::begin(kJobChoices), std::end(kJobChoices), current) != std::end(kJobChoices);
    own->setVisible(!listed);
    own->setData(listed ? -1 : current);
    own->setText(QStringLiteral("%1 (set elsewhere)").arg(current));
    for (QAction *action : jobs->actions())
        action->setChecked(action->data().toInt() == current);
}

} // namespace

// How many encoders a long re-encoding runs at once (the Jobs setting).
QActionGroup *MainWindow::buildJobsMenu(QMenu *output)
{
    QMenu *menu = output->addMenu(QStringLiteral("&Encoders at once"));
    menu->setObjectName(QStringLiteral("JobsMenu"));
    auto *jobs = new QActionGroup(this);
    const auto add = [&](const QString &caption, int count, const QString &name) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        action->setCheckable(true);
        action->setData(count);
        jobs->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] {
            const int count = action->data().toInt();
            RunGuarded(m_dialogs, Form1Location(QStringLiteral("Jobs_Click")), [count] { Setting::jobs.set(count); });
        });
    };
    add(QStringLiteral("One per &core (%1)").arg(std::max(1, QThread::idealThreadCount())), 0,
        QStringLiteral("JobsPerCoreAction"));
    for (const int count : kJobChoices)
        add(QStringLiteral("&%1").arg(count), count, QStringLiteral("Jobs%1Action").arg(count));
    add(QString(), -1, QStringLiteral("JobsOtherAction"));
    return jobs;
}

void MainWindow::buildMenus()
{
    QMenu *output = menuBar()->addMenu(QStringLiteral("&Output"));
    output->setObjectName(QStringLiteral("OutputMenu"));
    auto *formats = new QActionGroup(this);
    for (const OutputFormatInfo &format : OutputFormats()) {
        QAction *action =
            output->addAction(QStringLiteral("%1 (%2)").arg(format.menuText, JoinOutputName(format.extension)));
        action->setObjectName(format.menuName);
        action->setCheckable(true);
        action->setData(QVariant::fromValue(format.format));
        formats->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] {
            RunGuarded(m_dialogs, Form1Location(QStringLiteral("OutputFormat_Click")),
                       [action] { Setting::outputFormat.set(action->data().value<OutputFormat>()); });
        });
    }
    output->addSeparator();
    QAction *book = output->addAction(QStringLiteral("Book &Details…"), m_form, &Form1::bookDetails);
    book->setObjectName(QStringLiteral("BookDetailsAction"));
    QAction *books = output->addAction(QStringLiteral("Make &Books from Folders…"), this, &MainWindow::makeBooks);
    books->setObjectName(QStringLiteral("MakeBooksAction"));
    QAction *reencode = output->addAction(QStringLiteral("Always &re-encode"));
    reencode->setObjectName(QStringLiteral("ReencodeAction"));
    reencode->setCheckable(true);
    connect(reencode, &QAction::triggered, this, [this](bool checked) {
        RunGuarded(m_dialogs, Form1Location(QStringLiteral("Reencode_Click")),
                   [checked] { Setting::reencode.set(checked); });
    });
    QActionGroup *jobs = buildJobsMenu(output);
    // The store is the truth (another copy of the program may have changed
    // it): the menu shows it as it is each time it opens.
    connect(output, &QMenu::aboutToShow, this, [formats, reencode, jobs] {
        const OutputFormat format = Setting::outputFormat.get();
        for (QAction *action : formats->actions())
            action->setChecked(action->data().value<OutputFormat>() == format);
        reencode->setChecked(Setting::reencode.get());
        ShowJobs(jobs, Setting::jobs.get());
    });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    QAction *about = help->addAction(QStringLiteral("&About Marrowtune"), this, &MainWindow::about);
    about->setObjectName(QStringLiteral("AboutAction"));
    QAction *samples = help->addAction(QStringLiteral("Open the &samples folder"), m_form, &Form1::openSamplesFolder);
    samples->setObjectName(QStringLiteral("SamplesFolderAction"));
}

void MainWindow::makeBooks()
{
    RunGuarded(m_dialogs, Form1Location(QStringLiteral("MakeBooks_Click")), [this] {
        // One shelf at a time: while it makes books, it is shown again.
        if (m_shelf && m_shelf->running()) {
            m_shelf->raise();
            m_shelf->activateWindow();
            return;
        }
        const QString root =
            m_dialogs.browseForFolder(this, QStringLiteral("Make Books from Folders"), Setting::lastFolder.get());
        if (root.isEmpty())
            return;
        if (m_shelf)
            m_shelf->close();
        const Form1 *form = m_form;
        m_shelf = new ShelfWindow({m_dialogs, m_environment, m_life, [form] { return form->outputFolder(); }}, this);
        m_shelf->setAttribute(Qt::WA_DeleteOnClose);
        m_shelf->show();
        m_shelf->load(root);
    });
}

void MainWindow::about()
{
    RunGuarded(m_dialogs, Form1Location(QStringLiteral("About_Click")), [this] {
        const QString slot = SlotForWidth(m_environment.addressWidth().value_or(GetAddressWidth()));
        const QString version = CarriedToolVersion(m_environment.encoderSlotRoot(), slot);
        const QString licence = CarriedToolLicence(m_environment.encoderSlotRoot(), slot);
        m_dialogs.message(
            QStringLiteral("%1 %2\r\rJoins AAC audio files into one file.\r\r"
                           "Free software under the GNU General Public License, version 3 or (at your option) any "
                           "later version. It carries FFmpeg %3, free software%4.")
                .arg(QString::fromLatin1(kProductName), QStringLiteral(MARROWTUNE_VERSION),
                     version.isEmpty() ? QStringLiteral("(none for this system)") : version,
                     licence.isEmpty() ? QString() : QStringLiteral(" under the ") + licence),
            QStringLiteral("About Marrowtune"));
    });
}

// The load sequence sets the caption and icon on the form; the top-level
// window is what the desktop shows them on.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Setting the window's icon tells its children again: mirror only a change.
    if (watched == m_form) {
        if (event->type() == QEvent::WindowTitleChange && windowTitle() != m_form->windowTitle())
            setWindowTitle(m_form->windowTitle());
        else if (event->type() == QEvent::WindowIconChange
                 && windowIcon().cacheKey() != m_form->windowIcon().cacheKey())
            setWindowIcon(m_form->windowIcon());
    }
    return QMainWindow::eventFilter(watched, event);
}

// Closing the window is closing the form: it decides whether the program ends.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_saveSize.isActive()) {
        m_saveSize.stop();
        saveSize();
    }
    if (m_form->close())
        event->accept();
    else
        event->ignore();
}

void MainWindow::load()
{
    m_form->Form_Load();
}

void MainWindow::addStartupArguments(const QStringList &arguments)
{
    m_form->addStartupArguments(arguments);
}

void MainWindow::addLaterStartPaths(const QStringList &paths)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    m_laterPaths += paths;
    addWaitingPaths();
}

void MainWindow::addWaitingPaths()
{
    if (m_laterPaths.isEmpty() || QApplication::activeModalWidget()) {
        // Looked at again until the dialog is answered.
        if (m_laterPaths.isEmpty())
            m_addLater.stop();
        else
            m_addLater.start();
        return;
    }
    m_addLater.stop();
    addStartupArguments(std::exchange(m_laterPaths, QStringList()));
}
