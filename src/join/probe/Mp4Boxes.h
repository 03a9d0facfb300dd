#pragma once

// Walking an MP4 file's boxes by their headers alone, for what libav keeps
// to itself and for what is read without loading libav.
#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QFile;

// A box: its type and where its contents lie in the file.
struct Mp4Box
{
    QByteArray type;
    qint64 start = 0; // after the header
    qint64 end = 0;
};

// Calls visit for each box between start and end in turn, until it returns
// false or a box does not fit where it stands.
void ForEachMp4Box(QFile &file, qint64 start, qint64 end, const std::function<bool(const Mp4Box &)> &visit);
