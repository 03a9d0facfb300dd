#include "join/ShelfRun.h"

#include "base/AppInfo.h"
#include "base/ConsoleDialogs.h"
#include "base/Environment.h"
#include "base/FileHelpers.h"
#include "base/FolderCover.h"
#include "base/ProgramLife.h"
#include "base/StepTrap.h"
#include "join/BookTags.h"
#include "join/EncoderSlots.h"
#include "join/EncoderStage.h"
#include "join/JoinEngine.h"
#include "join/MediaProbe.h"
#include "join/OutputMark.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A book's join as the shelf runs it: its files, its output folder, the
// shelf's stop; no "Done." box.
class BookHost : public ListJoinHost
{
public:
    BookHost(const ShelfItem &book, QString folder, JoinOptions options, const std::atomic<bool> &stop)
        : ListJoinHost(book.files, std::move(folder), nullptr, std::move(options)), m_stop(stop)
    {
    }

    bool abandoned() const override { return m_stop; }
    void showDone(Dialogs &, const QString &, const JoinSummary &) override {}

private:
    const std::atomic<bool> &m_stop;
};

// Whether a book's join will re-encode, as far as its files' names tell:
// only AAC is copied. The join's own plan decides; this only orders the work.
bool LikelyReencoded(const ShelfItem &book, const JoinOptions &options)
{
    return options.reencode || std::any_of(book.files.cbegin(), book.files.cend(), [](const QString &file) {
               return !AacExtensions().contains(QFileInfo(file).suffix(), Qt::CaseInsensitive);
           });
}

// A book's last message on one line: its parts, the rest in brackets.
QString OneLine(const QStringList &said)
{
    const QStringList parts =
        said.isEmpty() ? QStringList() : DisplayText(said.last()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("it was not made");
    return parts.size() == 1 ? parts.first()
                             : QStringLiteral("%1 (%2)").arg(parts.first(), parts.mid(1).join(QLatin1Char(' ')));
}

QString OutputFolderOf(const ShelfItem &book, const ShelfOptions &options)
{
    return OutputFolderPath(options.outputFolder.isEmpty() ? book.folder : options.outputFolder);
}

JoinOptions BookOptions(const ShelfItem &book, const ShelfOptions &options)
{
    JoinOptions join = options.join;
    join.book.title = book.title;
    join.number = book.number;
    return join;
}

} // namespace

ShelfRun::ShelfRun(const QList<ShelfItem> &books, ShelfOptions options, const Environment &environment)
    : m_options(std::move(options)), m_environment(environment), m_books(books)
{
}

ShelfRun::~ShelfRun() = default;

int ShelfRun::booksAtOnce(int jobs)
{
    // One more than the encoders: a book that copies, or is being checked,
    // keeps the disk busy while the encoders keep the cores busy.
    return EncoderStage::encodersFor(jobs) + 1;
}

void ShelfRun::Look(QList<ShelfItem> &books, const QString &moduleFolder, const std::function<bool()> &stop)
{
    for (ShelfItem &book : books) {
        book.title = QFileInfo(book.folder).fileName();
        if (stop && stop())
            continue;
        book.bytes = 0;
        book.microseconds = 0;
        MediaFacts first;
        for (const QString &file : std::as_const(book.files)) {
            book.bytes += QFileInfo(file).size();
            const MediaFacts facts = RunServingEvents([&] { return InspectMedia(file, QString(), moduleFolder); });
            book.microseconds += std::max<qint64>(facts.statedMicroseconds, 0);
            if (file == book.files.first())
                first = facts;
        }
        book.cover = first.coverStream >= 0 || !FolderCover(book.files).isEmpty();
        const BookDetails tags = TagsFor({}, first, false);
        if (!tags.title.isEmpty())
            book.title = tags.title;
        book.author = tags.author;
    }
}

void ShelfRun::Place(QList<ShelfItem> &books, const ShelfOptions &options)
{
    QHash<QString, int> named;
    for (ShelfItem &book : books) {
        const QString folder = OutputFolderOf(book, options);
        JoinOptions join = BookOptions(book, options);
        book.number = ++named[folder + join.fileName(1).toLower()];
        join.number = book.number;
        book.output = folder + join.fileName();
    }
}

void ShelfRun::setBook(qsizetype index, const std::function<void(ShelfItem &)> &change)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    change(m_books[index]);
}

QList<ShelfItem> ShelfRun::books() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_books;
}

double ShelfRun::share() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    double done = 0;
    double all = 0;
    for (const ShelfItem &book : m_books) {
        if (!book.wanted)
            continue;
        // A book of empty files still counts.
        const double weight = double(std::max<qint64>(book.bytes, 1));
        all += weight;
        done += weight * (book.finished() ? 1.0 : book.share);
    }
    return all > 0 ? done / all : 1.0;
}

void ShelfRun::makeBook(qsizetype index)
{
    ShelfItem book;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        book = m_books[index];
    }
    if (!book.wanted) {
        setBook(index, [](ShelfItem &b) { b.state = ShelfItem::State::Left; });
        return;
    }
    if (OutputTaken(book.output)) {
        // Made from these very files: done already. An output without the
        // record (an AAC stream, another program's) is made again, unless
        // nothing may be replaced.
        const QString record = MarkedSourceRecord(book.output);
        if (!record.isEmpty() && record == SourceRecord(book.files)) {
            setBook(index, [](ShelfItem &b) { b.state = ShelfItem::State::UpToDate; });
            return;
        }
        if (m_options.keepExisting) {
            setBook(index, [](ShelfItem &b) { b.state = ShelfItem::State::Kept; });
            return;
        }
    }
    setBook(index, [](ShelfItem &b) {
        b.state = ShelfItem::State::Running;
        b.share = 0;
    });
    JoinOptions join = BookOptions(book, m_options);
    // One encoder per book: the shelf shares the cores among its books.
    join.jobs = 1;
    join.encoderSlots = m_slots;
    join.replacing = m_options.keepExisting ? JoinOptions::Replacing::Nothing : JoinOptions::Replacing::FoundAtStart;
    BookHost host(book, OutputFolderOf(book, m_options), join, m_stop);
    // Its share, for the shelf's progress.
    host.onProgress = [this, index](const ProgressReport &report) {
        setBook(index, [share = report.share](ShelfItem &b) { b.share = share; });
    };
    // No one to ask while books are made: every question keeps what is
    // there, and the last message said is the book's reason.
    ConsoleDialogs dialogs(nullptr, QString());
    JoinEngine engine(host, dialogs, m_environment,
                      LocationText(QStringLiteral("Korvath"), QStringLiteral("ShelfRun"), QStringLiteral("makeBook")));
    const JoinOutcome outcome = engine.run();
    setBook(index, [&](ShelfItem &b) {
        b.share = 1;
        if (outcome == JoinOutcome::Joined) {
            b.state = ShelfItem::State::Made;
            b.summary = engine.summary();
            b.output = engine.outputPath();
        } else if (outcome == JoinOutcome::Stopped || m_stop) {
            b.state = ShelfItem::State::Stopped;
            b.share = 0;
        } else {
            b.state = ShelfItem::State::Failed;
            b.reason = OneLine(dialogs.said());
        }
    });
}

void ShelfRun::run(const std::function<bool()> &stop, const std::function<void()> &changed)
{
    m_stop = false;
    m_next = 0;
    m_slots = std::make_shared<EncoderSlots>(EncoderStage::encodersFor(m_options.jobs));
    const qsizetype count = books().size();
    // Books that will likely re-encode are begun first: they are the long
    // work, and the copies fill the gaps beside them. Begun last, one of
    // them would run alone while the other cores idle. The report keeps the
    // shelf's own order.
    m_order.clear();
    for (const bool reencoding : {true, false}) {
        for (qsizetype i = 0; i < count; ++i) {
            if (LikelyReencoded(m_books.at(i), m_options.join) == reencoding)
                m_order << i;
        }
    }
    const qsizetype workers = std::min<qsizetype>(booksAtOnce(m_options.jobs), count);
    std::vector<std::unique_ptr<QThread>> threads;
    for (qsizetype k = 0; k < workers; ++k) {
        threads.emplace_back(QThread::create([this, count] {
            for (qsizetype k = m_next++; k < count && !m_stop; k = m_next++)
                makeBook(m_order.at(k));
        }));
        threads.back()->start();
    }
    constexpr int kServeMilliseconds = 100;
    for (const std::unique_ptr<QThread> &thread : threads) {
        while (!thread->wait(QDeadlineTimer(kServeMilliseconds))) {
            DoEvents();
            if (stop && stop())
                m_stop = true;
            if (changed)
                changed();
        }
    }
    // What the stop left undone.
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (ShelfItem &book : m_books) {
            if (!book.finished())
                book.state = ShelfItem::State::Stopped;
        }
    }
    if (changed)
        changed();
}

QString ShelfReportLine(const ShelfItem &book)
{
    const QString output = QDir::toNativeSeparators(book.output);
    const QString folder = QDir::toNativeSeparators(book.folder);
    switch (book.state) {
    case ShelfItem::State::Made:
        return QStringLiteral("made: %1: %2").arg(output, book.summary.sentence());
    case ShelfItem::State::UpToDate:
        return QStringLiteral("already done: %1 (made from these files)").arg(output);
    case ShelfItem::State::Kept:
        return QStringLiteral("kept: %1 is already there (--no-clobber)").arg(output);
    case ShelfItem::State::Failed:
        return QStringLiteral("FAILED: %1: %2").arg(folder, book.reason);
    case ShelfItem::State::Left:
        return QStringLiteral("left out: %1").arg(folder);
    case ShelfItem::State::Waiting:
    case ShelfItem::State::Running:
    case ShelfItem::State::Stopped:
        break;
    }
    return QStringLiteral("not made (stopped): %1").arg(folder);
}
