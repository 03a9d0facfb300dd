#include "app/JoinCli.h"
#include "app/SingleInstance.h"
#include "base/Console.h"
#include "base/ProgramLife.h"
#include "joblist/DropPaths.h"
#include "join/JoinWorkspace.h"
#include "window/DesktopEnvironment.h"
#include "window/MainWindow.h"
#include "window/QtDialogs.h"

#include "marrowtune_config.h"

#include <QApplication>

namespace {

int Run(int argc, char *argv[])
{
    const QStringList arguments = ProgramArguments(argc, argv);
    if (IsCommandLineRun(arguments)) {
        // No window, so no display is needed.
        UseParentConsole();
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Marrowtune"));
        QCoreApplication::setApplicationVersion(QStringLiteral(MARROWTUNE_VERSION));
        return RunCommandLine(arguments);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marrowtune"));
    QApplication::setApplicationVersion(QStringLiteral(MARROWTUNE_VERSION));
    // A window is open already: it takes this start's files (made whole
    // here, where they were named; Qt's own options left out) and this
    // start ends.
    SingleInstance instance;
    const QStringList startPaths = ArgumentPaths(QCoreApplication::arguments().mid(1));
    bool first = instance.claim();
    if (!first && instance.handOver(startPaths))
        return 0;
    // The other did not take them (it is ending, or hangs): this start opens
    // its own window, the first again if the other has gone meanwhile.
    first = first || instance.claim();
    // The window's close button is not the only way out: quitting through
    // the program's life, never through the last window closing, leaves the
    // decision to one place.
    QApplication::setQuitOnLastWindowClosed(false);

    ProgramLife life;
    // A session that ends sends a termination signal: it closes the window
    // as the close button does.
    life.handleTerminationSignals();
    QtDialogs dialogs;
    DesktopEnvironment environment;
    MainWindow window(dialogs, environment, life);
    QObject::connect(&life, &ProgramLife::endingStarted, &window, &QWidget::hide);
    window.load();
    if (life.ending())
        return 0;
    window.show();
    // Later starts hand their files over from now on, also while a question
    // about this start's own files waits for its answer.
    if (first) {
        QObject::connect(&instance, &SingleInstance::pathsArrived, &window, &MainWindow::addLaterStartPaths);
        instance.listen();
        // What a join killed with its program left (its folder in TEMP, the
        // hidden output beside the book) goes now, not at the next join.
        RemoveDeadJoins();
    }
    // Files and folders given at start-up ("Open With") are added as if
    // dropped.
    window.addStartupArguments(startPaths);
    if (life.ending())
        return 0;
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Everything of the run is gone and written by now.
    EndProcess(Run(argc, argv));
}
