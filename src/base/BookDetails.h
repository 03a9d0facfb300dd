#pragma once

#include "base/ChapterList.h"
#include "base/ChapterSplit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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

// Where a book's chapters come from.
enum class ChapterSource {
    Inputs,   // the inputs' own chapters, one for each input that has none
    Files,    // one chapter per input, whatever chapters the inputs hold
    ByTitle,  // one per input, neighbours whose titles are alike but for a
              // part number ("Chapter 3 (1/4)", "Chapter 3 (2/4)") merged
    Given,    // ChapterShape::chapters, as the user shaped them
    ListFile, // a chapter list or CUE sheet, read and placed at the join
    Silences, // at the middles of the silences in the joined audio
    Every,    // every ChapterShape::intervalMs from the book's start
};

// The chapters the user asked for, where they are not the inputs' own.
struct ChapterShape
{
    ChapterSource source = ChapterSource::Inputs;
    // Given: in milliseconds from the book's start. A start on an input's
    // first millisecond is placed on the input's first sample.
    QList<Chapter> chapters;
    // ListFile: the list's path.
    QString listFile;
    // Silences: what counts as one.
    SilenceDetection silence;
    // Every: the chapters' length.
    qint64 intervalMs = 0;
    // Where the made book's chapters are also written, as a chapter list (a
    // CUE sheet when it ends in .cue); "" for nowhere.
    QString saveTo;

    bool operator==(const ChapterShape &other) const;
    bool operator!=(const ChapterShape &other) const { return !(*this == other); }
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
    // Chapters other than the inputs': the shape wins over chaptersFromFiles
    // unless its source is Inputs.
    ChapterShape chapterShape;

    // Every text field (as BookFields() lists them) and the rest alike.
    bool operator==(const BookDetails &other) const;
    bool operator!=(const BookDetails &other) const { return !(*this == other); }
};

// The silences the Book Details dialog looked for in the book: found, or
// why not (problem), or none because the search was stopped.
struct SilencesFound
{
    QList<Silence> silences;
    bool stopped = false;
    QString problem;
};
// Looks for silences in the book's inputs joined; stop() is asked often and
// ends the search when true.
using SilenceSearchFunction =
    std::function<SilencesFound(const SilenceDetection &detection, const std::function<bool()> &stop)>;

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
    // Where each of chapters and of fileChapters starts, in milliseconds
    // from the book's start; -1 after an input whose length is not known.
    QList<qint64> chapterStartsMs;
    QList<qint64> fileChapterStartsMs;
    // Where each input starts in the book, and the book's length: lists of
    // chapters are placed on them. -1 where not known.
    QList<qint64> inputStartsMs;
    qint64 bookMs = -1;
    // Why some lengths are not known ("" when all are): what the chapters'
    // times cannot be shaped for.
    QString unmeasured;
    // Looks for the book's silences; empty where it cannot.
    SilenceSearchFunction findSilences;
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
