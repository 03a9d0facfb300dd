// Start-up benchmark: the time from starting a process to its window being
// shown, for Marrowtune (first start, which records the samples, and a later
// start) and, in the same run, for a bare Qt window (plain, and linked with
// the program's libraries, which shows what linking alone costs).
// Usage: bench_startup [rounds]   (default 15; run under xvfb-run for X11 figures)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Series
{
    const char *name;
    std::vector<double> ms;
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double best() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
};

// Milliseconds from start() to the child's "shown" line; negative on failure.
double timeStart(const QString &program, const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, {});
    double shown = -1;
    while (child.waitForReadyRead(30000)) {
        if (child.readAll().contains("shown")) {
            shown = clock.nsecsElapsed() / 1e6;
            break;
        }
    }
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
    }
    return shown;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY"))
        && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default"));

    Series bare{"bare Qt window", {}};
    Series linked{"bare, Marrowtune's links", {}};
    Series first{"Marrowtune, first start", {}};
    Series later{"Marrowtune, later start", {}};
    // One untimed start of each warms the file cache.
    for (const char *program : {STARTUP_BARE, STARTUP_BARE_LINKED, STARTUP_FORM})
        timeStart(QString::fromLocal8Bit(program), env);
    for (int i = 0; i < rounds; ++i) {
        QTemporaryDir config; // a fresh settings store: the samples get recorded
        QProcessEnvironment fresh = env;
        fresh.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        for (auto [series, program, environment] :
             {std::tuple{&bare, STARTUP_BARE, env}, std::tuple{&linked, STARTUP_BARE_LINKED, env},
              std::tuple{&first, STARTUP_FORM, fresh}, std::tuple{&later, STARTUP_FORM, fresh}}) {
            const double ms = timeStart(QString::fromLocal8Bit(program), environment);
            if (ms < 0) {
                std::fprintf(stderr, "%s did not show its window\n", series->name);
                return 1;
            }
            series->ms.push_back(ms);
        }
    }

    std::printf("Start-up to window shown, %d rounds, platform %s\n", rounds, qPrintable(platform));
    std::printf("%-26s %10s %10s %8s %10s\n", "", "median ms", "best ms", "ratio", "vs linked");
    for (const Series *s : {&bare, &linked, &first, &later})
        std::printf("%-26s %10.1f %10.1f %8.2f %10.2f\n", s->name, s->median(), s->best(), s->median() / bare.median(),
                    s->median() / linked.median());
    std::printf("target: Marrowtune within 1.5 x the bare window\n");
    return 0;
}
