// Renders the window's icons from their SVG sources at build time, one picture per icon and
// side in device pixels, into C++ source as premultiplied pixels (as embed_picture does for the
// logo): the window then draws them with neither an SVG library nor a picture decoder.
//   render_window_icons OUTPUT.cpp SIDES ICON.svg...
// SIDES is a list like "24;36;48".
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_window_icons OUTPUT.cpp SIDES ICON.svg...\n");
        return 2;
    }
    QList<int> sides;
    for (const QString &side : QString::fromLocal8Bit(argv[2]).split(u';', Qt::SkipEmptyParts)) {
        bool number = false;
        sides.append(side.toInt(&number));
        if (!number || sides.last() <= 0) {
            std::fprintf(stderr, "render_window_icons: %s is not a side in pixels\n", qPrintable(side));
            return 2;
        }
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "render_window_icons: %s cannot be written\n", argv[1]);
        return 1;
    }
    QTextStream out(&file);
    out << "// Made by render_window_icons from assets/icons/*.svg; not to be edited.\n"
        << "#include \"shell/embedded_picture.h\"\n\nnamespace shell {\n\nnamespace {\n";
    QString table;
    int count = 0;
    for (int i = 3; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        QSvgRenderer svg(source);
        if (!svg.isValid()) {
            std::fprintf(stderr, "render_window_icons: %s cannot be read\n", argv[i]);
            return 1;
        }
        const QString name = QFileInfo(source).completeBaseName();
        for (const int side : sides) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                svg.render(&painter, QRectF(0, 0, side, side));
            }
            const QString array = QStringLiteral("k%1_%2").arg(count++).arg(side);
            out << "\nconst quint32 " << array << "[] = {";
            for (int y = 0; y < side; ++y) {
                const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
                for (int x = 0; x < side; ++x)
                    out << ((y * side + x) % 8 == 0 ? "\n    " : " ") << "0x" << QString::number(row[x], 16) << "u,";
            }
            out << "\n};\n";
            table += QStringLiteral("    { \"%1\", { %2, %2, %3 } },\n").arg(name).arg(side).arg(array);
        }
    }
    out << "\n} // namespace\n\nextern const EmbeddedIcon kWindowIcons[] = {\n"
        << table << "};\n\nextern const int kWindowIconCount = " << count << ";\n\n} // namespace shell\n";
    return out.status() == QTextStream::Ok && file.flush() ? 0 : 1;
}
