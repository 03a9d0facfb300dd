// The program's own start: the same steps as its main(), with the build
// tree as the application folder.
#include "startup_probe.h"

#include "base/ProgramLife.h"
#include "window/DesktopEnvironment.h"
#include "window/Form1.h"
#include "window/MainWindow.h"
#include "window/QtDialogs.h"

namespace {
// The build tree is the application folder.
class BuildTreeEnvironment : public DesktopEnvironment
{
public:
    QString applicationFolder() const override { return QStringLiteral(MARROWTUNE_BUILD_DIR); }
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marrowtune"));
    QtDialogs dialogs;
    BuildTreeEnvironment environment;
    ProgramLife life;
    MainWindow window(dialogs, environment, life);
    StartupProbe probe(window);
    window.form().Form_Load();
    window.show();
    return app.exec();
}
