/*
 * Runs books mode from the command line. It finds books below root, reads their titles, places
 * their outputs and makes them through ShelfRun, then reports each book on err and lists the
 * outputs it made on out. A progress line on err is redrawn in place with a carriage return and an
 * erase-line escape. endLine clears that line before other text is written, and ConsoleDialogs
 * calls it before every print. ProgramLife is checked between stages, and once it is ending the
 * run returns 128 plus the signal number.
 */
#include "app/ShelfCli.h"

#include "base/AppError.h"
#include "base/ConsoleDialogs.h"
#include "base/Environment.h"
#include "base/FileHelpers.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "joblist/BookShelf.h"
#include "joblist/SkippedFiles.h"
#include "join/OutputMark.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <cmath>

namespace {

const QString kProgram = QStringLiteral("marrowtune");

QString Clock(qint64 seconds)
{
    // Hours are not wrapped: 3725 seconds gives "1:02:05", and 90000 seconds gives "25:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// "12 of 40 books finished, 2 under way: Dune, Emma; 31 %, about 0:12:40 left"
QString ShelfProgress(const QList<ShelfItem> &books, double share, qint64 elapsedMs)
{
    // Finished books are counted and the titles of Running books are collected; a book that is
    // unfinished but in another state adds to neither.
    int finished = 0;
    QStringList running;
    for (const ShelfItem &book : books) {
        if (book.finished())
            ++finished;
        else if (book.state == ShelfItem::State::Running)
            running << book.title;
    }
    QString text = QStringLiteral("%1 of %2 books finished").arg(finished).arg(books.size());
    if (!running.isEmpty())
        text += QStringLiteral(", %1 under way: %2").arg(running.size()).arg(running.join(QStringLiteral(", ")));
    text += QStringLiteral("; %1 %").arg(std::lround(share * 100));
    // Guessed from the pace so far, once there is one.
    constexpr double kLeastShare = 0.05;
    // The time left scales the elapsed time by the remaining share. For example, 60 s elapsed at
    // share 0.25 gives 60 × 0.75 / 0.25 = 180 s, shown as "0:03:00". No estimate is shown below 5
    // %, or at 100 %.
    if (share >= kLeastShare && share < 1)
        text += QStringLiteral(", about %1 left").arg(Clock(std::llround(elapsedMs / 1000.0 * (1 - share) / share)));
    return text;
}

} // namespace

int RunShelf(const QString &root, const ShelfOptions &options, QTextStream &out, QTextStream &err, bool progressLine)
{
    ProgramLife life;
    life.handleTerminationSignals();
    const Environment environment;
    ConsoleDialogs console(&err, kProgram);
    bool lineOpen = false;
    const auto endLine = [&] {
        if (lineOpen)
            err << "\r\x1b[K";
        lineOpen = false;
    };
    const auto showLine = [&](const QString &text) {
        if (!progressLine)
            return;
        // Each redraw returns to the start of the line and erases it, and the text is cut to 200
        // characters.
        err << "\r\x1b[K" << text.left(200);
        err.flush();
        lineOpen = true;
    };
    console.setBeforePrint(endLine);
    const auto stopped = [&] {
        endLine();
        err << kProgram << ": Making books stopped.\n";
        err.flush();
        // The status follows the shell convention for a signal: 128 plus its number, for example
        // 143 for SIGTERM (15).
        return 128 + life.endSignal();
    };

    const QString location =
        LocationText(QStringLiteral("Korvath"), QStringLiteral("ShelfCli"), QStringLiteral("RunShelf"));
    showLine(QStringLiteral("Looking for books in %1").arg(QDir::toNativeSeparators(root)));
    const Shelf shelf = FindBooks(console, life, root, location, IsMarkedOutput);
    if (life.ending())
        return stopped();
    // A tree that could not be read in full gives no books of part of it.
    if (!console.said().isEmpty())
        return 1;
    endLine();
    if (shelf.skipped.total() > 0)
        err << kProgram << ": " << QDir::toNativeSeparators(root) << ": skipped " << shelf.skipped.total()
            << (shelf.skipped.total() == 1 ? " file: " : " files: ") << SkippedReasons(shelf.skipped) << '\n';
    if (shelf.books.isEmpty()) {
        err << kProgram << ": no books found in " << QDir::toNativeSeparators(root)
            << ": a book is a folder that holds audio files\n";
        err.flush();
        return 1;
    }

    // The books' folder is made, as a copy into a new folder would be.
    if (!options.outputFolder.isEmpty() && !IsFolder(options.outputFolder)) {
        try {
            // A folder that cannot be made ends the run with the error's text on err, before any
            // book is read or made.
            MakeFolders(options.outputFolder);
        } catch (const AppError &error) {
            err << kProgram << ": " << DisplayText(error.description()) << '\n';
            err.flush();
            return 1;
        }
    }

    QList<ShelfItem> books;
    for (const ShelfBook &found : shelf.books)
        books << ShelfItem::Found(found.folder, found.files);
    qsizetype looked = 0;
    // The callback advances the "n of m" line once for each book whose title is read, and returns
    // life.ending() so a termination request reaches the title reading.
    ShelfRun::Look(books, environment.probeModuleFolder(), [&] {
        showLine(QStringLiteral("Reading the books' titles: %1 of %2").arg(++looked).arg(books.size()));
        return life.ending();
    });
    if (life.ending())
        return stopped();
    ShelfRun::Place(books, options);

    ShelfRun run(books, options, environment);
    QElapsedTimer clock;
    clock.start();
    run.run([&] { return life.ending(); }, [&] { showLine(ShelfProgress(run.books(), run.share(), clock.elapsed())); });
    endLine();

    int made = 0;
    int done = 0;
    int failed = 0;
    // Stopped books are neither reported nor counted. A made book is also listed on out, UpToDate
    // and Kept count as already there, and every other state counts as failed.
    for (const ShelfItem &book : run.books()) {
        if (book.state == ShelfItem::State::Stopped)
            continue;
        err << kProgram << ": " << ShelfReportLine(book) << '\n';
        if (book.state == ShelfItem::State::Made) {
            ++made;
            out << QDir::toNativeSeparators(book.output) << '\n';
        } else if (book.state == ShelfItem::State::UpToDate || book.state == ShelfItem::State::Kept) {
            ++done;
        } else {
            ++failed;
        }
    }
    out.flush();
    // This check comes after the listing, so books made before the signal are still printed on
    // out.
    if (life.ending())
        return stopped();
    // The total is books.size(), which also counts stopped books that appear in none of the three
    // figures.
    err << kProgram << ": " << books.size() << (books.size() == 1 ? " book: " : " books: ") << made << " made, " << done
        << " already there, " << failed << " failed\n";
    err.flush();
    return failed == 0 ? 0 : 1;
}
