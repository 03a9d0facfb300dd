/*
 * Paints a window and its option buttons, check boxes, frames and labels in the button-face
 * colour, then applies the skin file's style sheet to the whole application. It also loads cursor
 * pictures, taking the hot spot from a cursor file's header, and builds the program icon from raw
 * RGBA resources. A file that cannot be read or decoded, or an icon with no usable size, throws
 * AppError.
 */
#include "window/Skin.h"

#include "base/AppError.h"
#include "base/Environment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QResource>
#include <QStringDecoder>
#include <QtEndian>

namespace {

void paintBackground(QWidget &widget, const QColor &colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    // Without auto-fill, the palette's Window colour is not painted behind the widget.
    widget.setAutoFillBackground(true);
}

// Option buttons, check boxes, frames and labels take the window's colour.
bool takesWindowColour(const QWidget *widget)
{
    return qobject_cast<const QRadioButton *>(widget) || qobject_cast<const QCheckBox *>(widget)
        || qobject_cast<const QGroupBox *>(widget) || qobject_cast<const QLabel *>(widget);
}

QString readSkinText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("Cannot read the skin file %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()),
            AppError::PermissionDenied);
    const QByteArray bytes = file.readAll();
    // The decoder is stateless because the whole file is decoded in one call; any invalid byte
    // sequence sets hasError.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw AppError(QStringLiteral("The skin file %1 is not UTF-8 text").arg(QDir::toNativeSeparators(path)));
    return text;
}

// A cursor file (type 2) keeps its hot spot in the first directory entry.
QPoint cursorHotSpot(const QString &path, const QSize &size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    // The 22 bytes are the 6-byte header (reserved 0, type, count) and the first 16-byte entry. At
    // file offsets 10 and 12 that entry holds the hot spot's x and y.
    const QByteArray head = file.read(22);
    if (head.size() < 22 || qFromLittleEndian<quint16>(head.constData()) != 0
        || qFromLittleEndian<quint16>(head.constData() + 2) != 2)
        return {-1, -1};
    const QPoint spot(qFromLittleEndian<quint16>(head.constData() + 10),
                      qFromLittleEndian<quint16>(head.constData() + 12));
    // A spot outside the image, or any failure, gives (-1, -1), which QCursor takes as the
    // picture's centre.
    if (spot.x() >= size.width() || spot.y() >= size.height())
        return {-1, -1};
    return spot;
}

} // namespace

QColor SkinColour()
{
    return QApplication::palette().color(QPalette::Button);
}

QString SkinFilePath(const Environment &environment)
{
    return environment.applicationFile(QStringLiteral("x/o.cjs"));
}

void ApplySkin(QWidget &window, const QString &path)
{
    const QFileInfo info(path);
    // When there is no file, or the file is hidden, the colours and the style sheet stay as they
    // are.
    if (!info.isFile() || info.isHidden())
        return;
    // The colours are set before the sheet is read, so a read failure leaves them in place.
    const QColor colour = SkinColour();
    paintBackground(window, colour);
    for (QWidget *child : window.findChildren<QWidget *>()) {
        if (takesWindowColour(child))
            paintBackground(*child, colour);
    }
    // The whole application takes the sheet, so message boxes, the prompt and
    // the pickers look like the window they belong to.
    qApp->setStyleSheet(readSkinText(path));
}

QCursor LoadPointerPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw AppError(
            QStringLiteral("Cannot load the picture %1: %2").arg(QDir::toNativeSeparators(path), reader.errorString()));
    const QPoint spot = cursorHotSpot(path, image.size());
    return QCursor(QPixmap::fromImage(image), spot.x(), spot.y());
}

QIcon ApplicationIcon()
{
    // Raw pixels built into the program: no image plug-in lookup or decoding.
    // The small sizes are built for Windows only, where its own title bar and
    // taskbar draw them.
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48, 128, 256}) {
        const QResource pixels(QStringLiteral(":/marrowtune/icons/marrowtune-%1.rgba").arg(size));
        const QByteArray bytes = pixels.uncompressedData();
        // Each resource must hold exactly size × size × 4 bytes, for example 9216 for size 48. A
        // size that is absent, or whose data has another length, is skipped.
        if (bytes.size() != qsizetype(size) * size * 4)
            continue;
        const QImage image(reinterpret_cast<const uchar *>(bytes.constData()), size, size, size * 4,
                           QImage::Format_RGBA8888_Premultiplied);
        // fromImage is called while bytes still lives, because the QImage above only wraps that
        // buffer.
        icon.addPixmap(QPixmap::fromImage(image));
    }
    // The icon is null only when no size passed the length check.
    if (icon.isNull())
        throw AppError(QStringLiteral("The program's icon is missing"), AppError::FileNotFound);
    return icon;
}
