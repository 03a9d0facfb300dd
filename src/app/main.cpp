#include "app/Dialogs.h"
#include "app/Form1.h"
#include "joblist/DropHandler.h"
#include "join/JoinCli.h"

#include <QApplication>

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
    form.Form_Load();
    form.show();
    // Files and folders given at start-up ("Open With") are added as if dropped.
    form.dropHandler().dropArguments(QCoreApplication::arguments().mid(1));
    // A folder walk yields, so the window may have been closed meanwhile; that
    // close could not end an event loop that was not running yet.
    if (!form.isVisible())
        return 0;
    return app.exec();
}
