// The yardstick: a bare Qt window of the main window's size. Built twice: plain,
// and (STARTUP_LINK_PROGRAM) linked with everything the program links.
#include "startup_probe.h"

#ifdef STARTUP_LINK_PROGRAM
#include "window/LoadSequence.h"
// Referenced, never called: pulls the window's code and its libraries in.
void (*volatile g_keepProgram)(const LoadTarget &) = &RunLoadSequence;
#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(536, 380);
    StartupProbe probe(window);
    window.show();
    return app.exec();
}
