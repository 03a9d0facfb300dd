#include "join/OutputMark.h"

#include "base/AppError.h"
#include "base/AppInfo.h"
#include "base/FileHelpers.h"
#include "base/OutputFormats.h"
#include "join/InputStamp.h"
#include "join/probe/Mp4Boxes.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QFile>

#include <optional>

namespace {

// No file the program writes has more boxes on one level; a file made of
// many tiny boxes is not read to its end.
constexpr int kMostBoxes = 512;
// The record's words after the program's name and version.
const QString kRecordWords = QStringLiteral("; made from ");
// More than any program's name and version, and its record.
constexpr qint64 kMostTagBytes = 256;

// The first box of type among the boxes from from to to, or none.
std::optional<Mp4Box> FindBox(QFile &file, qint64 from, qint64 to, const char *type)
{
    std::optional<Mp4Box> found;
    int boxes = 0;
    ForEachMp4Box(file, from, to, [&](const Mp4Box &box) {
        if (box.type == QByteArray::fromRawData(type, 4))
            found = box;
        return !found && ++boxes < kMostBoxes;
    });
    return found;
}

QString ReadEncoderTag(QFile &file)
{
    const std::optional<Mp4Box> moov = FindBox(file, 0, file.size(), "moov");
    const std::optional<Mp4Box> udta = moov ? FindBox(file, moov->start, moov->end, "udta") : std::nullopt;
    const std::optional<Mp4Box> meta = udta ? FindBox(file, udta->start, udta->end, "meta") : std::nullopt;
    if (!meta)
        return QString();
    // An MP4 meta box starts with a version and flags; a QuickTime one has none.
    std::optional<Mp4Box> ilst = FindBox(file, meta->start + 4, meta->end, "ilst");
    if (!ilst)
        ilst = FindBox(file, meta->start, meta->end, "ilst");
    const std::optional<Mp4Box> tool = ilst ? FindBox(file, ilst->start, ilst->end, "\xA9too") : std::nullopt;
    const std::optional<Mp4Box> data = tool ? FindBox(file, tool->start, tool->end, "data") : std::nullopt;
    // The data box's value follows its type and locale.
    if (!data || data->end - data->start < 8 || !file.seek(data->start + 8))
        return QString();
    return QString::fromUtf8(file.read(std::min(data->end - data->start - 8, kMostTagBytes)));
}

} // namespace

QString Mp4EncoderTag(const QString &path)
{
    try {
        QFile file;
        if (!OpenRegularFile(file, path))
            return QString();
        return ReadEncoderTag(file);
    } catch (const AppError &) {
        return QString(); // unreadable: not known as an output, so taken as audio
    }
}

bool IsMarkedOutput(const QString &path)
{
    // The MP4 formats' extensions, and the one any MP4 file may carry.
    static const QStringList mp4 = [] {
        QStringList extensions{QStringLiteral("mp4")};
        for (const OutputFormatInfo &format : OutputFormats()) {
            if (format.mp4)
                extensions << format.extension;
        }
        return extensions;
    }();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || !mp4.contains(path.mid(dot + 1).toLower()))
        return false;
    return IsOwnOutputMark(Mp4EncoderTag(path));
}

QString SourceRecord(const QStringList &inputs)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString &input : inputs) {
        const InputStamp stamp = StampOf(input);
        digest.addData(QFileInfo(input).fileName().toUtf8());
        digest.addData(QByteArray(1, '\0'));
        digest.addData(QByteArray::number(stamp.exists ? stamp.size : -1));
        digest.addData(QByteArray(1, '/'));
        digest.addData(QByteArray::number(stamp.modifiedNs));
        digest.addData(QByteArray(1, '\n'));
    }
    // Sixteen hex digits: plenty to tell one set of files from the next.
    return QString::fromLatin1(digest.result().toHex().left(16));
}

QString OutputMarkWithRecord(const QString &record)
{
    return record.isEmpty() ? OwnOutputMark() : OwnOutputMark() + kRecordWords + record;
}

QString MarkedSourceRecord(const QString &path)
{
    const QString tag = Mp4EncoderTag(path);
    const qsizetype at = tag.indexOf(kRecordWords);
    return IsOwnOutputMark(tag) && at >= 0 ? tag.mid(at + kRecordWords.size()) : QString();
}
