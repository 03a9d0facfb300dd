// Build-time helper: renders the SVG icon at one size, as a PNG (installed for
// the desktop) and as raw RGBA pixels (built into the program, so the window
// icon costs no image decoding at start-up); or gathers PNGs into one Windows
// icon file (PNG entries, as Windows reads them since Vista).
// Usage: marrowtune_render_icon <input.svg> <size> <output.png> <output.rgba>
//        marrowtune_render_icon --ico <output.ico> <input.png>...
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// The ICO container: a header, one directory entry per picture, the PNGs.
int WriteIco(const QString &output, const QStringList &pngs)
{
    QList<QByteArray> pictures;
    QList<QSize> sizes;
    for (const QString &png : pngs) {
        QFile file(png);
        const QImage image(png);
        if (image.isNull() || !file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(png));
            return 1;
        }
        pictures << file.readAll();
        sizes << image.size();
    }
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(pictures.size());
    quint32 offset = 6 + 16 * quint32(pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // 256 pixels are written as 0.
        out << quint8(sizes[i].width() & 0xff) << quint8(sizes[i].height() & 0xff) << quint8(0) << quint8(0)
            << quint16(1) << quint16(32) << quint32(pictures[i].size()) << offset;
        offset += quint32(pictures[i].size());
    }
    for (const QByteArray &picture : pictures)
        out.writeRawData(picture.constData(), int(picture.size()));
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc >= 4 && QLatin1String(argv[1]) == QLatin1String("--ico")) {
        QStringList pngs;
        for (int i = 3; i < argc; ++i)
            pngs << QString::fromLocal8Bit(argv[i]);
        return WriteIco(QString::fromLocal8Bit(argv[2]), pngs);
    }
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <input.svg> <size> <output.png> <output.rgba>\n", argv[0]);
        return 2;
    }
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "cannot render %s at size %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    // Byte order R, G, B, A whatever the machine's endianness.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QFile raw(QString::fromLocal8Bit(argv[4]));
    const qsizetype bytes = qsizetype(size) * size * 4;
    if (rgba.bytesPerLine() != size * 4 || !raw.open(QIODevice::WriteOnly)
        || raw.write(reinterpret_cast<const char *>(rgba.constBits()), bytes) != bytes) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
