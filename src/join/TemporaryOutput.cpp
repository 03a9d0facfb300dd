#include "join/TemporaryOutput.h"

#include "base/AppError.h"
#include "join/JoinFiles.h"
#include "join/JoinWorkspace.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <utility>

namespace {

// Tries before the folder counts as unable to take a new name.
constexpr int kNameTries = 100;
constexpr int kUniqueLength = 6;

QString UniqueEnding()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString ending;
    for (int i = 0; i < kUniqueLength; ++i)
        ending += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
    return ending;
}

} // namespace

TemporaryOutput::TemporaryOutput(const QString &output, JoinFolder &folder)
{
    const QFileInfo info(output);
    const QString what = QStringLiteral("The output folder %1 cannot be written").arg(info.path() + QLatin1Char('/'));
    for (int k = 0; k < kNameTries && m_path.isEmpty(); ++k) {
        const QString candidate =
            info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') + UniqueEnding());
        if (CreateNewFile(candidate, what))
            m_path = candidate;
    }
    if (m_path.isEmpty())
        throw AppError(what, AppError::General);
    m_identity = IdentityOf(m_path, false);
    try {
        folder.recordOutput(m_path);
    } catch (...) {
        remove();
        throw;
    }
}

TemporaryOutput::~TemporaryOutput()
{
    remove();
}

TemporaryOutput::TemporaryOutput(TemporaryOutput &&other) noexcept
    : m_path(std::exchange(other.m_path, QString())), m_identity(std::exchange(other.m_identity, std::nullopt))
{
}

TemporaryOutput &TemporaryOutput::operator=(TemporaryOutput &&other) noexcept
{
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, QString());
        m_identity = std::exchange(other.m_identity, std::nullopt);
    }
    return *this;
}

bool TemporaryOutput::isOurs() const
{
    return !m_path.isEmpty() && IdentityOf(m_path, false) == m_identity;
}

QString TemporaryOutput::replace(const QString &output)
{
    // Only the file this join wrote and checked becomes the output.
    if (!isOurs())
        return QStringLiteral("The joined file was replaced by another while it was checked.");
    try {
        ReplaceFile(m_path, output);
    } catch (const AppError &e) {
        return QStringLiteral("The joined file cannot take the place of %1 (%2).").arg(output, e.description());
    }
    m_path.clear();
    return QString();
}

void TemporaryOutput::remove()
{
    if (isOurs())
        DeleteFileQuietly(m_path);
    m_path.clear();
}
