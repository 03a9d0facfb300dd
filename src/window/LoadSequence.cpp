#include "window/LoadSequence.h"

#include "base/AppError.h"
#include "base/AppInfo.h"
#include "base/Environment.h"
#include "base/FileHelpers.h"
#include "base/Settings.h"
#include "window/Skin.h"
#include "base/StepTrap.h"
#include "joblist/JobListModel.h"
#include "window/JobListView.h"
#include "joblist/SampleFiles.h"
#include "window/Twips.h"
#include "window/Form1Location.h"
#include "window/HomePageOpener.h"

#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardPaths>

QString GetDesktopFolder()
{
    // A fresh account or a server has no desktop folder: the output then goes
    // to the home folder rather than to a folder that is not there.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || !IsFolder(folder))
        folder = QDir::homePath();
    if (folder.isEmpty())
        throw AppError(QStringLiteral("The desktop folder cannot be found"), AppError::PathNotFound);
    return NormalizePath(QDir::toNativeSeparators(folder) + PathSeparator());
}

void RunLoadSequence(const LoadTarget &target)
{
    QWidget &form = target.window;
    StepTrap trap(target.dialogs, Form1Location(QStringLiteral("Form_Load")));

    trap.run(100, [&] { ApplySkin(form, SkinFilePath(target.environment)); });

    const QString pointerFile = target.environment.applicationFile(QStringLiteral("HAND-M.CUR"));
    if (trap.test(104, [&] { return FileExistsByDate(pointerFile); }))
        trap.run(106, [&] { target.setPointerPicture(LoadPointerPicture(pointerFile)); });

    trap.run(108, [&] { MaybeOpenHomePage(target.environment); });
    trap.run(108, [&] {
        // Recorded once; again when the copy that recorded it was removed
        // (its samples gone), so that this copy's own are loaded.
        if (Setting::snapshot.get(QString()).isEmpty() || !RecordedSamplesRemain())
            RecordSamples(target.environment, target.life);
    });

    trap.run(126, [&] { form.setWindowTitle(QString::fromLatin1(kProductName)); });
    trap.run(126, [&] {
        form.setWindowIcon(ApplicationIcon());
        // Lets desktop shells match the window with the installed entry and icon.
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    });
    trap.run(126, [&] { SetApplicationTitle(); });
    trap.run(128, [&] { target.list.setHeaderText(QStringLiteral(" AAC File(s)")); });
    trap.run(132, [&] {
        const QString fallback = GetDesktopFolder();
        target.outputField.setText(Setting::outputFolder.get(fallback));
    });
}
