#pragma once

#include <QByteArray>
#include <QString>

// A name or path in the file system's own bytes, as byte-oriented libraries
// (libav, the encoder's lists) take it: on POSIX the name's bytes, on Windows
// UTF-8 (where a name that is not valid UTF-16 gets bytes that do not decode
// back to it); and back. One implementation per platform, needing Qt Core
// only.
QByteArray FileSystemName(const QString &name);
QString DecodeFileSystemName(const QByteArray &raw);
