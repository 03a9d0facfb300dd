#include "base/AppError.h"

#include <cerrno>
#include <cstring>

AppError::AppError(const QString &description, int number)
    : std::runtime_error(description.toStdString()), m_description(description), m_number(number)
{
}

AppError AppError::fromErrno(int err, const QString &what)
{
    int number = General;
    switch (err) {
    case EACCES:
    case EPERM:
        number = PermissionDenied;
        break;
    case ENOENT:
    case ENOTDIR:
        number = PathNotFound;
        break;
    default:
        break;
    }
    QString text = QString::fromLocal8Bit(std::strerror(err));
    if (!what.isEmpty())
        text = what + QStringLiteral(": ") + text;
    return AppError(text, number);
}
