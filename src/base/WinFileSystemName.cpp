/*
 * Gives the Windows name handling: names pass as UTF-8 bytes, name comparisons ignore case, and
 * %NAME% variables in a typed path are expanded from the environment.
 */
#include "base/FileSystemName.h"

#include <QRegularExpression>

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

bool FileNamesIgnoreCase()
{
    return true;
}

QString ExpandPathVariables(const QString &typed)
{
    static const QRegularExpression variable(QStringLiteral("%([^%]+)%"));
    QString expanded;
    qsizetype done = 0;
    // Each match adds the text before it, then the variable's value; an unset name keeps its
    // %NAME% text as typed. With TEMP set to C:\T, "%TEMP%\x" gives "C:\T\x", while "%NOPE%\x"
    // stays as it is.
    for (auto match = variable.globalMatch(typed); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        expanded += typed.mid(done, found.capturedStart() - done);
        const QString name = found.captured(1);
        expanded += qEnvironmentVariableIsSet(name.toLocal8Bit().constData()) ? qEnvironmentVariable(name.toLocal8Bit().constData())
                                                                              : found.captured();
        done = found.capturedEnd();
    }
    return expanded + typed.mid(done);
}
