#pragma once

#include "base/BookDetails.h"
#include "base/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Dialogs for tests: answers come from queues filled by the test, and every
// dialog shown is recorded with its kind, title and exact text.
class ScriptedDialogs : public Dialogs
{
public:
    enum Kind {
        Message,
        Warning,
        Question,
        Choice,
        TextInput,
        OpenFiles,
        BrowseFolder,
        SaveFile,
        FindChapters,
        BookDetailsKind
    };

    struct Shown
    {
        Kind kind;
        QString title;
        QString text; // message, question or prompt text; the start folder for pickers
        // initial text of a prompt; the filters of a file dialog; "yes|no" of a
        // confirm; the buttons of a choice, "|"-separated, the default one in brackets
        QString extra;
        QString filter; // the filter a file dialog opened with
    };

    void message(const QString &text, const QString &title) override;
    void warning(const QString &text, const QString &title) override;
    bool question(const QString &text, const QString &title) override;
    bool confirm(const QString &text, const QString &title, const QString &yes, const QString &no) override;
    int choose(const QString &text, const QString &title, const QStringList &buttons, int defaultButton,
               int escapeButton) override;
    std::optional<QString> textInput(const QString &title, const QString &prompt, const QString &initial) override;
    QStringList openFiles(QWidget *owner, const QString &title, const QString &filters, FilePlace &place) override;
    QString browseForFolder(QWidget *owner, const QString &title, const QString &startFolder) override;
    // Recorded with the suggested path as its text and the filters as extra.
    QString saveFile(QWidget *owner, const QString &title, const QString &filters, const QString &suggested) override;
    // Recorded with "silences" or "every" (how it opened) as its text.
    bool findChapters(QWidget *owner, ChapterShape &how) override;
    // Recorded with the chapters' titles, "|"-separated, as its text.
    bool bookDetails(QWidget *owner, BookDetailsForm &form) override;

    QQueue<bool> questionAnswers;    // default: No
    QQueue<std::optional<QString>> textAnswers; // default: nothing (Cancel)
    QQueue<int> choiceAnswers;       // default: the escape button
    QQueue<QStringList> fileAnswers; // default: none (Cancel)
    QQueue<QString> filterAnswers;   // the filter a pick leaves chosen; default: the one it opened with
    QQueue<QString> folderAnswers;   // default: "" (Cancel)
    QQueue<QString> saveAnswers;     // default: "" (Cancel)
    // How the user asks for chapters to be found; default: Cancel.
    QQueue<ChapterShape> findAnswers;
    // What the user does in the Book Details dialog: edits the form and
    // returns true for OK; default: Cancel.
    QQueue<std::function<bool(BookDetailsForm &)>> bookAnswers;
    // The last Book Details form shown, as it was shown.
    std::optional<BookDetailsForm> lastBookForm;

    // Runs while a dialog is "open", for tests that act meanwhile.
    std::function<void(const Shown &)> onShow;

    QList<Shown> shown;

    QList<Shown> ofKind(Kind kind) const;
    QStringList texts(Kind kind) const;
    // The plain messages shown so far, with the "Done." box of a window's
    // join as its first part ("Done.", without the output's path).
    QStringList messages() const;
    // The error reports shown so far (warning boxes titled "Application Error").
    QStringList errorReports() const;
    void clear() { shown.clear(); }

private:
    void record(Kind kind, const QString &title, const QString &text, const QString &extra = QString(),
                const QString &filter = QString());
};
