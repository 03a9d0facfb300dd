#pragma once

#include "join/JoinRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class EncoderSlots;
class Environment;

// A book of a shelf as the shelf makes it: its folder and files, what it is
// called, where its output goes and how far it got.
struct ShelfItem
{
    // A book as found in its folder, not yet looked at.
    static ShelfItem Found(QString folder, QStringList files)
    {
        ShelfItem book;
        book.folder = std::move(folder);
        book.files = std::move(files);
        return book;
    }

    QString folder;          // the book's folder
    QStringList files;       // its audio, in order
    QString title;           // its tags' title (album), else its folder's name
    QString author;          // its tags' author, for the user to see; "" when none
    qint64 bytes = 0;        // its files' size, for the shelf's share done
    qint64 microseconds = 0; // its length, as its files state it
    bool cover = false;      // it has a cover: its first file's, or its folder's picture
    bool wanted = true;

    enum class State {
        Waiting,  // not begun
        Running,  // being made
        Made,     // made in this run
        UpToDate, // its output is there, made from these very files
        Kept,     // an output is there and may not be replaced
        Failed,   // not made: reason says why
        Stopped,  // the run was stopped before it was made
        Left,     // not wanted
    };
    State state = State::Waiting;
    QString output;      // where its output goes, or went
    int number = 1;      // its output's number among the shelf's outputs of its name
    QString reason;      // why it failed
    JoinSummary summary; // what was made
    double share = 0;    // of its making, while it runs

    bool finished() const { return state != State::Waiting && state != State::Running; }
};

// What a shelf's books have in common: the options of one join (format,
// re-encoding, the book's details but its title), where the outputs go and
// how many encoders run at once.
struct ShelfOptions
{
    JoinOptions join;
    QString outputFolder; // "" for each book's own folder
    bool keepExisting = false;
    int jobs = 0; // 0: one per core
};

// Makes one output per book, several at once: books that copy side by side,
// books that re-encode sharing the encoders (no more run than jobs). A book
// whose output is there, made from the same files (its mark's record), is
// not made again. A book that fails fails alone. Works off the calling
// thread, which run() serves.
class ShelfRun
{
public:
    ShelfRun(const QList<ShelfItem> &books, ShelfOptions options, const Environment &environment);
    ~ShelfRun();
    ShelfRun(const ShelfRun &) = delete;
    ShelfRun &operator=(const ShelfRun &) = delete;

    // Reads each book's title (its tags' album, else its folder's name),
    // author, length and cover from its files. stop() ends it early (the
    // books not looked at keep their folder's name).
    static void Look(QList<ShelfItem> &books, const QString &moduleFolder, const std::function<bool()> &stop = {});
    // Sets where each book's output goes: a book named as an earlier one of
    // the same folder takes the next number, in the books' order, the same
    // in every run, so a run started again finds them where they are.
    static void Place(QList<ShelfItem> &books, const ShelfOptions &options);

    // Makes the wanted books; returns when every book is finished or the run
    // was stopped: stop() is asked (and changed() called) on this thread
    // about ten times a second.
    void run(const std::function<bool()> &stop, const std::function<void()> &changed = {});

    // The books as they stand now.
    QList<ShelfItem> books() const;
    // The share of the whole shelf done, by the books' sizes: 0 to 1.
    double share() const;

    // How many books run at once for jobs encoders.
    static int booksAtOnce(int jobs);

private:
    void makeBook(qsizetype index);
    void setBook(qsizetype index, const std::function<void(ShelfItem &)> &change);

    ShelfOptions m_options;
    const Environment &m_environment;
    mutable std::mutex m_mutex;
    QList<ShelfItem> m_books;
    std::shared_ptr<EncoderSlots> m_slots;
    std::atomic<bool> m_stop{false};
    std::atomic<qsizetype> m_next{0};
    // The books in the order they are begun: see run().
    QList<qsizetype> m_order;
};

// One line of the report: "made: /out/Title.m4b: An M4B audiobook of 3 chapters, 0:05:00 long, re-encoded."
QString ShelfReportLine(const ShelfItem &book);
