/*
 * Reads chapter lists in three forms, places them on the book and writes them back out.
 * ReadChapterList splits the bytes into numbered, trimmed UTF-8 lines and picks the form from the
 * first line that matters (FormOf). It then hands the lines to ReadTimes, ReadNumbered or ReadCue,
 * each filling one ChapterListRead with entries and line-numbered problems. PlaceChapters turns
 * the entries into book times from the inputs' starts and the book's length, adding its own
 * problems to the reading ones, so one ok() check covers both steps. WriteChapterList and
 * WriteCueSheet go the other way, in forms the readers take back.
 */
#include "base/ChapterList.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

// A CUE sheet counts in frames of 1/75 s (a CD's sectors).
constexpr qint64 kCueFramesPerSecond = 75;

// A line kept with its number in the file (1 for the first), so messages name the right line even
// after undecodable lines were left out.
struct TextLine
{
    int number = 0;
    QString text; // trimmed
};

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString LineProblem(int line, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(line).arg(what);
}

// The text's lines, trimmed, each decoded on its own so that a line that is
// not UTF-8 is named and the rest still read.
QList<TextLine> SplitLines(QByteArray bytes, QStringList *problems)
{
    // A UTF-8 byte order mark is dropped so it does not stick to the first line's first word and
    // spoil a match such as ^CHAPTER or a FILE command.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QList<TextLine> lines;
    int number = 0;
    // Split on LF only: a CRLF line keeps its CR until trimmed() removes it. A final LF yields one
    // more, empty, line, which every reader skips.
    for (const QByteArray &raw : bytes.split('\n')) {
        ++number;
        // A fresh stateless decoder for each line, so an error in one line does not carry into the
        // next and hasError speaks of this line alone.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = QString(utf8(raw)).trimmed();
        // A line with bad bytes is reported and left out, but it is still counted, so the lines
        // after it keep their true numbers.
        if (utf8.hasError())
            *problems << LineProblem(number, QStringLiteral("is not UTF-8 text"));
        else
            lines.append({number, text});
    }
    return lines;
}

// Blank and "#" lines carry nothing in the times and numbered forms. ReadCue skips only blank
// lines, so there a "#" line is reported as unreadable.
bool Ignored(const TextLine &line)
{
    return line.text.isEmpty() || line.text.startsWith(QLatin1Char('#'));
}

// "H:MM:SS", "HH:MM:SS.mmm", "MM:SS", "M:SS,5": a fraction of 1 to 3 digits
// after a point or a comma. Minutes may run past 59 only without hours.
std::optional<qint64> ParseClock(const QString &text)
{
    // Two or three two-digit fields after the first. Group 1 holds the hours or the minutes,
    // depending on whether group 3 is there.
    static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d\\d)(?::(\\d\\d))?(?:[.,](\\d{1,3}))?$"));
    const QRegularExpressionMatch match = clock.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // With three fields the first is hours: "1:02:03" is 1 h 2 min 3 s. With two, "75:30" is 75
    // minutes 30 seconds, which is why minutes are capped at 59 only when hours are given.
    const bool hours = match.hasCaptured(3);
    const qint64 h = hours ? match.captured(1).toLongLong() : 0;
    const qint64 m = (hours ? match.captured(2) : match.captured(1)).toLongLong();
    const qint64 s = (hours ? match.captured(3) : match.captured(2)).toLongLong();
    if (s > 59 || (hours && m > 59))
        return std::nullopt;
    // The fraction is padded on the right to milliseconds: ",5" gives 500 and ".25" gives 250, and
    // a missing fraction pads to "000". So "1:02:03.5" gives ((1*60+2)*60+3)*1000+500 = 3723500.
    const qint64 fraction = match.captured(4).leftJustified(3, QLatin1Char('0')).toLongLong();
    return ((h * 60 + m) * 60 + s) * 1000 + fraction;
}

// A CUE sheet's "MM:SS:FF", in milliseconds to the nearest one.
std::optional<qint64> ParseCueTime(const QString &text)
{
    static const QRegularExpression time(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch match = time.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 seconds = match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong();
    const qint64 frames = match.captured(3).toLongLong();
    // Minutes are not capped, but seconds over 59 and frames of 75 or more are refused.
    if (match.captured(2).toInt() > 59 || frames >= kCueFramesPerSecond)
        return std::nullopt;
    // Frames become milliseconds rounded to the nearest one by adding 37 before dividing by 75.
    // For "01:02:40" that is 62 s, plus 40 frames as (40000+37)/75 = 533, so 62533 ms.
    return seconds * 1000 + (frames * 1000 + kCueFramesPerSecond / 2) / kCueFramesPerSecond;
}

QString NotATime(const TextLine &line, const QString &time, const QString &form)
{
    return LineProblem(line.number, QStringLiteral("%1 is not a time (%2)").arg(Quoted(time), form));
}

QString Unreadable(const TextLine &line)
{
    return LineProblem(line.number, QStringLiteral("%1 cannot be read as a chapter").arg(Quoted(line.text)));
}

// A line's first word and the rest after the blanks that follow it.
std::pair<QString, QString> FirstWord(const QString &text)
{
    // Splits at the first run of whitespace; a line of one word gets an empty rest. Callers pass
    // trimmed, non-empty lines, so the word is never empty.
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    const QRegularExpressionMatch match = blank.match(text);
    if (!match.hasMatch())
        return {text, QString()};
    return {text.left(match.capturedStart()), text.mid(match.capturedEnd())};
}

void ReadTimes(const QList<TextLine> &lines, ChapterListRead &read)
{
    // Tells a mistyped time from a line that is no chapter at all, so the message says which.
    // Anything made only of digits, colons, points and commas, with at least one colon, was meant
    // as a time: "1:2:3" and "12:60" fail ParseClock and are reported as such.
    static const QRegularExpression timeLike(QStringLiteral("^[\\d:.,]*:[\\d:.,]*$"));
    for (const TextLine &line : lines) {
        if (Ignored(line))
            continue;
        const auto [time, title] = FirstWord(line.text);
        // The title is all that follows the first blanks and may be empty. Entries keep file -1,
        // since their times count from the book's start.
        if (const std::optional<qint64> ms = ParseClock(time))
            read.entries.append({*ms, title, -1, line.number});
        else if (timeLike.match(time).hasMatch())
            read.problems << NotATime(line, time, QStringLiteral("H:MM:SS.mmm"));
        else
            read.problems << Unreadable(line);
    }
}

void ReadNumbered(const QList<TextLine> &lines, ChapterListRead &read)
{
    // Case-insensitive, and group 2 tells a NAME line from a time line. The number is read as an
    // integer, so CHAPTER1 and CHAPTER01 are the same chapter.
    static const QRegularExpression pair(QStringLiteral("^CHAPTER(\\d+)(NAME)?=(.*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    struct Name
    {
        int number;
        int line;
        QString title;
    };
    // Time lines become entries at once, but names are held back until every line is read, since a
    // CHAPTERnnNAME may come before its time.
    QHash<int, qsizetype> entryOf; // a chapter's number -> its entry
    QList<Name> names;
    // Returns the line of an earlier NAME for the number, or 0 for none; line numbers start at 1,
    // so 0 cannot be a real line.
    const auto nameLine = [&](int number) {
        for (const Name &name : std::as_const(names))
            if (name.number == number)
                return name.line;
        return 0;
    };
    for (const TextLine &line : lines) {
        if (Ignored(line))
            continue;
        const QRegularExpressionMatch match = pair.match(line.text);
        if (!match.hasMatch()) {
            read.problems << Unreadable(line);
            continue;
        }
        const int number = match.captured(1).toInt();
        const bool isName = match.hasCaptured(2);
        const QString value = match.captured(3).trimmed();
        // earlier is the line where the same key was first given, with NAME keys and time keys
        // checked apart. A repeat is reported and dropped, and the first value stands.
        const int earlier = isName     ? nameLine(number)
            : entryOf.contains(number) ? read.entries[entryOf[number]].line
                                       : 0;
        if (earlier != 0) {
            read.problems << LineProblem(line.number,
                                         QStringLiteral("CHAPTER%1%2 is given again (first on line %3)")
                                             .arg(match.captured(1), match.captured(2).toUpper())
                                             .arg(earlier));
        } else if (isName) {
            names.append({number, line.number, value});
        } else if (const std::optional<qint64> ms = ParseClock(value)) {
            entryOf.insert(number, read.entries.size());
            read.entries.append({*ms, QString(), -1, line.number});
        } else {
            read.problems << NotATime(line, value, QStringLiteral("HH:MM:SS.mmm"));
        }
    }
    // Only after all lines does each name reach its chapter's entry. A name whose time is missing
    // or could not be read is reported, its number written with at least two digits: 3 becomes
    // CHAPTER03NAME.
    for (const Name &name : std::as_const(names)) {
        if (entryOf.contains(name.number))
            read.entries[entryOf[name.number]].title = name.title;
        else
            read.problems << LineProblem(name.line,
                                         QStringLiteral("CHAPTER%1NAME names a chapter without a CHAPTER%1 time")
                                             .arg(name.number, 2, 10, QLatin1Char('0')));
    }
}

// A CUE value: between the first quote and the last, so a quote inside
// needs no escape; else the rest of the line as it is.
QString CueValue(const QString &rest)
{
    // For the rest "A "B" C" (quotes included) the value is A "B" C. A rest that only opens a
    // quote has its last quote at 0, so it is returned whole, quote and all.
    const qsizetype last = rest.lastIndexOf(QLatin1Char('"'));
    if (rest.startsWith(QLatin1Char('"')) && last > 0)
        return rest.mid(1, last - 1);
    return rest;
}

// What a CUE sheet may hold that tells nothing about the chapters.
bool IgnoredCueCommand(const QString &command)
{
    // Commands are upper-cased before this check, so "rem" is skipped too. PREGAP and POSTGAP are
    // skipped as well, so their gaps shift no chapter's start.
    static const QStringList ignored{
        QStringLiteral("REM"),     QStringLiteral("PERFORMER"),  QStringLiteral("SONGWRITER"),
        QStringLiteral("CATALOG"), QStringLiteral("CDTEXTFILE"), QStringLiteral("FLAGS"),
        QStringLiteral("ISRC"),    QStringLiteral("PREGAP"),     QStringLiteral("POSTGAP")};
    return ignored.contains(command);
}

void ReadCue(const QList<TextLine> &lines, ChapterListRead &read)
{
    // The track being read. It becomes an entry only at endTrack, when the next FILE or TRACK, or
    // the end of the sheet, shows that all its lines were seen.
    struct Track
    {
        QString number;
        int line = 0;
        bool audio = true; // else said at its TRACK line, and its lines read for nothing
        QString title;
        std::optional<qint64> startMs;
        // Given with the entry, so placing problems point at the INDEX 01 line rather than the
        // TRACK line.
        int indexLine = 0;
    };
    std::optional<Track> track;
    bool anyTrack = false;
    const auto endTrack = [&] {
        if (!track || !track->audio)
            return;
        // The entry's file is the latest FILE seen, counted from 0. A TRACK before any FILE gets
        // -1 and is placed from the book's start.
        if (track->startMs)
            read.entries.append({*track->startMs, track->title, int(read.files.size()) - 1, track->indexLine});
        else
            read.problems << LineProblem(track->line, QStringLiteral("TRACK %1 has no INDEX 01").arg(track->number));
        track.reset();
    };
    for (const TextLine &line : lines) {
        if (line.text.isEmpty())
            continue;
        const auto [word, rest] = FirstWord(line.text);
        const QString command = word.toUpper();
        // With an empty rest this is one empty string, so the size checks below fail and a bare
        // TRACK or INDEX is reported as unreadable.
        const QStringList words = rest.split(QRegularExpression(QStringLiteral("\\s+")));
        if (IgnoredCueCommand(command))
            continue;
        if (command == QLatin1String("FILE")) {
            endTrack();
            // The file's type follows an unquoted name.
            const QString name = rest.startsWith(QLatin1Char('"'))
                ? CueValue(rest)
                : words.mid(0, words.size() - 1).join(QLatin1Char(' '));
            // Every FILE is kept in order; its place in files is the input it stands for when the
            // chapters are placed.
            read.files.append({name, line.number});
        } else if (command == QLatin1String("TRACK") && words.size() == 2) {
            endTrack();
            anyTrack = true;
            // The type is compared without regard to case. A track that is not AUDIO still becomes
            // current, so its TITLE and INDEX lines are taken in, but endTrack makes no entry of
            // it.
            track = Track{words[0],  line.number,  words[1].compare(QLatin1String("AUDIO"), Qt::CaseInsensitive) == 0,
                          QString(), std::nullopt, 0};
            if (!track->audio)
                read.problems << LineProblem(line.number, QStringLiteral("TRACK %1 is not audio").arg(words[0]));
        } else if (command == QLatin1String("TITLE")) {
            // The sheet's own title comes before its tracks; one between
            // tracks names nothing.
            if (track)
                track->title = CueValue(rest);
            else if (!anyTrack)
                read.bookTitle = CueValue(rest);
        } else if (command == QLatin1String("INDEX") && words.size() == 2 && track) {
            // Only INDEX 01 (or 1) sets the start, yet any index's time is checked for its form
            // and reported when bad.
            const std::optional<qint64> ms = ParseCueTime(words[1]);
            if (!ms)
                read.problems << NotATime(line, words[1], QStringLiteral("MM:SS:FF"));
            else if (words[0].toInt() == 1) {
                track->startMs = ms;
                track->indexLine = line.number;
            }
        } else {
            // Also reached by an INDEX outside any track, and by a TRACK or INDEX with other than
            // two words after it.
            read.problems << Unreadable(line);
        }
    }
    // The last track has no FILE or TRACK after it to close it.
    endTrack();
}

ChapterListForm FormOf(const QList<TextLine> &lines)
{
    static const QRegularExpression numbered(QStringLiteral("^CHAPTER\\d+(NAME)?="),
                                             QRegularExpression::CaseInsensitiveOption);
    // The \b keeps a word that merely begins like a command, such as "FILES", from counting. A
    // list that is empty, or only blank and "#" lines, falls through to the times form and yields
    // no entries.
    static const QRegularExpression cue(
        QStringLiteral("^(REM|FILE|TRACK|TITLE|PERFORMER|SONGWRITER|CATALOG|CDTEXTFILE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const TextLine &line : lines) {
        if (Ignored(line))
            continue;
        if (numbered.match(line.text).hasMatch())
            return ChapterListForm::Numbered;
        if (cue.match(line.text).hasMatch())
            return ChapterListForm::Cue;
        // Only the first meaningful line decides: a CHAPTER01= line further down does not turn a
        // times list into a numbered one, and the times reader reports it instead.
        break;
    }
    return ChapterListForm::Times;
}

QString Clock(qint64 ms, int hourDigits)
{
    // The hours are not wrapped, and hourDigits is only a minimum width. 245250 ms gives
    // "0:04:05.250" with one hour digit.
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, hourDigits, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// A title on one line, as both forms keep one to a line.
QString OneLine(QString title)
{
    // Each run of CR and LF becomes one space, so a title cannot break the one-line forms that are
    // read back line by line.
    return title.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
}

QString TwoDigits(qint64 number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QString Files(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

QString Described(const Chapter &chapter)
{
    return ChapterClock(chapter.startMs) + QLatin1Char(' ') + Quoted(chapter.title);
}

} // namespace

ChapterListRead ReadChapterList(const QByteArray &bytes)
{
    ChapterListRead read;
    // UTF-8 problems come first in problems, then those of the chosen form's reader, which appends
    // to the same struct.
    const QList<TextLine> lines = SplitLines(bytes, &read.problems);
    read.form = FormOf(lines);
    switch (read.form) {
    case ChapterListForm::Times:
        ReadTimes(lines, read);
        break;
    case ChapterListForm::Numbered:
        ReadNumbered(lines, read);
        break;
    case ChapterListForm::Cue:
        ReadCue(lines, read);
        break;
    }
    return read;
}

PlacedChapters PlaceChapters(const ChapterListRead &read, const QList<qint64> &inputStartsMs, qint64 bookMs)
{
    PlacedChapters placed;
    // The reading problems are carried over, so a list that could not be read is refused here too.
    placed.problems = read.problems;
    // Only for a list that is empty and had no other problem; a list of unreadable lines already
    // has its reasons.
    if (read.entries.isEmpty() && read.problems.isEmpty())
        placed.problems << QStringLiteral("the list names no chapters");
    // A track's time counts from its file's start; with one FILE for several
    // inputs the sheet is taken for the whole book, so only a sheet of
    // several files has ends of its own.
    const bool fileEnds = read.files.size() > 1;
    // Each FILE beyond the inputs is reported once, however many tracks under it are skipped.
    QList<int> filesBeyond;
    // The latest chapter so far, and its line (0: none yet).
    Chapter latest;
    int latestLine = 0;
    for (const ChapterEntry &entry : read.entries) {
        qint64 base = 0;
        if (entry.file >= 0) {
            if (entry.file >= inputStartsMs.size()) {
                if (!filesBeyond.contains(entry.file)) {
                    filesBeyond << entry.file;
                    const ChapterListRead::File &file = read.files[entry.file];
                    placed.problems << LineProblem(
                        file.line,
                        QStringLiteral("FILE %1 is file %2 of the sheet, but the book has only %3")
                            .arg(Quoted(file.name), QString::number(entry.file + 1), Files(inputStartsMs.size())));
                }
                continue;
            }
            base = inputStartsMs[entry.file];
            // A file ends where the next input starts, or at the book's end for the last input.
            // With inputs at 0 and 600000 in a 900000 ms book, a track at 10:05 (605000) under the
            // first FILE is refused.
            const qint64 fileEnd = entry.file + 1 < inputStartsMs.size() ? inputStartsMs[entry.file + 1] : bookMs;
            if (fileEnds && bookMs >= 0 && base + entry.startMs >= fileEnd) {
                placed.problems << LineProblem(
                    entry.line,
                    QStringLiteral("%1 %2 is past the end of its file, the book's file %3 (%4 long)")
                        .arg(ChapterClock(entry.startMs), Quoted(entry.title), QString::number(entry.file + 1),
                             ChapterClock(fileEnd - base)));
                continue;
            }
        }
        const Chapter chapter{base + entry.startMs, entry.title};
        // An unknown length (-1) skips this check. A chapter starting exactly at the end is
        // refused as well.
        if (bookMs >= 0 && chapter.startMs >= bookMs) {
            placed.problems << LineProblem(
                entry.line,
                QStringLiteral("%1 is %2 the book's end (%3)")
                    .arg(Described(chapter), chapter.startMs == bookMs ? QStringLiteral("at") : QStringLiteral("past"),
                         ChapterClock(bookMs)));
            continue;
        }
        // Each entry is checked against the greatest start so far, which only moves forward: with
        // starts 10, 5 and 7, both 5 and 7 are reported against 10.
        if (latestLine != 0 && chapter.startMs == latest.startMs)
            placed.problems << LineProblem(
                entry.line,
                QStringLiteral("%1 starts where %2 (line %3) starts")
                    .arg(Described(chapter), Quoted(latest.title), QString::number(latestLine)));
        else if (latestLine != 0 && chapter.startMs < latest.startMs)
            placed.problems << LineProblem(
                entry.line,
                QStringLiteral("%1 is out of order: it starts before %2 (line %3)")
                    .arg(Described(chapter), Described(latest), QString::number(latestLine)));
        if (latestLine == 0 || chapter.startMs > latest.startMs) {
            latest = chapter;
            latestLine = entry.line;
        }
        // Repeated and out-of-order chapters are still added in list order; their problems already
        // make ok() false.
        placed.chapters << chapter;
    }
    // A list whose first chapter starts later than the book: the book's
    // opening (a credit, a silence) belongs to that chapter rather than to
    // one without a title that nobody asked for.
    if (!placed.chapters.isEmpty())
        placed.chapters.first().startMs = 0;
    return placed;
}

QByteArray WriteChapterList(const QList<Chapter> &chapters)
{
    QString text;
    for (const Chapter &chapter : chapters)
        text += Clock(chapter.startMs, 2) + QLatin1Char(' ') + OneLine(chapter.title) + QLatin1Char('\n');
    return text.toUtf8();
}

QByteArray WriteCueSheet(const QList<Chapter> &chapters, const QString &bookFileName)
{
    // "WAVE" stands for any audio in the sheets players read; the name is
    // what matters to them. A quote inside a value needs no escape: a
    // value runs to the line's last quote.
    QString text = QStringLiteral("FILE %1 WAVE\n").arg(Quoted(OneLine(bookFileName)));
    int number = 0;
    for (const Chapter &chapter : chapters) {
        // To the nearest frame: a CUE sheet cannot say a finer time.
        const qint64 frames = (chapter.startMs * kCueFramesPerSecond + 500) / 1000;
        // Tracks are numbered from 01 in chapter order. Minutes are not wrapped into hours, as
        // MM:SS:FF has none: 3723500 ms is (3723500*75+500)/1000 = 279263 frames, written
        // 62:03:38.
        text += QStringLiteral("  TRACK %1 AUDIO\n    TITLE %2\n    INDEX 01 %3:%4:%5\n")
                    .arg(TwoDigits(++number), Quoted(OneLine(chapter.title)),
                         TwoDigits(frames / (kCueFramesPerSecond * 60)), TwoDigits(frames / kCueFramesPerSecond % 60),
                         TwoDigits(frames % kCueFramesPerSecond));
    }
    return text.toUtf8();
}

QString ChapterClock(qint64 ms)
{
    return Clock(ms, 1);
}

std::optional<qint64> ParseChapterTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (const std::optional<qint64> clock = ParseClock(trimmed))
        return clock;
    // Bare seconds, with the same fraction as a clock: "245.25" is 245250 ms. A sign, or a blank
    // inside, matches neither form.
    static const QRegularExpression seconds(QStringLiteral("^(\\d+)(?:[.,](\\d{1,3}))?$"));
    const QRegularExpressionMatch match = seconds.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong() * 1000 + match.captured(2).leftJustified(3, QLatin1Char('0')).toLongLong();
}

QString NumberedChapterTitle(int number)
{
    return QStringLiteral("Chapter %1").arg(number);
}
