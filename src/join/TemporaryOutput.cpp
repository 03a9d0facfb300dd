#include "join/TemporaryOutput.h"

#include "base/AppError.h"
#include "base/FileHelpers.h"
#include "join/JoinWorkspace.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <utility>

namespace {

// Tries before the folder counts as unable to take a new name.
constexpr int kNameTries = 100;
constexpr int kUniqueLength = 6;
// Numbered names tried before the folder counts as unable to take the output.
constexpr int kNumberTries = 10000;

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
    // Out of sight on Windows too, where the dot hides nothing; a file left
    // in sight is no reason to fail the join.
    try {
        m_place.folder->setHidden(m_name, true);
    } catch (const AppError &) {
    }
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
      m_identity(std::exchange(other.m_identity, std::nullopt)), m_replaced(other.m_replaced)
{
}

TemporaryOutput &TemporaryOutput::operator=(TemporaryOutput &&other) noexcept
{
    if (this != &other) {
        remove();
        m_place = other.m_place;
        m_name = std::exchange(other.m_name, QString());
        m_identity = std::exchange(other.m_identity, std::nullopt);
        m_replaced = other.m_replaced;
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

void TemporaryOutput::openForWriting(QFile &file) const
{
    if (m_name.isEmpty() || !m_identity)
        throw AppError(QStringLiteral("the joined file is gone"));
    m_place.folder->openForWriting(m_name, *m_identity, file);
}

QString TemporaryOutput::place(const Placing &placing)
{
    // Only the file this join wrote and checked becomes the output.
    if (!isOurs())
        return QStringLiteral("The joined file was replaced by another while it was checked.");
    const QString plainName = placing.plainName.isEmpty() ? m_place.name : placing.plainName;
    QString name = m_place.name;
    int number = placing.number;
    try {
        // The output is in sight, as any file of the user's.
        m_place.folder->setHidden(m_name, false);
        for (int k = 0;; ++k) {
            if (k == kNumberTries)
                return QStringLiteral("The output folder has no free name for the joined file.");
            // Replaced only while it is still the file that may be replaced.
            const std::optional<FileIdentity> there = m_place.folder->identityOf(name);
            if (there && k == 0 && placing.replaceable == there) {
                m_place.folder->replace(m_name, name);
                m_replaced = true;
                break;
            }
            if (!there && m_place.folder->placeNew(m_name, name))
                break;
            // Another file has the name, put there since the join started.
            if (!placing.nextFreeName)
                return QStringLiteral("%1 is already there; the joined file does not replace it.")
                    .arg(m_place.folder->filePath(name));
            name = NumberedName(plainName, ++number);
        }
    } catch (const AppError &e) {
        return QStringLiteral("The joined file cannot take the place of %1 (%2).")
            .arg(m_place.folder->filePath(name), e.description());
    }
    m_place.name = name;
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
