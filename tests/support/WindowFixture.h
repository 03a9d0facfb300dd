#pragma once

#include "base/ProgramLife.h"
#include "joblist/JobListModel.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedEnvironment.h"
#include "window/Form1.h"
#include "window/JobListView.h"
#include "window/JoinCommand.h"
#include "window/ProgressBar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The real main window with scripted dialogs and environment, as tests drive
// it. Controls are reached by their object names, as a user finds them by
// their captions.
struct WindowFixture
{
    WindowFixture() : WindowFixture(ownDialogs) {}
    // With dialogs that outlive the window (a test that looks at them after).
    explicit WindowFixture(ScriptedDialogs &scripted) : dialogs(scripted), form(scripted, environment, life) {}
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    ScriptedDialogs ownDialogs;
    ScriptedDialogs &dialogs;
    ScriptedEnvironment environment;
    ProgramLife life;
    Form1 form;

    JobListModel &list() const { return *form.findChild<JobListModel *>(); }
    JobListView &listView() const { return *form.findChild<JobListView *>(QStringLiteral("ListView1")); }
    QLineEdit &outputField() const { return *form.findChild<QLineEdit *>(QStringLiteral("Text1")); }
    ProgressBar &progressBar() const { return *form.findChild<ProgressBar *>(QStringLiteral("ProgressBar1")); }
    JoinCommand &joinCommand() const { return *form.findChild<JoinCommand *>(); }
    QPushButton &button(const char *objectName) const
    {
        return *form.findChild<QPushButton *>(QString::fromLatin1(objectName));
    }
    // A mouse click on a button, as the user gives it.
    void click(const char *objectName) const { QTest::mouseClick(&button(objectName), Qt::LeftButton); }

    // Fills the list with texts, replacing what it held.
    void setItems(const QStringList &items) const
    {
        list().clear();
        list().append(items);
    }
};
