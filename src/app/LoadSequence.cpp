#include "app/LoadSequence.h"

#include "app/AppError.h"
#include "app/AppInfo.h"
#include "app/FileHelpers.h"
#include "app/Form1.h"
#include "app/Settings.h"
#include "app/StepTrap.h"
#include "joblist/JobListModel.h"
#include "joblist/JobListView.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardPaths>

QString GetDesktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        throw AppError(QStringLiteral("The desktop folder cannot be found"), AppError::PathNotFound);
    return NormalizePath(desktop + PathSeparator());
}

void RunLoadSequence(Form1 &form)
{
    StepTrap trap(form.dialogs(), Form1Location(QStringLiteral("Form_Load")));

    trap.run(126, [&] { form.setWindowTitle(QString::fromLatin1(kProductName)); });
    trap.run(126, [&] { SetApplicationTitle(); });
    trap.run(128, [&] { form.jobList().setHeaderText(QStringLiteral(" AAC File(s)")); });
    trap.run(130, [&] { form.listView().header()->resizeSection(0, Twips(6500, &form)); });
    trap.run(132, [&] {
        const QString fallback = GetDesktopFolder();
        form.outputField().setText(ReadSetting(QStringLiteral("Text1"), fallback));
    });
}
