// The program's own start: the same steps as its main(), with the build
// tree as the application folder.
#include "startup_probe.h"

#include "app/AppPaths.h"
#include "app/Dialogs.h"
#include "app/Form1.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marrowtune"));
    SetApplicationFolderOverride(QStringLiteral(MARROWTUNE_BUILD_DIR));
    QtDialogs dialogs;
    Form1 form(dialogs);
    StartupProbe probe(form);
    form.Form_Load();
    form.show();
    return app.exec();
}
