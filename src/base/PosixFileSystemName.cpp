/*
 * On POSIX, names are Qt's locale-encoded bytes, name matching keeps case, and typed paths are
 * returned unexpanded.
 */
#include "base/FileSystemName.h"

#include <QFile>

QByteArray FileSystemName(const QString &name)
{
    return QFile::encodeName(name);
}

QString DecodeFileSystemName(const QByteArray &raw)
{
    return QFile::decodeName(raw);
}

bool FileNamesIgnoreCase()
{
    return false;
}

QString ExpandPathVariables(const QString &typed)
{
    return typed;
}
