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

// Whether the system matches file names without regard to case, as its file
// dialogs match their patterns: then "*.aac" finds "BOOK.AAC" too, and the
// dialog may know no other wildcard than "*" and "?".
bool FileNamesIgnoreCase();

// A path as the user typed it with the system's variables in it expanded
// where the system's own tools expand them: "%USERPROFILE%\Music" on
// Windows (a name not set stays as typed, as Explorer leaves it); elsewhere
// the path as it is.
QString ExpandPathVariables(const QString &typed);
