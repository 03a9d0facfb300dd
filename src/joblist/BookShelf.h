#pragma once

#include "joblist/SkippedFiles.h"

#include <QList>
#include <QString>
#include <QStringList>

class Dialogs;
class ProgramLife;

// One book of a shelf: a folder that holds audio, with its discs.
struct ShelfBook
{
    QString folder;    // the book's folder, absolute, without a trailing separator
    QString name;      // its name: the book's title when the tags give none
    QStringList files; // its audio, in the order it is heard
};

// The books below a folder, and what the folder rules left out.
struct Shelf
{
    QList<ShelfBook> books;
    SkippedFiles skipped;
};

// True for a folder name that says it is one disc or part of a book: "CD1",
// "cd 2", "Disc 3", "Disk_4", "Part 5", "Part 6 - The Return", in any case
// and spacing.
bool IsDiscFolderName(const QString &name);

// Every book below root (root too): each folder that holds audio, taken by
// the folder rules of a drop, is one; a sub-folder named as a disc or part
// (IsDiscFolderName) belongs to the book of its folder, after the folder's own
// files, discs in natural order. Books come in natural order of their paths.
// Folders that cannot be read are reported through the error report with
// location and left out; a program that starts ending stops the search.
Shelf FindBooks(Dialogs &dialogs, ProgramLife &life, const QString &root, const QString &location,
                const OwnOutputTest &isOwnOutput = {});
