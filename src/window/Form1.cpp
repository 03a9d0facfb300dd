/*
 * Builds and runs the program's main window: the job list with its total line, buttons to add,
 * move, clear and load sample files, an output folder field, and the join button above a progress
 * bar. The constructor makes the list model and the controls first, then the helpers that share
 * one ListContext; each button click forwards to the helper that owns the action. Controls are
 * placed from designed rectangles in twips, scaled by m_scale, and grow with the window. The mouse
 * pointer follows a PointerState: Busy puts an hourglass over every control, and otherwise buttons
 * show the custom pointer and other areas show the default one.
 */
#include "window/Form1.h"

#include "window/Form1Location.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/FileHelpers.h"
#include "base/PointerState.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/DragReorder.h"
#include "joblist/DropHandler.h"
#include "joblist/FileDialogAdder.h"
#include "joblist/FolderAdder.h"
#include "joblist/JobListModel.h"
#include "joblist/ListContext.h"
#include "joblist/ListEditing.h"
#include "joblist/SampleFiles.h"
#include "join/OutputMark.h"
#include "window/BookDetailsCommand.h"
#include "window/ItemLengths.h"
#include "window/JobListView.h"
#include "window/JoinCommand.h"
#include "window/LoadSequence.h"
#include "window/OutputFolder.h"
#include "window/PictureButton.h"
#include "window/ProgressBar.h"
#include "window/StatusNote.h"
#include "window/Twips.h"
#include "window/WindowFont.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <cmath>

Form1::Form1(Dialogs &dialogs, Environment &environment, ProgramLife &life, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs), m_environment(environment), m_life(life)
{
    setObjectName(QStringLiteral("Form1"));
    m_pointer = new PointerState(this);
    m_jobList = new JobListModel(this);
    // This must come first: the status note, the list context, the output folder and the join take
    // references to ProgressBar1, ListView1 and Text1.
    buildControls();

    m_note = new StatusNote(*ProgressBar1, *m_jobList, this);
    m_listContext.reset(new ListContext{
        *m_jobList, *ListView1, *m_pointer, m_dialogs, m_life, m_environment, this, Form1Location, IsMarkedOutput,
        [this](const QString &note, const QString &details) { m_note->show(note, details); }});
    m_editing = std::make_unique<ListEditing>(*m_listContext);
    m_fileAdder = std::make_unique<FileDialogAdder>(*m_listContext);
    m_outputFolder = std::make_unique<OutputFolder>(*Text1, m_dialogs, this);
    m_folderAdder = std::make_unique<FolderAdder>(*m_listContext);
    m_samples = std::make_unique<SampleFiles>(*m_listContext);
    m_drop = std::make_unique<DropHandler>(*m_listContext);
    m_drag = std::make_unique<DragReorder>(*m_listContext);
    m_lengths = new ItemLengths(*m_jobList, m_environment, this);
    // m_book is built before m_join because the join's context holds m_book->details().
    m_book = new BookDetailsCommand(*m_jobList, m_dialogs, m_environment, m_life, this);
    m_join = new JoinCommand(
        JoinContext{*m_jobList, *Text1, *ProgressBar1, *m_pointer, m_dialogs, m_environment, m_life, m_book->details()},
        this);
    // Wiring comes last, once every helper it connects to exists.
    wireHandlers();
}

// The lengths' look under way ends before the list it reports to goes.
Form1::~Form1()
{
    delete m_lengths;
}

namespace {

// The designed client area, in twips: the window's default and least size.
constexpr int kDesignedWidth = 8040;
constexpr int kDesignedHeight = 5700;
// The designed sizes of the text, in points: the window's and the buttons'.
constexpr qreal kTextPoints = 9;
constexpr qreal kCaptionPoints = 11.25;
// The side of the arrow icons in pixels at scale 1; setScale multiplies it.
constexpr int kArrowSide = 32;

} // namespace

void Form1::buildControls()
{
    // Tracking sends moves with no button held to mouseMoveEvent, which resets the pointer over
    // the bare window.
    setMouseTracking(true);

    auto button = [&](QPushButton *b, const char *name, const QString &caption) {
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setMouseTracking(true);
        // Return and Enter press the focused button, as on the desktop the
        // program comes from.
        b->setAutoDefault(true);
        // The filter turns moves over any button into the custom pointer.
        b->installEventFilter(this);
        return b;
    };

    ListView1 = new JobListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setJobList(m_jobList);
    ListView1->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. "
                                         "Drag an item to move it; hover over it to see its whole path."));
    ListView1->viewport()->installEventFilter(this);

    ListTotal = new QLabel(this);
    ListTotal->setObjectName(QStringLiteral("ListTotal"));
    ListTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    PushButton3 = button(new PictureButton(this), "PushButton3", QStringLiteral("Move Up"));
    PushButton3->setIcon(QIcon(ArrowPicture(true, devicePixelRatioF())));

    PushButton5 = button(new PictureButton(this), "PushButton5", QStringLiteral("Move Down"));
    PushButton5->setIcon(QIcon(ArrowPicture(false, devicePixelRatioF())));

    ProgressBar1 = new ProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setCaption(QString::fromLatin1(kIdleProgressCaption));

    PushButton1 = button(new QPushButton(this), "PushButton1", QStringLiteral("Add AAC File(s)"));
    PushButton4 = button(new QPushButton(this), "PushButton4", QStringLiteral("Add All AAC File(s) In Folder"));
    PushButton2 = button(new QPushButton(this), "PushButton2", QStringLiteral("Start Joining"));
    PushButton6 = button(new QPushButton(this), "PushButton6", QStringLiteral("Clear List"));
    PushButton7 = button(new QPushButton(this), "PushButton7", QStringLiteral("Load Sample/Example Files"));

    Frame3 = new QGroupBox(QStringLiteral("Save Results To This Folder"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setMouseTracking(true);
    Frame3->installEventFilter(this);

    Text1 = new QLineEdit(Frame3);
    Text1->setObjectName(QStringLiteral("Text1"));
    PushButton9 = button(new QPushButton(Frame3), "PushButton9", QStringLiteral("..."));
    // setScale needs every control to exist, because it sizes the arrow icons and places and fits
    // all of them.
    setScale(1.0);

    // Tab order as the controls stand: top to bottom, left to right.
    const QList<QWidget *> order{ListView1,   PushButton3, PushButton5, PushButton1, PushButton4,
                                 PushButton6, PushButton7, Text1,       PushButton9, PushButton2};
    // Links each control to the next, so the ten controls give nine setTabOrder calls.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    ListView1->setFocus();

    connect(m_pointer, &PointerState::changed, this, &Form1::applyPointer);
}

int Form1::px(int twips) const
{
    // The scale is applied and rounded before the twips become pixels: at scale 1.5, 120 twips
    // turn into 180 twips, and only those are converted.
    return Twips(static_cast<int>(std::lround(twips * m_scale)), this);
}

QString Form1::outputFolder() const
{
    return OutputFolderPath(Text1->text());
}

QSize Form1::designedSize() const
{
    return QSize(Twips(kDesignedWidth, this), Twips(kDesignedHeight, this));
}

void Form1::setScale(qreal scale)
{
    m_scale = scale;
    setFont(WindowFont(kTextPoints * scale));
    const int arrow = static_cast<int>(std::lround(kArrowSide * scale));
    PushButton3->setIconSize(QSize(arrow, arrow));
    PushButton5->setIconSize(QSize(arrow, arrow));
    setMinimumSize(px(kDesignedWidth), px(kDesignedHeight));
    // Resizing to the new least size drops any extra room the user had given the window.
    resize(minimumSize());
    // Placement is called directly because resizing to the same size, or resizing a hidden window,
    // sends no resize event at once.
    placeControls();
    // Captions are fitted again because the least button sizes and the designed point size both
    // follow m_scale.
    fitCaptions();
}

// The designed places at the designed size; a larger window gives its extra
// width to the list, the output field and the rows below the list (half to
// each of a pair), and its extra height to the list.
QList<Form1::Place> Form1::places(const QSize &extra) const
{
    const int dw = extra.width();
    const int dh = extra.height();
    // With half and dw - half, an odd extra width loses no pixel: 101 extra pixels split into 50
    // and 51 for the two buttons of a pair.
    const int half = dw / 2;
    return {
        {ListView1, {120, 120, 6840, 2235}, 0, dw, 0, dh},
        {ListTotal, {120, 2375, 6840, 280}, 0, dw, dh, 0},
        {PushButton3, {7080, 120, 840, 1200}, dw, 0, 0, 0},
        {PushButton5, {7080, 1440, 840, 1200}, dw, 0, 0, 0},
        {PushButton1, {120, 2750, 3840, 405}, 0, half, dh, 0},
        {PushButton4, {4080, 2750, 3840, 405}, half, dw - half, dh, 0},
        {PushButton6, {120, 3260, 3840, 405}, 0, half, dh, 0},
        {PushButton7, {4080, 3260, 3840, 405}, half, dw - half, dh, 0},
        {Frame3, {120, 3720, 7800, 810}, 0, dw, dh, 0},
        {Text1, {240, 300, 6495, 345}, 0, dw, 0, 0},
        {PushButton9, {6840, 300, 720, 345}, dw, 0, 0, 0},
        {PushButton2, {120, 4650, 7800, 405}, 0, dw, dh, 0},
        {ProgressBar1, {120, 5170, 7800, 405}, 0, dw, dh, 0},
    };
}

void Form1::placeControls()
{
    // Clamps each extra at zero, so a window smaller than its minimum still uses the designed
    // places.
    const QSize extra = (size() - minimumSize()).expandedTo(QSize(0, 0));
    for (const Place &p : places(extra)) {
        // Twips become pixels first and the extra pixels are added after, so the growth is not
        // scaled a second time.
        p.widget->setGeometry(px(p.twips.x()) + p.moveX, px(p.twips.y()) + p.moveY, px(p.twips.width()) + p.growX,
                              px(p.twips.height()) + p.growY);
    }
}

// The buttons' captions in one size that fits each of them whole at the
// least size of the window, which a larger window only widens: the designed
// size where the font allows, less where a wider one stands in for Arial.
void Form1::fitCaptions()
{
    QList<QPushButton *> buttons;
    QList<ButtonAtSize> sizes;
    for (const Place &p : places(QSize(0, 0))) {
        // PictureButton is a QPushButton, so all eight buttons in places are taken, the two arrow
        // buttons among them.
        if (auto *button = qobject_cast<QPushButton *>(p.widget)) {
            buttons.append(button);
            sizes.append({button, QSize(px(p.twips.width()), px(p.twips.height()))});
        }
    }
    // Sizes come from places with no extra, so the font is chosen for the least window and kept as
    // the window grows.
    const QFont font = WindowFont(FittingPointSize(sizes, kCaptionPoints * m_scale));
    for (QPushButton *button : std::as_const(buttons))
        button->setFont(font);
}

// A style sheet changes the room inside the buttons.
void Form1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // PushButton9 is the last control made in buildControls, so this skips a style change that
    // arrives before all the buttons exist.
    if (event->type() == QEvent::StyleChange && PushButton9)
        fitCaptions();
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Places the controls again after each resize, giving them the window's new extra room.
    placeControls();
}

void Form1::showListTotal()
{
    const int count = m_jobList->count();
    QString text;
    // An empty list clears the text. For two files with one unreadable and none still measuring,
    // the text reads "2 files, " then the known time, then " (1 without a length)".
    if (count > 0) {
        text = QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("file") : QStringLiteral("files"));
        const int unknown = m_jobList->countOf(JobListModel::Length::Unknown);
        const int unreadable = m_jobList->countOf(JobListModel::Length::Unreadable);
        // Any length still unknown hides the time, so a partial total is never shown as the whole.
        if (unknown > 0)
            text += QStringLiteral(", measuring\u2026");
        else
            text += QStringLiteral(", %1").arg(JobListModel::clockText(m_jobList->knownSeconds()));
        if (unreadable > 0)
            text += QStringLiteral(" (%1 without a length)").arg(unreadable);
    }
    ListTotal->setText(text);
}

void Form1::wireHandlers()
{
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    connect(PushButton9, &QPushButton::clicked, this, &Form1::PushButton9_Click);

    // Double-clicking and Delete both remove the current item through the same helper.
    connect(ListView1, &JobListView::doubleClickedAnywhere, this, [this] { m_editing->removeCurrent(); });
    connect(ListView1, &JobListView::deletePressed, this, [this] { m_editing->removeCurrent(); });
    connect(ListView1, &JobListView::itemClicked, this, [this] { m_drag->itemClick(); });
    connect(ListView1, &JobListView::mouseButtonDown, this, [this] { m_drag->mouseDown(); });
    // Moves over the list come through this signal, because eventFilter ignores the list's
    // viewport; each one resets the pointer before the drag helper sees it.
    connect(ListView1, &JobListView::mouseMoved, this, [this](const QPoint &pos) {
        pointerMovedOverPlainArea();
        m_drag->mouseMove(pos);
    });
    connect(ListView1, &JobListView::mouseButtonUp, this, [this] { m_drag->mouseUp(); });
    connect(ListView1, &JobListView::filesDropped, this, [this](const QStringList &paths) { m_drop->drop(paths); });
    // Lengths come in one by one: the total is counted once they pause.
    m_totalTimer.setSingleShot(true);
    // Each signal restarts the 50 ms single-shot timer, so a burst of changes 10 ms apart gives
    // one recount, 50 ms after the last change.
    m_totalTimer.setInterval(50);
    connect(&m_totalTimer, &QTimer::timeout, this, &Form1::showListTotal);
    // The list's insert, remove, reset and data-change signals all restart the timer.
    for (auto signal : {&JobListModel::rowsInserted, &JobListModel::rowsRemoved})
        connect(m_jobList, signal, &m_totalTimer, qOverload<>(&QTimer::start));
    connect(m_jobList, &JobListModel::modelReset, &m_totalTimer, qOverload<>(&QTimer::start));
    connect(m_jobList, &JobListModel::dataChanged, &m_totalTimer, qOverload<>(&QTimer::start));
    connect(m_join, &JoinCommand::joinRunningChanged, this, [this](bool running) {
        PushButton2->setText(running ? QStringLiteral("Stop Joining") : QStringLiteral("Start Joining"));
        // A new join clears the note left by the one before it.
        if (running)
            m_note->clear();
    });
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString &text) { m_outputFolder->Text1_Change(text); });
}

void Form1::Form_Load()
{
    // The load sequence gets the window, the list and the output field, plus a callback it can use
    // to set the custom mouse icon.
    RunLoadSequence(LoadTarget{*this, *m_jobList, *ListView1, *Text1, m_dialogs, m_environment, m_life,
                               [this](const QCursor &cursor) { setMouseIcon(cursor); }});
}

void Form1::addStartupArguments(const QStringList &arguments)
{
    m_drop->dropArguments(arguments);
}

int Form1::mousePointer() const
{
    return m_pointer->value();
}

void Form1::setMousePointer(int value)
{
    m_pointer->setValue(value);
}

bool Form1::isBusy() const
{
    return m_pointer->isBusy();
}

void Form1::setMouseIcon(const QCursor &cursor)
{
    // The icon is kept even when not in use, and shows from the next time the pointer becomes
    // Custom.
    m_mouseIcon = cursor;
    m_hasMouseIcon = true;
    if (mousePointer() == PointerState::Custom)
        applyPointer(PointerState::Custom);
}

void Form1::applyPointer(int value)
{
    if (value == PointerState::Busy) {
        // The hourglass shows over every control, whatever pointer it has.
        if (!m_busyCursorShown) {
            // Only the first Busy call saves cursors; later Busy calls leave them alone, so the
            // saved cursors are never overwritten with the hourglass.
            m_savedCursors.clear();
            ListView1->setBusyCursor(true);
            // findChildren reaches every descendant, including those inside Frame3.
            for (QWidget *w : findChildren<QWidget *>()) {
                if (w == ListView1->viewport())
                    continue; // the list keeps track of its own pointer
                // Only cursors a control set on its own (WA_SetCursor) are saved; the rest only
                // inherited theirs and are unset later.
                if (w->testAttribute(Qt::WA_SetCursor))
                    m_savedCursors.insert(w, w->cursor());
                w->setCursor(Qt::WaitCursor);
            }
            m_busyCursorShown = true;
        }
        setCursor(Qt::WaitCursor);
        return;
    }
    if (m_busyCursorShown) {
        // Restores each saved cursor, and unsets every other one so that control goes back to
        // inheriting its parent's.
        for (QWidget *w : findChildren<QWidget *>()) {
            if (w == ListView1->viewport())
                continue;
            const auto saved = m_savedCursors.constFind(w);
            if (saved != m_savedCursors.constEnd())
                w->setCursor(*saved);
            else
                w->unsetCursor();
        }
        m_savedCursors.clear();
        m_busyCursorShown = false;
        ListView1->setBusyCursor(false);
    }
    // Until a mouse icon is set, Custom shows the pointing hand.
    if (value == PointerState::Custom)
        setCursor(m_hasMouseIcon ? m_mouseIcon : QCursor(Qt::PointingHandCursor));
    else
        unsetCursor();
}

void Form1::pointerMovedOverPlainArea()
{
    // Busy takes priority: moves never replace the hourglass.
    if (!isBusy())
        setMousePointer(PointerState::Default);
}

void Form1::pointerMovedOverButton()
{
    if (!isBusy())
        setMousePointer(PointerState::Custom);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // Frame3 counts as plain area only where neither the field nor the button lies under the
    // pointer.
    if (event->type() == QEvent::MouseMove && watched != ListView1->viewport()) {
        auto *widget = static_cast<QWidget *>(watched);
        // The position is relative to the watched widget, as childAt on Frame3 needs.
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (qobject_cast<QPushButton *>(widget))
            pointerMovedOverButton();
        else if (widget == Frame3 && !Frame3->childAt(pos))
            pointerMovedOverPlainArea();
    }
    // The base result lets filtered events still reach the controls.
    return QWidget::eventFilter(watched, event);
}

// The window's own background: moves that Qt passes up from a child are not ours.
void Form1::mouseMoveEvent(QMouseEvent *event)
{
    if (!childAt(event->position().toPoint()))
        pointerMovedOverPlainArea();
    QWidget::mouseMoveEvent(event);
}

// Closing the window ends the program; the program's life decides whether a
// running command lets it end now.
void Form1::closeEvent(QCloseEvent *event)
{
    if (m_life.requestEnd(ProgramLife::EndReason::WindowClosed))
        event->accept();
    else
        event->ignore();
}

// Escape that no control took (the list, the field and the buttons leave it):
// during a join it offers to stop.
void Form1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_join->joinRunning()) {
        m_join->Escape_KeyPress();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form1::PushButton1_Click()
{
    // Each click handler forwards to the helper that owns the action, so Form1 keeps only what
    // belongs to the window.
    m_fileAdder->PushButton1_Click();
}

void Form1::PushButton2_Click()
{
    m_join->PushButton2_Click();
}

void Form1::PushButton3_Click()
{
    m_editing->PushButton3_Click();
}

void Form1::PushButton4_Click()
{
    m_folderAdder->PushButton4_Click();
}

void Form1::PushButton5_Click()
{
    m_editing->PushButton5_Click();
}

void Form1::PushButton6_Click()
{
    m_editing->PushButton6_Click();
    // A new list is a new book: the last one's title and tags would name it.
    m_book->clear();
}

void Form1::PushButton7_Click()
{
    m_samples->PushButton7_Click();
}

void Form1::bookDetails()
{
    m_book->BookDetails_Click();
}

void Form1::openSamplesFolder()
{
    // Unlike the button handlers, this runs under RunGuarded with its own location label,
    // OpenSamplesFolder.
    RunGuarded(m_dialogs, Form1Location(QStringLiteral("OpenSamplesFolder")), [this] { m_samples->showFolder(); });
}

void Form1::PushButton9_Click()
{
    m_outputFolder->PushButton9_Click();
}
