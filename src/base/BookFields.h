#pragma once

#include "base/BookDetails.h"

#include <QLatin1String>
#include <QList>
#include <QString>

// The book's text details (title, author, ...). Everything that differs
// between them is a column of one table, so the Book Details dialog, the
// suggestion from the first input's tags, the tags written into an MP4
// output, the command line and BookDetails' comparison all read the same row.
// The cover (a file, not a tag) and the chapters are not rows.
struct BookFieldInfo
{
    // The field's name, and its command-line option without the "--":
    // "--title TEXT" or "--title=TEXT".
    QLatin1String name;
    QString BookDetails::*member;
    // The first input's tags that suggest it, by their libav key, in order:
    // the first that is not blank is taken.
    QList<QLatin1String> readKeys;
    // The MP4 output's tags that carry it, in the order they are written.
    QList<QLatin1String> writtenKeys;
    // What an audiobook (an output with chapters) takes when neither the user
    // nor the first input gives one; "" for nothing.
    QLatin1String audiobookValue;
    QLatin1String label;      // the Book Details dialog's, with its mnemonic
    QLatin1String objectName; // that dialog's field
    bool multiLine;           // a field of several lines (a plain text edit)
    QLatin1String valueName;  // the option's value, as the help names it
    // What --help says of the option; see BookFieldHelp for the whole text.
    QLatin1String help;
};

// The rows, in the order the dialog shows them, the help lists them and the
// output's tags are written.
const QList<BookFieldInfo> &BookFields();
// The row of an option's name (without the "--"); nullptr for any other.
const BookFieldInfo *BookFieldByName(QStringView name);
// What --help says of a field's option, with what an audiobook takes where
// the field has that: "its genre (m4b: Audiobook when none is given)".
QString BookFieldHelp(const BookFieldInfo &field);
