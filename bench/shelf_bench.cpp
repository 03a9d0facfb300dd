// A shelf of books made by one `marrowtune --books` against the same books
// made one after another by `marrowtune --join` (paired rounds, alternating
// which goes first), with the peak memory of each run's process tree; then a
// shelf of many tiny books, with the program's memory as the books are made.
//
//   bench_shelf [ROUNDS] [MINUTES_PER_BOOK] [TINY_BOOKS]   (default 2 5 500)

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace {

// Ends the whole benchmark with exit status 1 on the first failure, so no partial figures get
// printed.
void Die(const QString &what)
{
    std::fprintf(stderr, "bench_shelf: %s\n", qPrintable(what));
    std::exit(1);
}

// The quiet, no-stdin and overwrite flags go before the caller's arguments; the wait has no time
// limit, and a crash or non-zero exit stops the benchmark.
void Ffmpeg(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        Die(QStringLiteral("ffmpeg failed: ") + arguments.join(QLatin1Char(' ')));
}

// The resident memory of every process in group, in kB.
qint64 GroupResidentKb(qint64 group)
{
    qint64 pages = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Only the numeric entries under /proc are processes.
        if (pid.isEmpty() || !pid[0].isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can end between the listing and the open; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the command's closing bracket: state ppid pgrp ...
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // After the bracket, index 2 is the process group and index 21 is the resident set size in
        // pages (field 24 of stat); short lines are skipped.
        if (fields.size() > 21 && fields[2].toLongLong() == group)
            pages += fields[21].toLongLong();
    }
    // Pages become kB through the page size: with 4096-byte pages, 1000 pages give 4000 kB.
    return pages * (sysconf(_SC_PAGESIZE) / 1024);
}

// The result of one run: wall time in seconds, the largest sampled memory of its process group in
// kB, and the exit code.
struct Measured
{
    double seconds = 0;
    qint64 peakKb = 0;
    int status = 0;
};

// Runs program in a process group of its own, sampling the group's memory.
Measured Run(const QString &program, const QStringList &arguments, const std::function<void(qint64 kb)> &sample = {})
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // The child becomes leader of a new group whose id is its own pid, so
    // GroupResidentKb(processId()) counts it and any helpers it starts that stay in that group.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    QElapsedTimer clock;
    clock.start();
    p.start(program, arguments);
    if (!p.waitForStarted(-1))
        Die(QStringLiteral("cannot start ") + program);
    Measured m;
    // Memory is sampled about every 20 ms while the program runs; peakKb is the largest of these
    // samples, and sample sees each of them.
    while (!p.waitForFinished(20)) {
        const qint64 kb = GroupResidentKb(p.processId());
        m.peakKb = std::max(m.peakKb, kb);
        if (sample)
            sample(kb);
    }
    // The time runs from just before start(), so it includes the program's start-up.
    m.seconds = clock.elapsed() / 1000.0;
    m.status = p.exitCode();
    return m;
}

// Book b: three chapters of minutes/3 each, AAC (copied) or MP3 (re-encoded).
void MakeBook(const QString &folder, int b, bool mp3, double minutes)
{
    QDir().mkpath(folder);
    for (int c = 1; c <= 3; ++c) {
        const QString name =
            QStringLiteral("%1/%2 Chapter.%3").arg(folder).arg(c, 2, 10, QLatin1Char('0')).arg(mp3 ? "mp3" : "m4a");
        // Each chapter gets its own tone, 200 + 40b + 10c Hz (book 2, chapter 3: 310 Hz), and
        // lasts minutes × 20 seconds, a third of the book: 100 s for 5 minutes. All three share
        // the album tag "Book b".
        Ffmpeg({"-f", "lavfi", "-i",
                QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
                    .arg(200 + 40 * b + 10 * c)
                    .arg(minutes * 20),
                "-ac", "2", "-c:a", mp3 ? "libmp3lame" : "aac", "-b:a", "64k", "-metadata",
                QStringLiteral("album=Book %1").arg(b), name});
    }
}

// Counts matching files in the folder and all its subfolders.
int CountFiles(const QString &folder, const QString &pattern)
{
    int n = 0;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? args[1].toInt() : 2;
    const double minutes = args.size() > 2 ? args[2].toDouble() : 5;
    const int tiny = args.size() > 3 ? args[3].toInt() : 500;
    const QString program = QStringLiteral(MARROWTUNE_EXE);
    QTemporaryDir work;
    const QDir dir(work.path());

    std::printf("bench_shelf: %d cores; 8 books of %.1f minutes (4 copied from AAC, 4 re-encoded from MP3)\n",
                QThread::idealThreadCount(), minutes);
    const QString shelf = dir.filePath(QStringLiteral("shelf"));
    QStringList folders;
    // Books 2, 4, 6 and 8 (odd b) are MP3, the others AAC, so each kind has four.
    for (int b = 0; b < 8; ++b) {
        folders << QDir(shelf).filePath(QStringLiteral("Book %1").arg(b + 1));
        MakeBook(folders.last(), b + 1, b % 2 == 1, minutes);
    }
    double shelfTotal = 0, loopTotal = 0;
    qint64 shelfPeak = 0, loopPeak = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto runShelf = [&] {
            const QString out = dir.filePath(QStringLiteral("shelf-out-%1").arg(r));
            // The shelf counts as done only if it exits with 0 and leaves exactly eight .m4b files
            // somewhere under its output folder.
            const Measured m = Run(program, {"--books", shelf, "--output", out});
            if (m.status != 0 || CountFiles(out, QStringLiteral("*.m4b")) != 8)
                Die(QStringLiteral("the shelf did not make every book"));
            shelfPeak = std::max(shelfPeak, m.peakKb);
            return m.seconds;
        };
        const auto runLoop = [&] {
            // Each round writes to fresh folders named by r, so earlier output never meets a later
            // run.
            const QString out = dir.filePath(QStringLiteral("loop-out-%1").arg(r));
            QDir().mkpath(out);
            double seconds = 0;
            for (const QString &folder : std::as_const(folders)) {
                // The loop's time is the sum of the eight runs, leaving out the benchmark's own
                // work between them.
                const Measured m = Run(program, {"--join", "--format", "m4b", "--output", out, folder});
                if (m.status != 0)
                    Die(QStringLiteral("a join failed"));
                seconds += m.seconds;
                loopPeak = std::max(loopPeak, m.peakKb);
            }
            return seconds;
        };
        double s = 0, l = 0;
        // Even rounds start with the shelf, odd ones with the loop, so warm caches favour neither
        // side over the rounds.
        if (r % 2 == 0) {
            s = runShelf();
            l = runLoop();
        } else {
            l = runLoop();
            s = runShelf();
        }
        // A ratio above 1 means the shelf was faster.
        std::printf("round %d: shelf %.2f s, one by one %.2f s: %.2fx\n", r + 1, s, l, l / s);
        shelfTotal += s;
        loopTotal += l;
    }
    // The ratio of the totals equals the ratio of the means; peaks are shown in MB as kB / 1024.
    std::printf("shelf of 8: %.2f s against %.2f s one by one: %.2fx faster; peak memory %lld MB (shelf), %lld MB "
                "(one join)\n",
                shelfTotal / rounds, loopTotal / rounds, loopTotal / shelfTotal, shelfPeak / 1024, loopPeak / 1024);

    // A tiny count of 0 skips the second part.
    if (tiny > 0) {
        const QString small = dir.filePath(QStringLiteral("tiny"));
        const QString first = dir.filePath(QStringLiteral("t.m4a"));
        // One 1-second AAC file is encoded once and copied three times into each book, which
        // avoids encoding again per book.
        Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=500:duration=1", "-c:a", "aac", first});
        for (int b = 0; b < tiny; ++b) {
            // Names are padded to three digits (Tiny 001, Tiny 002), so up to 999 folders sort in
            // order.
            const QString folder = QDir(small).filePath(QStringLiteral("Tiny %1").arg(b + 1, 3, 10, QLatin1Char('0')));
            QDir().mkpath(folder);
            for (int c = 1; c <= 3; ++c)
                QFile::copy(first, QDir(folder).filePath(QStringLiteral("%1.m4a").arg(c)));
        }
        const QString out = dir.filePath(QStringLiteral("tiny-out"));
        // The tree's memory at each tenth of the books made.
        QList<qint64> byTenth(10, 0);
        int checks = 0;
        const Measured m = Run(program, {"--books", small, "--output", out}, [&](qint64 kb) {
            // Only every 25th sample, about every half second, scans the output, as a recursive
            // count costs far more than a memory sample.
            if (++checks % 25 != 0)
                return;
            const int made = CountFiles(out, QStringLiteral("*.m4b"));
            // The share made picks the slot: with 500 books and 137 made, 1370 / 500 = 2; all 500
            // made gives 10, held to the last slot, 9.
            const int tenth = std::min(9, made * 10 / tiny);
            // Each slot keeps its largest sample; a slot that no check reaches stays 0.
            byTenth[tenth] = std::max(byTenth[tenth], kb);
        });
        const int made = CountFiles(out, QStringLiteral("*.m4b"));
        std::printf("shelf of %d tiny books: %d made in %.1f s (exit %d); peak memory %lld MB; by tenths made (MB):",
                    tiny, made, m.seconds, m.status, m.peakKb / 1024);
        for (const qint64 kb : std::as_const(byTenth))
            std::printf(" %lld", kb / 1024);
        std::printf("\n");
        // Unlike the first part, a short or failed tiny shelf still prints its figures before
        // returning 1.
        if (made != tiny || m.status != 0)
            return 1;
    }
    return 0;
}
