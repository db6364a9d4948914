#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>

// Reads a PDF back the way a reader sees it, through poppler-utils.
class PdfProbe {
public:
    explicit PdfProbe(const QByteArray &pdf);

    int pageCount() const;
    QSizeF pageSize(int page) const; // points, pages from 1
    QString text(int page) const; // reading order, lines kept
    QString fonts() const; // the pdffonts table
    QString outline() const; // pdftohtml's outline: <item page="N">title</item>, nested
    QString images() const; // the pdfimages -list table

    struct Word {
        QString text;
        QRectF box; // points from the top left of the sheet
    };
    QList<Word> words(int page) const;
    Word word(int page, const QString &text) const; // the first such word; empty text when none

private:
    QString run(const QString &program, QStringList arguments) const;

    QTemporaryDir m_folder;
    QString m_file;
};
