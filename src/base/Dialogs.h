#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
struct BookDetailsForm;
struct ChapterShape;

// Where a file dialog opens: a folder and one of its filters.
struct FilePlace
{
    QString folder;
    QString filter;
};

// Every modal interaction of the program goes through this interface, so that
// tests can script the answers and record what was shown. Texts are passed on
// exactly as the program composed them (CR LF and lone CRs included).
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Plain message box: OK only, no icon.
    virtual void message(const QString &text, const QString &title) = 0;
    // Message box with the warning icon and OK only (the error report, failed joins).
    virtual void warning(const QString &text, const QString &title) = 0;
    // Yes/No question without icon; true for Yes.
    virtual bool question(const QString &text, const QString &title) = 0;
    // A question whose buttons say what they do: yes or no; no is the
    // default (Enter and Escape), so a hasty answer changes nothing.
    virtual bool confirm(const QString &text, const QString &title, const QString &yes, const QString &no) = 0;
    // A question with buttons of its own: the index of the button pressed;
    // Enter presses defaultButton, Escape (or closing the box) escapeButton.
    virtual int choose(const QString &text, const QString &title, const QStringList &buttons, int defaultButton,
                       int escapeButton) = 0;
    // One-line text prompt with OK and Cancel: the text as the user left
    // it (empty too), nothing on Cancel.
    virtual std::optional<QString> textInput(const QString &title, const QString &prompt, const QString &initial) = 0;
    // Multi-selection file-open dialog; full paths in the dialog's order, empty
    // on Cancel. filters are ";;"-separated ("Name (*.a *.b)"); the dialog
    // opens in place.folder with place.filter chosen (the first filter when
    // that is not one of them), and a pick leaves its folder and filter there.
    virtual QStringList openFiles(QWidget *owner, const QString &title, const QString &filters, FilePlace &place) = 0;
    // Folder picker opened at startFolder; "" on Cancel.
    virtual QString browseForFolder(QWidget *owner, const QString &title, const QString &startFolder) = 0;
    // File-save dialog opened at suggested (a path), asking before it
    // replaces a file; filters as for openFiles. The path chosen, "" on
    // Cancel.
    virtual QString saveFile(QWidget *owner, const QString &title, const QString &filters,
                             const QString &suggested) = 0;
    // How to find a book's chapters: at its silences (how.source Silences,
    // with how.silence) or every so many minutes (Every, how.intervalMs);
    // opens with how as given. True on OK, with how as the user left it.
    virtual bool findChapters(QWidget *owner, ChapterShape &how) = 0;
    // The "Book Details" dialog: the user edits form.details (seeing what
    // the inputs suggest, their covers and the chapters); true on OK, with
    // form.details as the user left it.
    virtual bool bookDetails(QWidget *owner, BookDetailsForm &form) = 0;
};

// A message's text as shown on screen or a console: CR LF and lone CRs
// become line breaks.
QString DisplayText(const QString &text);
