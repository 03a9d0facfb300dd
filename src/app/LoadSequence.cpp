/*
 * Runs Form1's start-up actions one after another, each inside a StepTrap that is bound to the
 * form's dialogs and to the "Form_Load" location and carries that action's step number. trap.run
 * executes an action, and trap.test evaluates a condition, so the pointer picture is loaded only
 * when its test comes back true. Several actions share step 108 or 126, so a report with one of
 * those numbers points to a group of actions rather than to a single one.
 */
#include "app/LoadSequence.h"

#include "app/AppError.h"
#include "app/AppInfo.h"
#include "app/AppPaths.h"
#include "app/FileHelpers.h"
#include "app/Form1.h"
#include "app/HomePage.h"
#include "app/Settings.h"
#include "app/Skin.h"
#include "app/StepTrap.h"
#include "joblist/JobListModel.h"
#include "joblist/JobListView.h"
#include "joblist/SampleFiles.h"

#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardPaths>

QString GetDesktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        throw AppError(QStringLiteral("The desktop folder cannot be found"), AppError::PathNotFound);
    // The separators are made native before PathSeparator() is appended, so the whole path uses
    // one kind of separator before NormalizePath sees it.
    return NormalizePath(QDir::toNativeSeparators(desktop) + PathSeparator());
}

void RunLoadSequence(Form1 &form)
{
    StepTrap trap(form.dialogs(), Form1Location(QStringLiteral("Form_Load")));

    trap.run(100, [&] { ApplySkin(form); });

    const QString pointerFile = ApplicationFile(QStringLiteral("HAND-M.CUR"));
    if (trap.test(104, [&] { return FileExistsByDate(pointerFile); }))
        trap.run(106, [&] { form.setMouseIcon(LoadPointerPicture(pointerFile)); });

    trap.run(108, [&] { MaybeOpenHomePage(); });
    // Samples are recorded when "Snapshot" is absent and also when it is stored as empty text,
    // because ReadSetting's default here is empty as well.
    trap.run(108, [&] {
        if (ReadSetting(QStringLiteral("Snapshot"), QString()).isEmpty())
            RecordSamples();
    });

    trap.run(126, [&] { form.setWindowTitle(QString::fromLatin1(kProductName)); });
    trap.run(126, [&] {
        form.setWindowIcon(ApplicationIcon());
        // Lets desktop shells match the window with the installed entry and icon.
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    });
    trap.run(126, [&] { SetApplicationTitle(); });
    trap.run(128, [&] { form.jobList().setHeaderText(QStringLiteral(" AAC File(s)")); });
    trap.run(130, [&] { form.listView().header()->resizeSection(0, Twips(6500, &form)); });
    trap.run(132, [&] {
        // The fallback is computed before the setting is read, so a desktop that cannot be
        // resolved throws inside step 132 even when "Text1" is stored.
        const QString fallback = GetDesktopFolder();
        form.outputField().setText(ReadSetting(QStringLiteral("Text1"), fallback));
    });
}
