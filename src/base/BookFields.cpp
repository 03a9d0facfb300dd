/*
 * Holds the table of the book's text details and the lookups built on it. BookFields returns one
 * static list, built on the first call, which BookFieldByName searches, BookFieldHelp reads for
 * the --help text, and BookDetails::operator== walks through pointers to members. A row added to
 * the table is therefore looked up, helped and compared with no change elsewhere. The cover and
 * the chapters are not rows and are compared by hand, as is each member of ChapterShape.
 */
#include "base/BookFields.h"

#include "base/OutputFormats.h"

#include <QStringList>

#include <algorithm>

const QList<BookFieldInfo> &BookFields()
{
    // One row per text detail. Columns: name (and option), member, keys
    // read, keys written, an audiobook's value, label, object name, several
    // lines, option's value, help.
    static const QList<BookFieldInfo> fields{
        // The album, as a joined album or book is one; written as both:
        // players show the book by either.
        {QLatin1String("title"),
         &BookDetails::title,
         {QLatin1String("album")},
         {QLatin1String("title"), QLatin1String("album")},
         QLatin1String(),
         QLatin1String("&Title:"),
         QLatin1String("TitleField"),
         false,
         QLatin1String("TEXT"),
         QLatin1String("the book's title (and album); the output is named TEXT.FORMAT, characters a file name "
                       "cannot hold replaced")},
        {QLatin1String("author"),
         &BookDetails::author,
         {QLatin1String("artist"), QLatin1String("album_artist")},
         {QLatin1String("artist"), QLatin1String("album_artist")},
         QLatin1String(),
         QLatin1String("&Author:"),
         QLatin1String("AuthorField"),
         false,
         QLatin1String("TEXT"),
         QLatin1String("its author (artist and album artist)")},
        // The composer, where audiobook players look for the narrator.
        {QLatin1String("narrator"),
         &BookDetails::narrator,
         {QLatin1String("composer")},
         {QLatin1String("composer")},
         QLatin1String(),
         QLatin1String("&Narrator:"),
         QLatin1String("NarratorField"),
         false,
         QLatin1String("TEXT"),
         QLatin1String("its narrator (composer)")},
        {QLatin1String("year"),
         &BookDetails::year,
         {QLatin1String("date")},
         {QLatin1String("date")},
         QLatin1String(),
         QLatin1String("&Year:"),
         QLatin1String("YearField"),
         false,
         QLatin1String("TEXT"),
         QLatin1String("its year")},
        {QLatin1String("genre"),
         &BookDetails::genre,
         {QLatin1String("genre")},
         {QLatin1String("genre")},
         QLatin1String("Audiobook"),
         QLatin1String("&Genre:"),
         QLatin1String("GenreField"),
         false,
         QLatin1String("TEXT"),
         QLatin1String("its genre")},
        {QLatin1String("comment"),
         &BookDetails::comment,
         {QLatin1String("comment"), QLatin1String("description")},
         {QLatin1String("comment"), QLatin1String("description")},
         QLatin1String(),
         QLatin1String("&Description:"),
         QLatin1String("CommentField"),
         true,
         QLatin1String("TEXT"),
         QLatin1String("its description")},
    };
    // A function-local static, initialised once on the first call and kept to the program's end,
    // so the reference returned here and the row pointers BookFieldByName hands out stay valid.
    return fields;
}

const BookFieldInfo *BookFieldByName(QStringView name)
{
    const QList<BookFieldInfo> &fields = BookFields();
    // The name is matched exactly, case and all: "Title" finds no row. A linear search over the
    // six rows.
    const auto row =
        std::find_if(fields.cbegin(), fields.cend(), [&](const BookFieldInfo &field) { return name == field.name; });
    // nullptr for a name no row has; otherwise a pointer into the static list.
    return row == fields.cend() ? nullptr : &*row;
}

QString BookFieldHelp(const BookFieldInfo &field)
{
    // Only a row with an audiobook value gets the extra clause; of the six rows, only genre has
    // one ("Audiobook").
    if (field.audiobookValue.isEmpty())
        return field.help;
    QStringList audiobooks;
    // Collects the word of each output format that holds chapters. With one such format, "m4b",
    // the genre's help reads "its genre (m4b: Audiobook when none is given)".
    for (const OutputFormatInfo &format : OutputFormats()) {
        if (format.chapters)
            audiobooks << format.word;
    }
    return QStringLiteral("%1 (%2: %3 when none is given)")
        .arg(field.help, ListedAnd(audiobooks), field.audiobookValue);
}

bool BookDetails::operator==(const BookDetails &other) const
{
    const QList<BookFieldInfo> &fields = BookFields();
    // this->*field.member and other.*field.member reach the same QString member on each side
    // through the row's pointer to member, so each text field is compared without being named
    // here; std::all_of stops at the first that differs.
    return std::all_of(fields.cbegin(), fields.cend(),
                       [&](const BookFieldInfo &field) { return this->*field.member == other.*field.member; })
        && coverFile == other.coverFile && chaptersFromFiles == other.chaptersFromFiles
        && chapterTitles == other.chapterTitles && chapterShape == other.chapterShape;
}

bool ChapterShape::operator==(const ChapterShape &other) const
{
    // The silence detection counts only by its noiseDb and minSeconds; any other member it holds
    // plays no part in the comparison. Given chapters are compared by start and title both.
    return source == other.source && chapters == other.chapters && listFile == other.listFile
        && silence.noiseDb == other.silence.noiseDb && silence.minSeconds == other.silence.minSeconds
        && intervalMs == other.intervalMs && saveTo == other.saveTo;
}
