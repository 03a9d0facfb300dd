#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the user tells about an audiobook: the output's tags, its cover and
// the chapters' titles. A blank field takes the first input's tag (title and
// artist as before); the user's values win.
struct BookDetails
{
    QString title;
    QString author;   // the artist and album artist
    QString narrator; // the composer, where audiobook players look for it
    QString year;
    QString genre; // blank: "Audiobook"
    QString comment;
    // A JPEG or PNG file, or an input whose cover is taken; "" for the first
    // input's cover, if it has one.
    QString coverFile;
    // One chapter per input, whatever chapters the inputs hold.
    bool chaptersFromFiles = false;
    // Chapter titles the user edited, in the output's order; applied only
    // while the inputs give that many chapters (the list may have changed).
    QStringList chapterTitles;

    bool operator==(const BookDetails &other) const
    {
        return title == other.title && author == other.author && narrator == other.narrator && year == other.year
            && genre == other.genre && comment == other.comment && coverFile == other.coverFile
            && chaptersFromFiles == other.chaptersFromFiles && chapterTitles == other.chapterTitles;
    }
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
    // The first input: its cover is the one taken when the user chooses none.
    QString firstFile;
    // Pictures to choose the cover from: each input's cover, by its path.
    struct Cover
    {
        QString path;
        QByteArray picture;
    };
    QList<Cover> inputCovers;
};
