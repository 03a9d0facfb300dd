#pragma once

#include "base/BookDetails.h"
#include "join/MediaProbe.h"

#include <QList>
#include <QString>
#include <QStringList>

// What an MP4 output says about the book: its tags, its chapters, its cover
// and its file's name, from the user's details, the inputs' own tags and
// the book's folder.

// A title made fit for a file name on Linux and Windows alike: characters
// that either cannot hold (/ \ : * ? " < > | and control characters)
// become "_", leading and trailing dots and spaces go, a device name of
// Windows (CON, NUL, COM1, ...) gets a "_", and the name with extension
// stays within 255 bytes. "" when nothing is left.
QString FileNameStem(const QString &title, const QString &extension);

// The book's text details as an MP4 output carries them (BookFields()
// says in which tags): the user's details where given, else the first
// input's tags (its album as the title, as a joined album or book is one);
// an audiobook's genre is "Audiobook" unless one is given. Only the text
// fields are set.
BookDetails TagsFor(const BookDetails &book, const MediaFacts &lead, bool audiobook);

// The title the first input's tags give a book whose title is left blank:
// its album, as TagsFor takes it; "" when it has none or cannot be read.
QString SuggestedTitle(const QString &firstInput, const QString &moduleFolder);

// The picture in the book's folder (FolderCover) when the first input has
// no cover of its own: the cover of a book whose user chose none. One that
// will not do as a cover (CheckCover) is left out, and the note says why:
// the user did not ask for it, so it fails no join. file is "" when there is
// none.
struct FolderCoverChoice
{
    QString file;
    QString note;
};
FolderCoverChoice BookFolderCover(const QStringList &inputs, const QString &moduleFolder);

// One chapter of the output: the input it lies in, where it starts in that
// input's audio (in samples at the output's rate), which of the input's own
// chapters it is (1, 2...; 0 for the whole input) and its title.
struct PlannedChapter
{
    int part = 0;
    qint64 offset = 0;
    QString title;
    int chapter = 0;
};

// The output's chapters: each input's own chapters, moved to where that
// input starts, or one for an input without any (always one per input with
// fromFiles). partSamples, when given, is each input's length in the
// output: chapters starting past it are left out. The user's titles
// (details.chapterTitles) replace the inputs' for the chapters they belong to.
QList<PlannedChapter> PlanChapters(const QStringList &paths, const QList<MediaFacts> &inputs, int rate,
                                   const QList<qint64> &partSamples, const BookDetails &details);
// PlanChapters as the book's chapter shape asks: one per input for chapters
// from the files or by title; by title, runs of neighbours whose titles (the
// user's where edited) differ only by a part number then made one.
QList<PlannedChapter> PlanBookChapters(const QStringList &paths, const QList<MediaFacts> &inputs, int rate,
                                       const QList<qint64> &partSamples, const BookDetails &details);

// Where each planned chapter comes from (the input's path, its copy among
// the list's and its chapter in it), with its title.
QList<EditedChapterTitle> ChapterPlaces(const QStringList &paths, const QList<PlannedChapter> &chapters);
