#pragma once

#include "base/FileSystem.h"
#include "base/FolderHandle.h"

#include <QString>

#include <memory>
#include <optional>

class JoinFolder;
class QFile;

// Where the output goes: its folder, held open for the whole join so that the
// join's files there follow it wherever it is moved, and its name there.
struct OutputPlace
{
    std::shared_ptr<const FolderHandle> folder;
    QString name;

    // Opens the folder of output. Throws AppError.
    static OutputPlace of(const QString &output);
    // The output's path where its folder is now; empty once the folder is gone.
    QString path() const { return folder->filePath(name); }
};

// The file a join writes before it becomes the output: a new file with a
// hidden name beside the output (".joined.aac.XXXXXX"), created exclusively
// and readable as a new file of the user's would be, noted in the join's
// folder so that a later join removes it should this one die. It takes the
// output's place only through place(); otherwise it goes with the object,
// on a failure, a stop or an exception alike. A file put in its place by
// someone else is neither placed nor removed.
class TemporaryOutput
{
public:
    // What the output may take the place of. Another join, or anyone, may
    // have written a file of its name since the join started: that file is
    // never replaced.
    struct Placing
    {
        // The file at the output's name that it may replace; none: nothing.
        std::optional<FileIdentity> replaceable = std::nullopt;
        // When another file has the name: the output takes the first free
        // numbered name after its own (true), or is not placed.
        bool nextFreeName = true;
        // The name numbered names are made of ("name (n).ext"), and the
        // number of the output's own (1: the name itself).
        QString plainName = QString();
        int number = 1;
    };

    // Throws AppError when the output's folder cannot take it.
    TemporaryOutput(OutputPlace place, JoinFolder &folder);
    ~TemporaryOutput();
    TemporaryOutput(TemporaryOutput &&other) noexcept;
    TemporaryOutput &operator=(TemporaryOutput &&other) noexcept;
    TemporaryOutput(const TemporaryOutput &) = delete;
    TemporaryOutput &operator=(const TemporaryOutput &) = delete;

    // Its path where the output's folder is now.
    QString path() const;
    const OutputPlace &place() const { return m_place; }
    // True while its name still names the file made here.
    bool isOurs() const;
    // Opens the file for writing, emptied, where its folder is now. Throws
    // AppError, also when its name no longer names the file made here.
    void openForWriting(QFile &file) const;
    // Puts the file in the output's place as placing allows; "" when done,
    // or why not. The file is then the output, no longer a temporary one,
    // at the name place() then gives.
    QString place(const Placing &placing);
    // After place(): whether it replaced a file.
    bool replaced() const { return m_replaced; }

private:
    void remove();

    OutputPlace m_place;
    QString m_name; // in the output's folder; empty once gone or placed
    std::optional<FileIdentity> m_identity;
    bool m_replaced = false;
};
