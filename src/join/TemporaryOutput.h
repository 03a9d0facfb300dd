#pragma once

#include "base/FileSystem.h"
#include "base/FolderHandle.h"

#include <QString>

#include <memory>
#include <optional>

class JoinFolder;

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
// output's place only through replace(); otherwise it goes with the object,
// on a failure, a stop or an exception alike. A file put in its place by
// someone else is neither placed nor removed.
class TemporaryOutput
{
public:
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
    // Puts the file in the output's place; "" when done, or why not. The file
    // is then the output, no longer a temporary one.
    QString replace();

private:
    void remove();

    OutputPlace m_place;
    QString m_name; // in the output's folder; empty once gone or placed
    std::optional<FileIdentity> m_identity;
};
