#pragma once

#include <QString>
#include <QStringList>

// Reading the program's mark (OwnOutputMark) back from a file, so that folder
// walks leave out its earlier M4A and M4B outputs whatever they are called.

// The encoder tag ("©too") of an MP4 file, read from its box tree alone
// (moov, udta, meta, ilst): a few small reads, whatever the file's length,
// and no libav. "" when the file holds none or is no MP4 file that can be
// read. Never fails; never opens what is not a regular file.
QString Mp4EncoderTag(const QString &path);

// True when path's name has an MP4 extension (m4a, m4b, mp4) and the file
// carries the mark. Other files are not opened: a folder of MP3s costs
// nothing.
bool IsMarkedOutput(const QString &path);

// What a book was made from, as its mark records it: a digest of each
// input's name, size and time of last change, in order. An output whose
// record matches its inputs' is up to date.
QString SourceRecord(const QStringList &inputs);
// The mark an output made from inputs with that record carries:
// "Marrowtune 1.0.0; made from 3f2a...".
QString OutputMarkWithRecord(const QString &record);
// The record of the mark path carries; "" when it carries none.
QString MarkedSourceRecord(const QString &path);
