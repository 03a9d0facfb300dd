/*
 * Builds AppError values, which keep the description both as a QString and as the runtime_error
 * message. It also maps errno values onto the few numbers that handlers branch on.
 */
#include "base/AppError.h"

#include <cerrno>
#include <cstring>

AppError::AppError(const QString &description, int number)
    : std::runtime_error(description.toStdString()), m_description(description), m_number(number)
{
}

int AppError::numberForErrno(int err, Subject subject)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return PermissionDenied;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        // A missing name means "file not found" for a program to start and "path not found"
        // otherwise: ENOENT gives 53 for ProgramFile and 76 for Path.
        return subject == Subject::ProgramFile ? FileNotFound : PathNotFound;
    case ENOEXEC:
        // A file that is no program is not found as one, as Windows says.
        return subject == Subject::ProgramFile ? FileNotFound : General;
    default:
        return General;
    }
}

QString AppError::errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

AppError AppError::fromErrno(int err, const QString &what)
{
    // fromErrno always maps with the default Path subject.
    const int number = numberForErrno(err);
    QString text = errnoText(err);
    if (!what.isEmpty())
        text = what + QStringLiteral(": ") + text;
    return AppError(text, number);
}
