#include "app/JoinCli.h"

#include "base/AppInfo.h"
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

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const QString kProgram = QStringLiteral("marrowtune");

// Greedy wrapping at the help's width, for the paragraphs that name the
// formats: head starts the first line, indent blanks each further one.
QString Wrapped(const QString &head, const QString &body, int indent = 0)
{
    constexpr qsizetype kWidth = 79;
    QString text = head;
    qsizetype lineStart = 0;
    const QStringList words = body.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0 && text.size() - lineStart + 1 + words[i].size() > kWidth) {
            text += QLatin1Char('\n');
            lineStart = text.size();
            text += QString(indent, QLatin1Char(' '));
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
    QStringList described, names, mp4Words, mp4Names, chapterWords;
};

FormatTexts HelpFormatTexts()
{
    FormatTexts texts;
    for (const OutputFormatInfo &format : OutputFormats()) {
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

QString HelpText()
{
    const FormatTexts formats = HelpFormatTexts();
    return QStringLiteral("Usage: marrowtune [FILE...]\n"
                          "  or:  marrowtune --join [--output DIR] [--format FORMAT] [--reencode]\n"
                          "                         [--no-clobber] [--jobs N] [BOOK OPTION...] FILE...\n")
        + Wrapped(QString(),
                  QStringLiteral("Join AAC files, in the order given, into one file named %1 (or %2: see --format), "
                                 "or after the book's title: --title, else, for %3, the first file's album tag.")
                      .arg(formats.names.first(), formats.names.mid(1).join(QStringLiteral(", ")),
                           ListedAnd(formats.mp4Words)))
        + QStringLiteral("Without --join the window opens.\n"
                         "\n"
                         "  --join            join the FILEs without opening the window; a folder\n"
                         "                    stands for the audio in it and below it\n"
                         "  -o, --output DIR  write the joined file into DIR (default: the current\n"
                         "                    folder)\n")
        + Wrapped(QStringLiteral("      --format FORMAT  "),
                  ListedOr(formats.described) + QStringLiteral("; the output is named joined.FORMAT"), 20)
        + QStringLiteral("      --reencode    re-encode even when the files could be joined without\n"
                         "                    it\n"
                         "  -j, --jobs N      run N encoders at once on parts of a long re-encoding\n"
                         "                    (default: the setting Jobs, else one per core; 1 runs\n"
                         "                    a single encoder)\n"
                         "  -n, --no-clobber  do not replace a joined file that is already there\n"
                         "                    (without it, an earlier file is replaced, and the\n"
                         "                    error output says so)\n"
                         "\n")
        + Wrapped(QString(),
                  QStringLiteral("Book options (for %1; a detail not given is taken from the first "
                                 "file's tags):")
                      .arg(ListedAnd(formats.mp4Words)))
        + QStringLiteral("      --title TEXT    the book's title (and album); the output is named\n"
                         "                      TEXT.FORMAT, characters a file name cannot hold replaced\n"
                         "      --author TEXT   its author (artist and album artist)\n"
                         "      --narrator TEXT its narrator (composer)\n"
                         "      --year TEXT     its year\n")
        + Wrapped(QStringLiteral("      --genre TEXT    "),
                  QStringLiteral("its genre (%1: Audiobook when none is given)").arg(ListedAnd(formats.chapterWords)),
                  22)
        + QStringLiteral("      --comment TEXT  its description\n"
                         "      --cover FILE    its cover: a JPEG or PNG picture, or a file with a cover\n"
                         "                      (without it: the first file's cover, else a picture in\n"
                         "                      its folder named cover, folder or front, or the only one)\n")
        + Wrapped(QStringLiteral("      --chapters-from-files  "),
                  QStringLiteral("one chapter per file (%1), even for files that hold chapters of their own (those "
                                 "are kept otherwise)")
                      .arg(ListedAnd(formats.chapterWords)),
                  22)
        + QStringLiteral("\n"
                         "  -h, --help        display this help and exit\n"
                         "      --version     output version information and exit\n"
                         "\n")
        + Wrapped(QString(),
                  QStringLiteral("Folders: a folder stands for the audio files in it and below it (by their "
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

// "aac, m4a or m4b"
QString FormatWords()
{
    QStringList words;
    for (const OutputFormatInfo &format : OutputFormats())
        words << format.word;
    return ListedOr(words);
}

int UsageError(QTextStream &err, const QString &text)
{
    err << kProgram << ": " << text << '\n' << "Try '" << kProgram << " --help' for more information.\n";
    err.flush();
    return 2;
}

// The book's text options and the field each one sets.
QString *BookField(BookDetails &book, const QString &option)
{
    const std::pair<const char *, QString BookDetails::*> fields[] = {
        {"--title", &BookDetails::title},       {"--author", &BookDetails::author},
        {"--narrator", &BookDetails::narrator}, {"--year", &BookDetails::year},
        {"--genre", &BookDetails::genre},       {"--comment", &BookDetails::comment},
        {"--cover", &BookDetails::coverFile},
    };
    for (const auto &[name, field] : fields) {
        if (option == QLatin1String(name))
            return &(book.*field);
    }
    return nullptr;
}

} // namespace

bool IsCommandLineRun(const QStringList &arguments)
{
    for (const QString &a : arguments) {
        if (a == QLatin1String("--"))
            return false;
        if (a.startsWith(QLatin1String("--")) || a == QLatin1String("-h") || a == QLatin1String("-o")
            || a == QLatin1String("-n") || a == QLatin1String("-j"))
            return true;
    }
    return false;
}

int RunCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err, bool progressLine)
{
    bool join = false;
    QString output;
    JoinOptions options;
    bool noClobber = false;
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            files << a;
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << HelpText();
            out.flush();
            return 0;
        } else if (a == QLatin1String("--version")) {
            out << kProgram << ' ' << QStringLiteral(MARROWTUNE_VERSION) << '\n';
            out.flush();
            return 0;
        } else if (a == QLatin1String("--join")) {
            join = true;
        } else if (a == QLatin1String("--output") || a == QLatin1String("-o")) {
            if (++i == arguments.size())
                return UsageError(err, QStringLiteral("option '%1' requires an argument").arg(a));
            output = arguments[i];
        } else if (a.startsWith(QLatin1String("--output="))) {
            output = a.mid(9);
        } else if (a == QLatin1String("--format") || a.startsWith(QLatin1String("--format="))) {
            QString word;
            if (a.startsWith(QLatin1String("--format=")))
                word = a.mid(9);
            else if (++i < arguments.size())
                word = arguments[i];
            else
                return UsageError(err, QStringLiteral("option '%1' requires an argument").arg(a));
            const std::optional<OutputFormat> format = FormatFromWord(word);
            if (!format)
                return UsageError(err, QStringLiteral("unknown format '%1': %2").arg(word, FormatWords()));
            options.format = *format;
        } else if (a == QLatin1String("--reencode")) {
            options.reencode = true;
        } else if (a == QLatin1String("--jobs") || a == QLatin1String("-j") || a.startsWith(QLatin1String("--jobs="))) {
            // Encoders at once: a count of one or more.
            QString count;
            if (a.startsWith(QLatin1String("--jobs=")))
                count = a.mid(7);
            else if (++i < arguments.size())
                count = arguments[i];
            else
                return UsageError(err, QStringLiteral("option '%1' requires an argument").arg(a));
            bool ok = false;
            options.jobs = count.toInt(&ok);
            if (!ok || options.jobs < 1)
                return UsageError(err, QStringLiteral("invalid number of jobs '%1': a whole number from 1").arg(count));
        } else if (a == QLatin1String("--no-clobber") || a == QLatin1String("-n")) {
            noClobber = true;
        } else if (QString *field = BookField(options.book, a.section(QLatin1Char('='), 0, 0))) {
            // The book's details: "--title TEXT" or "--title=TEXT".
            if (a.contains(QLatin1Char('=')))
                *field = a.section(QLatin1Char('='), 1, -1);
            else if (++i < arguments.size())
                *field = arguments[i];
            else
                return UsageError(err, QStringLiteral("option '%1' requires an argument").arg(a));
        } else if (a == QLatin1String("--chapters-from-files")) {
            options.book.chaptersFromFiles = true;
        } else {
            return UsageError(err, QStringLiteral("unrecognized option '%1'").arg(a));
        }
    }
    if (!join)
        return UsageError(err, QStringLiteral("nothing to do without --join"));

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
    if (!options.book.coverFile.isEmpty())
        options.book.coverFile = QDir::current().absoluteFilePath(options.book.coverFile);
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
