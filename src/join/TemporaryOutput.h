#pragma once

#include "base/FileSystem.h"

#include <QString>

#include <optional>

class JoinFolder;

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
    TemporaryOutput(const QString &output, JoinFolder &folder);
    ~TemporaryOutput();
    TemporaryOutput(TemporaryOutput &&other) noexcept;
    TemporaryOutput &operator=(TemporaryOutput &&other) noexcept;
    TemporaryOutput(const TemporaryOutput &) = delete;
    TemporaryOutput &operator=(const TemporaryOutput &) = delete;

    QString path() const { return m_path; }
    // True while the path still names the file made here.
    bool isOurs() const;
    // Puts the file in the place of output; "" when done, or why not. The
    // file is then the output, no longer a temporary one.
    QString replace(const QString &output);

private:
    void remove();

    QString m_path;
    std::optional<FileIdentity> m_identity;
};
