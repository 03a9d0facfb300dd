#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A chapter's title as the user typed it, kept with the chapter's file: it
// follows the file when the list is reordered and goes with it. A file
// listed more than once is told apart by its place among its copies (the
// first copy, the second...), in the list's order.
struct EditedChapterTitle
{
    QString path;       // the input file, made absolute
    int occurrence = 0; // 0 for the file's first copy in the list, 1 for its second...
    int chapter = 0;    // the file's own chapter (1, 2...), or 0 for the whole file as one
    QString title;

    bool samePlace(const EditedChapterTitle &other) const
    {
        return path == other.path && occurrence == other.occurrence && chapter == other.chapter;
    }
    bool operator==(const EditedChapterTitle &other) const { return samePlace(other) && title == other.title; }
};

// What the user tells about an audiobook: the output's tags, its cover and
// the chapters' titles. A blank field takes the first input's tag (title and
// artist as before); the user's values win. The text fields are the rows of
// BookFields(): their tags, their place in the dialog and their option.
struct BookDetails
{
    QString title;
    QString author;
    QString narrator;
    QString year;
    QString genre;
    QString comment;
    // A JPEG or PNG file, or an input whose cover is taken; "" for the first
    // input's cover, else the picture in the book's folder, if there is one.
    QString coverFile;
    // One chapter per input, whatever chapters the inputs hold.
    bool chaptersFromFiles = false;
    // Only the titles the user edited; every other chapter takes its file's
    // own title, wherever the file is in the list.
    QList<EditedChapterTitle> chapterTitles;

    // Every text field (as BookFields() lists them) and the rest alike.
    bool operator==(const BookDetails &other) const;
    bool operator!=(const BookDetails &other) const { return !(*this == other); }
};

// What the Book Details dialog edits: the user's details, and what the
// inputs suggest for them and for the chapters.
struct BookDetailsForm
{
    BookDetails details;
    // The first input's tags, shown where the user left a field blank.
    BookDetails suggested;
    // The chapters the inputs give (with the user's titles where set).
    QStringList chapters;
    // The chapters one per input (for the "one chapter per file" choice).
    QStringList fileChapters;
    // Where each of chapters and of fileChapters comes from (their titles
    // as the files give them), for the user's titles to follow.
    QList<EditedChapterTitle> chapterPlaces;
    QList<EditedChapterTitle> fileChapterPlaces;
    // The first input: its cover is the one taken when the user chooses none.
    QString firstFile;
    // Pictures to choose the cover from: each input's cover, by its path.
    struct Cover
    {
        QString path;
        QByteArray picture;
    };
    QList<Cover> inputCovers;
    // The picture in the book's folder named as covers are (FolderCover),
    // taken when the user chooses none and the first input has none; "".
    QString folderCover;
};
