#include "app/Dialogs.h"
#include "app/FileHelpers.h"
#include "app/Form1.h"
#include "joblist/DropHandler.h"
#include "join/JoinCli.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (IsCommandLineRun(arguments)) {
        // No window, so no display is needed.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Marrowtune"));
        QCoreApplication::setApplicationVersion(QStringLiteral(MARROWTUNE_VERSION));
        return RunCommandLine(arguments);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marrowtune"));
    QApplication::setApplicationVersion(QStringLiteral(MARROWTUNE_VERSION));

    QtDialogs dialogs;
    Form1 form(dialogs);
    // Closing the window ends the program at once, also while a command waits
    // in one of its yields (a folder walk, a join, the sample cipher): every
    // setting is already on disk, and a running encoder goes on by itself.
    QObject::connect(&form, &Form1::closing, [] {
        if (YieldDepth() > 0) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
    });
    form.Form_Load();
    form.show();
    // Files and folders given at start-up ("Open With") are added as if dropped.
    form.dropHandler().dropArguments(QCoreApplication::arguments().mid(1));
    return app.exec();
}
