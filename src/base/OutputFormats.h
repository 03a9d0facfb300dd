#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The files a join can write. Everything that differs between them is a
// column of one table, so the menu, the command line, the setting, the
// engine and the closing message all read the same row.
enum class OutputFormat { Aac, M4a, M4b };

struct OutputFormatInfo
{
    OutputFormat format;
    QLatin1String word;      // the command line's and the "OutputFormat" setting's word
    QLatin1String extension; // the output's, without the dot: joined.<extension>
    QLatin1String menuText;  // the Output menu's item, before " (joined.<extension>)"
    QLatin1String menuName;  // that item's object name
    QLatin1String help;      // what --help says of it, in brackets after the word
    QLatin1String summary;   // how the "Done." message names the file
    // An MP4 file, tagged with the book's details and named after its title;
    // otherwise the joined ADTS stream itself.
    bool mp4;
    // Chapters too: an audiobook, of genre "Audiobook" unless one is given.
    bool chapters;
    QLatin1String muxer; // what writes an MP4 file
    QLatin1String brand; // its major brand; "" leaves the muxer's own
};

// The rows, in the order the menu and --help list them; the first is the
// default.
const QList<OutputFormatInfo> &OutputFormats();
const OutputFormatInfo &FormatInfo(OutputFormat format);
// The format a word names (exactly, in lower case); nothing for any other.
std::optional<OutputFormat> FormatFromWord(QStringView word);

// "a, b or c" and "a, b and c", for the texts that list formats.
QString ListedOr(const QStringList &items);
QString ListedAnd(const QStringList &items);
