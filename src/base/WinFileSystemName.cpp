#include "base/FileSystemName.h"

QByteArray FileSystemName(const QString &name)
{
    QByteArray raw = name.toUtf8();
    // A lone surrogate would come back as a replacement character: this
    // byte keeps the name from decoding to itself.
    if (!QStringView(name).isValidUtf16())
        raw += '\xff';
    return raw;
}

QString DecodeFileSystemName(const QByteArray &raw)
{
    return QString::fromUtf8(raw);
}
