// Build-time helper: renders the SVG icon at one size, as a PNG (installed for
// the desktop) and as raw RGBA pixels (built into the program, so the window
// icon costs no image decoding at start-up).
// Usage: marrowtune_render_icon <input.svg> <size> <output.png> <output.rgba>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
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
