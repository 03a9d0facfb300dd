// Prints how long "Add All AAC File(s) In Folder" takes on a tree of 20,000
// files in 2,000 folders, next to `find DIR -type f` on the same tree, the
// longest time the window went without handling events meanwhile, and how long
// appending 100,000 items to the job list takes.
#include "support/WindowFixture.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTopFolders = 20;
constexpr int kSubfoldersEach = 99; // 20 + 20 * 99 = 2,000 folders
constexpr int kFilesEach = 10;      // 20,000 files
constexpr int kRuns = 5;
constexpr int kAppendCount = 100000;

int MakeTree(const QString &root)
{
    int files = 0;
    auto fill = [&](const QString &folder) {
        QDir().mkpath(folder);
        for (int f = 1; f <= kFilesEach; ++f) {
            QFile file(folder + QStringLiteral("/track%1.aac").arg(f, 2, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot create %s", qPrintable(file.fileName()));
            ++files;
        }
    };
    for (int t = 1; t <= kTopFolders; ++t) {
        const QString top = root + QStringLiteral("/disc%1").arg(t);
        fill(top);
        for (int s = 1; s <= kSubfoldersEach; ++s)
            fill(top + QStringLiteral("/part%1").arg(s));
    }
    return files;
}

double Milliseconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// `find root -type f`, process start included.
double TimeFind(const QString &root, int &found)
{
    QProcess find;
    QElapsedTimer timer;
    timer.start();
    find.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f")});
    if (!find.waitForFinished(-1) || find.exitCode() != 0)
        qFatal("find failed");
    const double elapsed = Milliseconds(timer);
    found = int(find.readAllStandardOutput().count('\n'));
    return elapsed;
}

struct Figures
{
    double find = 1e300;
    int found = 0;
    double add = 1e300;
    double longestGap = 0; // without handling events, over all runs
    qsizetype items = 0;
};

// Best of kRuns each; find and the folder add take turns, so that a busy
// machine slows both alike.
Figures TimeFindAndFolderAdd(WindowFixture &window, const QString &root)
{
    ScriptedDialogs &dialogs = window.dialogs;
    Form1 &form = window.form;
    Figures figures;
    // Fires whenever the event loop gets a turn, so the gaps between firings are
    // the stretches in which the window could not respond.
    QElapsedTimer sinceTurn;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        figures.longestGap = std::max(figures.longestGap, Milliseconds(sinceTurn));
        sinceTurn.start();
    });
    for (int run = 0; run < kRuns; ++run) {
        figures.find = std::min(figures.find, TimeFind(root, figures.found));
        window.list().clear();
        QApplication::processEvents();
        dialogs.textAnswers << QStringLiteral("aac");
        dialogs.folderAnswers << root;
        turns.start();
        QElapsedTimer timer;
        timer.start();
        sinceTurn.start();
        form.PushButton4_Click();
        const double elapsed = Milliseconds(timer);
        figures.longestGap = std::max(figures.longestGap, Milliseconds(sinceTurn));
        turns.stop();
        figures.add = std::min(figures.add, elapsed);
        figures.items = window.list().count();
    }
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString root = TestEnv::tempDir() + QStringLiteral("/tree");

    QElapsedTimer timer;
    timer.start();
    const int files = MakeTree(root);
    std::printf("tree: %d files in %d folders, made in %.0f ms\n", files, kTopFolders * (1 + kSubfoldersEach),
                Milliseconds(timer));

    WindowFixture window;
    Form1 &form = window.form;
    form.show();
    QApplication::processEvents();
    const Figures run = TimeFindAndFolderAdd(window, root);
    std::printf("find DIR -type f: %.1f ms (%d files; best of %d)\n", run.find, run.found, kRuns);
    std::printf("folder add: %.1f ms (%lld items; best of %d) = %.2f times find\n", run.add,
                static_cast<long long>(run.items), kRuns, run.add / run.find);
    std::printf("folder add: longest time without handling events: %.2f ms\n", run.longestGap);

    QStringList items;
    items.reserve(kAppendCount);
    for (int i = 0; i < kAppendCount; ++i)
        items << QStringLiteral("/music/library/album %1/track %2.aac").arg(i / 20).arg(i % 20);

    window.list().clear();
    QApplication::processEvents();
    timer.start();
    window.list().append(items);
    const double batchMs = Milliseconds(timer);
    QApplication::processEvents(); // lay out and paint the full list
    const double shownMs = Milliseconds(timer);
    std::printf("append %d items at once: %.1f ms, shown after %.1f ms\n", kAppendCount, batchMs, shownMs);

    window.list().clear();
    QApplication::processEvents();
    timer.start();
    for (const QString &item : std::as_const(items))
        window.list().append(item);
    const double singleMs = Milliseconds(timer);
    QApplication::processEvents();
    std::printf("append %d items one by one: %.1f ms, shown after %.1f ms\n", kAppendCount, singleMs,
                Milliseconds(timer));

    QDir(root).removeRecursively();
    return 0;
}
