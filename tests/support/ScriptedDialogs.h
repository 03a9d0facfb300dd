#pragma once

#include "base/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

// Dialogs for tests: answers come from queues filled by the test, and every
// dialog shown is recorded with its kind, title and exact text.
class ScriptedDialogs : public Dialogs
{
public:
    enum Kind { Message, Warning, Question, TextInput, OpenFiles, BrowseFolder };

    struct Shown
    {
        Kind kind;
        QString title;
        QString text;   // message, question or prompt text; the start folder for pickers
        QString extra;  // initial text of a prompt; the filter of a file dialog; "yes|no" of a confirm
    };

    void message(const QString &text, const QString &title) override;
    void warning(const QString &text, const QString &title) override;
    bool question(const QString &text, const QString &title) override;
    bool confirm(const QString &text, const QString &title, const QString &yes, const QString &no) override;
    QString textInput(const QString &title, const QString &prompt, const QString &initial) override;
    QStringList openFiles(QWidget *owner, const QString &title, const QString &filter) override;
    QString browseForFolder(QWidget *owner, const QString &title, const QString &startFolder) override;

    QQueue<bool> questionAnswers;       // default: No
    QQueue<QString> textAnswers;        // default: "" (Cancel)
    QQueue<QStringList> fileAnswers;    // default: none (Cancel)
    QQueue<QString> folderAnswers;      // default: "" (Cancel)

    // Runs while a dialog is "open", for tests that act meanwhile.
    std::function<void(const Shown &)> onShow;

    QList<Shown> shown;

    QList<Shown> ofKind(Kind kind) const;
    QStringList texts(Kind kind) const;
    // The error reports shown so far (warning boxes titled "Application Error").
    QStringList errorReports() const;
    void clear() { shown.clear(); }

private:
    void record(Kind kind, const QString &title, const QString &text, const QString &extra = QString());
};
