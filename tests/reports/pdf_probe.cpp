/*
 * Writes a PDF to a temporary folder and answers questions about it by running the poppler
 * command-line tools and parsing what they print. The constructor must have stored the file before
 * anything is asked; after that each query starts its own process through run, and nothing is
 * cached. A tool that fails throws, whereas output that lacks the wanted entry gives zeros or an
 * empty result.
 */
#include "pdf_probe.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <stdexcept>

PdfProbe::PdfProbe(const QByteArray &pdf)
    : m_file(m_folder.filePath(QStringLiteral("report.pdf")))
{
    // The local QFile closes when the constructor ends, which flushes the data before a tool opens
    // the file.
    QFile file(m_file);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        throw std::runtime_error("cannot write the PDF under test");
}

QString PdfProbe::run(const QString &program, QStringList arguments) const
{
    QProcess process;
    process.start(program, arguments);
    // The limit is 60 seconds. The error carries the tool's stderr, so a failing test shows its
    // message.
    if (!process.waitForStarted() || !process.waitForFinished(60000) || process.exitCode() != 0)
        throw std::runtime_error(
            (program + QStringLiteral(" failed: ") + process.readAllStandardError()).toStdString());
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfProbe::pageCount() const
{
    // Multiline mode lets ^ and $ match at each line of the output instead of only at its ends.
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption);
    return pages.match(run(QStringLiteral("pdfinfo"), { m_file })).captured(1).toInt();
}

QSizeF PdfProbe::pageSize(int page) const
{
    const QString info = run(QStringLiteral("pdfinfo"),
        { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), m_file });
    // Given a page range, pdfinfo prints the size with the page number padded by blanks, hence the
    // \s+ before it.
    const QRegularExpression size(QStringLiteral("Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+) pts").arg(page));
    const QRegularExpressionMatch match = size.match(info);
    return { match.captured(1).toDouble(), match.captured(2).toDouble() };
}

QString PdfProbe::text(int page) const
{
    return run(QStringLiteral("pdftotext"),
        { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
            QStringLiteral("-raw"), m_file, QStringLiteral("-") });
}

QString PdfProbe::fonts() const
{
    return run(QStringLiteral("pdffonts"), { m_file });
}

QString PdfProbe::outline() const
{
    const QString xml = run(QStringLiteral("pdftohtml"),
        { QStringLiteral("-xml"), QStringLiteral("-stdout"), QStringLiteral("-i"), QStringLiteral("-q"), m_file });
    const qsizetype start = xml.indexOf(QStringLiteral("<outline>"));
    // Outlines nest, so the last closing tag is the one that ends the outermost element.
    const qsizetype end = xml.lastIndexOf(QStringLiteral("</outline>"));
    if (start < 0 || end < 0)
        return {};
    // The 10 is the length of the closing tag, which mid has to include.
    return xml.mid(start, end - start + 10).remove(QLatin1Char('\n'));
}

QString PdfProbe::images() const
{
    return run(QStringLiteral("pdfimages"), { QStringLiteral("-list"), m_file });
}

QList<PdfProbe::Word> PdfProbe::words(int page) const
{
    const QString html = run(QStringLiteral("pdftotext"),
        { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
            QStringLiteral("-bbox"), m_file, QStringLiteral("-") });
    QList<Word> words;
    QXmlStreamReader xml(html);
    // atEnd also turns true on a parse error, so broken output ends the loop with the words read
    // so far.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("word")) {
            // Read before readElementText below, which moves the reader on to the end tag.
            const auto attributes = xml.attributes();
            const double xMin = attributes.value(QLatin1String("xMin")).toDouble();
            const double yMin = attributes.value(QLatin1String("yMin")).toDouble();
            const double xMax = attributes.value(QLatin1String("xMax")).toDouble();
            const double yMax = attributes.value(QLatin1String("yMax")).toDouble();
            words.append({ xml.readElementText(), QRectF(QPointF(xMin, yMin), QPointF(xMax, yMax)) });
        }
    }
    return words;
}

PdfProbe::Word PdfProbe::word(int page, const QString &text) const
{
    // The text must match a whole word as pdftotext splits them; a phrase with blanks is not
    // found.
    for (const Word &word : words(page)) {
        if (word.text == text)
            return word;
    }
    return {};
}
