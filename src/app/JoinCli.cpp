#include "app/JoinCli.h"
#include "app/ShelfCli.h"

#include "base/AppInfo.h"
#include "base/BookFields.h"
#include "base/ChapterSplit.h"
#include "base/Console.h"
#include "base/ConsoleDialogs.h"
#include "base/Environment.h"
#include "base/FileHelpers.h"
#include "base/OutputFormats.h"
#include "base/ProgramLife.h"
#include "base/Settings.h"
#include "base/StepTrap.h"
#include "joblist/DropPaths.h"
#include "join/EncoderStage.h"
#include "join/JoinEngine.h"
#include "join/OutputMark.h"

#include "marrowtune_config.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const QString kProgram = QStringLiteral("marrowtune");

// Greedy wrapping at the help's width, for its paragraphs.
QString Wrapped(const QString &body)
{
    constexpr qsizetype kWidth = 79;
    QString text;
    qsizetype lineStart = 0;
    const QStringList words = body.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0 && text.size() - lineStart + 1 + words[i].size() > kWidth) {
            text += QLatin1Char('\n');
            lineStart = text.size();
        } else if (i > 0) {
            text += QLatin1Char(' ');
        }
        text += words[i];
    }
    return text + QLatin1Char('\n');
}

// What the help says of the formats, in the table's order: each word with
// its description, the output names, the MP4 ones' words and names, and the
// audiobooks' words.
struct FormatTexts
{
    QStringList words, described, names, mp4Words, mp4Names, chapterWords;
};

FormatTexts HelpFormatTexts()
{
    FormatTexts texts;
    for (const OutputFormatInfo &format : OutputFormats()) {
        texts.words << format.word;
        texts.described << QStringLiteral("%1 (%2)").arg(format.word, format.help);
        texts.names << JoinOutputName(format.extension);
        if (format.mp4) {
            texts.mp4Words << format.word;
            texts.mp4Names << QString(format.extension).toUpper();
        }
        if (format.chapters)
            texts.chapterWords << format.word;
    }
    return texts;
}

// The book's text options, each setting one of its details.
struct BookOption
{
    QString name;
    QString valueName;
    QString BookDetails::*field;
    QString description;
};

// The book's text options are its fields' rows; its cover is a file.
QList<BookOption> BookOptions()
{
    QList<BookOption> options;
    for (const BookFieldInfo &field : BookFields())
        options.append({QString(field.name), QString(field.valueName), field.member, BookFieldHelp(field)});
    options.append({QStringLiteral("cover"), QStringLiteral("FILE"), &BookDetails::coverFile,
                    QStringLiteral("the book's cover: a JPEG or PNG picture, or a file with a cover (without it: the "
                                   "first file's cover, else a picture in its folder named cover, folder or front, or "
                                   "the only one)")});
    return options;
}

// Where the book's chapters come from, as an option says: one at most.
struct ChapterOption
{
    QString name;
    ChapterSource source;
};

QList<ChapterOption> ChapterOptions()
{
    return {{QStringLiteral("chapters-from-files"), ChapterSource::Files},
            {QStringLiteral("chapters-by-title"), ChapterSource::ByTitle},
            {QStringLiteral("chapters"), ChapterSource::ListFile},
            {QStringLiteral("chapters-at-silence"), ChapterSource::Silences},
            {QStringLiteral("chapters-every"), ChapterSource::Every}};
}

// The options that shape the chapters without naming where they come from.
const QStringList &ChapterDetailOptions()
{
    static const QStringList options{QStringLiteral("silence-seconds"), QStringLiteral("save-chapters")};
    return options;
}

// A count of seconds or minutes as typed ("7.5"): above 0 and finite.
std::optional<double> PositiveNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// "--chapters-at-silence=S" as the two options it stands for; the parser
// takes no value on an option that may go without one. Only options are
// read so: after "--" every argument is a file.
QStringList WithSilenceSeconds(const QStringList &arguments)
{
    const QString joined = QStringLiteral("--chapters-at-silence=");
    QStringList read;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            return read + arguments.mid(i);
        if (argument.startsWith(joined))
            read << QStringLiteral("--chapters-at-silence") << QStringLiteral("--silence-seconds")
                 << argument.mid(joined.size());
        else
            read << argument;
    }
    return read;
}

// The chapter options into the book's shape; the usage error, or "".
QString ReadChapterOptions(const QCommandLineParser &parser, ChapterShape &shape, bool shelf, OutputFormat format)
{
    QStringList sources;
    for (const ChapterOption &option : ChapterOptions()) {
        if (parser.isSet(option.name)) {
            sources << QStringLiteral("--") + option.name;
            shape.source = option.source;
        }
    }
    if (sources.size() > 1)
        return QStringLiteral("%1 and %2 cannot be given together: a book's chapters come from one of them")
            .arg(sources[0], sources[1]);
    QStringList given = sources;
    for (const QString &name : ChapterDetailOptions())
        if (parser.isSet(name))
            given << QStringLiteral("--") + name;
    // A file without chapters has always taken one per file silently.
    given.removeAll(QStringLiteral("--chapters-from-files"));
    if (!given.isEmpty() && !FormatInfo(format).chapters) {
        QStringList chapterWords;
        for (const OutputFormatInfo &info : OutputFormats())
            if (info.chapters)
                chapterWords << info.word;
        return QStringLiteral("%1 is for a file with chapters (--format %2): %3 has none")
            .arg(given.first(), ListedOr(chapterWords), FormatInfo(format).word);
    }
    if (shelf) {
        for (const QString &name : {QStringLiteral("chapters"), QStringLiteral("save-chapters")})
            if (parser.isSet(name))
                return QStringLiteral("--%1 cannot be given with --books: its file is for one book").arg(name);
    }
    if (parser.isSet(QStringLiteral("silence-seconds")) && shape.source != ChapterSource::Silences)
        return QStringLiteral("--silence-seconds is for --chapters-at-silence");
    for (const QString &text : parser.values(QStringLiteral("silence-seconds"))) {
        const std::optional<double> seconds = PositiveNumber(text);
        if (!seconds)
            return QStringLiteral("invalid number of seconds '%1' for --silence-seconds: a number above 0, such as 2 "
                                  "or 1.5")
                .arg(text);
        shape.silence.minSeconds = *seconds;
    }
    for (const QString &text : parser.values(QStringLiteral("chapters-every"))) {
        const std::optional<double> minutes = PositiveNumber(text);
        // A chapter shorter than a second is no chapter, and there would be
        // more of them than a player lists.
        constexpr double kLeastMs = 1000;
        if (!minutes || *minutes * 60000 < kLeastMs)
            return QStringLiteral("invalid number of minutes '%1' for --chapters-every: a number such as 15 or 7.5, "
                                  "a second (0.017) or more")
                .arg(text);
        shape.intervalMs = std::llround(*minutes * 60000);
    }
    shape.listFile = parser.value(QStringLiteral("chapters"));
    shape.saveTo = parser.value(QStringLiteral("save-chapters"));
    return QString();
}

// The front end's options, in the order --help lists them.
QList<QCommandLineOption> FrontEndOptions(const FormatTexts &formats, const QList<BookOption> &book)
{
    QList<QCommandLineOption> options{
        {QStringLiteral("join"),
         QStringLiteral("join the FILEs without opening the window; a folder stands for the audio in it and below "
                        "it")},
        {QStringLiteral("books"),
         QStringLiteral("make one book of each book folder below DIR (a folder that holds audio, with its CD1, "
                        "CD2... or Part 1, Part 2... sub-folders), several at once, into each book's folder or "
                        "--output; books made from the same files before are not made again"),
         QStringLiteral("DIR")},
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("write the joined file into DIR (default: the current folder)"),
         QStringLiteral("DIR")},
        {QStringLiteral("format"), ListedOr(formats.described) + QStringLiteral("; the output is named joined.FORMAT"),
         QStringLiteral("FORMAT")},
        {QStringLiteral("reencode"), QStringLiteral("re-encode even when the files could be joined without it")},
        {{QStringLiteral("j"), QStringLiteral("jobs")},
         QStringLiteral("run N encoders at once on parts of a long re-encoding (default: the setting Jobs, else one "
                        "per core; 1 runs a single encoder)"),
         QStringLiteral("N")},
        {{QStringLiteral("n"), QStringLiteral("no-clobber")},
         QStringLiteral("do not replace a joined file that is already there (without it, an earlier file is "
                        "replaced, and the error output says so)")},
    };
    for (const BookOption &option : book)
        options.append(QCommandLineOption(option.name, option.description, option.valueName));
    options.append({
        {QStringLiteral("chapters-from-files"),
         QStringLiteral("one chapter per file (%1), even for files that hold chapters of their own (those are kept "
                        "otherwise)")
             .arg(ListedAnd(formats.chapterWords))},
        {QStringLiteral("chapters-by-title"),
         QStringLiteral("one chapter per file, and neighbours whose titles differ only by a part number (\"Chapter "
                        "3 (1/2)\", \"Chapter 3 (2/2)\") made one")},
        {QStringLiteral("chapters"),
         QStringLiteral("the chapters FILE lists: a line \"0:12:30.500 Title\" each, CHAPTER01=/CHAPTER01NAME= "
                        "pairs, or a CUE sheet (one FILE entry for the book, or one per file joined); the join is "
                        "refused when they do not fit the book"),
         QStringLiteral("FILE")},
        {QStringLiteral("chapters-at-silence"),
         QStringLiteral("a chapter at the middle of each silence of %1 seconds or more, titled Chapter 1, Chapter "
                        "2, ...; --chapters-at-silence=S is --chapters-at-silence --silence-seconds S")
             .arg(SilenceDetection().minSeconds)},
        {QStringLiteral("silence-seconds"),
         QStringLiteral("the shortest silence between chapters for --chapters-at-silence, in seconds (default: %1)")
             .arg(SilenceDetection().minSeconds),
         QStringLiteral("S")},
        {QStringLiteral("chapters-every"),
         QStringLiteral("a chapter every MINUTES minutes (7.5 for seven and a half), titled Chapter 1, Chapter 2, "
                        "..."),
         QStringLiteral("MINUTES")},
        {QStringLiteral("save-chapters"),
         QStringLiteral("also write the book's chapters into FILE once it is made: a CUE sheet when FILE ends in "
                        ".cue, else a list that --chapters reads"),
         QStringLiteral("FILE")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("display this help and exit")},
        {QStringLiteral("version"), QStringLiteral("output version information and exit")},
    });
    return options;
}

// What the front end reads its arguments and writes its help with.
struct FrontEnd
{
    FormatTexts formats = HelpFormatTexts();
    QList<BookOption> book = BookOptions();
    QList<QCommandLineOption> options = FrontEndOptions(formats, book);
};

void AddFrontEnd(QCommandLineParser &parser, const QList<QCommandLineOption> &options)
{
    // As GNU tools read them: "-nj2" is -n -j 2, and a long option takes two
    // dashes.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOptions(options);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("a file to join, or a folder (see Folders below); - is a file of that "
                                                "name, and after -- every argument is a FILE"),
                                 QStringLiteral("[FILE...]"));
}

QString HelpText()
{
    const FrontEnd frontEnd;
    const FormatTexts &formats = frontEnd.formats;
    QCommandLineParser parser;
    AddFrontEnd(parser, frontEnd.options);
    // The parser's usage line names the program as it was started (from a
    // launcher, its full path) and shows one form of it: this names both.
    const QString generated = parser.helpText();
    QStringList bookNames;
    for (const BookOption &option : frontEnd.book)
        bookNames << QStringLiteral("--") + option.name;
    QStringList chapterNames;
    for (const ChapterOption &option : ChapterOptions())
        chapterNames << QStringLiteral("--") + option.name;
    return QStringLiteral("Usage: marrowtune [FILE...]\n"
                          "  or:  marrowtune --join [OPTION...] FILE...\n"
                          "  or:  marrowtune --books DIR [OPTION...]\n")
        + Wrapped(QStringLiteral("Join AAC files, in the order given, into one file named %1 (or %2: see --format), "
                                 "or after the book's title: --title, else, for %3, the first file's album tag. "
                                 "Without --join the window opens.")
                      .arg(formats.names.first(), formats.names.mid(1).join(QStringLiteral(", ")),
                           ListedAnd(formats.mp4Words)))
        + generated.mid(generated.indexOf(QLatin1Char('\n')) + 1) + QLatin1Char('\n')
        + Wrapped(QStringLiteral("The book's options (%1) are for %2; a detail not given is taken from the first "
                                 "file's tags.")
                      .arg(ListedAnd(bookNames), ListedAnd(formats.mp4Words)))
        + QLatin1Char('\n')
        + Wrapped(QStringLiteral("The chapters come from one of %1 at most, for %2; without them they are the files' "
                                 "own. With --books, --chapters and --save-chapters are not taken: each names one "
                                 "book's file.")
                      .arg(ListedOr(chapterNames), ListedAnd(formats.chapterWords)))
        + QLatin1Char('\n')
        + Wrapped(QStringLiteral("Folders: a folder stands for the audio files in it and below it (by their "
                                 "extension: aac, m4a, m4b, mp4, mp3, wav, flac, ogg, opus, ...), in natural order, "
                                 "except hidden ones (name or folder starting with \".\"), names starting with "
                                 "\"~\", names that are not valid UTF-8 and earlier outputs (%1, and any %2 file "
                                 "this program wrote, whatever its name); pictures, documents, playlists and other "
                                 "files that are not audio are left out; which were skipped, and why, is said. A "
                                 "file named by itself is taken as it is.")
                      .arg(formats.names.join(QStringLiteral(", ")), ListedOr(formats.mp4Names)))
        + QStringLiteral("Only file:// arguments are URLs; anything else is a path.\n"
                         "\n"
                         "Exit status: 0 when the files were joined, 1 when the join was refused or\n"
                         "failed, 2 for a usage error, 128 + N when signal N stopped the join.\n");
}

// An option by its name as it is typed: one dash for a letter, two for a
// word. (An unknown "--x" is told as "-x": the parser keeps no dashes.)
QString Typed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The parser's refusal in the words of GNU tools where they have some.
QString ParseError(const QCommandLineParser &parser, const QList<QCommandLineOption> &options)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("unrecognized option '%1'").arg(Typed(unknown.first()));
    // A value can be missing only at the end, so from the last option found:
    // it was given once more than it has values.
    const QStringList found = parser.optionNames();
    for (const QCommandLineOption &option : options) {
        if (found.isEmpty() || option.valueName().isEmpty() || !option.names().contains(found.last()))
            continue;
        const auto given = std::count_if(found.cbegin(), found.cend(),
                                         [&](const QString &name) { return option.names().contains(name); });
        if (parser.values(option).size() < given)
            return QStringLiteral("option '%1' requires an argument").arg(Typed(found.last()));
    }
    // A value given to an option that takes none.
    return parser.errorText();
}

// True for a single-dash word that reads wholly as the front end's short
// options: letters that take no value, and perhaps last one that does, its
// value joined on or the next argument.
bool IsShortOptionWord(const QString &word, const QList<QCommandLineOption> &options)
{
    for (qsizetype i = 1; i < word.size(); ++i) {
        const QString letter = word.mid(i, 1);
        const auto option = std::find_if(options.cbegin(), options.cend(),
                                         [&](const QCommandLineOption &o) { return o.names().contains(letter); });
        if (option == options.cend())
            return false;
        if (!option->valueName().isEmpty())
            return true;
    }
    return word.size() > 1;
}

int UsageError(QTextStream &err, const QString &text)
{
    err << kProgram << ": " << text << '\n' << "Try '" << kProgram << " --help' for more information.\n";
    err.flush();
    return 2;
}

// The progress line on the error output, which it shares with the messages:
// a message first ends a progress line that is showing.
class ProgressLine
{
public:
    ProgressLine(QTextStream &err, bool shown) : m_err(err), m_shown(shown) {}

    void show(const ProgressReport &report)
    {
        if (!m_shown)
            return;
        // Back at rest: the work is over.
        if (report.phase == ProgressReport::Phase::Idle) {
            endLine();
            return;
        }
        m_err << "\r\x1b[K";
        // The encoder's run tells its own share in its text, shown alone.
        if (!(report.phase == ProgressReport::Phase::Joining && report.runShare)) {
            const int percent = static_cast<int>(std::lround(std::clamp(report.share, 0.0, 1.0) * 100));
            m_err << QStringLiteral("%1%  ").arg(percent, 3);
        }
        m_err << report.text;
        m_err.flush();
        m_lineOpen = true;
    }
    void endLine()
    {
        if (m_lineOpen) {
            m_err << "\r\x1b[K";
            m_lineOpen = false;
        }
    }

private:
    QTextStream &m_err;
    bool m_shown;
    bool m_lineOpen = false;
};

} // namespace

bool IsCommandLineRun(const QStringList &arguments)
{
    const FrontEnd frontEnd;
    for (const QString &a : arguments) {
        if (a == QLatin1String("--"))
            return false;
        if (a.startsWith(QLatin1String("--"))
            || (a.startsWith(QLatin1Char('-')) && IsShortOptionWord(a, frontEnd.options)))
            return true;
    }
    return false;
}

CommandLineRequest ParseCommandLine(const QStringList &arguments)
{
    const FrontEnd frontEnd;
    QCommandLineParser parser;
    AddFrontEnd(parser, frontEnd.options);
    CommandLineRequest request;
    // The arguments as the caller read them (on Windows, from the command
    // line's own text), after the program's name the parser skips.
    const bool parsed = parser.parse(QStringList{kProgram} + WithSilenceSeconds(arguments));
    // --help and --version answer whatever else is given.
    if (parser.isSet(QStringLiteral("help"))) {
        request.action = CommandLineRequest::Action::Help;
        return request;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        request.action = CommandLineRequest::Action::Version;
        return request;
    }
    if (!parsed) {
        request.error = ParseError(parser, frontEnd.options);
        return request;
    }
    JoinOptions &join = request.options;
    for (const QString &word : parser.values(QStringLiteral("format"))) {
        const std::optional<OutputFormat> format = FormatFromWord(word);
        if (!format) {
            request.error = QStringLiteral("unknown format '%1': %2").arg(word, ListedOr(frontEnd.formats.words));
            return request;
        }
        join.format = *format;
    }
    // Encoders at once: a count of one or more.
    for (const QString &count : parser.values(QStringLiteral("jobs"))) {
        bool ok = false;
        join.jobs = count.toInt(&ok);
        if (!ok || join.jobs < 1) {
            request.error = QStringLiteral("invalid number of jobs '%1': a whole number from 1").arg(count);
            return request;
        }
    }
    join.reencode = parser.isSet(QStringLiteral("reencode"));
    for (const BookOption &option : frontEnd.book)
        join.book.*option.field = parser.value(option.name);
    join.book.chaptersFromFiles = parser.isSet(QStringLiteral("chapters-from-files"));
    const bool shelf = parser.isSet(QStringLiteral("books"));
    // A shelf is made of audiobooks unless another format is asked for.
    if (shelf && !parser.isSet(QStringLiteral("format")))
        join.format = OutputFormat::M4b;
    request.error = ReadChapterOptions(parser, join.book.chapterShape, shelf, join.format);
    if (!request.error.isEmpty())
        return request;
    request.output = parser.value(QStringLiteral("output"));
    request.noClobber = parser.isSet(QStringLiteral("no-clobber"));
    request.files = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("books"))) {
        request.books = parser.value(QStringLiteral("books"));
        if (parser.isSet(QStringLiteral("join")) || !request.files.isEmpty())
            request.error = QStringLiteral("--books takes one folder and no files");
        else if (parser.isSet(QStringLiteral("title")))
            request.error =
                QStringLiteral("--title cannot be given with --books: each book is named after its own title");
        else
            request.action = CommandLineRequest::Action::Books;
        return request;
    }
    if (!parser.isSet(QStringLiteral("join"))) {
        request.error = QStringLiteral("nothing to do without --join");
        return request;
    }
    request.action = CommandLineRequest::Action::Join;
    return request;
}

namespace {

// --books: the options of one join for every book.
int RunBooks(const CommandLineRequest &request, QTextStream &out, QTextStream &err, bool progressLine)
{
    ShelfOptions shelf;
    shelf.join = request.options;
    if (!shelf.join.book.coverFile.isEmpty())
        shelf.join.book.coverFile = QDir::current().absoluteFilePath(shelf.join.book.coverFile);
    shelf.outputFolder = request.output.isEmpty() ? QString() : QDir::current().absoluteFilePath(request.output);
    shelf.keepExisting = request.noClobber;
    shelf.jobs = request.options.jobs > 0 ? request.options.jobs : Setting::jobs.get();
    return RunShelf(QDir::current().absoluteFilePath(request.books), shelf, out, err, progressLine);
}

} // namespace

int RunCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, bool progressLine)
{
    CommandLineRequest request = ParseCommandLine(arguments);
    switch (request.action) {
    case CommandLineRequest::Action::Help:
        out << HelpText();
        out.flush();
        return 0;
    case CommandLineRequest::Action::Version:
        out << kProgram << ' ' << QStringLiteral(MARROWTUNE_VERSION) << '\n';
        out.flush();
        return 0;
    case CommandLineRequest::Action::UsageError:
        return UsageError(err, request.error);
    case CommandLineRequest::Action::Books:
        return RunBooks(request, out, err, progressLine);
    case CommandLineRequest::Action::Join:
        break;
    }
    JoinOptions &options = request.options;
    const QString &output = request.output;
    const bool noClobber = request.noClobber;
    const QStringList &files = request.files;

    ConsoleDialogs console(&err, kProgram);
    ProgressLine progress(err, progressLine);
    console.setBeforePrint([&progress] { progress.endLine(); });
    // Ctrl-C, SIGTERM and SIGHUP stop the join and clean up before we end.
    ProgramLife life;
    life.handleTerminationSignals();
    const Environment environment;
    auto stopped = [&] {
        progress.endLine();
        err << kProgram << ": Joining stopped.\n";
        err.flush();
        return 128 + life.endSignal();
    };
    // Files and folders are taken as a drop onto the list would take them.
    const QString location =
        LocationText(QStringLiteral("Korvath"), QStringLiteral("JoinCli"), QStringLiteral("RunCommandLine"));
    QStringList items;
    for (const QString &path : ArgumentPaths(files)) {
        // A missing file stays in the list, for the join to name it.
        if (!IsFolder(path)) {
            items << path;
            continue;
        }
        // The folder rules leave some files out: say so, not silently.
        SkippedFiles skipped;
        items << ExpandDroppedPaths(console, life, {path}, location, &skipped, IsMarkedOutput);
        if (skipped.total() > 0) {
            progress.endLine();
            err << kProgram << ": " << QDir::toNativeSeparators(path) << ": skipped " << skipped.total()
                << (skipped.total() == 1 ? " file: " : " files: ") << SkippedReasons(skipped) << '\n';
            err.flush();
        }
    }
    if (life.ending())
        return stopped();
    // A folder that could not be walked in full must not give a join of part of it.
    if (!console.said().isEmpty())
        return 1;

    // A folder as typed: the output's name follows a separator of its own.
    const QString folder =
        OutputFolderPath(output.isEmpty() ? QDir::currentPath() : QDir::current().absoluteFilePath(output));

    // As cp does, an earlier output is replaced unless --no-clobber, and it
    // is not done silently. Only the file there when the join starts is: one
    // written meanwhile stays, and the output takes the next free name (or,
    // with --no-clobber, is not placed).
    for (QString *path :
         {&options.book.coverFile, &options.book.chapterShape.listFile, &options.book.chapterShape.saveTo})
        if (!path->isEmpty())
            *path = QDir::current().absoluteFilePath(*path);
    options.replacing = noClobber ? JoinOptions::Replacing::Nothing : JoinOptions::Replacing::FoundAtStart;
    // Without --title the book is named after the title its first file suggests.
    if (!items.isEmpty())
        options.suggestTitle(items.first(), environment.probeModuleFolder());
    const QString outputPath = folder + options.fileName();
    const bool existed = !folder.isEmpty() && OutputTaken(outputPath);
    if (existed && noClobber && items.size() >= 2 && IsFolder(folder)) {
        err << kProgram << ": not joined: " << QDir::toNativeSeparators(outputPath)
            << " is already there (--no-clobber)\n";
        err.flush();
        return 1;
    }

    // Without --jobs, the setting the window uses.
    const bool jobsAsked = options.jobs > 0;
    if (options.jobs == 0)
        options.jobs = Setting::jobs.get();
    if (options.jobs > EncoderStage::mostEncoders()) {
        err << kProgram << ": " << (jobsAsked ? QStringLiteral("--jobs %1") : QStringLiteral("the setting Jobs=%1"))
                                       .arg(options.jobs)
            << " is more than this machine can use: at most " << EncoderStage::mostEncoders()
            << " encoders run at once (four per core)\n";
        err.flush();
    }
    ListJoinHost host(items, folder, &life, options);
    host.onProgress = [&progress](const ProgressReport &report) { progress.show(report); };
    JoinEngine engine(host, console, environment, location);
    const JoinOutcome outcome = engine.run();
    if (outcome == JoinOutcome::Stopped)
        return stopped();
    if (outcome == JoinOutcome::Joined) {
        progress.endLine();
        // What was made, and what was left out that the user may miss.
        const JoinSummary &made = engine.summary();
        err << kProgram << ": " << made.sentence() << '\n';
        if (!made.note.isEmpty())
            err << kProgram << ": " << made.note << '\n';
        // What it replaced, or that a file written at its name during the
        // join kept that name.
        if (engine.replacedOutput())
            err << kProgram << ": replaced " << QDir::toNativeSeparators(engine.outputPath()) << '\n';
        else if (QFileInfo(engine.outputPath()).fileName() != options.fileName())
            err << kProgram << ": " << QDir::toNativeSeparators(outputPath)
                << " was written during the join and is kept; the joined file is "
                << QDir::toNativeSeparators(engine.outputPath()) << '\n';
        err.flush();
        out << QDir::toNativeSeparators(engine.outputPath()) << '\n';
        out.flush();
        return 0;
    }
    return 1;
}

int RunCommandLine(const QStringList &arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunCommandLine(arguments, out, err, ErrorOutputIsTerminal());
}
