#include "app/Dialogs.h"
#include "app/Form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marrowtune"));
    QApplication::setApplicationVersion(QStringLiteral(MARROWTUNE_VERSION));

    QtDialogs dialogs;
    Form1 form(dialogs);
    form.Form_Load();
    form.show();
    return app.exec();
}
