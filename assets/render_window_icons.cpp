// Renders the window's icons from their SVG sources into PNGs at build time, one per icon and
// side in device pixels, so the window draws them without an SVG library of its own:
//   render_window_icons OUTPUT_DIR SIDES ICON.svg...
// SIDES is a list like "24;36;48"; each icon becomes OUTPUT_DIR/NAME-SIDE.png.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_window_icons OUTPUT_DIR SIDES ICON.svg...\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QList<int> sides;
    for (const QString &side : QString::fromLocal8Bit(argv[2]).split(u';', Qt::SkipEmptyParts)) {
        bool number = false;
        sides.append(side.toInt(&number));
        if (!number || sides.last() <= 0) {
            std::fprintf(stderr, "render_window_icons: %s is not a side in pixels\n", qPrintable(side));
            return 2;
        }
    }
    for (int i = 3; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        QSvgRenderer svg(source);
        if (!svg.isValid()) {
            std::fprintf(stderr, "render_window_icons: %s cannot be read\n", argv[i]);
            return 1;
        }
        for (const int side : sides) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                svg.render(&painter, QRectF(0, 0, side, side));
            }
            const QString name = QStringLiteral("%1-%2.png").arg(QFileInfo(source).completeBaseName()).arg(side);
            if (!image.save(output.filePath(name), "PNG")) {
                std::fprintf(stderr, "render_window_icons: %s cannot be written\n", qPrintable(output.filePath(name)));
                return 1;
            }
        }
    }
    return 0;
}
