#pragma once

#include <QString>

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
