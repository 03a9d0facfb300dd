#pragma once

#include <QString>
#include <QStringList>

class Dialogs;
class Form1;

// Item texts for dropped paths, in the order given: a file as given (whatever
// its type), a folder walked with every file in it and below it, of any
// extension, except names starting with "~" or ".". A path that cannot be
// examined (it vanished, say) or a folder whose files cannot be listed is
// reported through the error report with location, and the next path or
// folder is tried.
QStringList ExpandDroppedPaths(Dialogs &dialogs, const QStringList &paths, const QString &location);
QStringList ExpandDroppedPaths(Dialogs &dialogs, const QStringList &paths);

// Where drop failures are reported from: the list's drop handler.
QString DropLocation();

// Paths named on a command line, made absolute (relative to the current
// folder) so they still name the same files later; "file:" URLs are turned
// into paths. Empty arguments are left out.
QStringList ArgumentPaths(const QStringList &arguments);

// Files and folders dropped onto the job list, and those given at start-up.
class DropHandler
{
public:
    explicit DropHandler(Form1 &form) : m_form(form) {}

    // Appends each path's items before the next path is examined.
    void drop(const QStringList &paths);

    // Command-line arguments: appended after the load sequence by the drop rules.
    void dropArguments(const QStringList &arguments);

private:
    Form1 &m_form;
};
