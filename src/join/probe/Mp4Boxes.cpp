/*
 * Walks sibling MP4 boxes in a byte range by their headers alone, passing each box's type and
 * content bounds to the visitor and stepping on by the box's stated size.
 */
#include "Mp4Boxes.h"

#include <QFile>
#include <QtEndian>

void ForEachMp4Box(QFile &file, qint64 start, qint64 end, const std::function<bool(const Mp4Box &)> &visit)
{
    for (qint64 at = start; at + 8 <= end;) {
        if (!file.seek(at))
            return;
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return;
        qint64 size = qFromBigEndian<quint32>(header.constData());
        qint64 headerSize = 8;
        if (size == 1) { // a 64-bit size follows the type
            if (header.size() < 16)
                return;
            size = qint64(qFromBigEndian<quint64>(header.constData() + 8));
            headerSize = 16;
        } else if (size == 0) { // up to the end of its parent
            size = end - at;
        }
        // A size below its header would stall the walk or step it back; a size past end would
        // leave the parent.
        if (size < headerSize || size > end - at || !visit(Mp4Box{header.mid(4, 4), at + headerSize, at + size}))
            return;
        at += size;
    }
}
