#include "join/OutputMark.h"

#include "base/AppError.h"
#include "base/AppInfo.h"
#include "base/FileHelpers.h"
#include "base/OutputFormats.h"

#include <QFile>
#include <QtEndian>

#include <optional>

namespace {

// A box's place in the file: where its contents start and where it ends.
struct Box
{
    qint64 body = 0;
    qint64 end = 0;
};

// No file the program writes has more boxes on one level; a file made of
// many tiny boxes is not read to its end.
constexpr int kMostBoxes = 512;
// More than any program's name and version.
constexpr qint64 kMostTagBytes = 256;

// The first box of type among the boxes from from to to, or none.
std::optional<Box> FindBox(QFile &file, qint64 from, qint64 to, const char *type)
{
    qint64 at = from;
    for (int boxes = 0; boxes < kMostBoxes && at + 8 <= to; ++boxes) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            return std::nullopt;
        qint64 size = qFromBigEndian<quint32>(head.constData());
        qint64 header = 8;
        if (size == 1) { // a 64-bit size follows the type
            if (head.size() < 16)
                return std::nullopt;
            size = qint64(qFromBigEndian<quint64>(head.constData() + 8));
            header = 16;
        } else if (size == 0) { // up to the end of what holds it
            size = to - at;
        }
        if (size < header || size > to - at)
            return std::nullopt;
        if (head.mid(4, 4) == QByteArray::fromRawData(type, 4))
            return Box{at + header, at + size};
        at += size;
    }
    return std::nullopt;
}

QString ReadEncoderTag(QFile &file)
{
    const std::optional<Box> moov = FindBox(file, 0, file.size(), "moov");
    const std::optional<Box> udta = moov ? FindBox(file, moov->body, moov->end, "udta") : std::nullopt;
    const std::optional<Box> meta = udta ? FindBox(file, udta->body, udta->end, "meta") : std::nullopt;
    if (!meta)
        return QString();
    // An MP4 meta box starts with a version and flags; a QuickTime one has none.
    std::optional<Box> ilst = FindBox(file, meta->body + 4, meta->end, "ilst");
    if (!ilst)
        ilst = FindBox(file, meta->body, meta->end, "ilst");
    const std::optional<Box> tool = ilst ? FindBox(file, ilst->body, ilst->end, "\xA9too") : std::nullopt;
    const std::optional<Box> data = tool ? FindBox(file, tool->body, tool->end, "data") : std::nullopt;
    // The data box's value follows its type and locale.
    if (!data || data->end - data->body < 8 || !file.seek(data->body + 8))
        return QString();
    return QString::fromUtf8(file.read(std::min(data->end - data->body - 8, kMostTagBytes)));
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
