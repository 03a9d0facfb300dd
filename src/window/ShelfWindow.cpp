/*
 * Drives the window that makes books from folders. load finds the book folders below a root, reads
 * each one through ShelfRun::Look and lists them. makeBooks reads the ticks back, has
 * ShelfRun::Place name the outputs and runs ShelfRun, which redraws the table through a callback,
 * and then it reports the counts. The ticks live only in the table's title cells until makeBooks
 * copies them into m_books. makeBooks and closeEvent share m_running, m_stop and m_closeAfter:
 * during a run, a press of Stop or a confirmed close only sets flags, which the run's stop check
 * and the end of makeBooks act on.
 */
#include "window/ShelfWindow.h"

#include "base/AppInfo.h"
#include "base/Dialogs.h"
#include "base/Environment.h"
#include "base/FileHelpers.h"
#include "base/OutputFormats.h"
#include "base/ProgramLife.h"
#include "base/Settings.h"
#include "base/StepTrap.h"
#include "joblist/BookShelf.h"
#include "join/OutputMark.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The column order of the table; kColumns is the number of columns, which sizes the table.
enum Column { kTitle, kAuthor, kFiles, kLength, kCover, kStatus, kColumns };

QString Length(qint64 microseconds)
{
    // Rounds to the nearest second and shows h:mm:ss with unpadded hours. For example,
    // 3,725,600,000 microseconds gives 3726 seconds, shown as 1:02:06.
    const qint64 seconds = (microseconds + 500000) / 1000000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Status(const ShelfItem &book)
{
    switch (book.state) {
    case ShelfItem::State::Waiting:
        return QString();
    case ShelfItem::State::Running:
        // share is a fraction, so 0.426 shows as "Making… 43 %".
        return QStringLiteral("Making… %1 %").arg(qRound(book.share * 100));
    case ShelfItem::State::Made:
        return QStringLiteral("Made: %1").arg(book.summary.sentence());
    case ShelfItem::State::UpToDate:
        return QStringLiteral("Already made from these files");
    case ShelfItem::State::Kept:
        return QStringLiteral("Kept: a book of its name is there");
    case ShelfItem::State::Failed:
        return QStringLiteral("Failed: %1").arg(book.reason);
    case ShelfItem::State::Stopped:
        return QStringLiteral("Stopped");
    case ShelfItem::State::Left:
        return QStringLiteral("Left out");
    }
    return QString();
}

// Stopping loses only the book being made; asked before the window closes.
bool AskStop(Dialogs &dialogs)
{
    return dialogs.confirm(QStringLiteral("Books are being made. Stop them and close the window?\r\r"
                                          "The book being made is not kept; the books made stay."),
                           ApplicationTitle(), QStringLiteral("&Stop and Close"), QStringLiteral("&Keep Making"));
}

QTableWidgetItem *Cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // The cells lack ItemIsEditable, so they can be selected but not typed into.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

ShelfWindow::ShelfWindow(const ShelfContext &context, QWidget *parent)
    : QDialog(parent), m_context(context), m_found(new QLabel(this)), m_table(new QTableWidget(0, kColumns, this)),
      m_format(new QComboBox(this)), m_place(new QComboBox(this)),
      m_start(new QPushButton(QStringLiteral("&Make Books"), this)), m_report(new QLabel(this))
{
    setObjectName(QStringLiteral("ShelfWindow"));
    setWindowTitle(QStringLiteral("Make Books from Folders"));
    // The dialog is not modal, so the main window stays usable beside it.
    setModal(false);
    m_found->setObjectName(QStringLiteral("ShelfFound"));
    m_table->setObjectName(QStringLiteral("ShelfTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Author"), QStringLiteral("Files"),
                                        QStringLiteral("Length"), QStringLiteral("Cover"), QStringLiteral("Status")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_format->setObjectName(QStringLiteral("ShelfFormat"));
    for (const OutputFormatInfo &format : OutputFormats())
        m_format->addItem(QStringLiteral("%1 (.%2)").arg(format.menuText, format.extension), QString(format.word));
    // Audiobooks, unless the user asks for another format.
    m_format->setCurrentIndex(m_format->findData(QString(FormatInfo(OutputFormat::M4b).word)));
    m_place->setObjectName(QStringLiteral("ShelfPlace"));
    m_place->addItem(QStringLiteral("Each book into its own folder"));
    m_place->addItem(QStringLiteral("All books into the output folder"));
    m_start->setObjectName(QStringLiteral("ShelfStart"));
    // The button stays off until load finds at least one book.
    m_start->setEnabled(false);
    m_report->setObjectName(QStringLiteral("ShelfReport"));
    m_report->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Make Books sits in the button box beside Close. Close's rejected signal goes through
    // reject() and so through closeEvent.
    buttons->addButton(m_start, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &ShelfWindow::reject);
    connect(m_start, &QPushButton::clicked, this, &ShelfWindow::makeBooks);

    auto *choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("Make:"), this));
    choices->addWidget(m_format);
    choices->addWidget(m_place, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_found);
    layout->addWidget(m_table, 1);
    layout->addLayout(choices);
    layout->addWidget(m_report);
    layout->addWidget(buttons);
    resize(760, 420);
}

ShelfWindow::~ShelfWindow() = default;

void ShelfWindow::load(const QString &root)
{
    m_found->setText(QStringLiteral("Looking for books in %1…").arg(QDir::toNativeSeparators(root)));
    // shelf.skipped collects what the search left out, which is reported at the end of this
    // method.
    const Shelf shelf = FindBooks(
        m_context.dialogs, m_context.life, root,
        LocationText(QStringLiteral("Korvath"), QStringLiteral("ShelfWindow"), QStringLiteral("load")), IsMarkedOutput);
    // A new load replaces the whole list.
    m_books.clear();
    for (const ShelfBook &found : shelf.books)
        m_books << ShelfItem::Found(found.folder, found.files);
    qsizetype looked = 0;
    // Runs once for each book read: it advances the count shown and hands back whether the program
    // is ending.
    ShelfRun::Look(m_books, m_context.environment.probeModuleFolder(), [&] {
        m_found->setText(QStringLiteral("Reading the books: %1 of %2").arg(++looked).arg(m_books.size()));
        return m_context.life.ending();
    });
    QString found = m_books.isEmpty()
        ? QStringLiteral("No books found in %1: a book is a folder that holds audio files.")
        : QStringLiteral("%1 %2 found in %3; untick those not to make.")
              .arg(m_books.size())
              .arg(m_books.size() == 1 ? QStringLiteral("book") : QStringLiteral("books"));
    // The root fills whichever placeholder is left: %1 in the empty message and %3 otherwise. For
    // example, two books below /music give "2 books found in /music; untick those not to make."
    found = found.arg(QDir::toNativeSeparators(root));
    if (shelf.skipped.total() > 0)
        found += QStringLiteral(" Left out: %1.").arg(SkippedReasons(shelf.skipped));
    m_found->setText(found);
    showBooks(m_books);
    m_start->setEnabled(!m_books.isEmpty());
}

void ShelfWindow::showBooks(const QList<ShelfItem> &books)
{
    m_table->setRowCount(int(books.size()));
    for (int row = 0; row < books.size(); ++row) {
        const ShelfItem &book = books[row];
        // The cells are made once per row. Later calls, such as the run's progress callback, only
        // refresh the status and its tip, so the user's ticks survive.
        if (!m_table->item(row, kTitle)) {
            auto *title = new QTableWidgetItem(book.title);
            title->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            title->setCheckState(book.wanted ? Qt::Checked : Qt::Unchecked);
            title->setToolTip(QDir::toNativeSeparators(book.folder));
            m_table->setItem(row, kTitle, title);
            m_table->setItem(row, kAuthor, Cell(book.author));
            m_table->setItem(row, kFiles, Cell(QString::number(book.files.size())));
            m_table->setItem(row, kLength, Cell(Length(book.microseconds)));
            m_table->setItem(row, kCover, Cell(book.cover ? QStringLiteral("Yes") : QStringLiteral("No")));
            m_table->setItem(row, kStatus, Cell(QString()));
        }
        m_table->item(row, kStatus)->setText(Status(book));
        // The status tip shows where the book's output goes.
        m_table->item(row, kStatus)->setToolTip(QDir::toNativeSeparators(book.output));
    }
}

ShelfOptions ShelfWindow::options() const
{
    ShelfOptions options;
    // Unknown data falls back to M4B. Re-encoding and the number of jobs come from the saved
    // settings.
    options.join.format = FormatFromWord(m_format->currentData().toString()).value_or(OutputFormat::M4b);
    options.join.reencode = Setting::reencode.get();
    options.jobs = Setting::jobs.get();
    // Index 1 is "All books into the output folder". With index 0, outputFolder keeps its default.
    if (m_place->currentIndex() == 1)
        options.outputFolder = m_context.outputFolder();
    return options;
}

void ShelfWindow::makeBooks()
{
    // This is a press during a run, when the button reads Stop; the flag set here is read by the
    // run's stop check.
    if (m_running) {
        m_stop = true;
        return;
    }
    const ShelfOptions shelfOptions = options();
    // Only the shared output folder is checked, and nothing starts when it is missing.
    if (m_place->currentIndex() == 1 && !IsFolder(shelfOptions.outputFolder)) {
        m_context.dialogs.message(QStringLiteral("Folder does not exist. Please select another folder."),
                                  ApplicationTitle());
        return;
    }
    // Placed again: the format or the place may have changed the outputs' names.
    for (int row = 0; row < m_books.size(); ++row) {
        // This needs a table row for every book, and showBooks has made those rows.
        m_books[row].wanted = m_table->item(row, kTitle)->checkState() == Qt::Checked;
        m_books[row].state = ShelfItem::State::Waiting;
    }
    ShelfRun::Place(m_books, shelfOptions);

    Dialogs &dialogs = m_context.dialogs;
    // The Command is held for the whole run. When the program is asked to end, a signal is allowed
    // at once and any other reason asks the user through AskStop.
    const ProgramLife::Command making(m_context.life, [&dialogs](ProgramLife::EndReason reason) {
        return reason == ProgramLife::EndReason::Signal || AskStop(dialogs);
    });
    // These flags are set before the run, so closeEvent and a second press know a run is going on.
    m_running = true;
    m_stop = false;
    m_start->setText(QStringLiteral("&Stop"));
    m_format->setEnabled(false);
    m_place->setEnabled(false);
    m_report->clear();
    ShelfRun run(m_books, shelfOptions, m_context.environment);
    // The first callback decides when to stop: on the Stop button, on a confirmed close or when
    // the program ends. The second callback redraws the statuses as the run reports.
    run.run([&] { return m_stop || m_context.life.ending(); }, [&] { showBooks(run.books()); });
    // The run's copy of the books replaces m_books, so the final states are kept.
    m_books = run.books();
    showBooks(m_books);
    m_running = false;
    m_start->setText(QStringLiteral("&Make Books"));
    m_format->setEnabled(true);
    m_place->setEnabled(true);

    int made = 0;
    int done = 0;
    int failed = 0;
    int stopped = 0;
    // UpToDate and Kept both count as already there. Waiting, Running and Left are not counted.
    for (const ShelfItem &book : std::as_const(m_books)) {
        switch (book.state) {
        case ShelfItem::State::Made:
            ++made;
            break;
        case ShelfItem::State::UpToDate:
        case ShelfItem::State::Kept:
            ++done;
            break;
        case ShelfItem::State::Failed:
            ++failed;
            break;
        case ShelfItem::State::Stopped:
            ++stopped;
            break;
        default:
            break;
        }
    }
    // Example: "2 made, 1 already there, 0 failed, 3 not made (stopped)."
    QString report = QStringLiteral("%1 made, %2 already there, %3 failed").arg(made).arg(done).arg(failed);
    if (stopped > 0)
        report += QStringLiteral(", %1 not made (stopped)").arg(stopped);
    m_report->setText(report + QLatin1Char('.'));
    // closeEvent sets this when the user agreed to stop. m_running is false by now, so this close
    // is accepted.
    if (m_closeAfter)
        close();
}

void ShelfWindow::closeEvent(QCloseEvent *event)
{
    if (!m_running) {
        event->accept();
        return;
    }
    // Closed while books are made: asked first; the window goes once they stopped.
    event->ignore();
    // Refusing keeps both the run and the window. Agreeing sets m_stop for the run's stop check
    // and m_closeAfter so that makeBooks closes the window once the run returns.
    if (AskStop(m_context.dialogs)) {
        m_stop = true;
        m_closeAfter = true;
    }
}

void ShelfWindow::reject()
{
    // Close and Esc go through close() instead of hiding the dialog directly, so a run in progress
    // is asked about first.
    close();
}
