#include "join/TemporaryOutput.h"

#include "base/AppError.h"
#include "join/JoinWorkspace.h"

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

OutputPlace OutputPlace::of(const QString &output)
{
    const QFileInfo info(output);
    return {std::make_shared<const FolderHandle>(info.path()), info.fileName()};
}

TemporaryOutput::TemporaryOutput(OutputPlace place, JoinFolder &folder) : m_place(std::move(place))
{
    const QString what =
        QStringLiteral("The output folder %1 cannot be written").arg(m_place.folder->openedPath() + QLatin1Char('/'));
    for (int k = 0; k < kNameTries && m_name.isEmpty(); ++k) {
        const QString candidate = QLatin1Char('.') + m_place.name + QLatin1Char('.') + UniqueEnding();
        if (m_place.folder->createNewFile(candidate, what))
            m_name = candidate;
    }
    if (m_name.isEmpty())
        throw AppError(what, AppError::General);
    m_identity = m_place.folder->identityOf(m_name);
    try {
        folder.recordOutput(path());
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
    : m_place(other.m_place), m_name(std::exchange(other.m_name, QString())),
      m_identity(std::exchange(other.m_identity, std::nullopt))
{
}

TemporaryOutput &TemporaryOutput::operator=(TemporaryOutput &&other) noexcept
{
    if (this != &other) {
        remove();
        m_place = other.m_place;
        m_name = std::exchange(other.m_name, QString());
        m_identity = std::exchange(other.m_identity, std::nullopt);
    }
    return *this;
}

QString TemporaryOutput::path() const
{
    return m_name.isEmpty() ? QString() : m_place.folder->filePath(m_name);
}

bool TemporaryOutput::isOurs() const
{
    return !m_name.isEmpty() && m_identity && m_place.folder->identityOf(m_name) == m_identity;
}

QString TemporaryOutput::replace()
{
    // Only the file this join wrote and checked becomes the output.
    if (!isOurs())
        return QStringLiteral("The joined file was replaced by another while it was checked.");
    try {
        m_place.folder->replace(m_name, m_place.name);
    } catch (const AppError &e) {
        return QStringLiteral("The joined file cannot take the place of %1 (%2).").arg(m_place.path(), e.description());
    }
    m_name.clear();
    return QString();
}

void TemporaryOutput::remove()
{
    // Wherever the output's folder went meanwhile.
    if (!m_name.isEmpty() && m_identity && m_place.folder)
        m_place.folder->removeIf(m_name, *m_identity);
    m_name.clear();
}
