// Renders the hicolor icon theme's PNG sizes from the logo SVG for the Debian package:
//   zovrek_render_icons SOURCE.svg OUTPUT_DIR NAME
// writes OUTPUT_DIR/SIZExSIZE/apps/NAME.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char **argv)
{
    // Built before the argument count is checked because QGuiApplication removes the options Qt
    // itself understands, such as -platform, from argc and argv; a count of 4 is then the program
    // name and the three real arguments.
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: zovrek_render_icons SOURCE.svg OUTPUT_DIR NAME\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256, 512 }) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so without this fill the area the SVG leaves
        // uncovered would show garbage.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        // mkpath also succeeds when the folder exists, so a repeated run overwrites the icons. The
        // first failure ends the run and leaves the smaller sizes on disk.
        if (!QDir().mkpath(folder) || !image.save(folder + QLatin1Char('/') + argv[3] + QStringLiteral(".png"))) {
            std::fprintf(stderr, "cannot write the %d pixel icon under %s\n", size, argv[2]);
            return 1;
        }
    }
    return 0;
}
