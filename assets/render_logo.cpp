// Renders the logo pictures and the tray icon from the one SVG source:
//   zovrek_render_logo SOURCE.svg REPO_ROOT
// The ICO holds PNG-compressed images of several sizes, so Windows and the tray pick a
// sharp one at every scale; Qt's own ICO writer stores only one image.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <vector>

namespace {

QImage render(QSvgRenderer &svg, int size, const QColor &background)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    return image;
}

bool writeIco(const QString &path, QSvgRenderer &svg, const std::vector<int> &sizes)
{
    std::vector<QByteArray> pngs;
    for (int size : sizes) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        render(svg, size, Qt::transparent).save(&buffer, "PNG");
        pngs.push_back(bytes);
    }
    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(sizes.size());
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const quint8 side = sizes[i] >= 256 ? 0 : quint8(sizes[i]); // 0 stands for 256
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(pngs[i].size()) << offset;
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray &png : pngs)
        out.writeRawData(png.constData(), int(png.size()));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(ico) == ico.size();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zovrek_render_logo SOURCE.svg REPO_ROOT\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[2]);
    // JPEG has no transparency: the report prints the logo on white paper.
    const bool ok = render(svg, 512, Qt::white).save(root + "/assets/Zovrek Logo pin.jpg", "JPG", 92)
        && render(svg, 256, Qt::transparent).save(root + "/images/Zovrek Logo pin.png", "PNG")
        // The title bar's 30 px logo at three times its size: drawn as it is, never scaled at start.
        && render(svg, 90, Qt::transparent).save(root + "/images/Zovrek Logo pin 90.png", "PNG")
        && writeIco(root + "/images/app_icon.ico", svg, { 16, 24, 32, 48, 64, 128, 256 });
    if (!ok) {
        std::fprintf(stderr, "cannot write the pictures under %s\n", argv[2]);
        return 1;
    }
    QImageReader check(root + "/images/app_icon.ico");
    std::printf(
        "app_icon.ico: %d images, first %dx%d\n", check.imageCount(), check.read().width(), check.read().height());
    return 0;
}
