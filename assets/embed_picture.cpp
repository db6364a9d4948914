// Writes a picture into C++ source as premultiplied 32-bit pixels, so the window shows it
// without decoding it (and without the PNG decoder) at start.
//   embed_picture PICTURE OUTPUT.cpp NAME
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>
#include <cstdio>

// Turns one picture into a C++ source file that defines its width, height and pixels as constants.
// The picture is loaded and converted before the output is opened, so an unreadable one ends with
// 1 and leaves an existing output file untouched. A wrong argument count ends with 2.
int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: embed_picture PICTURE OUTPUT.cpp NAME\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    // A failed load gives a null image, which stays null through the conversion, so one check
    // covers both.
    const QImage image = QImage(input).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "embed_picture: %s cannot be read\n", argv[1]);
        return 1;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "embed_picture: %s cannot be written\n", argv[2]);
        return 1;
    }
    QTextStream out(&file);
    const QString name = QString::fromLocal8Bit(argv[3]);
    out << "// Made by embed_picture from " << QFileInfo(input).fileName() << "; not to be edited.\n"
        << "#include \"shell/embedded_picture.h\"\n\nnamespace shell {\n\nnamespace {\n\n"
        << "const quint32 kPixels[] = {";
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        // The index runs on across rows, so lines break every eight pixels whatever the width: at
        // width 10, y 1 and x 6 give 16, a new line.
        for (int x = 0; x < image.width(); ++x)
            out << ((y * image.width() + x) % 8 == 0 ? "\n    " : " ") << "0x" << QString::number(row[x], 16) << "u,";
    }
    // A namespace-level const is private to its source file unless declared extern; kPixels stays
    // private, so several generated files can be linked together.
    out << "\n};\n\n} // namespace\n\nextern const EmbeddedPicture " << name << " { " << image.width() << ", "
        << image.height() << ", kPixels };\n\n} // namespace shell\n";
    return out.status() == QTextStream::Ok && file.flush() ? 0 : 1;
}
