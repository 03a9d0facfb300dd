#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Chapters the user gives as text: a chapter list ("0:12:30.500 Title" a
// line, or the CHAPTER01=/CHAPTER01NAME= pairs) or a CUE sheet; read, placed
// on the book and checked, and written back for other programs. No widgets,
// no processes: the Book Details dialog, the join and the command line call
// these.

// One chapter of the book: where it starts, in milliseconds from the book's
// start, and its title.
struct Chapter
{
    qint64 startMs = 0;
    QString title;

    bool operator==(const Chapter &other) const { return startMs == other.startMs && title == other.title; }
    bool operator!=(const Chapter &other) const { return !(*this == other); }
};

// A chapter as the text gives it, before it is placed on the book.
struct ChapterEntry
{
    // From the start of its file (a CUE sheet's FILE), or of the book.
    qint64 startMs = 0;
    QString title;
    // The CUE sheet's FILE it follows, 0 for the first; -1 for the book.
    int file = -1;
    // The line that gives it (1 for the first), for messages.
    int line = 0;
};

// The forms a chapter list comes in.
enum class ChapterListForm {
    Times,    // "HH:MM:SS.mmm Title" a line
    Numbered, // CHAPTER01=00:00:00.000 and CHAPTER01NAME=Title
    Cue,      // a CUE sheet: FILE, TRACK, TITLE, INDEX 01
};

// What reading a chapter list found.
struct ChapterListRead
{
    ChapterListForm form = ChapterListForm::Times;
    QList<ChapterEntry> entries;
    // The CUE sheet's own TITLE (the album's, not a chapter's), "" for none.
    QString bookTitle;
    // A CUE sheet's FILE entries, in order: the name and the line.
    struct File
    {
        QString name;
        int line = 0;
    };
    QList<File> files;
    // The lines that cannot be read: "line 4: ...".
    QStringList problems;
};

// Reads a chapter list from its file's bytes (UTF-8, with or without a byte
// order mark; LF or CRLF line ends), its form told by its first line that
// is neither blank nor a "#" comment.
ChapterListRead ReadChapterList(const QByteArray &bytes);

// The chapters of a list placed on a book, and what is wrong with the list.
// Any problem refuses the whole list: nothing is dropped or reordered.
struct PlacedChapters
{
    QList<Chapter> chapters;
    QStringList problems;

    bool ok() const { return problems.isEmpty(); }
};

// Places what was read on a book whose inputs start at inputStartsMs (the
// first at 0, in the book's order) and which is bookMs long. A CUE sheet's
// first FILE is the first input, its second the second...: a track starts
// where its file starts in the book, plus its INDEX 01. The problems are
// those of reading and those of placing: times at or past the book's end,
// times out of order or repeated, a FILE beyond the inputs, a track past
// the end of its file, a list without chapters.
PlacedChapters PlaceChapters(const ChapterListRead &read, const QList<qint64> &inputStartsMs, qint64 bookMs);

// The chapters as a chapter list: "HH:MM:SS.mmm Title" a line, exact to the
// millisecond, UTF-8 with LF line ends.
QByteArray WriteChapterList(const QList<Chapter> &chapters);
// The chapters as a CUE sheet over one file, bookFileName (the book's name
// without its folder), a TRACK with its TITLE and INDEX 01 per chapter.
QByteArray WriteCueSheet(const QList<Chapter> &chapters, const QString &bookFileName);

// A time as messages show it: "1:12:00.000", "0:04:05.250".
QString ChapterClock(qint64 ms);
// A time as a user types it, in milliseconds: a clock ("1:02:03.5",
// "4:05") or seconds ("245", "245.25"); nothing when it is neither.
std::optional<qint64> ParseChapterTime(const QString &text);
// The title of the book's nth chapter (1 for the first) where nothing names
// it: "Chapter 3".
QString NumberedChapterTitle(int number);
